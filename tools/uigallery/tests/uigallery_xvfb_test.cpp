// Under Xvfb: the gallery as a user meets it. Keys typed through the X
// server (XTEST) into the edit and, on the keypad, into the numeric edit
// arrive whole; a click selects a list row whose text stands out from the
// highlight; no label, box text or button is a black area; the dropped
// combo list shows every entry; the message box shows its text and button;
// the program ends with 0 soon after its close. The screenshots are kept
// beside the test's output (ZEL_UPDATE_GOLDEN=1 makes them the goldens).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

// Last: Xlib's macros would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int cx() const { return (left + right) / 2; }
  int cy() const { return (top + bottom) / 2; }
};

// The gallery, started with its layout lines on a pipe.
class Gallery {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      const std::string program = (zel::test::BinDir() / "uigallery").string();
      execl(program.c_str(), "uigallery", "--layout", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    return true;
  }
  ~Gallery() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Lines until one starts with the prefix (or the time is up).
  bool ReadUntil(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        Take(line);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The exit code when the program ends within the time; -1 otherwise.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::map<std::string, Rect> rects;
  std::map<std::string, std::string> texts;
  int combo_count = 0;

 private:
  void Take(const std::string& line) {
    std::istringstream in(line);
    std::string kind, name;
    in >> kind >> name;
    if (kind == "rect") {
      Rect r;
      in >> r.left >> r.top >> r.right >> r.bottom;
      rects[name] = r;
    } else if (kind == "count") {
      in >> combo_count;
    } else if (kind == "text") {
      std::string rest;
      std::getline(in, rest);
      texts[name] = rest.empty() ? rest : rest.substr(1);
    }
  }
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

// The user: an X connection with the XTEST extension.
class User {
 public:
  explicit User(Display* d) : d_(d) {}
  // A viewable top-level window with the name, and its origin on the root.
  Window FindNamed(const std::string& name, int* x, int* y) {
    Window root = DefaultRootWindow(d_), parent = 0, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d_, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
      char* got = nullptr;
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, kids[i], &a) && a.map_state == IsViewable && XFetchName(d_, kids[i], &got) &&
          got != nullptr) {
        if (name == got) found = kids[i];
        XFree(got);
      }
    }
    if (kids != nullptr) XFree(kids);
    if (found != 0) Origin(found, x, y);
    return found;
  }
  // The viewable top-level windows.
  std::vector<Window> Viewable() {
    Window root = DefaultRootWindow(d_), parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (!XQueryTree(d_, root, &root, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, kids[i], &a) && a.map_state == IsViewable) out.push_back(kids[i]);
    }
    if (kids != nullptr) XFree(kids);
    return out;
  }
  void Origin(Window w, int* x, int* y) {
    Window child = 0;
    XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, x, y, &child);
  }
  void Click(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, 0);
    XTestFakeButtonEvent(d_, 1, True, 0);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
    Settle();
  }
  void Key(KeySym ks, bool shift = false) {
    const KeyCode kc = XKeysymToKeycode(d_, ks);
    const KeyCode sh = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, sh, True, 0);
    XTestFakeKeyEvent(d_, kc, True, 0);
    XTestFakeKeyEvent(d_, kc, False, 0);
    if (shift) XTestFakeKeyEvent(d_, sh, False, 0);
    XSync(d_, False);
  }
  // Text of the layout's printable characters, shifted where the layout
  // wants it.
  void Type(const std::string& text) {
    for (char c : text) {
      const auto ks = static_cast<KeySym>(static_cast<unsigned char>(c));
      const KeyCode kc = XKeysymToKeycode(d_, ks);
      Key(ks, XkbKeycodeToKeysym(d_, kc, 0, 0) != ks);
    }
    Settle();
  }
  Surface Shot(Window w) {
    XWindowAttributes a;
    Surface s;
    if (!XGetWindowAttributes(d_, w, &a)) return s;
    XImage* img = XGetImage(d_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (img == nullptr) return s;
    s.Create(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) s.Set(x, y, static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF));
    XDestroyImage(img);
    return s;
  }
  // The gallery's window whose presenter is asked in Settle.
  void PresentedBy(Window w) { presented_ = w; }
  // What the input led to is on the screen: the gallery's presenter says
  // so (its latest state shown once its threads are done with the input
  // sent before), or, without that answer, 300 ms have passed.
  void Settle() {
    if (presented_ == 0 || WaitForPresented(d_, presented_) != ScreenState::kShown)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

 private:
  Display* d_;
  Window presented_ = 0;
};

template <class Fn>
bool WaitFor(Fn fn, std::chrono::seconds limit = std::chrono::seconds(30)) {
  return zel::test::WaitFor(fn, limit);
}

struct Look {
  int pixels = 0, black = 0, colours = 0;
  std::uint32_t most = 0;  // the most frequent colour
  int most_count = 0;
};

Look LookAt(const Surface& s, const Rect& r) {
  Look l;
  std::map<std::uint32_t, int> counts;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, s.height()); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, s.width()); ++x) {
      const std::uint32_t p = s.At(x, y) & 0xFFFFFF;
      ++l.pixels;
      if (p == 0) ++l.black;
      ++counts[p];
    }
  l.colours = static_cast<int>(counts.size());
  for (const auto& [c, n] : counts)
    if (n > l.most_count) {
      l.most = c;
      l.most_count = n;
    }
  return l;
}

void Keep(const Surface& s, const std::string& name) {
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  const std::filesystem::path dir = update != nullptr && std::string(update) == "1"
                                        ? zel::test::SourceDir() / UIGALLERY_GOLDEN_DIR
                                        : std::filesystem::current_path();
  WritePngFile((dir / (name + ".png")).string(), s);
}

TEST(GalleryXvfb, TypedKeysClicksAndEveryControlReadable) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  // xvfb-run may hand over while its server still starts up.
  Display* d = zel::ui::OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  // A window the user looks at may go between finding and asking (a menu
  // or a tip): that answer is an error, not the end of the test.
  zel::ui::IgnoreXErrors();
  int ev = 0, er = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(d, &ev, &er, &major, &minor)) << "the X server has no XTEST";
  User user(d);
  Gallery gallery;
  ASSERT_TRUE(gallery.Start());
  ASSERT_TRUE(gallery.ReadUntil("count", std::chrono::seconds(60)));
  int gx = 0, gy = 0;
  Window g = 0;
  ASSERT_TRUE(WaitFor([&] { return (g = user.FindNamed("Toolkit gallery", &gx, &gy)) != 0; }));
  user.PresentedBy(g);
  user.Settle();
  auto at = [&](const char* name) {
    const Rect r = gallery.rects[name];
    return std::pair{gx + r.cx(), gy + r.cy()};
  };

  // The edit: the main keys, Shift with them.
  auto [nx, ny] = at("EdtNote");
  user.Click(nx, ny);
  user.Type("X 12.5-3,0/");
  // The numeric edit: its text replaced on the keypad with NumLock on.
  auto [ox, oy] = at("EdtOffset");
  user.Click(ox, oy);
  user.Key(XK_End);
  for (int i = 0; i < 4; ++i) user.Key(XK_BackSpace);
  user.Key(XK_Num_Lock);
  for (KeySym k : {XK_KP_Subtract, XK_KP_1, XK_KP_2, XK_KP_Decimal, XK_KP_5}) user.Key(k);
  user.Key(XK_Num_Lock);
  // A row of the list.
  auto [rx, ry] = at("ListRow1");
  user.Click(rx, ry);

  const Surface shot = user.Shot(g);
  ASSERT_GT(shot.width(), 0);
  Keep(shot, "gallery");
  for (const char* name : {"TxtHeading", "EdtNote", "EdtOffset", "ComboPaper", "ListHistory", "BtnMessage"}) {
    SCOPED_TRACE(name);
    const Look l = LookAt(shot, gallery.rects[name]);
    EXPECT_GT(l.pixels, 0);
    EXPECT_LT(l.black * 4, l.pixels);
    EXPECT_GE(l.colours, 2);
  }
  {
    // The selected row: its text differs from the highlight it stands on.
    const Look row = LookAt(shot, gallery.rects["ListRow1"]);
    EXPECT_GT(row.pixels - row.most_count, row.pixels / 50);
  }

  // The dropped combo list: a window of its own, every entry in it.
  const std::vector<Window> before = user.Viewable();
  auto [cx, cy] = at("ComboPaper");
  user.Click(cx, cy);
  Window list = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (Window w : user.Viewable())
      if (std::find(before.begin(), before.end(), w) == before.end()) list = w;
    return list != 0;
  }));
  user.Settle();
  const Surface dropped = user.Shot(list);
  Keep(dropped, "gallery_combo_list");
  ASSERT_GT(gallery.combo_count, 0);
  const int band = (dropped.height() - 2) / gallery.combo_count;
  EXPECT_GE(band, 10);  // an entry's text height at the least
  for (int i = 0; i < gallery.combo_count; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const Look l = LookAt(dropped, Rect{1, 1 + i * band, dropped.width() - 1, 1 + (i + 1) * band});
    EXPECT_GT(l.pixels - l.most_count, 10);
  }
  user.Key(XK_Escape);
  user.Settle();

  // The message box.
  auto [mx, my] = at("BtnMessage");
  user.Click(mx, my);
  int bx = 0, by = 0;
  Window box = 0;
  ASSERT_TRUE(WaitFor([&] { return (box = user.FindNamed("Gallery message", &bx, &by)) != 0; }));
  user.Settle();
  const Surface boxed = user.Shot(box);
  Keep(boxed, "gallery_message_box");
  {
    const Look l = LookAt(boxed, Rect{0, 0, boxed.width(), boxed.height()});
    EXPECT_LT(l.black * 20, l.pixels);  // no black bars
    EXPECT_GE(l.colours, 3);
  }
  XTestFakeMotionEvent(d, -1, bx + 10, by + 10, 0);
  user.Key(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return user.FindNamed("Gallery message", &bx, &by) == 0; }));

  // The window manager's close: the program ends with 0 within 5 s.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = g;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, g, False, NoEventMask, &e);
  XFlush(d);
  EXPECT_TRUE(gallery.ReadUntil("text EdtOffset", std::chrono::seconds(5)));
  EXPECT_EQ(gallery.WaitExit(std::chrono::seconds(5)), 0);
  EXPECT_EQ(gallery.texts["EdtNote"], "X 12.5-3,0/");
  EXPECT_EQ(gallery.texts["EdtOffset"], "-12.5");
  XCloseDisplay(d);
}

}  // namespace
}  // namespace zel::ui
