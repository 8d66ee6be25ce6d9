/*
 * Looks up fixed tables by ink number and answers 0 or an empty string for numbers they lack,
 * which ReadInkInfoEntry uses to refuse an ink before it opens the file.
 */
#include "driver/support/ink_tables.h"

#include <algorithm>
#include <iterator>

#include "driver/settings/ini_file.h"

namespace zel::drv {

namespace {

struct InkIds {
  int ink;
  std::uint32_t label;
  std::uint32_t name;
};

// Searched by ink number, because the ids do not follow it: 9 has 2307 and 10 has 2306. Ink 8 has
// no row, so its ids are 0 although it has an information key.
constexpr InkIds kInkIds[] = {
    {2, 2300, 2415},  {3, 2301, 2416},  {4, 2302, 2417},  {5, 2303, 2418},  {6, 2304, 2419},
    {7, 2305, 2420},  {9, 2307, 2422},  {10, 2306, 2421}, {11, 2308, 2423}, {12, 2310, 2425},
    {13, 2311, 2426}, {14, 2312, 2427}, {15, 2309, 2424}, {16, 2314, 2434}, {17, 7020, 7021},
};

// By ink number 0 to 17.
constexpr const char16_t* kInkInfoKeys[] = {u"",   u"CL", u"BK", u"CY", u"MA", u"YE", u"LC",  u"LM", u"DY",
                                            u"PK", u"MK", u"LK", u"RD", u"BL", u"CL", u"LLK", u"OR", u"LB"};

constexpr std::uint32_t kInkInfoMaxCharacters = 32;

const InkIds* FindInk(int ink) {
  for (const InkIds& i : kInkIds) {
    if (i.ink == ink) return &i;
  }
  return nullptr;
}

}  // namespace

int ConvertInkSlotNumber(int slot) { return slot >= 1 && slot <= 16 ? slot + 1 : 0; }

std::uint32_t GetInkLabelStringId(int ink) {
  const InkIds* i = FindInk(ink);
  return i ? i->label : 0;
}

std::uint32_t GetInkNameStringId(int ink) {
  const InkIds* i = FindInk(ink);
  return i ? i->name : 0;
}

const char16_t* GetInkInfoKey(int ink) {
  return ink >= 0 && ink < static_cast<int>(std::size(kInkInfoKeys)) ? kInkInfoKeys[ink] : u"";
}

int ReadInkInfoEntry(const char16_t* file, int ink, char16_t* text, std::uint32_t size) {
  if (text == nullptr || size == 0) return 0;
  // Cleared before the other checks, so each later failure leaves an empty string.
  text[0] = 0;
  const char16_t* key = GetInkInfoKey(ink);
  if (file == nullptr || key[0] == 0) return 0;
  CNVIniFile ini(file);
  // The extra character is the ending zero: a 64-character buffer is offered as 33, one of 20 as
  // 20.
  const std::uint32_t n = ini.GetProfileString(u"InkInfo", key, text, std::min(size, kInkInfoMaxCharacters + 1));
  if (n == 0) text[0] = 0;
  return static_cast<int>(n);
}

}  // namespace zel::drv
