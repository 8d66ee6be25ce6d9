// The address sanitizer of this compiler guesses the extent of a dynamically
// loaded library's thread-local block from a header it expects at some
// addresses; when a library's block happens to lie there, the
// leak check at exit reads a made-up range and crashes. Blocks stay
// reachable through the thread's vector of blocks, so the leak check loses
// nothing without the guess. Linked into every program and test of an
// address-sanitized build (cmake/zel.cmake).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
