#pragma once
// What the calibration page tests place on the operator PC as a user's
// earlier work would have left it: stored corrections of the printer in the
// information file and the correction folder, and the printer's initial
// corrections; and the list rows as the page's list shows them.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "maintenance/pages/calibration/correction_value_write_dlg.h"
#include "platform/text.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace calibtest {

namespace fs = std::filesystem;
namespace ui = zel::ui;

inline std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::u16string Serial(CDataInterface& bridge, std::int32_t printer) {
  const std::uint8_t* rec = bridge.FindSavedPrinter(printer);
  return rec ? zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16) : std::u16string();
}

inline fs::path CalibFolder() { return fs::path(zel::ToUtf8(bridgetest::Path(27, true))); }

// The stored correction's file of a medium code ("10") and mode folder.
inline fs::path StoredCorrection(CDataInterface& bridge, std::int32_t printer, const char* media_code,
                                 const char* mode, const char* name) {
  return CalibFolder() / zel::ToUtf8(Serial(bridge, printer)) / media_code / mode / (std::string(name) + ".clb");
}

// A correction of the printer recorded in the information file.
inline void RecordCorrection(CDataInterface& bridge, std::int32_t printer, int number, const char* name,
                             std::int64_t time, const char* media) {
  const std::string file = zel::ToUtf8(bridgetest::Path(7, true));
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) doc.append_child("Root");
  pugi::xml_node root = doc.child("Root");
  pugi::xml_node cc = root.child("ColorCalibration");
  if (!cc) cc = root.append_child("ColorCalibration");
  pugi::xml_node out = cc.child("Output");
  if (!out) out = cc.append_child("Output");
  pugi::xml_node serial = out.find_child_by_attribute("PrinterSerial", "id", zel::ToUtf8(Serial(bridge, printer)).c_str());
  if (!serial) {
    serial = out.append_child("PrinterSerial");
    serial.append_attribute("id") = zel::ToUtf8(Serial(bridge, printer)).c_str();
  }
  pugi::xml_node f = serial.append_child("File");
  f.append_attribute("id") = number;
  f.append_child("Name").text() = name;
  f.append_child("Time").text() = static_cast<long long>(time);
  f.append_child("Media").text() = media;
  ASSERT_TRUE(doc.save_file(file.c_str()));
}

// The printer's first medium of its initial setting information; -1 when
// it cannot be read.
inline std::int32_t InitialMedium(CDataInterface& bridge, std::int32_t printer) {
  std::uint8_t info[160] = {};
  if (bridge.GetPrinterInitialSettingInfo(printer, info) != 0) return -1;
  std::int32_t v[8];
  std::memcpy(v, info, sizeof v);
  return (v[4] == -1 || v[4] == -2) ? v[0] : v[4];
}

inline fs::path InitialFile(CDataInterface& bridge, std::int32_t printer, std::int32_t media, int mode) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetInitialCBFilePath(Serial(bridge, printer).c_str(), media, mode, path) != 0) return {};
  return fs::path(zel::ToUtf8(zel::U16Field(path, kZELPathChars)));
}

// The drying minutes of the developer settings, as a service engineer
// sets them.
inline void SetDryingMinutes(int minutes) {
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 110, 1, path), 0);
  const fs::path file(zel::ToUtf8(zel::U16Field(path, kZELPathChars)));
  fs::create_directories(file.parent_path());
  const std::string m = std::to_string(minutes);
  zel::test::WriteFile(file, "[COLOR CALIBRATION]\nCorrectionValueGeneration=" + m + "\nCorrectionValueVerification=" + m +
                                 "\nStandardValueGeneration=" + m + "\n");
}

inline void Place(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  zel::test::WriteFile(file, bytes);
}

// The list's cell as the list shows it.
inline std::string Cell(carepanel::CCorrectionValueWriteDlg* page, int row, int column) {
  char16_t text[260] = {};
  ui::LVITEMW item;
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 260;
  ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(row),
                   reinterpret_cast<ui::LPARAM>(&item));
  return zel::ToUtf8(text);
}

inline int Rows(carepanel::CCorrectionValueWriteDlg* page) {
  return static_cast<int>(ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0));
}

inline int RowOf(carepanel::CCorrectionValueWriteDlg* page, const std::string& name) {
  for (int r = 0; r < Rows(page); ++r)
    if (Cell(page, r, 1) == name) return r;
  return -1;
}

// The screen point of a row's first cell.
inline bool RowPoint(carepanel::CCorrectionValueWriteDlg* page, int row, ui::POINT* p) {
  ui::RECT r{};
  if (!ui::SendMessageW(page->m_List.m_hWnd, ui::LVM_GETITEMRECT, static_cast<ui::WPARAM>(row),
                        reinterpret_cast<ui::LPARAM>(&r)))
    return false;
  *p = ui::POINT{r.left + 20, (r.top + r.bottom) / 2};
  ui::ClientToScreen(page->m_List.m_hWnd, p);
  return true;
}

// The local date and time in the bridge's date order, as a clock shows it.
inline std::string LocalDateTime(std::int64_t time, int order) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  const char* layouts[] = {"%Y/%m/%d %H:%M:%S", "%m/%d/%Y %H:%M:%S", "%d/%m/%Y %H:%M:%S"};
  char text[64];
  std::strftime(text, sizeof text, layouts[order < 0 || order > 2 ? 0 : order], &local);
  return text;
}

}  // namespace calibtest
