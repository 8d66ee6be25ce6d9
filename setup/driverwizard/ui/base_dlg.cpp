/*
 * Gives the wizard's dialogs their common ground: texts from the script, creation from the
 * program's own resources, tracing, the message font, and the window's close command and position.
 */
#include "setup/driverwizard/ui/base_dlg.h"

#include "platform/ui/resources/resources.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/system_metrics.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace ui = zel::ui;

namespace driverwizard {

// Without a script the text is empty; callers always get a string.
std::u16string UiMessage(const UiContext& ctx, std::uint16_t number) {
  std::u16string text;
  if (ctx.script != nullptr) ctx.script->GetScriptMsg(number, &text);
  return text;
}

ui::BOOL CBaseDlg::Create(ui::UINT template_id, ui::CWnd* parent) {
  if (ctx_.options == nullptr) return ui::FALSE;
  // The template comes from the module at the options' program path, so without options, module or
  // template there is no dialog and the answer is FALSE.
  ui::HINSTANCE module = ui::ResourcesOfModule(FsPath(ctx_.options->program_path));
  std::span<const std::uint8_t> bytes;
  if (module == nullptr ||
      !ui::FindResourceBytes(module, ui::MAKEINTRESOURCEW(template_id), ui::MAKEINTRESOURCEW(ui::RT_DIALOG), &bytes))
    return ui::FALSE;
  return CreateIndirect(bytes.data(), bytes.size(), parent, module);
}

void CBaseDlg::Trace(const char* cls, const char* method) const {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(cls, method);
}

ui::LOGFONTW CBaseDlg::DialogFont() {
  ui::NONCLIENTMETRICSW m{};
  // The size has to be filled in before the call, which uses it to tell the structure's version.
  m.cbSize = sizeof m;
  ui::SystemParametersInfoW(ui::SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
  return m.lfMessageFont;
}

void CBaseDlg::RemoveClose() {
  // FALSE asks for this window's own copy of the menu, so other windows keep their close command.
  ui::HMENU menu = ui::GetSystemMenu(m_hWnd, ui::FALSE);
  if (menu == nullptr) return;
  ui::EnableMenuItem(menu, static_cast<ui::UINT>(ui::SC_CLOSE), ui::MF_BYCOMMAND | ui::MF_GRAYED);
  ui::DeleteMenu(menu, static_cast<ui::UINT>(ui::SC_CLOSE), ui::MF_BYCOMMAND);
}

void CBaseDlg::CentreOnDesktop(int height) {
  ui::RECT r{};
  GetWindowRect(&r);
  // A negative height keeps the present one. A dialog 400 wide on a screen of 1920 starts at 760.
  const int w = r.right - r.left, h = height >= 0 ? height : r.bottom - r.top;
  // The desktop window of the layer has no size of its own: the screen's.
  const int sw = ui::GetSystemMetrics(ui::SM_CXSCREEN), sh = ui::GetSystemMetrics(ui::SM_CYSCREEN);
  SetWindowPos(nullptr, (sw - w) / 2, (sh - h) / 2, w, h, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

}  // namespace driverwizard
