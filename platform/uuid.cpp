/*
 * Makes a random UUID and returns its text without the terminating null.
 */
#include "platform/uuid.h"

#include <uuid/uuid.h>

namespace zel {

std::string NewUuidString() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

}  // namespace zel
