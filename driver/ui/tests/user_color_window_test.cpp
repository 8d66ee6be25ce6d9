// The user colour window through the document sheet, worked by the sheet
// script: shown beside the sheet by the main page's button, its modes,
// width, options and manual panel, and its place kept per printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/window/window.h"

namespace {

namespace ui = zel::ui;
using namespace zel::test::models;
using UserColorWindow = zel::test::sheets::MainPageSheets;

bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

TEST_F(UserColorWindow, Probe) {
  hook_ = [](int) {
    ui::HWND w = ui::FindWindowW(nullptr, u"User Color Adjustment");
    ui::HWND o = w ? ui::GetWindow(w, ui::GW_OWNER) : nullptr;
    ui::HWND oo = o ? ui::GetWindow(o, ui::GW_OWNER) : nullptr;
    ui::RECT r{};
    if (o) ui::GetWindowRect(o, &r);
    std::printf("w %p owner %p owner2 %p rect %d %d %d %d parent %p\n", (void*)w, (void*)o, (void*)oo, r.left, r.top, r.right, r.bottom, (void*)(w ? ui::GetParent(w) : nullptr));
  };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("layout\ncall 0\nclick 2113\nclick 2114\nwait 5060\ncall 0\nlayout\nreport\nclick 5128\nreport\ncancel\n", &out, &report);
  std::printf("%s\n", report.c_str());
}

}  // namespace
