// A resource bundle file as a module's resources arrive on disk: an accepted
// bundle gives entries whose bytes lie within the input, as its index says,
// and written again it reads back to the same keys and bytes.
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/resource_bundle.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

std::uint64_t Get(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// True when some index entry of the input names exactly these bytes.
bool InIndex(const std::uint8_t* data, std::size_t size, std::span<const std::uint8_t> bytes) {
  const std::uint64_t count = Get(data + 12, 4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = data + zel::kResourceBundleHeaderSize + i * zel::kResourceBundleEntrySize;
    const std::uint64_t offset = Get(e + 16, 8), length = Get(e + 24, 8);
    FUZZ_CHECK(offset <= size && length <= size - offset);
    if (length == bytes.size() && (length == 0 || std::memcmp(data + offset, bytes.data(), length) == 0)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  zel::ResourceBundleError error = zel::ResourceBundleError::kNone;
  auto bundle = zel::ResourceBundle::FromBytes(std::vector<std::uint8_t>(data, data + size), &error);
  if (!bundle) {
    FUZZ_CHECK(error == zel::ResourceBundleError::kMalformed);
    return 0;
  }
  FUZZ_CHECK(error == zel::ResourceBundleError::kNone);
  FUZZ_CHECK(size >= zel::kResourceBundleHeaderSize);
  const std::uint64_t count = Get(data + 12, 4);
  FUZZ_CHECK(count == bundle->Count());
  FUZZ_CHECK(zel::kResourceBundleHeaderSize + count * zel::kResourceBundleEntrySize <= size);

  zel::ResourceBundleWriter writer;
  const auto keys = bundle->Keys();
  FUZZ_CHECK(keys.size() == count);
  for (const auto& [type, id] : keys) {
    std::span<const std::uint8_t> bytes;
    FUZZ_CHECK(bundle->Find(type, id, &bytes));
    FUZZ_CHECK(InIndex(data, size, bytes));
    FUZZ_CHECK(writer.Add(type, id, bytes));
  }
  auto again = zel::ResourceBundle::FromBytes(writer.Bytes());
  FUZZ_CHECK(again && again->Keys() == keys);
  for (const auto& [type, id] : keys) {
    std::span<const std::uint8_t> a, b;
    FUZZ_CHECK(bundle->Find(type, id, &a) && again->Find(type, id, &b));
    FUZZ_CHECK(a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0));
  }
  return 0;
}
