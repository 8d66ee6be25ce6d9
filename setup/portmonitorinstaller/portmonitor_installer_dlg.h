#pragma once
// PortMonitorInstaller: the hidden dialog that copies the port monitor's
// two modules into the system folder, registers the monitor and lets it
// add a port.
#include <filesystem>
#include <string>

#include "platform/ui/window/window_types.h"

namespace zel::portmonitorinstaller {

// Section "PORTINFO" of "PortMonitorInstaller.INF".
struct PortMonitorSettings {
  std::u16string monitor_name = u"Calder CX900 Series Port";
  std::u16string server_module_installer = u"NV_PMCORE.DLL";
  std::u16string ui_module_installer = u"NV_PMUI.DLL";
  std::u16string server_module = u"ZELPortMonCore.dll";
  std::u16string ui_module = u"ZELProtMonUI.dll";
};

// Reads the file; missing keys keep their defaults.
PortMonitorSettings ReadPortMonitorSettings(const std::filesystem::path& inf);

// Not empty, no "/" or "\\", not "." or "..": a name that stays inside the
// folder it is joined to.
bool IsPlainFileName(const std::u16string& name);

class CPortmonitorInstallerDlg {
 public:
  // program_folder: the folder of the program file; the media files lie in
  // its parent, the settings file in it.
  explicit CPortmonitorInstallerDlg(std::filesystem::path program_folder);

  // Makes the hidden dialog, runs the installation at its start and its
  // loop until it closes. 0 when every step succeeded, 1 otherwise.
  int DoModal();

  // The owner's write bit set again; false when the file is missing.
  bool DisableReadOnlyAttribute(const std::filesystem::path& file);

  ui::HWND m_hWnd = nullptr;

 private:
  static ui::INT_PTR DialogProc(ui::HWND dlg, ui::UINT msg, ui::WPARAM w, ui::LPARAM l);
  bool Install();
  bool RemovePrevious();
  bool CopyModule(const std::u16string& media_name, const std::u16string& installed_name, bool checked);
  bool AddMonitorAndPort();

  std::filesystem::path program_folder_;
  PortMonitorSettings settings_;
  bool succeeded_ = false;
};

}  // namespace zel::portmonitorinstaller
