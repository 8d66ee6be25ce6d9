/*
 * Prepares everything a CarePanel window needs to run against scripted client answers, and reads
 * list controls back as text. SetUp goes from resources and skin to the settings file, then to the
 * bridge, and last takes the script function from the very module the bridge loaded, so that
 * answers set through it reach the bridge's own library. It opens no window: a derived test sets
 * its answers with set_, opens its window over bridge_ and can compare the cells from ListRows.
 */
#pragma once
// CarePanel's windows over a client library whose answers the test sets
// (libscripted_client_api): the staged root, CarePanel's dialogs in a
// bundle of the test's own, the skin of the staged resource file and the
// bridge over the scripted library.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/carepanel/tests/dialog_script.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "testsupport/staged_root.h"

namespace carepaneltest {

// Script_Set of the scripted library: (kind, tag, size, count, data).
using ScriptSetFn = void (*)(int, std::uint32_t, std::int32_t, std::int32_t, const void*);

// A derived fixture with its own SetUp has to call this one first, since bridge_ and set_ are null
// until then. A failed ASSERT in here returns only from this function, so the derived SetUp should
// check HasFatalFailure before going on.
class ScriptedClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    zel::ui::UseTestFont(true);
    const fs::path maintenance = root_.InstallFolder() / "Maintenance";
    zel::ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(CarePanelDialogScript(), &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    zel::ui::SetResourceInstance(bundle_.get());
    ASSERT_TRUE(zel::uikit::Resources().Load(zel::ToUtf16(maintenance.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    // The path names the settings file itself; its folder must exist before the value is written
    // below.
    fs::create_directories(fs::path(zel::ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    const std::u16string base = zel::ToUtf16((maintenance / "MaintenanceResource").string());
    const std::u16string library = zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), base.c_str(), library.c_str());
    ASSERT_NE(bridge_->m_hClientModule, nullptr);
    // A lookup by name checks no signature, so ScriptSetFn must match the library's function
    // exactly. The pointer leads into the bridge's module: use it only while bridge_ lives.
    set_ = zel::GetModuleFunction<ScriptSetFn>(bridge_->m_hClientModule, "Script_Set");
    ASSERT_NE(set_, nullptr);
    zel::ui::RegisterPredefinedClasses();
  }
  // Runs before the members are destroyed, so the resource instance is dropped while bundle_ still
  // exists.
  void TearDown() override { zel::ui::SetResourceInstance(nullptr); }

  zel::test::StagedRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  std::unique_ptr<CDataInterface> bridge_;
  ScriptSetFn set_ = nullptr;
};

// The cells of a report list, row by row.
inline std::vector<std::vector<std::string>> ListRows(zel::ui::HWND list) {
  namespace ui = zel::ui;
  std::vector<std::vector<std::string>> rows;
  const ui::HWND header = reinterpret_cast<ui::HWND>(ui::SendMessageW(list, ui::LVM_GETHEADER, 0, 0));
  // Without a header the column count is 0, and a list of three items then gives three empty rows,
  // not an empty result.
  const int columns = header ? static_cast<int>(ui::SendMessageW(header, ui::HDM_GETITEMCOUNT, 0, 0)) : 0;
  const int count = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) {
      // Zeroed for each cell, so one the control writes nothing into reads as empty. There is room
      // for 259 characters and the terminator.
      char16_t text[260] = {};
      ui::LVITEMW item;
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = 260;
      ui::SendMessageW(list, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
      row.push_back(zel::ToUtf8(text));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace carepaneltest
