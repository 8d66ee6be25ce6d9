#pragma once
// Dialog templates compiled into a bundle the dialogs find them in, and a
// resource file loaded into the shared accessor, for the skinned dialog
// and control tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "maintenance/uikit/tests/image_fixture.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {

class DialogFixture : public ::testing::Test {
 protected:
  // Compiles the script, writes <name>.xml and loads it with the locale;
  // the image folder is the scratch folder.
  void Prepare(const char* script, const char* xml, const char16_t* name,
               const CLocale& locale = CLocale(u"en", u"US", u"")) {
    ui::UseTestFont(true);
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(script, &error)) << error;
    bundle_ = ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    name_ = name;
    std::ofstream(folder_.path() / (ToUtf8(name_) + ".xml")) << xml;
    Resources().SetLogFolder(U16(folder_.path()));
    ASSERT_TRUE(Resources().Load(U16(folder_.path()), name_, locale));
    Resources().SetImageFolder(U16(folder_.path()));
  }
  void TearDown() override {
    ui::SetResourceInstance(nullptr);
    Resources().SetLogFolder(u"");
    Resources().SetImageFolder(u"");
    ui::CWnd::DeleteTempMap();
  }
  // The lines of the resource file's log.
  std::vector<std::string> LogLines() const {
    std::ifstream in(folder_.path() / (ToUtf8(name_) + ".log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The class library's loop for what is queued: the pre-translation walk,
  // then dispatch.
  static void PumpLoop() {
    for (int round = 0; round < 4; ++round) {
      ui::MSG msg;
      while (ui::PeekMessageW(&msg, nullptr, 0, 0, ui::PM_REMOVE)) {
        if (ui::WalkPreTranslateTree(&msg)) continue;
        ui::TranslateMessage(&msg);
        ui::DispatchMessageW(&msg);
      }
      ui::PumpUntilIdle();
    }
  }
  // The child's window rectangle in the parent's client coordinates.
  static ui::RECT RectIn(ui::CWnd& parent, ui::CWnd& child) {
    ui::RECT r{};
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
  }

  ImageFolder folder_;
  std::unique_ptr<ResourceBundle> bundle_;
  std::u16string name_;
};

// One dialog of the test's on the manual clock, made in front and pumped
// until idle; the test moves the clock.
template <class Dialog>
class ClockedDialogFixture : public DialogFixture {
 protected:
  void Open(const char* script, const char* xml, const char16_t* name, int id) {
    clock_ = std::make_shared<ui::ManualClock>();
    ui::SetUiClock(clock_);
    Prepare(script, xml, name);
    ASSERT_TRUE(dlg_.Create(id, nullptr));
    ui::SetForegroundWindow(dlg_.m_hWnd);
    ui::PumpUntilIdle();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    ui::SetUiClock(nullptr);
    DialogFixture::TearDown();
  }
  void Advance(std::uint64_t ms) {
    clock_->Advance(ms);
    ui::PumpUntilIdle();
  }

  std::shared_ptr<ui::ManualClock> clock_;
  Dialog dlg_;
};

}  // namespace zel::uikit::test
