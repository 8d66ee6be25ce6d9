// The global atom table, one for the process behind one lock.
#include "platform/ui/window/atoms.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace zel::ui {
namespace {

constexpr std::size_t kMaxAtomText = 255;

struct Entry {
  std::u16string text;
  unsigned count = 0;
};

struct Table {
  std::mutex lock;
  std::map<ATOM, Entry> entries;
};

Table& Atoms() {
  static Table t;
  return t;
}

// Folds ASCII a to z only, so accented letters that differ in case stay different atoms.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// "#n" with a decimal n of 1 .. 0xBFFF; 0 otherwise.
ATOM IntegerAtom(std::u16string_view t) {
  if (t.size() < 2 || t[0] != u'#') return 0;
  unsigned v = 0;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return 0;
    v = v * 10 + static_cast<unsigned>(t[i] - u'0');
    // Checked after each digit, so a long digit string stops here before v can overflow. "#49151"
    // gives 0xBFFF, "#49152" gives 0, and "#0" also ends as 0.
    if (v >= kMaxIntAtom) return 0;
  }
  return static_cast<ATOM>(v);
}

// The caller must hold t.lock. The map is keyed by atom, so finding a text means walking the
// entries.
ATOM FindLocked(Table& t, std::u16string_view text) {
  for (auto& [atom, e] : t.entries)
    if (SameText(e.text, text)) return atom;
  return 0;
}

}  // namespace

ATOM GlobalAddAtomW(const char16_t* text) {
  if (text == nullptr) return 0;
  const std::u16string_view t(text);
  if (t.empty() || t.size() > kMaxAtomText) return 0;
  // Text starting with '#' never enters the table: "#12" is 12 with no count kept, and "#x" fails
  // with 0.
  if (t[0] == u'#') return IntegerAtom(t);
  Table& table = Atoms();
  std::lock_guard<std::mutex> g(table.lock);
  // A repeated add keeps the first spelling and raises the count, so each add needs its own
  // delete.
  if (ATOM a = FindLocked(table, t)) {
    ++table.entries[a].count;
    return a;
  }
  // Takes the lowest free value. The counter is wider than ATOM, since a 16-bit one would wrap
  // after 0xFFFF and never end the loop.
  for (unsigned a = kMaxIntAtom; a <= 0xFFFF; ++a) {
    if (table.entries.count(static_cast<ATOM>(a))) continue;
    table.entries[static_cast<ATOM>(a)] = Entry{std::u16string(t), 1};
    return static_cast<ATOM>(a);
  }
  return 0;
}

ATOM GlobalFindAtomW(const char16_t* text) {
  if (text == nullptr) return 0;
  const std::u16string_view t(text);
  if (t.empty() || t.size() > kMaxAtomText) return 0;
  if (t[0] == u'#') return IntegerAtom(t);
  Table& table = Atoms();
  std::lock_guard<std::mutex> g(table.lock);
  return FindLocked(table, t);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom < kMaxIntAtom) return 0;
  Table& table = Atoms();
  std::lock_guard<std::mutex> g(table.lock);
  auto it = table.entries.find(atom);
  // Failure hands the atom back; 0 means success, also for integer atoms, which have no count to
  // drop.
  if (it == table.entries.end()) return atom;
  if (--it->second.count == 0) table.entries.erase(it);
  return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, char16_t* out, int size) {
  if (out == nullptr || size <= 0 || atom == 0) return 0;
  std::u16string text;
  if (atom < kMaxIntAtom) {
    text = u"#" + [&] {
      std::u16string d;
      // Digits come out lowest first, so each goes in front: 305 builds "5", "05", "305".
      for (unsigned v = atom; v; v /= 10) d.insert(d.begin(), static_cast<char16_t>(u'0' + v % 10));
      return d;
    }();
  } else {
    Table& table = Atoms();
    std::lock_guard<std::mutex> g(table.lock);
    auto it = table.entries.find(atom);
    if (it == table.entries.end()) return 0;
    text = it->second.text;
  }
  // Leaves room for the terminator and cuts longer text: "hello" with size 4 gives "hel" and
  // returns 3.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
  text.copy(out, n);
  out[n] = u'\0';
  return static_cast<UINT>(n);
}

}  // namespace zel::ui
