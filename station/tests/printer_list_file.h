#pragma once
// The printer list file as the status monitor writes it: one printer on the
// control PC of the address.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "platform/text.h"

namespace stationtest {

inline void WritePrinterList(std::uint32_t printer, std::uint32_t control_pc) {
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(6, path), 0);
  CZELFileUtility file(path, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  const std::u16string id = zel::ToUtf16(std::to_string(printer));
  ASSERT_EQ(file.WriteString(u"1", u"PrinterID", id.c_str()), 0);
  ASSERT_EQ(file.WriteString(u"1", u"PrinterName", u"QM-8200"), 0);
  ASSERT_EQ(file.WriteInt(u"1", u"ModelType", 2), 0);
  ASSERT_EQ(file.WriteString(u"1", u"ModelName", u"QM-8200"), 0);
  const std::uint32_t ip = control_pc;
  const std::u16string dotted = zel::ToUtf16(std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
                                             std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF));
  ASSERT_EQ(file.WriteString(u"1", u"IPAddress", dotted.c_str()), 0);
  ASSERT_EQ(file.WriteString(u"1", u"SerialNo", u""), 0);
  ASSERT_EQ(file.WriteInt(u"1", u"HasControlPC", 1), 0);
  for (int i = 0; i < 6; ++i) {
    const std::u16string key = u"MACAddress" + zel::ToUtf16(std::to_string(i));
    ASSERT_EQ(file.WriteInt(u"1", key.c_str(), 0), 0);
  }
  ASSERT_EQ(file.WriteInt(u"PRN_LIST", u"PrinterNum", 1), 0);
}

}  // namespace stationtest
