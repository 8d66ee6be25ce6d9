// A job spooled with preview asked for, end to end on a display: the
// spooler harness is the job's producer on the staged driver's printer, the
// driver starts the preview host, the host shows our preview window with
// the job's first page; the user's Print or Cancel reaches the producer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/settings/data.h"
#include "driver/support/status_storage.h"
#include "platform/module_loader.h"
#include "platform/named_objects.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

// Xutil defines NoValue.
namespace {
constexpr zel::RegResult kNoValue = zel::RegResult::NoValue;
}

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;
using namespace std::chrono_literals;
using zel::test::Child;

constexpr char16_t kPrinter[] = u"QM-8200 Preview";
constexpr char kWindowTitle[] = "Print Preview";
// The preview window's view and its page's place in it.
constexpr std::int32_t kViewWidth = 480, kViewHeight = 360, kPageLeft = 10, kPageTop = 10;

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 30s) {
  return zel::test::WaitFor(cond, limit, 10ms);
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// SpoolRenderer64's functions the test renders the page with itself.
struct Jcp {
  zel::LoadedModule module;
  void* (*init)(const void*) = nullptr;
  void (*free)(void*) = nullptr;
  std::uint32_t (*analyze)(void*, const char16_t*) = nullptr;
  int (*page_data)(void*, std::uint32_t, void*) = nullptr;
  int (*render)(void*, std::uint32_t, void*, void*, std::int32_t, std::int32_t, float) = nullptr;
  explicit Jcp(const fs::path& file) : module(file) {
    init = module.Function<decltype(init)>("JCPInit");
    free = module.Function<decltype(free)>("JCPFree");
    analyze = module.Function<decltype(analyze)>("JCPAnalyzePage");
    page_data = module.Function<decltype(page_data)>("JCPGetPageData");
    render = module.Function<decltype(render)>("JCPRenderRect");
  }
};

// A top-down 32-bit bitmap (0x00RRGGBB) drawn by the render function.
struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// The program's process whose command line holds every text given; 0 when
// none runs (a zombie has ended).
pid_t FindProcess(const std::vector<std::string>& parts) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = ReadText(e.path() / "cmdline");
    bool all = !line.empty();
    for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
    if (!all) continue;
    const std::string stat = ReadText(e.path() / "stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

bool Alive(pid_t pid) {
  const std::string stat = ReadText(fs::path("/proc") / std::to_string(pid) / "stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class PreviewRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = zel::ui::OpenDisplayWithin();
    ASSERT_NE(display_, nullptr) << "no X connection to " << std::getenv("DISPLAY");
    sp::DriverInfo driver;
    driver.name = u"QM-8200 Driver";
    driver.driver_path = zel::ToUtf16((DriverFolder() / "driver.so").string());
    driver.data_file = zel::ToUtf16(DataFile().string());
    driver.config_file = zel::ToUtf16((DriverFolder() / "libStudioDriverUi64.so").string());
    ASSERT_TRUE(sp::AddPrinterDriver(driver));
    sp::PrinterInfo info;
    info.name = kPrinter;
    info.driver_name = driver.name;
    // The printer's port: a socket of the test's.
    const fs::path socket_path = root_.path() / "port.sock";
    port_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(port_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(port_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(port_, 4), 0);
    info.port_name = zel::ToUtf16("unix:" + socket_path.string());
    // A job goes to the port once it is whole.
    info.attributes = sp::kAttributeQueued;
    ASSERT_TRUE(sp::AddPrinter(info));
    // A new printer has its preview off ("PRINTPREVIEWOFF" 1); the user
    // allows it.
    sp::PrinterHandle printer = 0;
    ASSERT_TRUE(sp::OpenPrinter(kPrinter, &printer));
    std::unique_ptr<CData> settings(CData::Create(nullptr, printer, nullptr, nullptr));
    ASSERT_NE(settings, nullptr);
    const std::uint32_t allowed = 0;
    EXPECT_EQ(SetStoredValue(settings.get(), nullptr, nullptr, 266, sp::kRegDword, &allowed, 4, 0), 1);
    settings.reset();
    sp::ClosePrinter(printer);
    WriteJob();
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    if (port_ >= 0) ::close(port_);
  }
  fs::path DriverFolder() const { return root_.InstallFolder() / "Driver"; }
  fs::path DataFile() const { return DriverFolder() / "QM8200.ini"; }
  fs::path JobFolder() const { return root_.path() / "jobs"; }

  // Two documents: two pages 2 up on one sheet, then a poster of 4 tiles;
  // each page a test chart of colour patches, a grey ramp and lines.
  void WriteJob() {
    fs::create_directories(JobFolder());
    const std::string common = "driver_ini = " + DataFile().string() +
                               "\nresolution_x = 360\nresolution_y = 360\nmode1_switch = 2\nsettings = blank 220\n";
    zel::test::WriteFile(JobFolder() / "twoup.job", common +
                                                    "page_width = 700\npage_height = 1000\n"
                                                    "sheet_width = 1000\nsheet_height = 1400\n"
                                                    "layout_flags = 8\nnup_kind = 1\n"
                                                    "page = chain a1.spl 1 0 0 0 number 1 settings 17 chart\n"
                                                    "page = chain a2.spl 1 0 0 0 number 1 settings 17 chart\n");
    zel::test::WriteFile(JobFolder() / "poster.job", common +
                                                     "page_width = 1000\npage_height = 1400\n"
                                                     "sheet_width = 1000\nsheet_height = 1400\n"
                                                     "poster_division = -1\n"
                                                     "page = chain b1.spl 1 0 0 0 settings 17 chart\n");
    zel::test::WriteFile(JobFolder() / "photos.preview", "document = twoup.job 2\ndocument = poster.job -4\n");
  }

  std::unique_ptr<Child> StartProducer() {
    return std::make_unique<Child>(std::vector<std::string>{(zel::test::BinDir() / "spoolharness").string(),
                                                            zel::ToUtf8(kPrinter), "preview",
                                                            (JobFolder() / "photos.preview").string()});
  }
  static std::uint32_t JobOf(Child& producer) {
    const auto line = producer.ReadLine(30s);
    if (!line || line->rfind("job ", 0) != 0) return 0;
    return static_cast<std::uint32_t>(std::stoul(line->substr(4)));
  }
  // The connections the printer's port has taken so far: an ended job is
  // delivered there, a deleted one is not.
  int Deliveries() {
    for (;;) {
      pollfd p{port_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) return deliveries_;
      const int c = ::accept(port_, nullptr, nullptr);
      if (c < 0) return deliveries_;
      ++deliveries_;
      char drain[4096];
      while (::read(c, drain, sizeof drain) > 0) {
      }
      ::close(c);
    }
  }

  // The top-level X window titled as the preview window; 0 when none.
  Window PreviewWindow() {
    Window root_window = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_window, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a;
      if (XFetchName(display_, children[i], &name) && name) {
        if (std::string(name) == kWindowTitle && XGetWindowAttributes(display_, children[i], &a) &&
            a.map_state == IsViewable)
          found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // What the window shows, as 0x00RRGGBB.
  Picture Screenshot(Window x) {
    Picture p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, x, &a)) return p;
    XImage* image = XGetImage(display_, x, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
      for (int x0 = 0; x0 < p.width; ++x0)
        p.pixels[static_cast<std::size_t>(y) * p.width + x0] = static_cast<std::uint32_t>(XGetPixel(image, x0, y));
    XDestroyImage(image);
    return p;
  }

  static void Dump(const Picture& p, const std::string& name) {
    const char* folder = std::getenv("PREVIEW_DUMP_DIR");
    if (!folder || p.width <= 0) return;
    zel::ui::Surface s;
    if (!s.Create(p.width, p.height)) return;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) s.Set(x, y, p.At(x, y));
    zel::ui::DumpPng(s, (fs::path(folder) / name).string());
  }

  // Page 1 of the first document at the window's scale, rendered by the
  // test through the staged SpoolRenderer64.
  Picture ExpectedFirstPage() {
    Picture p;
    Jcp jcp(DriverFolder() / "libSpoolRenderer64.so");
    if (!jcp.init || !jcp.render) return p;
    std::vector<std::uint8_t> init(1560 + 2 * 260, 0);
    const std::u16string ui = zel::ToUtf16((DriverFolder() / "libStudioDriverUi64.so").string());
    std::memcpy(init.data() + 1560, ui.c_str(), 2 * (ui.size() + 1));
    void* h = jcp.init(init.data());
    if (!h) return p;
    std::uint32_t page = 0;
    for (const char* f : {"a1.spl", "a2.spl"}) page = jcp.analyze(h, zel::ToUtf16((JobFolder() / f).string()).c_str());
    std::vector<std::uint8_t> data(176, 0);
    std::int32_t width = 0, height = 0;

    // The sheet is whole with the second page file; the window asks for
    // its first page.
    if (page != 0 && jcp.page_data(h, 1, data.data())) {
      std::memcpy(&width, data.data(), 4);
      std::memcpy(&height, data.data() + 4, 4);
    }
    if (width > 0 && height > 0) {
      // The window's fit: the whole page in the view, the scale in 1/10000.
      const std::int64_t scale = std::min<std::int64_t>(std::int64_t{kViewWidth} * 10000 / width,
                                                        std::int64_t{kViewHeight} * 10000 / height);
      p.width = static_cast<std::int32_t>(std::max<std::int64_t>(1, width * scale / 10000));
      p.height = static_cast<std::int32_t>(std::max<std::int64_t>(1, height * scale / 10000));
      std::vector<std::uint8_t> bits(52 + std::size_t{4} * p.width * p.height, 0xFF);
      const std::int32_t header[5] = {40, p.width, -p.height, 1 | (32 << 16), 3};
      std::memcpy(bits.data(), header, sizeof header);
      const std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
      std::memcpy(bits.data() + 40, masks, sizeof masks);
      std::vector<std::uint8_t> target(16, 0);
      void* at = bits.data();
      std::memcpy(target.data(), &at, sizeof at);
      const auto size = static_cast<std::uint32_t>(bits.size());
      std::memcpy(target.data() + 8, &size, 4);
      if (jcp.render(h, 1, target.data(), nullptr, 0, 0, static_cast<float>(scale) / 10000.0f)) {
        p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
        std::memcpy(p.pixels.data(), bits.data() + 52, 4 * p.pixels.size());
      } else {
        p = Picture{};
      }
    }
    jcp.free(h);
    return p;
  }

  // The count of the window's page pixels that differ from the expected.
  static std::size_t Differences(const Picture& shown, const Picture& page) {
    if (shown.width < kPageLeft + page.width || shown.height < kPageTop + page.height) return SIZE_MAX;
    std::size_t n = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) n += shown.At(kPageLeft + x, kPageTop + y) != page.At(x, y);
    return n;
  }

  void Click(Window x, int px, int py) {
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = display_;
      e.xbutton.window = x;
      e.xbutton.root = DefaultRootWindow(display_);
      e.xbutton.x = px;
      e.xbutton.y = py;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
      XSendEvent(display_, x, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(display_);
  }
  // The window's buttons: Print, then Cancel, below the view.
  void ClickPrint(Window x) { Click(x, kViewWidth - 180 + 45, kViewHeight + 20 + 13); }
  void ClickCancel(Window x) { Click(x, kViewWidth - 80 + 45, kViewHeight + 20 + 13); }

  std::vector<fs::path> IndexFiles() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(JobFolder()))
      if (e.path().filename().string().rfind("JCP", 0) == 0) found.push_back(e.path());
    return found;
  }

  zel::test::StagedRoot root_;
  Display* display_ = nullptr;
  int port_ = -1;
  int deliveries_ = 0;
};

TEST_F(PreviewRoad, TheDriverStartsTheHostWhoseWindowShowsTheFirstPageAndPrintReachesTheProducer) {
  auto producer = StartProducer();
  const std::uint32_t job = JobOf(*producer);
  ASSERT_NE(job, 0u);
  const std::string base = "NORVOPPEXNSMNAME" + std::to_string(job);
  pid_t host = 0;
  ASSERT_TRUE(WaitFor([&] { return (host = FindProcess({"PreviewHost64", base + ","})) != 0; }))
      << "the driver starts the host";
  Window window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = PreviewWindow()) != 0; }))
      << "the preview window shows: " << ReadText(root_.path() / "PreviewUi" / "log.txt");
  // The page files are there once the producer has published them.
  const Picture page = ExpectedFirstPage();
  ASSERT_GT(page.width, 0) << "the test's own render of page 1" << ReadText(root_.path() / "PreviewUi" / "log.txt");
  // The page is drawn once the host has announced it.
  Picture shown;
  const bool same = WaitFor([&] {
    shown = Screenshot(window);
    return Differences(shown, page) == 0;
  });
  Dump(shown, "preview_window.png");
  Dump(page, "preview_page1.png");
  ASSERT_TRUE(same) << Differences(shown, page) << " of " << page.width * page.height << " pixels differ";
  // Not a blank page: the chart's colour patches are there.
  std::size_t coloured = 0;
  for (std::uint32_t p : page.pixels) coloured += (p & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(coloured, page.pixels.size() / 50);

  // 2 up gives one page, the poster four; then the final announcement.
  std::string log;
  ASSERT_TRUE(WaitFor([&] {
    log = ReadText(root_.path() / "PreviewUi" / "log.txt");
    return log.find("final\n") != std::string::npos;
  })) << log;
  for (int n = 1; n <= 5; ++n) EXPECT_NE(log.find("page " + std::to_string(n) + "\n"), std::string::npos) << n << log;
  EXPECT_EQ(log.find("page 6\n"), std::string::npos) << log;

  ClickPrint(window);
  ASSERT_TRUE(producer->WaitFor("request 1", 10s));
  // The producer writes status 3 at once: the window closes and the host
  // ends on its next status poll, not at its six-hour idle limit. How soon
  // is a matter of load, so the limit here is a generous one.
  EXPECT_TRUE(WaitFor([&] { return !Alive(host); })) << "the host ends after the status";
  ASSERT_EQ(producer->Wait(30s).value_or(-1), 0);
  EXPECT_EQ(Deliveries(), 1) << "the producer ended the job, and the spooler delivered it";
  EXPECT_NE(ReadText(root_.path() / "PreviewUi" / "log.txt").find("close"), std::string::npos);
  EXPECT_EQ(PreviewWindow(), 0u) << "the window is gone";
  // Neither the name the producer made nor the one the host tried first.
  for (const std::string prefix : {"", "Global\\"})
    for (const std::string suffix : {"", "_PRSM", "_PMSM", "_PRAM", "_DD1", "_DD2", "_PD1", "_PD2", "_PD3"})
      EXPECT_FALSE(zel::NamedObjectExists(prefix + base + suffix)) << prefix + base + suffix;
  EXPECT_TRUE(IndexFiles().empty()) << "the host's index files are deleted";
}

TEST_F(PreviewRoad, CancelRemovesTheJobsRegistryValueAndTheJob) {
  auto producer = StartProducer();
  const std::uint32_t job = JobOf(*producer);
  ASSERT_NE(job, 0u);
  const std::string base = "NORVOPPEXNSMNAME" + std::to_string(job);
  const std::u16string key = std::u16string(u"SOFTWARE\\NORVO\\PRINTER\\") + kPrinter;
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, zel::ToUtf16(base), zel::RegValue::DWord(1)),
            zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"Other", zel::RegValue::DWord(2)), zel::RegResult::Ok);
  Window window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = PreviewWindow()) != 0; })) << "the preview window shows";
  ASSERT_TRUE(WaitFor([&] {
    return ReadText(root_.path() / "PreviewUi" / "log.txt").find("final") != std::string::npos;
  }));
  ClickCancel(window);
  ASSERT_TRUE(producer->WaitFor("request 2", 10s));
  ASSERT_EQ(producer->Wait(30s).value_or(-1), 0);
  zel::RegValue value;
  EXPECT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, key, zel::ToUtf16(base), &value), kNoValue);
  EXPECT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, key, u"Other", &value), zel::RegResult::Ok)
      << "only the job's value goes";
  EXPECT_EQ(Deliveries(), 0) << "the producer deleted the job";
  EXPECT_TRUE(WaitFor([&] { return PreviewWindow() == 0 && FindProcess({"PreviewHost64", base + ","}) == 0; }, 10s));
  EXPECT_TRUE(IndexFiles().empty());
}

TEST_F(PreviewRoad, WithoutAPreviewWindowTheJobIsDeleted) {
  // The data file names a window module that is not there.
  fs::remove(DriverFolder() / "NVPRVUI64.so");
  auto producer = StartProducer();
  const std::uint32_t job = JobOf(*producer);
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(producer->WaitFor("request -1", 30s));
  ASSERT_EQ(producer->Wait(30s).value_or(-1), 0);
  EXPECT_EQ(Deliveries(), 0) << "the producer deleted the job";
  const std::string base = "NORVOPPEXNSMNAME" + std::to_string(job);
  EXPECT_TRUE(WaitFor([&] { return FindProcess({"PreviewHost64", base + ","}) == 0; }, 10s));
  EXPECT_EQ(PreviewWindow(), 0u);
}

}  // namespace
