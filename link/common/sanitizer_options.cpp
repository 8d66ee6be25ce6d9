// The address sanitizer of this compiler guesses the extent of a dynamically
// loaded library's thread-local block from a header it expects at some
// addresses; when a transport library's block happens to lie there, the
// leak check at exit reads a made-up range and crashes. Blocks stay
// reachable through the thread's vector of blocks, so the leak check loses
// nothing without the guess. Linked into the programs and tests that load
// the transports, the channel library or the print-data libraries.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
