/*
 * Code under test reaches the object through FakeDriver: Next holds the RecordingMC that Create
 * hands out, and Delete only notes the pointer it is given. A test fills the script with Queue and
 * Always, using Reply, Failure, BytesOf and Ints to build the answers. Request logs its input
 * before it picks an answer, and Sent returns a copy of that log. Script, log and hook are shared
 * between threads under one mutex.
 */
#pragma once
// A machine-control object that records every request it gets and answers
// each from a script: per request code a queue of replies, then a standing
// reply. Created and deleted through the two entry points of MechDriver.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"

namespace servicetools_test {

struct SentRequest {
  std::uint32_t code = 0;
  std::uint32_t tag = 0;
  int size = 0;
  int count = 0;
  std::vector<std::uint8_t> bytes;
};

struct ScriptedReply {
  int rc = 0;
  std::uint32_t tag = 0;  // 0: an empty reply
  int size = 0;
  int count = 1;
  std::vector<std::uint8_t> bytes;
};

template <typename T>
std::vector<std::uint8_t> BytesOf(const T& value) {
  std::vector<std::uint8_t> b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

inline std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint8_t> b;
  for (std::int32_t v : values) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    // Values go in as four bytes each in host order, so on a little-endian machine Ints({1, 2})
    // gives 01 00 00 00 02 00 00 00.
    b.insert(b.end(), p, p + 4);
  }
  return b;
}

inline ScriptedReply Reply(std::uint32_t tag, std::vector<std::uint8_t> bytes, int count = 1) {
  ScriptedReply r;
  r.tag = tag;
  r.count = count;
  // The size is per element: 12 bytes with a count of 3 give 4. A count of zero or less gives 0
  // and avoids the division.
  r.size = count > 0 ? static_cast<int>(bytes.size()) / count : 0;
  r.bytes = std::move(bytes);
  return r;
}

inline ScriptedReply Failure(int rc) {
  ScriptedReply r;
  r.rc = rc;
  return r;
}

class RecordingMC : public IMachineCtrlIF {
 public:
  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override {
    SentRequest s;
    s.code = code;
    if (in) {
      s.tag = in->GetTag();
      s.size = in->GetDataSize();
      s.count = in->GetDataCount();
      const std::size_t n = VariantDataBytes(*in);
      const auto* d = static_cast<const std::uint8_t*>(in->GetData());
      // A variant without data leaves bytes empty, while its tag, size and count are still logged.
      if (d) s.bytes.assign(d, d + n);
    }
    std::function<void()> hook;
    ScriptedReply reply;
    {
      std::lock_guard<std::mutex> lock(m_);
      sent_.push_back(s);
      auto q = queued_.find(code);
      // Queued replies go first, in order, then the standing one. After Queue(5, A) and Always(5,
      // B), code 5 gets A, then B each time. A code with neither gets the default reply: 0, with
      // out untouched.
      if (q != queued_.end() && !q->second.empty()) {
        reply = q->second.front();
        q->second.pop_front();
      } else if (auto st = standing_.find(code); st != standing_.end()) {
        reply = st->second;
      }
      hook = hook_;
    }
    // The hook is a copy run after the lock is released, so it may call Queue or Sent itself; the
    // mutex is not recursive.
    if (hook) hook();
    // A failing reply returns here, before out is written.
    if (reply.rc != 0) return reply.rc;
    if (reply.tag != 0 && out) out->Set(reply.tag, reply.size, reply.count, reply.bytes.data());
    return 0;
  }
  int Initialize(const char16_t*, int) override { return 0; }
  int Reinitialize(const char16_t* name, int emulator) override {
    std::lock_guard<std::mutex> lock(m_);
    // A null name is logged as an empty string.
    reinitialized_.emplace_back(name ? std::u16string(name) : std::u16string(), emulator);
    return reinitialize_rc_;
  }
  void Finalize() override {}

  void Queue(std::uint32_t code, ScriptedReply r) {
    std::lock_guard<std::mutex> lock(m_);
    queued_[code].push_back(std::move(r));
  }
  void Always(std::uint32_t code, ScriptedReply r) {
    std::lock_guard<std::mutex> lock(m_);
    // A later call for the same code replaces the standing reply, whereas Queue appends.
    standing_[code] = std::move(r);
  }
  // Runs inside every request, on the worker thread.
  void OnRequest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_);
    hook_ = std::move(hook);
  }
  std::vector<SentRequest> Sent() {
    std::lock_guard<std::mutex> lock(m_);
    return sent_;
  }
  std::vector<std::pair<std::u16string, int>> Reinitialized() {
    std::lock_guard<std::mutex> lock(m_);
    return reinitialized_;
  }
  void SetReinitializeResult(int rc) { reinitialize_rc_ = rc; }

 private:
  std::mutex m_;
  std::vector<SentRequest> sent_;
  std::map<std::uint32_t, std::deque<ScriptedReply>> queued_;
  std::map<std::uint32_t, ScriptedReply> standing_;
  std::function<void()> hook_;
  std::vector<std::pair<std::u16string, int>> reinitialized_;
  int reinitialize_rc_ = 0;
};

// What the two entry points hand out and take back.
struct FakeDriver {
  // Returned by reference so that a test can assign to it; CreateResult works the same way.
  static RecordingMC*& Next() {
    static RecordingMC* next = nullptr;
    return next;
  }
  static int& CreateResult() {
    static int rc = 0;
    return rc;
  }
  static std::vector<IMachineCtrlIF*>& Deleted() {
    static std::vector<IMachineCtrlIF*> deleted;
    return deleted;
  }
  // The pointer is handed out even when CreateResult is a failure code.
  static int Create(const char16_t*, IMachineCtrlIF** out) {
    *out = Next();
    return CreateResult();
  }
  static void Delete(IMachineCtrlIF* mc) { Deleted().push_back(mc); }
};

}  // namespace servicetools_test
