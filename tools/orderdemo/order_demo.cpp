// The operator side of the demo: makes a print order with OrderFiles64 (as
// the despool renderer does), and hands it to the print server the way the
// event relay does: reserve, the files into the product's work folder, the
// print request, the end of sending. While it works it is the operator PC
// the print server notifies (LinkPeer, on this computer).
//   order_demo queue <name>                      a stand-in printer queue
//   order_demo checkup <printer id> <time limit s>
//   order_demo send <printer id> <product id> <time limit s> <printed-page record> <photo.png>...
//   order_demo report <stream.prn> <halftone tables> <preview folder> <paper width px> <photo.png>...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/module_path.h"
#include "common/print_records.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"
#include "platform/number_text.h"
#include "platform/rpc_types.h"
#include "platform/profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"
#include "emulator/job_decoder.h"
#include "tools/orderdemo/png_file.h"
#include "tools/orderdemo/print_preview.h"

namespace fs = std::filesystem;

namespace {

// This computer, the operator PC of the demo.
constexpr std::uint32_t kOperatorPc = 0x7F000001;

// The operator PC's LinkPeer, listening for the print server's
// notifications while the demo works; prints one line for each.
class OperatorPc {
 public:
  OperatorPc() : client_(ZEL_COM_CICreateInstance()) {
    if (!client_) return;
    ComClientHandlerTable t{};
    t.NotifyMaintenance = [](CZELVariant*, void*) {
      std::printf("notified: maintenance complete\n");
      std::fflush(stdout);
      return 0;
    };
    t.NotifyCtrlPrint = [](std::uint32_t kind, std::uint32_t, const char16_t* id, std::uint32_t, const char16_t*,
                           void*) {
      std::printf("notified: print control %u for %s\n", kind, zel::ToUtf8(id).c_str());
      std::fflush(stdout);
      return 0;
    };
    t.NotifyPrinting = [](std::uint32_t kind, std::uint32_t, const char16_t* id, const std::uint8_t*, void*) {
      std::printf("notified: printing %u for %s\n", kind, zel::ToUtf8(id).c_str());
      std::fflush(stdout);
      return 0;
    };
    t.NotifyEventOccurred = [](std::uint32_t, const std::uint8_t*, void*) {
      std::printf("notified: printer event\n");
      std::fflush(stdout);
      return 0;
    };
    const fs::path folder = zel::TempFolder() / "operator";
    fs::create_directories(folder);
    const int rc = client_->ZELCom_CIInitialize(&t, zel::ToUtf16((folder / "received").string()).c_str());
    if (rc != 0) std::fprintf(stderr, "order_demo: the operator PC does not listen (%d)\n", rc);
  }
  ~OperatorPc() {
    if (!client_) return;
    client_->ZELCom_CIRelease();
    ZEL_COM_CIDeleteInstance(client_);
  }
  OperatorPc(const OperatorPc&) = delete;
  OperatorPc& operator=(const OperatorPc&) = delete;

 private:
  IZELComClient* client_;
};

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

// Binds the print server's interface for this process.
bool Connect(CRpcClient& client) {
  CRpcBindingInfo binding;
  binding.Set(u"ncacn_np", u"", printserver::kEndpoint);
  if (client.Binding(binding, &g_hPrintServerBinding)) return true;
  std::printf("print server: not reachable\n");
  return false;
}

// A procedure call; kCallFailed when the RPC run time failed it (its status
// on stderr), else the procedure's answer.
constexpr int kCallFailed = -1;
template <typename F>
int Call(F&& call) {
  try {
    return call();
  } catch (const zel::rpc::RpcException& e) {
    std::fprintf(stderr, "order_demo: the RPC run time failed the call: status %ld\n", static_cast<long>(e.code));
    return kCallFailed;
  }
}

// A step that failed: named with its code on stderr; the demo stops.
int Failed(const char* step, int code) {
  std::fprintf(stderr, "order_demo: %s failed: %d\n", step, code);
  return 1;
}

// The queue as the printer driver's installation leaves it: the driver's
// bidirectional library in the driver folder, named by the printer data.
int AddQueue(const std::string& name) {
  const char* nbapi = "libQmNbapi.so";
  const fs::path drivers = zel::SpoolFolder() / "drivers" / "x64" / "3";
  std::error_code ec;
  fs::create_directories(drivers, ec);
  fs::copy_file(zel::ProgramFolder().parent_path() / "lib" / nbapi, drivers / nbapi,
                fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::printf("queue: the driver's library cannot be installed: %s\n", ec.message().c_str());
    return 1;
  }
  zel::spooler::PrinterInfo p;
  p.name = zel::ToUtf16(name);
  p.driver_name = u"Print Monitor for QM-8200";
  p.port_name = zel::ToUtf16("unix:" + (zel::RunFolder() / "printers" / (name + ".sock")).string());
  p.driver_path = zel::ToUtf16((drivers / "qm8200_driver.so").string());
  if (!zel::spooler::AddPrinter(p)) {
    std::printf("queue: failed (%u)\n", zel::spooler::SpoolerLastError());
    return 1;
  }
  zel::spooler::PrinterHandle h = 0;
  std::vector<std::uint8_t> value;
  for (const char* c = nbapi;; ++c) {
    value.push_back(static_cast<std::uint8_t>(*c));
    value.push_back(0);
    if (!*c) break;
  }
  if (!zel::spooler::OpenPrinter(p.name, &h) ||
      zel::spooler::SetPrinterData(h, u"NBAPIBName", zel::spooler::kRegSz, value) != 0) {
    std::printf("queue: the printer data cannot be set\n");
    return 1;
  }
  zel::spooler::ClosePrinter(h);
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
  // 6 x 4 inches at 300 dpi: 1795 pixels make 1520 tenths of a millimetre,
  // the width class of the upper roll; any paper, any roll.
  product.stPaperSize = {1795, 1200};
  product.nResolution = 300;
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

  std::vector<fs::path> page_files;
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
    // The photo spans the page's 4 inches from top to bottom.
    page.nResolution = std::max(photo.height / 4, 1);
    page.nColorDepth = 24;
    page.nPrintCount = 1;
    page.nPageNo = n - 1;
    page.bEndPage = last ? 1 : 0;
    page.eRotateAngle = -1;
    char16_t info[kZELPageFileNameChars] = {};
    char16_t image[kZELPageFileNameChars] = {};
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_INFO, n, last, info);
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_IMAGE, n, last, image);
    if (!WriteImage(out / zel::ToUtf8(image), photo)) return Failed("order: a page image file", -1);
    ZELOrderHandle pg = of.InitPage();
    of.SetPageInfo(pg, &page);
    rc = of.SerializePage(pg, zel::ToUtf16((out / zel::ToUtf8(info)).string()).c_str());
    of.DestroyPage(pg);
    std::printf("page %d: %s + %s: %d\n", n, zel::ToUtf8(info).c_str(), zel::ToUtf8(image).c_str(), rc);
    if (rc != 0) return Failed("order: a page file", rc);
    page_files.push_back(out / zel::ToUtf8(image));
    page_files.push_back(out / zel::ToUtf8(info));
  }

  OperatorPc operator_pc;
  CRpcClient client;
  if (!Connect(client)) return Failed("order: connect", -1);
  PSRequester req{kOperatorPc};
  rc = Call([&] { return ZEL_PS_ReserveSendPrintData(printer, &req); });
  std::printf("ZEL_PS_ReserveSendPrintData: %d\n", rc);
  if (rc != 0) return Failed("order: ZEL_PS_ReserveSendPrintData", rc);
  // The file transfers of the relay: the product file, then the pages, each
  // written under a temporary name and renamed into place.
  char16_t work[1024] = {};
  ZELUtilGetAppDataPath(3, work);
  fs::path folder = fs::path(zel::ToUtf8(work)) / id_text;
  std::error_code ec;
  fs::create_directories(folder, ec);
  auto transfer = [&](const fs::path& file) {
    fs::path tmp = folder / (file.filename().string() + ".part");
    fs::copy_file(file, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(tmp, folder / file.filename(), ec);
    if (ec) std::fprintf(stderr, "order_demo: %s: %s\n", file.filename().c_str(), ec.message().c_str());
    return !ec;
  };
  if (!transfer(product_file)) return Failed("order: the product file's transfer", -1);
  char16_t wire[kPSProductIdChars] = {};
  zel::U16Copy(wire, kPSProductIdChars, id);
  const auto request_time = std::chrono::steady_clock::now();
  rc = Call([&] { return ZEL_PS_RequestProductPrint(printer, &req, wire); });
  std::printf("ZEL_PS_RequestProductPrint: %d\n", rc);
  if (rc != 0) return Failed("order: ZEL_PS_RequestProductPrint", rc);
  for (const auto& f : page_files)
    if (!transfer(f)) return Failed("order: a page file's transfer", -1);
  rc = Call([&] { return ZEL_PS_CompleteSendPrintData(printer, &req); });
  std::printf("ZEL_PS_CompleteSendPrintData: %d\n", rc);
  if (rc != 0) return Failed("order: ZEL_PS_CompleteSendPrintData", rc);
  std::printf("work folder %s holds:\n", folder.c_str());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) std::printf("  %s\n", n.c_str());
  std::fflush(stdout);
  if (printed.empty()) return 0;
  return WaitPrinted(printed, pages, request_time, limit);
}

// The printer's record as the print server reports it; false when the call fails.
bool Status(int printer, const PSRequester& req, PSPrinterStatus* status, int* rc) {
  *rc = Call([&] { return ZEL_PS_GetPrinterStatus(printer, &req, status, PS_STATUS_ALL); });
  return *rc == 0;
}

constexpr std::uint32_t kStartingWork = 0x2;
constexpr std::uint32_t kPrintable = 0x10;
constexpr std::int32_t kInnerIdle = 0;
constexpr std::int32_t kInnerCheckup = 5;
constexpr auto kStatusPoll = std::chrono::milliseconds(200);

// An operator's start of work: the checkup. The printer runs its start-up
// checkup; the print server fetches the printer's correction data meanwhile
// and shows the printer back up in its record once it has completed the
// checkup. Then the client ends it and the printer is printable. Every wait
// ends at the time limit.
int Checkup(int printer, std::chrono::seconds limit) {
  OperatorPc operator_pc;
  CRpcClient client;
  if (!Connect(client)) return Failed("checkup: connect", -1);
  PSRequester req{kOperatorPc};
  const auto end = std::chrono::steady_clock::now() + limit;
  PSPrinterStatus status{};
  int rc = 0;
  // The print server answers once its endpoint listens and its interface is registered.
  for (;;) {
    try {
      ZEL_PS_GetPrinterStatus(printer, &req, &status, PS_STATUS_STATE);
      break;
    } catch (const zel::rpc::RpcException& e) {
      if (std::chrono::steady_clock::now() > end) return Failed("checkup: the print server's answer", static_cast<int>(e.code));
    }
    std::this_thread::sleep_for(kStatusPoll);
  }
  rc = Call([&] { return ZEL_PS_StartCheckup(printer, &req); });
  std::printf("ZEL_PS_StartCheckup: %d\n", rc);
  if (rc != 0) return Failed("checkup: ZEL_PS_StartCheckup", rc);
  rc = Call([&] { return ZEL_PS_ExecuteCheckup(printer, &req, 0); });
  std::printf("ZEL_PS_ExecuteCheckup: %d\n", rc);
  if (rc != 0) return Failed("checkup: ZEL_PS_ExecuteCheckup", rc);

  bool started = false;
  for (;;) {
    if (!Status(printer, req, &status, &rc)) return Failed("checkup: ZEL_PS_GetPrinterStatus", rc);
    if ((status.nServerState & kStartingWork) == 0) {
      std::fprintf(stderr, "order_demo: checkup failed: the print server abandoned it (server state 0x%x)\n",
                   status.nServerState);
      return 1;
    }
    if (status.nInnerState == kInnerCheckup && !started) {
      started = true;
      std::printf("printer inner status: %d (start-up checkup)\n", status.nInnerState);
    }
    if (started && status.nInnerState == kInnerIdle) break;
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr,
                   "order_demo: checkup failed: the printer's start-up did not end within the time limit of %llds "
                   "(last inner status %d, server state 0x%x)\n",
                   static_cast<long long>(limit.count()), status.nInnerState, status.nServerState);
      return 1;
    }
    std::this_thread::sleep_for(kStatusPoll);
  }
  std::printf("printer inner status: %d (up)\n", status.nInnerState);
  rc = Call([&] { return ZEL_PS_TerminateCheckup(printer, &req); });
  std::printf("ZEL_PS_TerminateCheckup: %d\n", rc);
  if (rc != 0) return Failed("checkup: ZEL_PS_TerminateCheckup", rc);
  if (!Status(printer, req, &status, &rc)) return Failed("checkup: ZEL_PS_GetPrinterStatus", rc);
  std::printf("print server state: 0x%x (%s)\n", status.nServerState,
              (status.nServerState & kPrintable) ? "printable" : "not printable");
  if ((status.nServerState & kPrintable) == 0)
    return Failed("checkup: printable after ZEL_PS_TerminateCheckup", static_cast<int>(status.nServerState));
  return 0;
}

// The report on a recorded job stream: the dot planes decoded, one PNG
// preview a page, and each preview compared with the photo ordered. The
// comparison blurs with a Gaussian of two halftone cells, a cell being the
// dots of one rendered pixel (paper_width pixels across the page). Fails
// when the stream is damaged, a page is missing or a correlation is below
// the limit.
constexpr double kMinimumCorrelation = 0.95;

int Report(const fs::path& stream_file, const fs::path& tables, const fs::path& folder, int paper_width,
           const std::vector<fs::path>& photos) {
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
  for (int mode : {1, 2}) {
    qm_emu::DecodeLayout layout;
    std::int32_t resolution = 0;
    if (orderdemo::DecodeLayoutOfMode(tables, mode, &layout, &resolution) != 0)
      return Failed("report: the print set-up of the halftone tables", mode);
    job = qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout);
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
  int rc = 0;
  for (std::size_t n = 0; n < photos.size(); ++n) {
    orderdemo::Image photo, preview;
    std::string error;
    if (orderdemo::ReadPngRgb(photos[n], &photo, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", photos[n].c_str(), error.c_str());
      return 1;
    }
    if (orderdemo::PagePreview(job.pages[n], photo.width, photo.height, &preview) != 0) {
      std::fprintf(stderr, "order_demo: page %zu of the job stream has no dots\n", n + 1);
      return 1;
    }
    const fs::path png = folder / ("page-" + std::to_string(n + 1) + ".png");
    if (orderdemo::WritePng(png, preview, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", png.c_str(), error.c_str());
      return 1;
    }
    const double sigma = 2.0 * photo.width / paper_width;
    const double r = orderdemo::PreviewCorrelation(preview, photo, sigma);
    std::printf("page %zu: preview %s (%dx%d), Pearson r = %.4f against %s (luminance, Gaussian sigma %.2f px)\n",
                n + 1, png.c_str(), preview.width, preview.height, r, photos[n].filename().c_str(), sigma);
    if (!(r >= kMinimumCorrelation)) {
      std::fprintf(stderr, "order_demo: page %zu: the preview correlates %.4f with its photo, below %.2f\n", n + 1, r,
                   kMinimumCorrelation);
      rc = 1;
    }
  }
  return rc;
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
  if (cmd == "send" && argc > 6 && zel::ParseInteger(std::string_view(argv[2]), printer) &&
      zel::ParseInteger(std::string_view(argv[4]), number))
    return Send(printer, argv[3], std::vector<fs::path>(argv + 6, argv + argc), std::chrono::seconds(number),
                fs::path(argv[5]));
  if (cmd == "report" && argc > 6 && zel::ParseInteger(std::string_view(argv[5]), number) && number > 0)
    return Report(argv[2], argv[3], argv[4], number, std::vector<fs::path>(argv + 6, argv + argc));
  std::fprintf(stderr,
               "usage: order_demo queue <name> | checkup <printer id> <time limit s> |\n"
               "       send <printer id> <product id> <time limit s> <printed-page record> <photo.png>...\n"
               "       report <stream.prn> <halftone tables> <preview folder> <paper width px> <photo.png>...\n");
  return 2;
}
