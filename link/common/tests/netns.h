#pragma once
// Network namespaces made by a test with iproute2 (argument vectors, no
// shell), and threads that work inside one of them.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace linktest {

// Runs "ip" with the arguments; true when it succeeds.
inline bool Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  zel::SpawnOptions options;
  options.stderr_to_stdout = true;
  return zel::RunProcess(argv, &out, std::chrono::seconds(20), options) == 0;
}

// A tag for the names a test gives its namespaces and links: unique among
// the tests running at once, also when each test runs in a PID namespace of
// its own, where process numbers repeat. At most 7 characters, so that
// link names built on it stay within the system's 15.
inline std::string NamespaceTag() {
  struct stat st {};
  const std::uint64_t ns = ::stat("/proc/self/ns/pid", &st) == 0 ? st.st_ino : 0;
  std::uint64_t x = ns * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(::getpid());
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  auto v = static_cast<std::uint32_t>(x);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  do {
    tag.push_back(kDigits[v % 36]);
    v /= 36;
  } while (v != 0);
  return tag;
}

// A namespace that exists for the object's life.
class NetNamespace {
 public:
  explicit NetNamespace(std::string name) : name_(std::move(name)) { made_ = Ip({"netns", "add", name_}); }
  ~NetNamespace() {
    if (made_) Ip({"netns", "del", name_});
  }
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;
  bool Made() const { return made_; }
  const std::string& Name() const { return name_; }
  // "ip -n <name> ..."
  bool Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-n", name_});
    return Ip(args);
  }
  // Runs f on a thread that has entered the namespace; sockets it opens
  // stay in the namespace wherever they are used later. False when the
  // thread could not enter it.
  bool Inside(const std::function<void()>& f) const {
    bool entered = false;
    std::thread t([&] {
      const int fd = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      entered = ::setns(fd, CLONE_NEWNET) == 0;
      ::close(fd);
      if (entered) f();
    });
    t.join();
    return entered;
  }

 private:
  std::string name_;
  bool made_ = false;
};

}  // namespace linktest
