// Child process for the trace tests.
//   lines THREADS COUNT TAG   each thread writes COUNT trace lines
//   hold-mutex                lock the trace mutex, print "ready", sleep
//   hold-mutex-taken          also take the collector's buffer-ready signal
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/trace.h"
#include "platform/named_objects.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::string mode = argv[1];
  if (mode == "lines" && argc >= 5) {
    int threads = std::atoi(argv[2]);
    int count = std::atoi(argv[3]);
    std::string tag = argv[4];
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t) {
      ts.emplace_back([t, count, tag] {
        for (int i = 0; i < count; ++i)
          ZEL_TRACE_MSG("Writer::Run", "%s thread=%d line=%d end", tag.c_str(), t, i);
      });
    }
    for (auto& t : ts) t.join();
    return 0;
  }
  if (mode == "hold-mutex" || mode == "hold-mutex-taken") {
    auto m = zel::NamedMutex::Open(kTraceMutexName);
    if (!m) return 2;
    m->Lock();
    if (mode == "hold-mutex-taken") {
      auto e = zel::NamedEvent::Open(kTraceBufferReadyName);
      if (!e || e->Wait(5000) != zel::WaitResult::Signaled) return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  return 64;
}
