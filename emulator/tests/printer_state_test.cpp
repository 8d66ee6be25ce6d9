// The printer's state file keeps everything the printer remembers.
#include <gtest/gtest.h>

#include "emulator/printer_state.h"

namespace emu_test {
namespace {

// Sets fields to values unlike their defaults, writes the state as text, reads it back into
// another printer's state and compares the two whole.
TEST(PrinterState, TheStateFileKeepsEveryField) {
  qm_emu::PrinterState s = qm_emu::DefaultState(u"QM-8200 #3");
  EXPECT_EQ(s.serial.size(), qm_emu::kSerialSize);
  EXPECT_EQ(s.nvram.size(), qm_emu::kNvramSize);
  s.mode = 0xF0;
  s.busy_until = 1234567890123;
  s.busy_status = 11;
  s.after_busy_mode = 0xF2;
  s.down_faults = "0;2;84541698;;0,";
  s.pending_pages = 3;
  s.receiving = {{7, 4242, true, false}, {8, 4243, false, true}};
  s.cartridges[2] = {5, 5, 17};
  s.upper_width = 0;
  s.form_exchange = 2;
  s.options = {1, 2, 3, 4, 5};
  s.head_data[4] = {9, 8, 7};
  s.panel_media[7] = 18;
  s.settings["LB 00H 04H"] = "03";
  // The blanks, the bar and the semicolon in the name must not be taken for the format's own
  // separators.
  s.jobs = {{5, 4242, "Product | 1;", true, 2}};
  s.next_record = 12;
  // Starts from another name, whose serial number differs: a field the text failed to carry would
  // keep the wrong value.
  qm_emu::PrinterState read = qm_emu::DefaultState(u"other");
  read.nvram = s.nvram;  // the NVRAM has a file of its own
  qm_emu::ParseState(qm_emu::FormatState(s), &read);
  EXPECT_EQ(read, s);
}

TEST(PrinterState, SerialNumbersFollowThePrinterName) {
  EXPECT_EQ(qm_emu::DefaultState(u"A").serial, qm_emu::DefaultState(u"A").serial);
  EXPECT_NE(qm_emu::DefaultState(u"A").serial, qm_emu::DefaultState(u"B").serial);
}

}  // namespace
}  // namespace emu_test
