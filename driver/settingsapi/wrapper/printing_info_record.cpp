/*
 * Fills one ANSI record from a wrapper's current settings by reading geometry, items, source
 * attributes and the model name in turn. Read and Check leave on a failing code, which Guarded
 * hands back as the result. The record is built in a local copy and assigned at the end, so a
 * failure leaves the caller's record unchanged.
 */
#include "driver/settingsapi/wrapper/printing_info_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/settingsapi/wrapper/wrapper_guard.h"

namespace zel::pic {

namespace {

std::int32_t Read(CDataWrapperForPic& w, std::int32_t item, int default_flag = 0) {
  std::int32_t value = -1;
  const std::int32_t r = w.GetItem(item, &value, nullptr, default_flag, 0);
  // Code 11 is let through with whatever value GetItem left, -1 if it wrote none.
  if (r != 0 && r != 11) throw r;
  return value;
}

// Item 12 reads the code, or reads 1 while its default reading is the code.
std::int32_t ColourManagementIs(CDataWrapperForPic& w, std::int32_t code) {
  const std::int32_t now = Read(w, 12);
  return now == code || (now == 1 && Read(w, 12, 1) == code) ? 1 : 0;
}

}  // namespace

std::int32_t FillPrintingInfoA(CDataWrapperForPic& w, std::int32_t interface_flags, std::uint32_t printer_id,
                               int second_set, PrintingInfoA* record) {
  return Guarded([&] {
    PrintingInfoA out;
    std::memset(&out, 0, sizeof out);
    // Item 71 is read only for the second set: a model without the two-sided unit refuses it with
    // 5, which would end the whole fill.
    const int device_caps = second_set && Read(w, 71) == 2 ? 1 : 0;
    std::int32_t margins[2] = {}, s1 = 0, s2 = 0;
    Check(w.GetPrintingInfo(out.paper, out.printable, out.resolution, out.physical, out.second_resolution, margins,
                            out.extension, &s1, &s2, device_caps));
    out.orientation = Read(w, 7);
    out.margin_second = static_cast<std::int16_t>(margins[1]);
    out.margin_first = static_cast<std::int16_t>(margins[0]);
    out.shift_first = static_cast<std::int16_t>(s1);
    out.shift_second = static_cast<std::int16_t>(s2);
    out.colour_management_3 = ColourManagementIs(w, 3);
    out.colour_management_7 = ColourManagementIs(w, 7);
    std::uint32_t attributes = 0;
    Check(w.GetSourceInfo(Read(w, 1), nullptr, &attributes));
    out.roll_source = (attributes & 2) ? 1 : 0;
    if (!(attributes & (4 | 8))) {
      out.roll_cutting = -1;
    } else {
      // Attributes 0x106 give 2 and 0x206 give 1, both without reading item 18; 0x006 gives 2 only
      // if item 18 reads 1.
      const bool cut = (attributes & 2) &&
                       ((attributes & 0x100) || (!(attributes & 0x200) && Read(w, 18) == 1));
      out.roll_cutting = cut ? 2 : 1;
    }
    std::string name;
    Check(w.GetModelNameA(&name));
    std::memcpy(out.model_name, name.data(), std::min<std::size_t>(name.size(), sizeof out.model_name - 1));
    std::snprintf(out.printer_id, sizeof out.printer_id, "0x%08x", printer_id);
    out.media_type = Read(w, 9);
    if (interface_flags & 4) {
      std::int32_t item50 = -1;
      Check(w.GetItem(50, &item50, nullptr, 0, 0));
      out.item50 = item50 == -1 ? 0 : item50;
    }
    *record = out;
    return 0;
  });
}

}  // namespace zel::pic
