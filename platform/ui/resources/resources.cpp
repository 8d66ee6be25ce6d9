/*
 * Resolves a module handle, a type and a name to stored bytes, and makes strings, bitmaps, icons,
 * cursors and version values out of them. Handles are pointers to bundles owned by one map, filled
 * under a mutex by LoadResourceModule. The loaders get their bytes through FindResourceBytes;
 * pictures then go on to the DIB and ICO readers, while strings and version nodes are walked here
 * with a bounds check ahead of the reads. An entry that is missing or malformed ends in null, 0 or
 * false.
 */
#include "platform/ui/resources/resources.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/system_metrics.h"

namespace zel::ui {
namespace {

std::mutex g_m;
// Callers hold g_m. The map is allocated once and never destroyed, so handles given out stay valid
// even while other statics are torn down at exit.
std::map<std::filesystem::path, std::unique_ptr<ResourceBundle>>& Modules() {
  static auto* m = new std::map<std::filesystem::path, std::unique_ptr<ResourceBundle>>();
  return *m;
}

// A name can be a small integer in pointer form, so that test has to come before the pointer is
// read as text.
ResourceKey KeyOf(const char16_t* name) {
  if (IS_INTRESOURCE(name)) return ResourceKey(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name)));
  return ResourceKey(name);
}

template <class T>
T Get(const std::uint8_t* p) {
  // Copied byte by byte because a field in a resource may sit at an address not aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

HICON IconFrom(std::span<const std::uint8_t> bytes, bool cursor, int cx, int cy) {
  // The type byte may be changed below, and the span is a read-only view of stored bytes, so the
  // change is made in a copy.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  // A cursor file is an icon file of type 2 whose hot spot sits where an
  // icon keeps planes and bit count; the picture reads the same way.
  if (cursor && copy.size() >= 4 && copy[2] == 2 && copy[3] == 0) copy[2] = 1;
  RgbaImage img;
  // Each side falls back by itself: cx = 16 with cy = 0 asks for 16 by the system height.
  if (cx <= 0) cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
  if (cy <= 0) cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
  if (ReadIco(copy.data(), copy.size(), cx, cy, &img) != kDibOk) return nullptr;
  return CreateIconFromImage(img);
}

}  // namespace

// The lock is held from lookup to insertion, so two threads asking for one path cannot both open
// it. A failed open is not remembered, and the next call tries again.
HINSTANCE LoadResourceModule(const std::filesystem::path& bundle) {
  std::error_code ec;
  // Different spellings of one file meet in one key. With ec the call reports failure instead of
  // throwing, and the path as given becomes the key.
  std::filesystem::path key = std::filesystem::weakly_canonical(bundle, ec);
  if (ec) key = bundle;
  std::lock_guard<std::mutex> lock(g_m);
  auto it = Modules().find(key);
  if (it != Modules().end()) return it->second.get();
  auto b = ResourceBundle::Open(key);
  if (!b) return nullptr;
  // Taken before the move, which leaves b empty; the bundle itself stays at the same address.
  HINSTANCE h = b.get();
  Modules().emplace(key, std::move(b));
  return h;
}

HINSTANCE ResourcesOfModule(const std::filesystem::path& module_file) {
  std::filesystem::path p = module_file;
  p.replace_extension(".res");
  return LoadResourceModule(p);
}

// An unchecked cast: the handle must be null or one that LoadResourceModule returned.
const ResourceBundle* BundleOf(HINSTANCE instance) { return static_cast<const ResourceBundle*>(instance); }

bool FindResourceBytes(HINSTANCE instance, const char16_t* name, const char16_t* type,
                       std::span<const std::uint8_t>* out) {
  const ResourceBundle* b = BundleOf(instance);
  if (b == nullptr || name == nullptr || type == nullptr || out == nullptr) return false;
  return b->Find(KeyOf(type), KeyOf(name), out);
}

// Id 37 lies in block 37 / 16 + 1 = 3, at slot 37 % 16 = 5.
int LoadStringW(HINSTANCE instance, UINT id, char16_t* out, int size) {
  if (out == nullptr || size < 0) return 0;
  // With size 0, out is really the address of a pointer, so no character is written through it
  // here.
  if (size > 0) out[0] = 0;
  std::span<const std::uint8_t> block;
  if (id > 0xFFEF || !FindResourceBytes(instance, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(RT_STRING), &block))
    return 0;
  // Sixteen counted strings; walk to the one asked for within the block.
  std::size_t pos = 0;
  // Slots have no index, so each earlier count must be read to find the next: a first string of 3
  // characters takes 2 + 6 bytes and puts the second count at byte 8.
  for (UINT i = 0; i <= id % 16; ++i) {
    if (block.size() - pos < 2) return 0;
    const std::uint16_t n = Get<std::uint16_t>(block.data() + pos);
    pos += 2;
    // pos never passes block.size(), so these subtractions cannot wrap.
    if (block.size() - pos < std::size_t{n} * 2) return 0;
    if (i == id % 16) {
      if (n == 0) return 0;
      const auto* chars = reinterpret_cast<const char16_t*>(block.data() + pos);
      if (size == 0) {
        *reinterpret_cast<const char16_t**>(out) = chars;
        return n;
      }
      // A string of 10 characters with size 4 copies 3, ends at out[3] and answers 3.
      const int copy = std::min<int>(n, size - 1);
      std::memcpy(out, block.data() + pos, static_cast<std::size_t>(copy) * 2);
      out[copy] = 0;
      return copy;
    }
    pos += std::size_t{n} * 2;
  }
  return 0;
}

HBITMAP LoadBitmapW(HINSTANCE instance, const char16_t* name) {
  std::span<const std::uint8_t> b;
  if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_BITMAP), &b)) return nullptr;
  Surface s;
  if (DecodePackedDib(b.data(), b.size(), &s) != kDibOk) return nullptr;
  return BitmapFromSurface(std::move(s));
}

int ResourceBitmapBitCount(HINSTANCE instance, const char16_t* name) {
  std::span<const std::uint8_t> b;
  if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_BITMAP), &b)) return 0;
  DibFormat f;
  return ParseDibHeader(b.data(), b.size(), &f) == kDibOk ? f.bits : 0;
}

HICON LoadIconW(HINSTANCE instance, const char16_t* name) {
  if (instance == nullptr && IS_INTRESOURCE(name))
    return LoadSystemIcon(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
  std::span<const std::uint8_t> b;
  if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_GROUP_ICON), &b)) return nullptr;
  return IconFrom(b, false, 0, 0);
}

HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name) {
  if (instance == nullptr && IS_INTRESOURCE(name))
    return LoadSystemCursor(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
  std::span<const std::uint8_t> b;
  if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_GROUP_CURSOR), &b)) return nullptr;
  return IconFrom(b, true, 0, 0);
}

// A null instance finds nothing here, unlike in LoadIconW and LoadCursorW, which turn to the
// system's pictures for ids. Bitmaps keep their stored size; cx and cy are not used for them.
HGDIOBJ LoadImageFromModule(HINSTANCE instance, const char16_t* name, UINT type, int cx, int cy) {
  std::span<const std::uint8_t> b;
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(instance, name);
    case IMAGE_ICON:
      if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_GROUP_ICON), &b)) return nullptr;
      return IconFrom(b, false, cx, cy);
    case IMAGE_CURSOR:
      if (!FindResourceBytes(instance, name, MAKEINTRESOURCEW(RT_GROUP_CURSOR), &b)) return nullptr;
      return IconFrom(b, true, cx, cy);
    default: return nullptr;
  }
}

namespace {

// One node of a version block: length, value length, type, key, value and
// children, all within the node's length.
struct VersionNode {
  // Offsets count from the start of the whole block, not from the parent node.
  std::size_t start = 0;
  std::size_t end = 0;
  std::u16string key;
  std::size_t value = 0;
  std::size_t value_bytes = 0;
  std::size_t children = 0;
};

// limit is the end of the enclosing node, so a child cannot reach beyond its parent.
bool ReadNode(const std::uint8_t* b, std::size_t limit, std::size_t at, VersionNode* n) {
  if (at > limit || limit - at < 6) return false;
  const std::uint16_t length = Get<std::uint16_t>(b + at);
  const std::uint16_t value_length = Get<std::uint16_t>(b + at + 2);
  const std::uint16_t type = Get<std::uint16_t>(b + at + 4);
  // The minimum of 6 also makes the walk over siblings advance at each step.
  if (length < 6 || length > limit - at) return false;
  n->start = at;
  n->end = at + length;
  std::size_t pos = at + 6;
  n->key.clear();
  for (;;) {
    if (n->end - pos < 2) return false;
    const char16_t c = Get<char16_t>(b + pos);
    pos += 2;
    if (c == 0) break;
    n->key.push_back(c);
  }
  // Values start on a 4-byte boundary: a one-letter key ends at 6 + 4 = 10, so its value starts at
  // 12.
  pos = (pos + 3) & ~std::size_t{3};
  n->value = pos;
  // Type 1 is text, whose value length counts 16-bit units; other values count bytes.
  n->value_bytes = type == 1 ? std::size_t{value_length} * 2 : value_length;
  if (pos > n->end || n->end - pos < n->value_bytes) {
    // A value that runs past its node is refused.
    if (n->value_bytes != 0) return false;
    // A node without a value may end before the padding, say at 10 with pos at 12. It is accepted,
    // and its offset is pulled back to the end.
    n->value = n->end;
  }
  n->children = std::min(n->end, (n->value + n->value_bytes + 3) & ~std::size_t{3});
  return true;
}

}  // namespace

// Descends one path part at a time from the root, whose own key is not compared. Runs of
// backslashes count as one, and a path of nothing else names the root's value.
BOOL VerQueryValueW(const void* block, std::size_t block_bytes, const char16_t* path, const void** value,
                    UINT* length) {
  if (block == nullptr || path == nullptr || value == nullptr || length == nullptr) return 0;
  const auto* b = static_cast<const std::uint8_t*>(block);
  VersionNode node;
  if (!ReadNode(b, block_bytes, 0, &node)) return 0;
  std::u16string rest(path);
  std::size_t i = 0;
  for (;;) {
    while (i < rest.size() && rest[i] == u'\\') ++i;
    if (i >= rest.size()) break;
    const std::size_t j = rest.find(u'\\', i);
    const std::u16string part = rest.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
    i = j == std::u16string::npos ? rest.size() : j;
    bool found = false;
    for (std::size_t at = node.children; at < node.end;) {
      VersionNode child;
      // One malformed child ends the whole lookup, since its length is needed to find the next
      // sibling.
      if (!ReadNode(b, node.end, at, &child)) return 0;
      // Keys match without regard to case for the letters a to z, so "040904B0" finds "040904b0".
      auto upper = [](std::u16string s) {
        for (auto& c : s)
          if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return s;
      };
      if (upper(child.key) == upper(part)) {
        node = child;
        found = true;
        break;
      }
      at = (child.end + 3) & ~std::size_t{3};
    }
    if (!found) return 0;
  }
  if (node.value_bytes == 0) return 0;
  *value = b + node.value;
  *length = static_cast<UINT>(node.value_bytes);
  return 1;
}

bool GetVersionTranslation(HINSTANCE instance, std::uint16_t* language, std::uint16_t* code_page) {
  std::span<const std::uint8_t> b;
  if (!FindResourceBytes(instance, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(RT_VERSION), &b)) return false;
  const void* v = nullptr;
  UINT n = 0;
  // Four bytes make one pair, language first: 09 04 B0 04 reads as 0x0409 and 1200.
  if (!VerQueryValueW(b.data(), b.size(), u"\\VarFileInfo\\Translation", &v, &n) || n < 4) return false;
  const auto* p = static_cast<const std::uint8_t*>(v);
  if (language != nullptr) *language = Get<std::uint16_t>(p);
  if (code_page != nullptr) *code_page = Get<std::uint16_t>(p + 2);
  return true;
}

}  // namespace zel::ui
