#pragma once
// The trace collector program of the build writing its log files into a
// folder, for the tests that read what other processes trace; stopped when
// the object goes.
#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/child.h"

namespace zel::test {

class TraceCollectorRun {
 public:
  // Starts it on logs; its files are "<logs>/T...".
  explicit TraceCollectorRun(std::filesystem::path logs);
  ~TraceCollectorRun();
  TraceCollectorRun(const TraceCollectorRun&) = delete;
  TraceCollectorRun& operator=(const TraceCollectorRun&) = delete;

  // Everything in its log files so far.
  std::string Log() const;
  // Traces text through the build's trace writer; true when the log holds
  // it afterwards (the channel is up once a probe arrives).
  bool Probed(const std::string& text) const;

 private:
  std::filesystem::path logs_;
  std::unique_ptr<Child> child_;
};

}  // namespace zel::test
