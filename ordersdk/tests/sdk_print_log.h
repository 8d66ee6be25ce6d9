#pragma once
// SdkPrint's log as the tests read it: one line per call and callback, its
// name, then key=value words; and the checks of a printed task's notices.
#include <cstddef>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ordersdk/order_sdk.h"
#include "testsupport/temp_root.h"

namespace sdktest {

struct LogLine {
  std::string name;
  std::map<std::string, std::string> values;
  long long Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? -1 : std::stoll(it->second, nullptr, 0);
  }
};

inline LogLine Parse(const std::string& line) {
  LogLine out;
  std::istringstream in(line);
  in >> out.name;
  std::string word;
  while (in >> word) {
    const auto at = word.find('=');
    if (at != std::string::npos) out.values[word.substr(0, at)] = word.substr(at + 1);
  }
  return out;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// n of the sample photos, in turn.
inline std::vector<std::string> Photos(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back((zel::test::BinDir().parent_path() / "data" / "photos" / ("photo-" + std::to_string(i % 3 + 1) + ".png"))
                      .string());
  return out;
}

// The notices of a printed task whose pages have the given copies: every
// notice carries the task, the Param and the printer; each page is sent
// once, then printed once per copy, all before the task's one notice; the
// printer's state changes were heard.
inline void ExpectTaskHeard(const std::vector<std::string>& log, long long printer, const std::vector<int>& copies_of) {
  long long param = -1, app_task = -1;
  std::vector<long long> pages;
  std::vector<LogLine> progress;
  bool state_change = false;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name == "call" && text.find("ZELAPI_OpenPrinter 0") != std::string::npos) param = l.Get("param");
    if (l.name == "call" && text.find("ZELAPI_BeginTask 0") != std::string::npos) app_task = l.Get("task");
    if (l.name == "call" && text.find("ZELAPI_Print 0") != std::string::npos) pages.push_back(l.Get("page"));
    if (l.name == "progress") progress.push_back(l);
    if (l.name == "state") state_change = true;
  }
  ASSERT_EQ(pages.size(), copies_of.size()) << Join(log);
  for (const auto& p : progress) {
    EXPECT_EQ(p.Get("task"), app_task);
    EXPECT_EQ(p.Get("param"), param) << "every notice carries the Param";
    EXPECT_EQ(p.Get("serial"), printer);
  }
  auto index_of = [&](long long page, int type, int nth) {
    int seen = 0;
    for (std::size_t i = 0; i < progress.size(); ++i)
      if (progress[i].Get("page") == page && progress[i].Get("type") == type && seen++ == nth) return static_cast<long>(i);
    return -1L;
  };
  const long task_done = index_of(0, ZELProgress_TaskPrinted, 0);
  ASSERT_GE(task_done, 0) << Join(log);
  EXPECT_EQ(index_of(0, ZELProgress_TaskPrinted, 1), -1) << "the task printed once";
  for (std::size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1));
    const int copies = copies_of[n];
    const long sent = index_of(pages[n], ZELProgress_PageDataSent, 0);
    EXPECT_GE(sent, 0);
    EXPECT_EQ(index_of(pages[n], ZELProgress_PageDataSent, 1), -1);
    for (int c = 0; c < copies; ++c) {
      const long printed = index_of(pages[n], ZELProgress_PagePrinted, c);
      EXPECT_GT(printed, sent) << "printed after sent";
      EXPECT_LT(printed, task_done) << "before the task's notice";
    }
    EXPECT_EQ(index_of(pages[n], ZELProgress_PagePrinted, copies), -1) << "once per copy";
  }
  EXPECT_TRUE(state_change) << "the printer's transitions";
}

// A task of four pages whose second page has two copies.
inline void ExpectFourPagesHeard(const std::vector<std::string>& log, long long printer) {
  ExpectTaskHeard(log, printer, {1, 2, 1, 1});
}

}  // namespace sdktest
