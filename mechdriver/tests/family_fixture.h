#pragma once
// A request family bound to a test printer through the channel library, as
// a controller binds it, and the frames and variants its tests compare.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/variant.h"
#include "mechdriver/tests/channel_fixture.h"

namespace mctest {

inline const std::string kEscAt("\x1B\x40", 2);
inline const std::string kRemoteOn("\x1B\x28\x52\x08\x00\x00REMOTE1", 13);
inline const std::string kRemoteOff("\x1B\x00\x00\x00", 4);

inline std::string Text(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }

inline std::string Bin(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The bytes of a table command with the given parameters set.
std::string CommandFrame(std::int32_t id, std::initializer_list<std::pair<const char16_t*, std::string>> params = {});
// A remote command as the send-through path wraps it.
inline std::string SentThrough(const std::string& command) {
  return kEscAt + kEscAt + kRemoteOn + command + kRemoteOff;
}
// Short answers of packet commands: header text, selector, result text.
inline std::string ShortAnswer(const std::string& header, const std::string& selector, const std::string& text) {
  return header + selector + ":" + text + ";\x0C";
}

// Variants.
CZELVariant MakeVariant(std::uint32_t tag, const std::string& bytes, int element_size = 0);
CZELVariant IntVariant(std::uint32_t tag, std::int32_t value);
// An out variant with a marker that a request must leave alone.
CZELVariant Marked();
bool IsMarked(const CZELVariant& v);
inline std::string Data(const CZELVariant& v) {
  return v.GetData() ? Text(v.GetData(), static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount()) : "";
}

// The out variant: the result text handed out, or the marker untouched.
void ExpectOut(const CZELVariant& out, const std::optional<std::string>& text);

// A request refused with its result, the out variant untouched.
struct RefusedCase {
  const char* what;
  std::uint32_t code;
  CZELVariant in;
  int result;
};

template <typename Family>
class FamilyFixture : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    if (HasFatalFailure()) return;
    family_ = std::make_unique<Family>();
    ASSERT_EQ(family_->Initialize(kPrinter, &bidi_, &print_queue_), 0);
  }
  void TearDown() override {
    family_.reset();
    ChannelFixture::TearDown();
  }

  int Request(std::uint32_t code, CZELVariant* in = nullptr, CZELVariant* out = nullptr) {
    CZELVariant none;
    return family_->Request(code, in ? in : &none, out ? out : &none);
  }

  // An array, not a vector: a copied variant of a tag alone loses its tag.
  template <std::size_t N>
  void ExpectRefused(RefusedCase (&cases)[N]) {
    for (RefusedCase& c : cases) {
      SCOPED_TRACE(c.what);
      CZELVariant out = Marked();
      EXPECT_EQ(Request(c.code, &c.in, &out), c.result);
      EXPECT_TRUE(IsMarked(out));
    }
  }

  std::unique_ptr<Family> family_;
};

}  // namespace mctest
