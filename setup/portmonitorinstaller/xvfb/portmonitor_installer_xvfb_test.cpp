// PortMonitorInstaller from the driver media under Xvfb: the monitor's
// dialog shows, takes the port name and address typed as keys, and the
// port it adds delivers a job to the socket typed. Screenshots go to
// PORTMONITOR_DUMP_DIR when set.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"
// Xlib's macros come last.
#include <X11/XKBlib.h>

#include "platform/ui/xvfb/x_user.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace std::chrono_literals;

// Each character as a user types it: Shift held where the key needs it.
void TypeText(Display* d, Window x, const std::string& text) {
  // The pointer is moved to a point 20 pixels inside the window, turned into root coordinates,
  // because XTest keys carry no target window: they go to the focus, and where the focus follows
  // the pointer that is the window under it.
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, DefaultRootWindow(d), 20, 20, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  // XStringToKeysym wants a keysym name. A letter or digit is its own name, but punctuation is not
  // ("/" is named "slash"), so the five marks used in port names and paths are mapped by hand. The
  // text may hold only ASCII letters, digits and these marks.
  for (char c : text) {
    char name[2] = {c, 0};
    KeySym sym = c == '/' ? XK_slash : c == ':' ? XK_colon : c == '.' ? XK_period : c == '-' ? XK_minus
                 : c == '_' ? XK_underscore : XStringToKeysym(name);
    const KeyCode code = XKeysymToKeycode(d, sym);
    // Group 0, level 0 is what the key gives alone. For "q" it equals the wanted symbol and no
    // Shift is sent; for "Q" the key still gives "q", so Shift goes down before the key and up
    // after it.
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(d, shift, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 0);
    XSync(d, False);
  }
}

// The caller owns the returned descriptor and closes it. The address is zeroed first and one byte
// is held back from the copy, so the path stays terminated.
int Listen(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 4);
  return fd;
}

// Waits up to 10 seconds for a connection and gives an empty string when none comes. After that it
// reads until the peer closes, so the result is the whole stream and not just its first chunk.
std::string Accept(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return {};
  int c = ::accept(fd, nullptr, nullptr);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(c, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(c);
  return out;
}

TEST(PortMonitorInstallerXvfb, TypedPortIsAddedAndDeliversAJob) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::TempRoot root;
  const fs::path media = zel::test::BuildDir() / ZEL_DRIVER_MEDIA;
  ASSERT_TRUE(fs::exists(media / "PortMonitorInstaller" / "PortMonitorInstaller"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);

  // This is only a path so far. The socket is created after the installer has exited, which shows
  // that a port can be added while nobody listens at its address.
  const fs::path sock = root.path() / "qm.sock";
  // Started from another folder: the media is found beside the program.
  zel::SpawnOptions opts;
  opts.working_dir = root.path().string();
  opts.extra_env["ZEL_UI_PRESENTER"] = "x11";
  const pid_t pid = zel::SpawnProcess({(media / "PortMonitorInstaller" / "PortMonitorInstaller").string()}, opts);
  ASSERT_GT(pid, 0);
  std::string title;
  Window box = 0;
  // The assignment inside the condition keeps the window id for the rest of the test; zero means
  // that no such window is viewable yet.
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindViewableTitled(display, "Add Port", &title)) != 0; }, 60s));
  EXPECT_TRUE(ui::WaitForSettled(display, box));
  // The dialog opens with the port name field ready for input. Tab moves on to the address, and
  // End puts the caret behind what that field holds before the path is typed. The port is later
  // expected to have "unix:" in front of the path, though only the path is typed here.
  TypeText(display, box, "QMPORT1:");
  ui::FakeKey(display, box, XK_Tab);
  ui::FakeKey(display, box, XK_End);
  TypeText(display, box, sock.string());
  usleep(300000);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display, box, &w, &h);
  ASSERT_FALSE(pixels.empty());
  // The sum of the three channels runs from 0 to 765. A light grey 0xF0F0F0 gives 720 and counts
  // as light, black gives 0 and counts as dark, and a middle grey 0x808080 gives 384 and counts as
  // neither. A painted dialog needs over a third light pixels for its background and more than 100
  // dark ones for its text; a blank or black window fails one of the two.
  std::size_t dark = 0, light = 0;
  for (std::uint32_t p : pixels) {
    const unsigned lum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    if (lum < 150) ++dark;
    if (lum > 600) ++light;
  }
  EXPECT_GT(light, pixels.size() / 3);
  EXPECT_GT(dark, 100u);
  if (const char* dir = std::getenv("PORTMONITOR_DUMP_DIR")) {
    EXPECT_EQ(ui::DumpXWindowPng(display, box, (fs::path(dir) / "portmonitor-addport.png").string()), 0);
  }
  // Return accepts the dialog. The installer must then end by itself with status 0 before the
  // folders and the port list are looked at.
  ui::FakeKey(display, box, XK_Return);
  const auto status = zel::WaitProcess(pid, 60s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  XCloseDisplay(display);

  EXPECT_TRUE(fs::exists(zel::SystemFolder() / "ZELPortMonCore.dll"));
  EXPECT_TRUE(fs::exists(zel::SystemFolder() / "ZELProtMonUI.dll"));
  const auto ports = zel::spooler::EnumPorts();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, u"QMPORT1:");
  EXPECT_EQ(ports[0].monitor, u"QM-8200 Port");
  EXPECT_EQ(ports[0].address, zel::ToUtf16("unix:" + sock.string()));

  // The listener has to exist before the job is sent. The kernel queues the connection and its few
  // bytes, so this single thread can finish the document first and accept afterwards.
  const int fd = Listen(sock);
  zel::spooler::PrinterInfo info;
  info.name = u"QM-8200";
  info.driver_name = u"NORVO QM-8200";
  info.port_name = u"QMPORT1:";
  info.attributes = zel::spooler::kAttributeLocal;
  ASSERT_TRUE(zel::spooler::AddPrinter(info));
  zel::spooler::PrinterHandle ph = 0;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"QM-8200", &ph));
  ASSERT_NE(zel::spooler::StartDocPrinter(ph, u"job", u"RAW"), 0u);
  // The 9 is the length of "job-bytes" without its terminator, which would otherwise turn up in
  // the comparison below.
  ASSERT_TRUE(zel::spooler::WritePrinter(ph, "job-bytes", 9, nullptr));
  ASSERT_TRUE(zel::spooler::EndDocPrinter(ph));
  EXPECT_EQ(Accept(fd), "job-bytes");
  zel::spooler::ClosePrinter(ph);
  ::close(fd);
}

}  // namespace
