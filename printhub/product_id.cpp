/*
 * Checks an ID one character at a time and refuses it at the first character outside the allowed
 * set.
 */
#include "printhub/product_id.h"

#include "printhub/print_server_records.h"

bool IsValidProductId(const char16_t* id) {
  if (!id) return false;
  std::size_t n = 0;
  for (; n < kPSProductIdChars && id[n]; ++n) {
    char16_t c = id[n];
    bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-';
    if (!ok) return false;
  }
  // Reaching the limit means no NUL was found in the field.
  return n >= 1 && n < kPSProductIdChars;
}
