#pragma once
// The ANSI printing-information record from a settings wrapper's current
// settings: its geometry, item values and texts.
#include <cstdint>

#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace zel::pic {

// interface_flags: bit 4 reports item 50. second_set: the two-sided
// layout's second set is active. 0, or the code of the first failing read.
std::int32_t FillPrintingInfoA(CDataWrapperForPic& wrapper, std::int32_t interface_flags, std::uint32_t printer_id,
                               int second_set, PrintingInfoA* record);

}  // namespace zel::pic
