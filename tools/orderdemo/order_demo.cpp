// The operator side of the demo: makes a print order with OrderFiles64 (as
// the despool renderer does), and hands it to the print server the way the
// event relay does: reserve, the files into the product's work folder, the
// print request, the end of sending.
//   order_demo queue <name>                      a stand-in printer queue
//   order_demo send <printer id> <product id> <pages>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/module_path.h"
#include "common/print_records.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"
#include "platform/profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"

namespace fs = std::filesystem;

namespace {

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

// A 6x4-inch photo at 100 dpi: a colour gradient, raw RGB rows.
void WriteImage(const fs::path& file, int width, int height, int page) {
  std::vector<unsigned char> px(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &px[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / width);
      p[1] = static_cast<unsigned char>(y * 255 / height);
      p[2] = static_cast<unsigned char>(page * 60);
    }
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return;
  std::fwrite(px.data(), 1, px.size(), f);
  std::fclose(f);
}

int Send(int printer, const std::string& id_text, int pages) {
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
  product.stPaperSize = {1800, 1200};
  product.nResolution = 300;
  product.nPrintCount = 1;
  product.nSenderIP = 0x0A000002;
  ZELOrderHandle ph = of.InitProduct(0);
  of.SetProductInfo(ph, &product, false);
  fs::path product_file = out / (id_text + ".pdct");
  int rc = of.SerializeProduct(ph, zel::ToUtf16(product_file.string()).c_str());
  of.DestroyProduct(ph);
  std::printf("product file %s: %d\n", product_file.filename().c_str(), rc);
  if (rc != 0) return 1;

  std::vector<fs::path> page_files;
  for (int n = 1; n <= pages; ++n) {
    bool last = n == pages;
    SZELPageInfo page{};
    page.stImageSize = {600, 400};
    page.nColorDepth = 24;
    page.nPrintCount = 1;
    page.nPageNo = n - 1;
    page.bEndPage = last ? 1 : 0;
    page.eRotateAngle = -1;
    char16_t info[kZELPageFileNameChars] = {};
    char16_t image[kZELPageFileNameChars] = {};
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_INFO, n, last, info);
    of.GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_IMAGE, n, last, image);
    WriteImage(out / zel::ToUtf8(image), 600, 400, n);
    ZELOrderHandle pg = of.InitPage();
    of.SetPageInfo(pg, &page);
    rc = of.SerializePage(pg, zel::ToUtf16((out / zel::ToUtf8(info)).string()).c_str());
    of.DestroyPage(pg);
    std::printf("page %d: %s + %s: %d\n", n, zel::ToUtf8(info).c_str(), zel::ToUtf8(image).c_str(), rc);
    page_files.push_back(out / zel::ToUtf8(image));
    page_files.push_back(out / zel::ToUtf8(info));
  }

  CRpcClient client;
  if (!Connect(client)) return 1;
  PSRequester req{0x0A000002};
  std::printf("ZEL_PS_ReserveSendPrintData: %d\n", ZEL_PS_ReserveSendPrintData(printer, &req));
  // The file transfers of the relay: the product file, then the pages, each
  // written under a temporary name and renamed into place.
  char16_t work[1024] = {};
  ZELUtilGetAppDataPath(3, work);
  fs::path folder = fs::path(zel::ToUtf8(work)) / id_text;
  fs::create_directories(folder);
  auto transfer = [&](const fs::path& file) {
    fs::path tmp = folder / (file.filename().string() + ".part");
    fs::copy_file(file, tmp, fs::copy_options::overwrite_existing);
    fs::rename(tmp, folder / file.filename());
  };
  transfer(product_file);
  char16_t wire[kPSProductIdChars] = {};
  zel::U16Copy(wire, kPSProductIdChars, id);
  std::printf("ZEL_PS_RequestProductPrint: %d\n", ZEL_PS_RequestProductPrint(printer, &req, wire));
  for (const auto& f : page_files) {
    transfer(f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::printf("ZEL_PS_CompleteSendPrintData: %d\n", ZEL_PS_CompleteSendPrintData(printer, &req));
  std::printf("work folder %s holds:\n", folder.c_str());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) std::printf("  %s\n", n.c_str());
  return 0;
}

// An operator's start of work: the checkup. The printer runs its start-up
// checkup; the print server fetches the printer's correction data while the
// client waits (its completion notice travels over the communication
// framework, so the demo gives it a fixed time).
int Checkup(int printer) {
  CRpcClient client;
  if (!Connect(client)) return 1;
  PSRequester req{0x0A000002};
  std::printf("ZEL_PS_StartCheckup: %d\n", ZEL_PS_StartCheckup(printer, &req));
  std::printf("ZEL_PS_ExecuteCheckup: %d\n", ZEL_PS_ExecuteCheckup(printer, &req, 0));
  PSPrinterStatus status{};
  std::this_thread::sleep_for(std::chrono::seconds(15));  // the printer's checkup, then the data fetched
  ZEL_PS_GetPrinterStatus(printer, &req, &status, PS_STATUS_ALL);
  std::printf("printer inner status: %d\n", status.nInnerState);
  std::printf("ZEL_PS_TerminateCheckup: %d\n", ZEL_PS_TerminateCheckup(printer, &req));
  ZEL_PS_GetPrinterStatus(printer, &req, &status, PS_STATUS_ALL);
  std::printf("print server state: 0x%x (%s)\n", status.nServerState,
              (status.nServerState & 0x10) ? "printable" : "not printable");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "queue" && argc > 2) return AddQueue(argv[2]);
  if (cmd == "checkup" && argc > 2) return Checkup(std::atoi(argv[2]));
  if (cmd == "send" && argc > 4) return Send(std::atoi(argv[2]), argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: order_demo queue <name> | checkup <printer id> | send <printer id> <product id> <pages>\n");
  return 2;
}
