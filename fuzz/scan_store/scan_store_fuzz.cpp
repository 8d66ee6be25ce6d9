// Parameter store files: whatever the bytes, loading accepts exactly the
// files with the magic, and every getter stays inside the file and leaves a
// terminated text that fits its buffer.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/common/store_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  scancorrect::CStoreFile store;
  const bool has_magic = size >= 4 && data[0] == 0x00 && data[1] == 0x80 && data[2] == 0x80 && data[3] == 0x00;
  FUZZ_CHECK(store.LoadBytes(bytes) == has_magic);
  if (!has_magic) return 0;
  for (std::uint32_t g = 0; g < 4; ++g) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      std::uint32_t v = 0, type = 0, shape = 0;
      if (!store.ItemKind(g, i, &type, &shape)) {
        FUZZ_CHECK(store.GetNumber(g, i, &v) == 0);
        continue;
      }
      store.GetNumber(g, i, &v);
      for (std::uint32_t n = 0; n < 3; ++n) {
        store.GetListItem(g, i, n, &v);
        store.GetAltListItem(g, i, n, &v);
        store.GetTableItem(g, i, n, n + 1, &v);
        store.GetCubeItem(g, i, n, 1, n, &v);
        char text[16];
        std::memset(text, 'x', sizeof text);
        if (store.GetTextListItem(g, i, n, text, sizeof text) == 1) FUZZ_CHECK(std::memchr(text, 0, sizeof text));
      }
      char text[16];
      std::memset(text, 'x', sizeof text);
      if (store.GetText(g, i, text, sizeof text) == 1) FUZZ_CHECK(std::memchr(text, 0, sizeof text));
    }
  }
  return 0;
}
