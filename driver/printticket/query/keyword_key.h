#pragma once
// A print-schema name: the local name of an element or option and the
// namespace URI it belongs to. Ordered by name, then URI, code unit by code
// unit.
#include <compare>
#include <cstring>
#include <string>
#include <vector>

struct NVInkKey {
  std::u16string name;
  std::u16string uri;

  friend bool operator==(const NVInkKey&, const NVInkKey&) = default;
  friend std::strong_ordering operator<=>(const NVInkKey& a, const NVInkKey& b) {
    if (auto c = a.name.compare(b.name); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    // Keys of one name mostly share their URI: equal bytes are equal texts.
    if (a.uri.size() == b.uri.size() && std::memcmp(a.uri.data(), b.uri.data(), a.uri.size() * sizeof(char16_t)) == 0)
      return std::strong_ordering::equal;
    if (auto c = a.uri.compare(b.uri); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return std::strong_ordering::equal;
  }
};

using NVInkKeyList = std::vector<NVInkKey>;
