// The operator side of the demo: an operator PC on this computer that
// reaches the control PC through LinkPeer and the event relay, as in the
// field. It locks the printer for the checkup, runs it and waits for the
// completion notice on its own listener; it makes a print order of photos
// with OrderFiles64 (as the despool renderer does) and sends the product and
// its pages under the lock for print data, then shows the progress notices
// until the printer's record lists every page. The report rebuilds the
// printed pages from the recorded job stream and compares them with the
// photos.
//   order_demo queue <name>                      a stand-in printer queue
//   order_demo checkup <printer id> <time limit s>
//   order_demo operator-pc <printer id>          this PC as operator PC too, the printer registered
//   order_demo send <printer id> <product id> <time limit s> <printed-page record> <photo.png>...
//   order_demo report <stream.prn> <halftone tables> <preview folder> <paper width px> [--borderless] <photo.png>...
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/print_records.h"
#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"
#include "platform/number_text.h"
#include "platform/profile.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"
#include "emulator/job_decoder.h"
#include "tools/orderdemo/png_file.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "tools/orderdemo/print_preview.h"

namespace fs = std::filesystem;

namespace {

// This computer, the operator PC of the demo.
constexpr std::uint32_t kOperatorPc = 0x7F000001;

// The operator PC: LinkPeer, whose listener shows every notice of the
// control PC as it comes and keeps the maintenance results for the waits.
class OperatorPc {
 public:
  OperatorPc() : client_(ZEL_COM_CICreateInstance()) {}
  ~OperatorPc() {
    if (!client_) return;
    client_->ZELCom_CIRelease();
    ZEL_COM_CIDeleteInstance(client_);
  }
  OperatorPc(const OperatorPc&) = delete;
  OperatorPc& operator=(const OperatorPc&) = delete;
  IZELComClient* operator->() { return client_; }

  // Starts the listener; 0 or LinkPeer's code.
  int Listen() {
    if (!client_) return -1;
    ComClientHandlerTable t{};
    t.NotifyMaintenance = [](CZELVariant* result, void* self) {
      ZELMaintenanceHeader header{};
      CZELVariant data;
      const int rc = result ? CZELMaintenanceParser().ParseMaintenanceInfo(result, &header, &data) : -1;
      std::printf("notified: maintenance %d complete, result %d\n", header.maintenance_id,
                  rc == 0 ? header.result : rc);
      static_cast<OperatorPc*>(self)->AddMaintenance(rc == 0 ? header.result : rc);
      return 0;
    };
    t.NotifyCtrlPrint = [](std::uint32_t kind, std::uint32_t, const char16_t* id, std::uint32_t, const char16_t*,
                           void*) {
      std::printf("notified: print control %u for %s\n", kind, id ? zel::ToUtf8(id).c_str() : "");
      return 0;
    };
    t.NotifyPrinting = [](std::uint32_t kind, std::uint32_t, const char16_t* id, const std::uint8_t* progress,
                          void*) {
      const std::string product = id ? zel::ToUtf8(id) : std::string();
      if (kind == 0 || !progress) {
        std::printf("notified: printing of %s started\n", product.c_str());
        return 0;
      }
      PSPrintProgress p{};
      std::memcpy(&p, progress, sizeof p);
      std::printf("notified: progress of %s: page image %s, %d printed, %d waiting, %d sent\n", product.c_str(),
                  zel::ToUtf8(zel::U16Field(p.szImageName, 64)).c_str(), p.nPrintedPage, p.nWaitingImageCount,
                  p.nSentImageCount);
      return 0;
    };
    t.NotifyEventOccurred = [](std::uint32_t value, const std::uint8_t*, void*) {
      std::printf("notified: printer event (%u)\n", value);
      return 0;
    };
    t.pContext = this;
    const fs::path folder = zel::TempFolder() / "operator" / "received";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return client_->ZELCom_CIInitialize(&t, zel::ToUtf16(folder.string()).c_str());
  }

  // Waits for a maintenance result; false at the time limit.
  bool WaitMaintenance(std::chrono::steady_clock::time_point end, int* result) {
    std::unique_lock lk(lock_);
    if (!cv_.wait_until(lk, end, [&] { return !maintenance_.empty(); })) return false;
    *result = maintenance_.front();
    return true;
  }

 private:
  void AddMaintenance(int result) {
    std::lock_guard lk(lock_);
    maintenance_.push_back(result);
    cv_.notify_all();
  }

  IZELComClient* client_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<int> maintenance_;
};

// The control PC and this operator PC: both this computer.
const ZELComTargetInfo kControlPc{kOperatorPc, {}, {}};
const ZELComClientRecord kMe{kOperatorPc};

// Lock kinds: the checkup, the sending of print data.
constexpr std::uint32_t kLockCheckup = 0;
constexpr std::uint32_t kLockPrintData = 1;

struct OrderFiles {
  zel::ModuleHandle module = nullptr;
  PFN_InitProduct InitProduct = nullptr;
  PFN_SetProductInfo SetProductInfo = nullptr;
  PFN_SerializeProduct SerializeProduct = nullptr;
  PFN_DestroyProduct DestroyProduct = nullptr;
  PFN_InitPage InitPage = nullptr;
  PFN_SetPageInfo SetPageInfo = nullptr;
  PFN_SerializePage SerializePage = nullptr;
  PFN_DestroyPage DestroyPage = nullptr;
  PFN_GeneratePageInfoFileName GeneratePageInfoFileName = nullptr;

  bool Load() {
    fs::path lib = zel::ProgramFolder().parent_path() / "lib" / "libOrderFiles64.so";
    module = zel::LoadModule(lib);
    if (!module) return false;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(zel::GetModuleSymbol(module, name));
      return fn != nullptr;
    };
    return bind(InitProduct, "InitProduct") && bind(SetProductInfo, "SetProductInfo") &&
           bind(SerializeProduct, "SerializeProduct") && bind(DestroyProduct, "DestroyProduct") &&
           bind(InitPage, "InitPage") && bind(SetPageInfo, "SetPageInfo") &&
           bind(SerializePage, "SerializePage") && bind(DestroyPage, "DestroyPage") &&
           bind(GeneratePageInfoFileName, "GeneratePageInfoFileName");
  }
};

// A step that failed: named with its code on stderr; the demo stops.
int Failed(const char* step, int code) {
  std::fprintf(stderr, "order_demo: %s failed: %d\n", step, code);
  return 1;
}

// The queue as the printer driver's installation leaves it.
int AddQueue(const std::string& name) {
  std::string error;
  if (zel::standin::CreatePrinterQueue(zel::ToUtf16(name), u"", zel::ProgramFolder().parent_path() / "lib", nullptr,
                                       &error) != 0) {
    std::fprintf(stderr, "order_demo: queue: %s\n", error.c_str());
    return 1;
  }
  std::printf("queue \"%s\" added, driver \"Print Monitor for QM-8200\"\n", name.c_str());
  return 0;
}

// The page image file: the photo's raw RGB rows.
bool WriteImage(const fs::path& file, const orderdemo::Image& photo) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(photo.data.data(), 1, photo.data.size(), f) == photo.data.size();
  return std::fclose(f) == 0 && ok;
}

// Lines in a text file; 0 when it cannot be read.
int LineCount(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return 0;
  int lines = 0;
  for (int c; (c = std::fgetc(f)) != EOF;)
    if (c == '\n') ++lines;
  std::fclose(f);
  return lines;
}

// Waits until the printer's record lists every page or the time limit
// passes; shows each page as it comes out, then the time a page took from
// the print request on.
int WaitPrinted(const fs::path& printed, int pages, std::chrono::steady_clock::time_point since,
                std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count(); };
  int seen = 0;
  while (seen < pages) {
    const int now = LineCount(printed);
    for (; seen < now; ++seen) std::printf("page %d out, %.1f s after the print request\n", seen + 1, seconds());
    if (seen >= pages) break;
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "order_demo: %d of %d pages printed within %llds\n", seen, pages,
                   static_cast<long long>(limit.count()));
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double total = seconds();
  std::printf("printed: %d pages in %.1f s, %.1f s a page\n", pages, total, total / pages);
  return 0;
}

// With a printed-page record given, the operator PC stays up (the print
// server gives up products whose operator PC it cannot reach) until the
// record lists every page or the time limit passes.
int Send(int printer, const std::string& id_text, const std::vector<fs::path>& photos, std::chrono::seconds limit,
         const fs::path& printed) {
  const int pages = static_cast<int>(photos.size());
  OrderFiles of;
  if (!of.Load()) {
    std::printf("OrderFiles64: %s\n", zel::LastModuleError().c_str());
    return 1;
  }
  std::u16string id = zel::ToUtf16(id_text);
  fs::path out = zel::TempFolder() / "operator" / id_text;
  fs::create_directories(out);

  SZELProductInfo product{};
  zel::U16Copy(product.strProductID, 64, id);
  product.nOrderID = 1001;
  // 2154 pixels at 360 dpi make 1520 tenths of a millimetre, the width
  // class of the upper roll; any paper, any roll.
  product.stPaperSize = {2154, 1440};
  product.nResolution = 360;
  product.ePaperKind = -1;
  product.ePaperSourceNo = 127;
  product.nPrintCount = 1;
  product.nSenderIP = static_cast<std::int32_t>(kOperatorPc);
  ZELOrderHandle ph = of.InitProduct(0);
  of.SetProductInfo(ph, &product, false);
  fs::path product_file = out / (id_text + ".pdct");
  int rc = of.SerializeProduct(ph, zel::ToUtf16(product_file.string()).c_str());
  of.DestroyProduct(ph);
  std::printf("product file %s: %d\n", product_file.filename().c_str(), rc);
  if (rc != 0) return Failed("order: the product file", rc);

  struct PageFiles {
    fs::path info, image;
  };
  std::vector<PageFiles> page_files;
  for (int n = 1; n <= pages; ++n) {
    bool last = n == pages;
    orderdemo::Image photo;
    std::string error;
    if (orderdemo::ReadPngRgb(photos[static_cast<std::size_t>(n - 1)], &photo, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", photos[static_cast<std::size_t>(n - 1)].c_str(), error.c_str());
      return Failed("order: a photo", -1);
    }
    SZELPageInfo page{};
    page.stImageSize = {photo.width, photo.height};
    page.stBandRect = {0, 0, photo.width, photo.height};
    page.nResolution = 360;
    page.nColorDepth = 24;
    page.nPrintCount = 1;
    page.nPageNo = n - 1;
    page.bEndPage = last ? 1 : 0;
    page.eRotateAngle = -1;
    char16_t info[kZELPageFileNameChars] = {};
    char16_t image[kZELPageFileNameChars] = {};
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_INFO, page.nPageNo, last, info);
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_IMAGE, page.nPageNo, last, image);
    if (!WriteImage(out / zel::ToUtf8(image), photo)) return Failed("order: a page image file", -1);
    ZELOrderHandle pg = of.InitPage();
    of.SetPageInfo(pg, &page);
    rc = of.SerializePage(pg, zel::ToUtf16((out / zel::ToUtf8(info)).string()).c_str());
    of.DestroyPage(pg);
    std::printf("page %d: %s + %s: %d\n", n, zel::ToUtf8(info).c_str(), zel::ToUtf8(image).c_str(), rc);
    if (rc != 0) return Failed("order: a page file", rc);
    page_files.push_back({out / zel::ToUtf8(info), out / zel::ToUtf8(image)});
  }

  OperatorPc pc;
  if (int listen = pc.Listen(); listen != 0) return Failed("order: the operator PC's listener", listen);
  // Lock for print data, the product (the print request), its pages, unlock.
  rc = pc->ZELCom_CILock(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), kLockPrintData);
  std::printf("lock for print data: %d\n", rc);
  if (rc != 0) return Failed("order: the lock for print data", rc);
  const auto request_time = std::chrono::steady_clock::now();
  const std::u16string product_path = zel::ToUtf16(product_file.string());
  rc = pc->ZELCom_CISendProductData(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), 1, product_path.c_str());
  std::printf("the product, its print request: %d\n", rc);
  if (rc != 0) return Failed("order: sending the product", rc);
  for (std::size_t n = 0; n < page_files.size(); ++n) {
    const std::u16string info = zel::ToUtf16(page_files[n].info.string());
    const std::u16string image = zel::ToUtf16(page_files[n].image.string());
    rc = pc->ZELCom_CISendPrintData(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), id.c_str(), 1,
                                    info.c_str(), 1, image.c_str(), 0);
    std::printf("page %zu: %d\n", n + 1, rc);
    if (rc != 0) return Failed("order: sending a page", rc);
  }
  rc = pc->ZELCom_CIUnlock(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), kLockPrintData);
  std::printf("unlock, every page sent: %d\n", rc);
  if (rc != 0) return Failed("order: the unlock after the pages", rc);
  if (printed.empty()) return 0;
  return WaitPrinted(printed, pages, request_time, limit);
}

constexpr std::uint32_t kPrintable = 0x10;
constexpr auto kStatusPoll = std::chrono::milliseconds(200);

// The print server's state in the printer's status record, through the
// event relay; false when the request fails (its code in *rc).
bool ServerState(OperatorPc& pc, int printer, std::uint32_t* state, int* rc) {
  std::vector<std::uint8_t> status(sizeof(PSPrinterStatus), 0);
  *rc = pc->ZELCom_CIGetPrinterStatus(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), status.data(), 0);
  if (*rc == 0) std::memcpy(state, status.data() + offsetof(PSPrinterStatus, nServerState), sizeof *state);
  return *rc == 0;
}

// An operator's start of work: lock the printer for the checkup, run it,
// wait for its completion notice on the listener, unlock; then the printer
// is printable. Every wait ends at the time limit.
int Checkup(int printer, std::chrono::seconds limit) {
  OperatorPc pc;
  if (int rc = pc.Listen(); rc != 0) return Failed("checkup: the operator PC's listener", rc);
  const auto end = std::chrono::steady_clock::now() + limit;
  // The event relay answers once it and the print server are up.
  std::uint32_t state = 0;
  int rc = 0;
  while (!ServerState(pc, printer, &state, &rc)) {
    if (std::chrono::steady_clock::now() > end) return Failed("checkup: the control PC's answer", rc);
    std::this_thread::sleep_for(kStatusPoll);
  }
  rc = pc->ZELCom_CIRegistClient(&kControlPc, &kMe);
  std::printf("registered as a terminal of the control PC: %d\n", rc);
  if (rc != 0) return Failed("checkup: the registration", rc);
  rc = pc->ZELCom_CILock(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), kLockCheckup);
  std::printf("lock for the checkup: %d\n", rc);
  if (rc != 0) return Failed("checkup: the lock", rc);
  CZELVariant request;
  const std::int32_t value = 0;
  request.Set(1, sizeof value, 1, &value);
  rc = pc->ZELCom_CICheckup(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), &request);
  std::printf("checkup: %d\n", rc);
  if (rc != 0) return Failed("checkup: the request", rc);
  int result = 0;
  if (!pc.WaitMaintenance(end, &result)) {
    std::fprintf(stderr, "order_demo: checkup failed: no completion notice within the time limit of %llds\n",
                 static_cast<long long>(limit.count()));
    return 1;
  }
  if (result != 0) return Failed("checkup: its completion notice", result);
  rc = pc->ZELCom_CIUnlock(&kControlPc, &kMe, static_cast<std::uint32_t>(printer), kLockCheckup);
  std::printf("unlock after the checkup: %d\n", rc);
  if (rc != 0) return Failed("checkup: the unlock", rc);
  if (!ServerState(pc, printer, &state, &rc)) return Failed("checkup: the printer's status", rc);
  std::printf("print server state: 0x%x (%s)\n", state, (state & kPrintable) ? "printable" : "not printable");
  if ((state & kPrintable) == 0) return Failed("checkup: printable after the unlock", static_cast<int>(state));
  return 0;
}

// The report on a recorded job stream: the dot planes decoded, one PNG
// preview a page at the printed geometry (the photo from the page's
// origin at the order's 360 dpi, through the printer model of the demo's
// glossy paper), and each page put through the quality gate against its
// photo. The gate blurs with a Gaussian of two halftone cells, a cell being
// the dots of one rendered pixel (paper_width pixels across the page).
// Answers 1 when the stream is damaged or a page is missing, 2 when every
// page is there but one fails the gate.
int Report(const fs::path& stream_file, const fs::path& tables, const fs::path& folder, int paper_width,
           bool borderless, const std::vector<fs::path>& photos) {
  std::FILE* f = std::fopen(stream_file.c_str(), "rb");
  if (!f) return Failed("report: the job stream cannot be read", -1);
  std::vector<std::uint8_t> stream;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) stream.insert(stream.end(), buffer, buffer + n);
  std::fclose(f);
  std::printf("job stream %s: %zu bytes\n", stream_file.c_str(), stream.size());

  // The raster mode whose horizontal resolution the stream's page units give.
  qm_emu::DecodedJob job;
  bool decoded = false;
  std::int32_t top_margin = 0;
  for (int mode : {1, 2}) {
    zel::rstr::ModeLayout layout;
    if (zel::rstr::LoadModeLayout(tables, mode, &layout) != 0)
      return Failed("report: the print set-up of the halftone tables", mode);
    const std::int32_t resolution = layout.horizontal_resolution;
    top_margin = layout.top_margin;
    job = qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout.layout);
    const auto& page = job.pages.empty() ? qm_emu::DecodedPage{} : job.pages.front();
    if (page.horizontal_unit == 0 || page.base_resolution / page.horizontal_unit == static_cast<std::uint32_t>(resolution)) {
      decoded = true;
      break;
    }
  }
  const auto& s = job.summary;
  if (!decoded || s.unknown_bytes || s.cut_short || s.bad_checksums || s.bad_blocks || s.bad_values) {
    std::fprintf(stderr, "order_demo: the job stream does not decode cleanly (unknown bytes %llu, cut short %d, "
                 "bad checksums %u, bad blocks %u, bad values %u)\n", static_cast<unsigned long long>(s.unknown_bytes),
                 s.cut_short ? 1 : 0, s.bad_checksums, s.bad_blocks, s.bad_values);
    return 1;
  }
  if (job.pages.size() != photos.size()) {
    std::fprintf(stderr, "order_demo: the job stream holds %zu pages, the order %zu\n", job.pages.size(), photos.size());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The demo's rolls hold glossy paper; the order's photos are at 360 dpi.
  // The print server's print area is 14 rows taller above and below the
  // paper: a page is printed 14 rows below the area's top, a borderless
  // one 14 rows above it (those rows are dropped).
  const zel::printmodel::PrintModel model(zel::printmodel::GlossyPaper());
  constexpr int kSourceResolution = 360;
  constexpr int kMarginRows = 14;
  int rc = 0;
  for (std::size_t n = 0; n < photos.size(); ++n) {
    orderdemo::Image photo;
    std::string error;
    if (orderdemo::ReadPngRgb(photos[n], &photo, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", photos[n].c_str(), error.c_str());
      return 1;
    }
    orderdemo::PrintedPage printed;
    const orderdemo::PageGeometry geometry{photo.width, photo.height, kSourceResolution,
                                           borderless ? -kMarginRows : kMarginRows, -top_margin};
    if (orderdemo::PagePreview(job.pages[n], geometry, model, &printed) != 0) {
      std::fprintf(stderr, "order_demo: page %zu of the job stream has no dots\n", n + 1);
      return 1;
    }
    const fs::path png = folder / ("page-" + std::to_string(n + 1) + ".png");
    if (orderdemo::WritePng(png, printed.preview, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", png.c_str(), error.c_str());
      return 1;
    }
    const double sigma = 2.0 * photo.width / paper_width;
    const double r = orderdemo::PreviewCorrelation(printed.preview, photo, sigma);
    const orderdemo::GateFigures g = orderdemo::Gate(photo, printed, sigma);
    std::printf("page %zu: preview %s (%dx%d), Pearson r = %.4f against %s (luminance, Gaussian sigma %.2f px)\n",
                n + 1, png.c_str(), printed.preview.width, printed.preview.height, r, photos[n].filename().c_str(),
                sigma);
    std::printf("page %zu: gate: mean CIEDE2000 %.2f, luminance ratio %.3f, chroma ratio %.3f, covers %.2f %%, "
                "peak ink %.2f of %.2f\n",
                n + 1, g.delta_e, g.luminance_ratio, g.chroma_ratio, 100 * g.coverage, g.peak_ink,
                model.paper().ink_limit);
    for (const std::string& failure : orderdemo::GateFailures(g, model.paper().ink_limit)) {
      std::fprintf(stderr, "order_demo: page %zu: %s\n", n + 1, failure.c_str());
      rc = 2;
    }
  }
  return rc;
}

// This computer as operator PC beside its control PC (InstallOption 1) and
// the printer list file as registering the printer leaves it: the printer
// on the control PC of this computer.
int OperatorPc(int printer) {
  if (zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1")) !=
      zel::RegResult::Ok)
    return Failed("operator PC: the installation option", -1);
  char16_t path[kZELPathChars] = {};
  if (int rc = ZELUtilGetAppDataPath(6, path); rc != 0) return Failed("operator PC: the printer list's place", rc);
  CZELFileUtility file(path, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  const std::u16string id = zel::ToUtf16(std::to_string(printer));
  int rc = file.WriteString(u"1", u"PrinterID", id.c_str());
  if (rc == 0) rc = file.WriteString(u"1", u"PrinterName", u"QM-8200");
  if (rc == 0) rc = file.WriteInt(u"1", u"ModelType", 2);
  if (rc == 0) rc = file.WriteString(u"1", u"ModelName", u"QM-8200");
  if (rc == 0) rc = file.WriteString(u"1", u"IPAddress", u"127.0.0.1");
  if (rc == 0) rc = file.WriteString(u"1", u"SerialNo", u"");
  if (rc == 0) rc = file.WriteInt(u"1", u"HasControlPC", 1);
  for (int i = 0; i < 6 && rc == 0; ++i)
    rc = file.WriteInt(u"1", (u"MACAddress" + zel::ToUtf16(std::to_string(i))).c_str(), 0);
  if (rc == 0) rc = file.WriteInt(u"PRN_LIST", u"PrinterNum", 1);
  if (rc != 0) return Failed("operator PC: the printer list", rc);
  std::printf("operator PC beside the control PC; printer %d on 127.0.0.1 in %s\n", printer, zel::ToUtf8(path).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in order with the failure lines on stderr
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "queue" && argc > 2) return AddQueue(argv[2]);
  int printer = 0;
  int number = 0;  // the time limit or the page count
  if (cmd == "checkup" && argc > 3 && zel::ParseInteger(std::string_view(argv[2]), printer) &&
      zel::ParseInteger(std::string_view(argv[3]), number))
    return Checkup(printer, std::chrono::seconds(number));
  if (cmd == "operator-pc" && argc > 2 && zel::ParseInteger(std::string_view(argv[2]), printer))
    return OperatorPc(printer);
  if (cmd == "send" && argc > 6 && zel::ParseInteger(std::string_view(argv[2]), printer) &&
      zel::ParseInteger(std::string_view(argv[4]), number))
    return Send(printer, argv[3], std::vector<fs::path>(argv + 6, argv + argc), std::chrono::seconds(number),
                fs::path(argv[5]));
  if (cmd == "report" && argc > 6 && zel::ParseInteger(std::string_view(argv[5]), number) && number > 0) {
    const bool borderless = std::string_view(argv[6]) == "--borderless";
    if (argc > (borderless ? 7 : 6))
      return Report(argv[2], argv[3], argv[4], number, borderless,
                    std::vector<fs::path>(argv + (borderless ? 7 : 6), argv + argc));
  }
  std::fprintf(stderr,
               "usage: order_demo queue <name> | checkup <printer id> <time limit s> | operator-pc <printer id> |\n"
               "       send <printer id> <product id> <time limit s> <printed-page record> <photo.png>...\n"
               "       report <stream.prn> <halftone tables> <preview folder> <paper width px> [--borderless] <photo.png>...\n");
  return 2;
}
