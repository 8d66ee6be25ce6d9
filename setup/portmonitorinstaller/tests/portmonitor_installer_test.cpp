// PortMonitorInstaller on a private machine root: the media's modules land
// in the system folder, the monitor is registered, and the monitor's own
// dialog (driven here as a user would fill it) adds the port; a queue on
// that port delivers a job to the socket it names.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/portmonitorinstaller/portmonitor_installer_dlg.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_collector.h"
#include "testsupport/wait_for.h"

namespace zel::portmonitorinstaller {
namespace {

namespace fs = std::filesystem;

class Listener {
 public:
  explicit Listener(const fs::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
  }
  ~Listener() { ::close(fd_); }
  std::optional<std::string> Next(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    int c = ::accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(c, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(c);
    return out;
  }

 private:
  int fd_;
};

// What the user types into the monitor's dialog; cancel presses Cancel.
struct Typed {
  std::u16string name, address;
  bool cancel = false;
  int shown = 0;
};
Typed g_typed;

void CALLBACK_Fill(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
  ui::HWND dlg = ui::FindWindowW(nullptr, u"Add Port");
  if (dlg == nullptr) return;
  ++g_typed.shown;
  if (g_typed.cancel) {
    ui::PostMessageW(dlg, ui::WM_COMMAND, ui::IDCANCEL, 0);
    return;
  }
  ui::SetDlgItemTextW(dlg, 1001, g_typed.name.c_str());
  ui::SetDlgItemTextW(dlg, 1002, g_typed.address.c_str());
  ui::PostMessageW(dlg, ui::WM_COMMAND, ui::IDOK, 0);
}

// The media: the modules beside the program's folder, the INF in it.
struct Media {
  test::TempRoot root;
  fs::path media = root.path() / "media";
  fs::path program = media / "PortMonitorInstaller";

  Media() {
    fs::create_directories(program);
    fs::copy_file(test::LibDir() / "libPortMonitorCore.so", media / "NV_PMCORE.DLL");
    fs::copy_file(test::LibDir() / "libPortMonitorUi.so", media / "NV_PMUI.DLL");
    WriteInf(u"QM-8200 Port", u"NV_PMCORE.DLL", u"NV_PMUI.DLL");
  }
  void WriteInf(const std::u16string& monitor, const std::u16string& core, const std::u16string& ui) {
    ASSERT_TRUE(ProfileWriteEntries(program / "PortMonitorInstaller.INF",
                                    {{u"PORTINFO", u"PortmonitorName", monitor},
                                     {u"PORTINFO", u"PortmonitorServerModuleInstaller", core},
                                     {u"PORTINFO", u"PortmonitorUiModuleInstaller", ui},
                                     {u"PORTINFO", u"PortmonitorServerModule", u"ZELPortMonCore.dll"},
                                     {u"PORTINFO", u"PortmonitorUiModule", u"ZELProtMonUI.dll"}},
                                    true));
  }
  int Run(const Typed& typed) {
    g_typed = typed;
    const ui::UINT_PTR t = ui::SetTimer(nullptr, 0, 20, CALLBACK_Fill);
    CPortmonitorInstallerDlg dlg(program);
    const int code = dlg.DoModal();
    ui::KillTimer(nullptr, t);
    return code;
  }
};

std::vector<spooler::PortInfo> MonitorPorts(const std::u16string& monitor) {
  std::vector<spooler::PortInfo> out;
  for (auto& p : spooler::EnumPorts())
    if (p.monitor == monitor) out.push_back(p);
  return out;
}

bool OwnerWritable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

TEST(PortMonitorInstaller, FirstInstallationCopiesRegistersAndAddsThePortTyped) {
  Media m;
  const std::string sock = (m.root.path() / "pm.sock").string();
  EXPECT_EQ(m.Run({u"QMPORT1:", u"unix:" + ToUtf16(sock)}), 0);
  EXPECT_EQ(g_typed.shown, 1);
  const fs::path core = SystemFolder() / "ZELPortMonCore.dll", ui = SystemFolder() / "ZELProtMonUI.dll";
  ASSERT_TRUE(fs::exists(core));
  ASSERT_TRUE(fs::exists(ui));
  EXPECT_EQ(fs::file_size(core), fs::file_size(m.media / "NV_PMCORE.DLL"));
  EXPECT_EQ(fs::file_size(ui), fs::file_size(m.media / "NV_PMUI.DLL"));
  EXPECT_TRUE(OwnerWritable(core));
  EXPECT_TRUE(OwnerWritable(ui));
  const auto monitors = spooler::EnumMonitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].name, u"QM-8200 Port");
  EXPECT_EQ(monitors[0].dll_name, u"ZELPortMonCore.dll");
  const auto ports = MonitorPorts(u"QM-8200 Port");
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, u"QMPORT1:");
  EXPECT_EQ(ports[0].address, u"unix:" + ToUtf16(sock));
  EXPECT_TRUE(spooler::SpoolerRunning());

  // A queue on the new port delivers a job to the socket it names.
  Listener listener(sock);
  spooler::PrinterInfo info;
  info.name = u"QM-8200";
  info.driver_name = u"NORVO QM-8200";
  info.port_name = u"QMPORT1:";
  info.attributes = spooler::kAttributeLocal;
  ASSERT_TRUE(spooler::AddPrinter(info));
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(u"QM-8200", &h));
  ASSERT_NE(spooler::StartDocPrinter(h, u"job", u"RAW"), 0u);
  ASSERT_TRUE(spooler::WritePrinter(h, "spool-bytes", 11, nullptr));
  ASSERT_TRUE(spooler::EndDocPrinter(h));
  EXPECT_EQ(listener.Next(10000).value_or(""), "spool-bytes");
  spooler::ClosePrinter(h);
}

TEST(PortMonitorInstaller, SecondRunKeepsTheMonitorReplacesReadOnlyFilesAndAddsAPort) {
  Media m;
  ASSERT_EQ(m.Run({u"QMPORT1:", u"unix:/tmp/qm-a.sock"}), 0);
  const fs::path core = SystemFolder() / "ZELPortMonCore.dll", ui = SystemFolder() / "ZELProtMonUI.dll";
  // Old read-only copies in the system folder.
  for (const auto& f : {core, ui}) {
    fs::remove(f);
    test::WriteFile(f, "old");
    fs::permissions(f, fs::perms::owner_read | fs::perms::group_read);
  }
  EXPECT_EQ(m.Run({u"QMPORT2:", u"unix:/tmp/qm-b.sock"}), 0);
  EXPECT_EQ(fs::file_size(core), fs::file_size(m.media / "NV_PMCORE.DLL"));
  EXPECT_EQ(fs::file_size(ui), fs::file_size(m.media / "NV_PMUI.DLL"));
  EXPECT_TRUE(OwnerWritable(core));
  EXPECT_TRUE(OwnerWritable(ui));
  EXPECT_EQ(spooler::EnumMonitors().size(), 1u);
  const auto ports = MonitorPorts(u"QM-8200 Port");
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, u"QMPORT1:");
  EXPECT_EQ(ports[1].name, u"QMPORT2:");
  EXPECT_EQ(ports[1].address, u"unix:/tmp/qm-b.sock");
  EXPECT_TRUE(spooler::SpoolerRunning());
}

TEST(PortMonitorInstaller, MonitorWithoutPortsIsRegisteredAfresh) {
  Media m;
  ASSERT_EQ(m.Run({u"QMPORT1:", u"unix:/tmp/qm-a.sock"}), 0);
  ASSERT_TRUE(spooler::DeletePort(u"QMPORT1:"));
  EXPECT_EQ(m.Run({u"QMPORT3:", u"unix:/tmp/qm-c.sock"}), 0);
  EXPECT_EQ(spooler::EnumMonitors().size(), 1u);
  EXPECT_EQ(MonitorPorts(u"QM-8200 Port").size(), 1u);
}

TEST(PortMonitorInstaller, CancelledDialogAddsNoPortAndEndsWithOne) {
  Media m;
  Typed t;
  t.cancel = true;
  EXPECT_EQ(m.Run(t), 1);
  EXPECT_EQ(g_typed.shown, 1);
  EXPECT_EQ(spooler::EnumMonitors().size(), 1u);  // registered all the same
  EXPECT_TRUE(MonitorPorts(u"QM-8200 Port").empty());
  EXPECT_TRUE(spooler::SpoolerRunning());
}

TEST(PortMonitorInstaller, MediaFilesComeFromBesideTheProgramsFolderNotTheCurrentOne) {
  Media m;
  const fs::path elsewhere = m.root.path() / "elsewhere" / "sub";
  fs::create_directories(elsewhere);
  const fs::path previous = fs::current_path();
  fs::current_path(elsewhere);
  const int code = m.Run({u"QMPORT1:", u"unix:/tmp/qm-a.sock"});
  fs::current_path(previous);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(SystemFolder() / "ZELPortMonCore.dll"));
}

TEST(PortMonitorInstaller, FileNamesThatLeaveTheirFolderAreRefused) {
  for (const std::u16string bad : {u"../NV_PMCORE.DLL", u"sub/NV_PMCORE.DLL", u"sub\\NV_PMCORE.DLL", u".."}) {
    Media m;
    m.WriteInf(u"QM-8200 Port", bad, u"NV_PMUI.DLL");
    EXPECT_EQ(m.Run({u"QMPORT1:", u"unix:/tmp/qm-a.sock"}), 1) << ToUtf8(bad);
    EXPECT_EQ(g_typed.shown, 0);
    EXPECT_FALSE(fs::exists(SystemFolder() / "ZELPortMonCore.dll"));
    EXPECT_TRUE(spooler::EnumMonitors().empty());
  }
}

TEST(PortMonitorInstaller, FailedCopyIsTracedAndStopsTheInstallation) {
  Media m;
  test::TraceCollectorRun collector(m.root.path() / "logs");
  ASSERT_TRUE(test::WaitFor([&] { return collector.Probed("probe"); }, std::chrono::seconds(20)));
  fs::remove(m.media / "NV_PMUI.DLL");
  EXPECT_EQ(m.Run({u"QMPORT1:", u"unix:/tmp/qm-a.sock"}), 1);
  EXPECT_EQ(g_typed.shown, 0);
  EXPECT_TRUE(spooler::EnumMonitors().empty());
  EXPECT_TRUE(spooler::SpoolerRunning());
  const std::string copy_line = "PortmonitorInstallerDlg.cpp(";
  ASSERT_TRUE(test::WaitFor([&] {
    return collector.Log().find("CopyFile( wstrSrcPath.c_str(), wstrDstPath.c_str(), FALSE ) != FALSE") !=
           std::string::npos;
  }, std::chrono::seconds(20))) << collector.Log();
  const std::string log = collector.Log();
  EXPECT_NE(log.find(copy_line), std::string::npos);
  // The core module was copied and its write bit set before the failure.
  EXPECT_NE(log.find("LastError=0, set=1, attribute="), std::string::npos) << log;
}

TEST(PortMonitorInstaller, SettingsDefaults) {
  test::TempRoot root;
  const PortMonitorSettings s = ReadPortMonitorSettings(root.path() / "none.INF");
  EXPECT_EQ(s.monitor_name, u"Calder CX900 Series Port");
  EXPECT_EQ(s.server_module_installer, u"NV_PMCORE.DLL");
  EXPECT_EQ(s.ui_module_installer, u"NV_PMUI.DLL");
  EXPECT_EQ(s.server_module, u"ZELPortMonCore.dll");
  EXPECT_EQ(s.ui_module, u"ZELProtMonUI.dll");
  EXPECT_TRUE(IsPlainFileName(u"NV_PMUI.DLL"));
  EXPECT_FALSE(IsPlainFileName(u""));
  EXPECT_FALSE(IsPlainFileName(u"."));
}

}  // namespace
}  // namespace zel::portmonitorinstaller
