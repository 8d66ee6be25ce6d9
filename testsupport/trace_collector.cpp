/*
 * Ties a collector process to the object's lifetime and reads its output back from the files on
 * disk, which a probe searches after running a separate writer program.
 */
#include "testsupport/trace_collector.h"

#include <signal.h>

#include <system_error>
#include <utility>
#include <vector>

#include "testsupport/temp_root.h"

namespace zel::test {

// The child's arguments use logs_, not the moved-from parameter, so logs_ has to stay declared
// before child_.
TraceCollectorRun::TraceCollectorRun(std::filesystem::path logs)
    : logs_(std::move(logs)),
      child_(std::make_unique<Child>(
          std::vector<std::string>{(BinDir() / "TraceCollector").string(), "-l", (logs_ / "T").string()})) {}

TraceCollectorRun::~TraceCollectorRun() {
  child_->Signal(SIGTERM);
  child_->Wait();
}

std::string TraceCollectorRun::Log() const {
  std::string all;
  std::error_code ec;
  // A folder that cannot be opened gives an empty string rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(logs_, ec))
    if (std::filesystem::exists(e.path(), ec)) all += ReadFile(e.path());
  return all;
}

bool TraceCollectorRun::Probed(const std::string& text) const {
  Child writer({(BinDir() / "trace_test_writer").string(), "lines", "1", "1", text});
  writer.Wait();
  // The whole log is searched, so text from an earlier probe matches too.
  return Log().find(text) != std::string::npos;
}

}  // namespace zel::test
