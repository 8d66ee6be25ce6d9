#pragma once
// Helpers for tests that send requests to a controller: variants in and
// out, the job requests of a print job, waits on the printer.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/mc_request_tags.h"
#include "testsupport/wait_for.h"

namespace mctest {

// The variant's data as bytes.
inline std::string Data(const CZELVariant& v) {
  return v.GetData() ? std::string(static_cast<const char*>(v.GetData()),
                                   static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount())
                     : "";
}

// The variant's one element as a record of its size.
template <typename Record>
Record As(const CZELVariant& v) {
  Record r{};
  EXPECT_EQ(v.GetDataSize(), static_cast<int>(sizeof r));
  if (v.GetDataSize() == static_cast<int>(sizeof r)) std::memcpy(&r, v.GetData(), sizeof r);
  return r;
}

inline CZELVariant Bytes(std::uint32_t tag, const std::string& bytes) {
  CZELVariant v;
  EXPECT_EQ(v.Set(tag, 1, static_cast<int>(bytes.size()), bytes.data()), 0);
  return v;
}

inline CZELVariant Int(std::uint32_t tag, std::int32_t value) {
  CZELVariant v;
  EXPECT_EQ(v.Set(tag, sizeof value, 1, &value), 0);
  return v;
}

// Waits until the condition holds, for at most 10 s.
inline bool Eventually(const std::function<bool()>& condition) {
  return zel::test::WaitFor(condition, std::chrono::seconds(10));
}

// A page of printer language: its text, line feeds, then FF.
inline std::string Page(int n, int line_feeds = 0) {
  const std::string text = "Page " + std::to_string(n);
  const auto length = static_cast<unsigned>(text.size() + 1);
  return std::string("\x1B(b", 3) + static_cast<char>(length & 0xFF) + static_cast<char>(length >> 8) + '\x01' +
         text + std::string(static_cast<std::size_t>(line_feeds), '\n') + '\x0C';
}

// Requests with empty variants where none is given.
inline int Request(IMachineCtrlIF& mc, std::uint32_t code, CZELVariant* in = nullptr, CZELVariant* out = nullptr) {
  CZELVariant none_in, none_out;
  return mc.Request(code, in ? in : &none_in, out ? out : &none_out);
}

inline int StartJob(IMachineCtrlIF& mc, const std::u16string& document) {
  const std::u16string text = document + u'\0';
  CZELVariant in;
  EXPECT_EQ(in.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(text.size() * 2), 1, text.data()), 0);
  CZELVariant out;
  return Request(mc, ZEL_MC_REQ_JB_START, &in, &out);
}

inline int WriteJob(IMachineCtrlIF& mc, const std::string& bytes) {
  const SZELMCPrintData block{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  CZELVariant in;
  EXPECT_EQ(in.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof block, 1, &block), 0);
  return Request(mc, ZEL_MC_REQ_JB_WRITEDATA, &in);
}

// Jobs in the printer's queue; -1 when the request gives no count.
inline int SpoolCount(IMachineCtrlIF& mc) {
  CZELVariant out;
  EXPECT_EQ(Request(mc, ZEL_MC_REQ_JB_GETSPOOLCOUNT, nullptr, &out), 0);
  std::int32_t count = -1;
  if (out.GetDataSize() == 4) std::memcpy(&count, out.GetData(), 4);
  return count;
}

}  // namespace mctest
