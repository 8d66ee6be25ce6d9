// Child process for the platform tests.
//   hold-mutex NAME        create/open the mutex, lock it, print "ready", sleep
//   hold-event NAME        create an auto-reset event, print "ready", sleep
//   wait-event NAME MS     open the event and wait; exit 0 signalled, 1 timeout, 2 absent
//   wait-semaphore NAME MS create/open a semaphore of count 1 and wait; exit
//                          0 taken (released again), 1 timeout, 3 not made
//   hold-section NAME TEXT create a section holding TEXT, print "ready", sleep
//   write-profile FILE     write a large key of FILE over and over, print
//                          "ready" after the first write
//   write-profile-over-limit FILE
//                          as write-profile with files limited to 64 KiB:
//                          the system ends it inside its first write
//   early-thread-service NAME
//                          start a thread, then run service NAME in another;
//                          print "ready" once it runs; exit with its result
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>

#include "platform/named_objects.h"
#include "platform/private_profile.h"
#include "platform/service_host.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  std::string name = argv[2];
  if (mode == "hold-mutex") {
    auto m = zel::NamedMutex::Create(name);
    if (!m) return 3;
    m->Lock();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (mode == "hold-event") {
    auto e = zel::NamedEvent::Create(name, false, false);
    if (!e) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (mode == "wait-event" && argc >= 4) {
    auto e = zel::NamedEvent::Open(name);
    if (!e) return 2;
    return e->Wait(std::atol(argv[3])) == zel::WaitResult::Signaled ? 0 : 1;
  }
  if (mode == "wait-semaphore" && argc >= 4) {
    auto s = zel::NamedSemaphore::Create(name, 1, 1);
    if (!s) return 3;
    if (s->Wait(std::atol(argv[3])) != zel::WaitResult::Signaled) return 1;
    s->Release();
    return 0;
  }
  if (mode == "service") {
    // A plain service under the host; further arguments are only carried.
    return zel::RunService(name, zel::ServiceCallbacks{});
  }
  if (mode == "stuck-start-service") {
    // A service whose start never ends: its stop signal waits unread.
    zel::ServiceCallbacks cb;
    cb.start = [] {
      std::this_thread::sleep_for(std::chrono::minutes(10));
      return 0;
    };
    return zel::RunService(name, cb);
  }
  if (mode == "early-thread-service") {
    // A thread that exists before the service host, its signals unblocked.
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::thread early([&] {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return done; });
    });
    zel::ServiceCallbacks cb;
    cb.running = [] {
      std::printf("ready\n");
      std::fflush(stdout);
    };
    // The host runs in a thread of its own: the main thread, too, existed
    // before it and keeps the signals unblocked.
    int rc = -1;
    std::thread host([&] { rc = zel::RunService(name, cb); });
    host.join();
    {
      std::lock_guard lock(mu);
      done = true;
    }
    cv.notify_all();
    early.join();
    return rc;
  }
  if (mode == "write-profile-over-limit") {
    const rlimit limit{64u << 10, 64u << 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 5;
    mode = "write-profile";
  }
  if (mode == "write-profile") {
    const std::u16string key = u"Photo";
    for (unsigned round = 0;; ++round) {
      const std::u16string value(2u << 20, static_cast<char16_t>(u'a' + round % 26));
      if (!zel::ProfileWrite(name, u"Large", &key, &value)) return 4;
      if (round == 0) {
        std::printf("ready\n");
        std::fflush(stdout);
      }
    }
  }
  if (mode == "hold-section" && argc >= 4) {
    auto s = zel::SharedMemory::Create(name, 4096);
    if (!s) return 3;
    std::strncpy(static_cast<char*>(s->Data()), argv[3], 4095);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  return 64;
}
