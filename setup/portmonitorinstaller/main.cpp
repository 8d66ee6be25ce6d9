// PortMonitorInstaller: no arguments; the media files lie beside the
// program's folder.
#include "platform/profile.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "setup/portmonitorinstaller/portmonitor_installer_dlg.h"

int main() {
  zel::ui::StartPresenterIfWanted();
  zel::portmonitorinstaller::CPortmonitorInstallerDlg dlg(zel::ProgramFolder());
  const int code = dlg.DoModal();
  zel::ui::StopPresenter();
  return code;
}
