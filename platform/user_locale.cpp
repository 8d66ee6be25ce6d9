#include "platform/user_locale.h"

#include <string>

#include "platform/registry.h"

namespace zel {

int UserGeoId() {
  RegValue v;
  if (RegGetValue(RegHive::CurrentUser, u"Control Panel\\International\\Geo", u"Nation", &v) !=
      RegResult::Ok)
    return kGeoIdNotAvailable;
  auto text = v.AsString();
  if (!text || text->empty() || text->size() > 9) return kGeoIdNotAvailable;
  int id = 0;
  for (char16_t c : *text) {
    if (c < u'0' || c > u'9') return kGeoIdNotAvailable;
    id = id * 10 + (c - u'0');
  }
  return id;
}

}  // namespace zel
