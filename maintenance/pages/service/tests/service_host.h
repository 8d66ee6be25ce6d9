#pragma once
// The service pages' test host: the pages' host over the control PC with
// the display unit chosen, the printer's 32-bit NVRAM values, and a user on
// another thread who answers the access-code and file dialogs.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/pages/tests/page_host.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "testsupport/wait_for.h"

namespace servicetest {

using namespace pagetest;
namespace ui = zel::ui;

inline std::string Title(ui::HWND w) { return zel::ToUtf8(ui::GetWindowTextString(w)); }
inline ui::HWND FindTitled(const std::string& part) {
  for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
    if (Title(w).find(part) != std::string::npos && ui::IsWindowVisible(w)) return w;
  return nullptr;
}

// The output of a command, or "" when it fails.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (pclose(p) != 0) return "";
  }
  return out;
}

// A user who acts on the dialogs from another thread while the page's
// thread runs them; what went wrong is kept for the test to report.
class DialogUser {
 public:
  explicit DialogUser(std::function<void(DialogUser&)> script)
      : thread_([this, script = std::move(script)] { script(*this); }) {}
  ~DialogUser() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Fail(const std::string& what) { failures.push_back(what); }
  // Waits for the access-code dialog; null (and a failure) when none shows.
  ui::HWND AccessCodeDialog() {
    ui::HWND code = nullptr;
    if (!zel::test::WaitFor([&] { return (code = FindTitled("[P0014]")) != nullptr; }, std::chrono::seconds(30)))
      Fail("no access-code dialog");
    return code;
  }
  // Types the text into the entry and presses OK; true when the dialog went.
  bool EnterCode(ui::HWND code, const std::u16string& text) {
    titles.push_back(Title(code));
    ui::SetDlgItemTextW(code, 2059, text.c_str());
    ui::PostMessageW(ui::GetDlgItem(code, 2060), ui::BM_CLICK, 0, 0);
    return zel::test::WaitFor(
        [&] { return !ui::IsWindow(code) || ui::GetWindowTextString(ui::GetDlgItem(code, 2059)).empty(); },
        std::chrono::seconds(30)) &&
           !ui::IsWindow(code);
  }
  void Cancel(ui::HWND code) {
    titles.push_back(Title(code));
    ui::PostMessageW(ui::GetDlgItem(code, 2061), ui::BM_CLICK, 0, 0);
    if (!zel::test::WaitFor([&] { return !ui::IsWindow(code); }, std::chrono::seconds(30)))
      Fail("the dialog stays after Cancel");
  }
  // Answers the next file dialog of the title with the path (empty: Cancel);
  // the name it offered.
  std::string AnswerFileDialog(const char16_t* title, const std::string& path) {
    ui::HWND dialog = nullptr;
    if (!zel::test::WaitFor(
            [&] { return (dialog = ui::FindWindowW(nullptr, title)) != nullptr && ui::IsWindowVisible(dialog); },
            std::chrono::seconds(30))) {
      Fail("no file dialog");
      return {};
    }
    zel::test::WaitFor([&] { return ui::GetDlgItem(dialog, ui::kFileNameId) != nullptr; },
                              std::chrono::seconds(10));
    const std::string offered = zel::ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(dialog, ui::kFileNameId)));
    if (path.empty()) {
      ui::PostMessageW(ui::GetDlgItem(dialog, ui::IDCANCEL), ui::BM_CLICK, 0, 0);
    } else {
      ui::SetDlgItemTextW(dialog, ui::kFileNameId, zel::ToUtf16(path).c_str());
      ui::PostMessageW(ui::GetDlgItem(dialog, ui::IDOK), ui::BM_CLICK, 0, 0);
    }
    zel::test::WaitFor([&] { return !ui::IsWindow(dialog); }, std::chrono::seconds(30));
    return offered;
  }

  std::vector<std::string> failures;
  std::vector<std::string> titles;

 private:
  std::thread thread_;
};

class ServiceHost : public PageHost {
 protected:
  // The print server looks every eighth of a second: at a sixteenth, on a
  // two-core machine running six tests at once, the motor measurement's
  // completion was not seen by the page twice in a row.
  ServiceHost() : PageHost(kEndMonitorPollMs / 2) {}
  // As OpenOn, with the display unit of the settings file; before_poll
  // runs once the emulator is set up, before the printer is polled, and
  // before_load once it is polled, before CarePanel loads.
  void OpenService(const char16_t* code, int unit = 0, const std::function<void()>& before_poll = {},
                   const std::function<void()>& before_load = {}) {
    ASSERT_NO_FATAL_FAILURE(carepaneltest::PrinterWithInksAndRolls());
    if (before_poll) {
      before_poll();
      if (HasFatalFailure()) return;
    }
    ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
    // After the checkup, as OpenOn.
    SetEmulator([this](qm_emu::ControlSettings& s) { LookTimings(s); });
    if (before_load) {
      ASSERT_NO_FATAL_FAILURE(before_load());
    }
    ASSERT_NO_FATAL_FAILURE(LoadCarePanel(unit));
    Answer({});
    ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
    WriteXmlValue(bridge_->m_szSettingsFile, level_ == 2 || level_ == 92 ? u"TreeItemName_AD" : u"TreeItemName_SS",
                  code);
    Click(info_->m_hWnd, carepanel::kIdMaintenance);
    ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes_->SoFar();
    window_ = info_->m_pMaintenance;
    ASSERT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind(zel::ToUtf8(code), 0) == 0; },
                          std::chrono::seconds(10)))
        << zel::ToUtf8(window_->CurrentItemText());
  }
  // A little-endian NVRAM value of the printer; -1 when it cannot be read.
  std::int64_t Nvram32(std::uint32_t at) const { return carepaneltest::EmulatorNvram32(at); }
};

}  // namespace servicetest
