/*
 * Splits a text at a separator into a null-terminated list of zone blocks, each holding a 4-byte
 * length followed by the characters. The accessors read that layout, and ECMem_FreeKeyList frees
 * the blocks and then the list.
 */
#include "spoolrenderer/imagecorrection/ec_keys.h"

#include <cstring>

extern "C" {

ECKeyPart* ECMem_SplitKey(ECZone* zone, const char* text, char separator) {
  if (!text) return nullptr;
  const size_t total = std::strlen(text);
  if (total > 0x7FFFFFF0u) return nullptr;
  size_t n = 0;
  for (const char* p = text; *p; ++p)
    if (*p == separator) ++n;
  // One slot for each of the n + 1 parts and one for the end mark. That last slot is never written
  // here, so the list relies on the zone handing out zeroed memory. Empty parts count too.
  const uint64_t list_bytes = (static_cast<uint64_t>(n) + 2) * sizeof(ECKeyPart);
  if (list_bytes > 0xFFFFFFFFu) return nullptr;
  auto* list = static_cast<ECKeyPart*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(list_bytes), 0));
  if (!list) return nullptr;
  const char* start = text;
  for (size_t i = 0; i <= n; ++i) {
    const char* end = std::strchr(start, separator);
    if (!end) end = text + total;
    const uint32_t len = static_cast<uint32_t>(end - start);
    // Length field, text and one byte for the terminator: a part of 3 characters takes 8 bytes.
    uint32_t bytes = len + 5;
    if (bytes < 8) bytes = 8;
    auto* block = static_cast<unsigned char*>(ECMem_ZoneAlloc(zone, bytes, 0));
    if (!block) {
      for (size_t j = 0; j < i; ++j) ECMem_Free(list[j]);
      ECMem_Free(list);
      return nullptr;
    }
    std::memcpy(block, &len, sizeof len);
    std::memcpy(block + 4, start, len);
    list[i] = block;
    start = end + 1;
  }
  return list;
}

void ECMem_FreeKeyList(ECKeyPart* parts) {
  if (!parts) return;
  for (ECKeyPart* p = parts; *p; ++p) ECMem_Free(*p);
  ECMem_Free(parts);
}

const char* ECMem_KeyPartText(const ECKeyPart part) {
  return part ? static_cast<const char*>(part) + 4 : nullptr;
}

uint32_t ECMem_KeyPartLength(const ECKeyPart part) {
  uint32_t len = 0;
  if (part) std::memcpy(&len, part, sizeof len);
  return len;
}

// Null sorts before any text and equals null. Bytes compare as signed, so 0xE9 comes before 'a'.
int EC_StrCmp(const char* name, const char* part) {
  if (!name || !part) return name == part ? 0 : (name ? 1 : -1);
  for (;; ++name, ++part) {
    const signed char a = static_cast<signed char>(*name);
    const signed char b = static_cast<signed char>(*part);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

}  // extern "C"
