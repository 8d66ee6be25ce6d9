// A print ticket as the print system hands it to the provider, converted
// onto the printer's record and validated by the conversion worker on a
// printer of the driver on the authored model (every keyword object is
// made, reads its part of the ticket into the settings, the snapshot's
// text is decoded and merged), and the input as snapshot text: what
// decodes encodes back to the same bytes. The ticket keeps its root and
// saves to a text that parses again; a converted record has the driver's
// size.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/authored_model.h"
#include "driver/printticket/utility/base64.h"
#include "driver/printticket/worker/pt_worker.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

struct Fixture {
  zel::spooler::PrinterHandle printer = 0;
  std::vector<std::uint8_t> record;  // the printer's record as the driver makes it
};

// One printer in the process's machine root, made on first use.
const Fixture& Printer() {
  static const Fixture fixture = [] {
    Fixture f;
    zel::fuzz::Root();
    zel::test::DriverPackage package;
    FUZZ_CHECK(zel::test::InstallDriverPackage(u"QM-8200 Fuzz", "CfgFileI=QM8200.dat\n", &package));
    const std::vector<std::uint8_t> model = zel::bench::AuthoredModel(zel::fuzz::SourceDir());
    FUZZ_CHECK(!model.empty());
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    f.printer = package.printer;
    // The printer's stored settings record, as the driver writes it when
    // its defaults are set: its own built-in defaults. Every settings object
    // made for the printer then starts from the stored record, as on a
    // printer whose defaults were ever set, instead of building the same
    // defaults again.
    {
      CData defaults(nullptr, f.printer, nullptr, nullptr);
      FUZZ_CHECK(defaults.IsLoaded());
      FUZZ_CHECK(defaults.WritePrinterRecord(defaults.CDevMode::GetRecord(), kDevModeSize) == 1);
    }
    // A ticket of one unknown feature onto an empty block: the defaults.
    CXMLDocument* neutral = CXMLDocument::Create();
    FUZZ_CHECK(neutral && neutral->LoadXmlUtf8(
                              "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                              "printschemaframework\" version=\"1\"><psf:Feature name=\"psf:Unknown\">"
                              "<psf:Option name=\"psf:None\"/></psf:Feature></psf:PrintTicket>"));
    const std::vector<std::uint8_t> empty(1208, 0);
    CPTWorker worker(f.printer);
    std::uint32_t size = 0;
    void* out = nullptr;
    FUZZ_CHECK(worker.ConvertPrintTicketToDevMode(neutral, static_cast<std::uint32_t>(empty.size()), empty.data(),
                                                  &size, &out) == zel::drv::kSOk);
    f.record.assign(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + size);
    CoTaskMemFree(out);
    neutral->Release();
    FUZZ_CHECK(f.record.size() == 1208);
    return f;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    const std::u16string text(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> decoded;
    if (DecodeBase64(text, &decoded) == zel::drv::kSOk) {
      FUZZ_CHECK(decoded.size() <= text.size() * 3 / 4);
      std::vector<std::uint8_t> again;
      const std::u16string encoded = EncodeBase64(decoded.data(), decoded.size());
      FUZZ_CHECK(encoded.size() % 4 == 0);
      if (!decoded.empty()) {
        FUZZ_CHECK(DecodeBase64(encoded, &again) == zel::drv::kSOk);
        FUZZ_CHECK(again == decoded);
      }
    }
  }
  CXMLDocument* doc = CXMLDocument::Create();
  FUZZ_CHECK(doc);
  if (!doc->LoadXmlUtf8(bytes) || !doc->Doc().document_element()) {
    doc->Release();
    return 0;
  }
  {
    const Fixture& fixture = Printer();
    CPTWorker worker(fixture.printer);
    std::uint32_t out_size = 0;
    void* out = nullptr;
    if (worker.ConvertPrintTicketToDevMode(doc, static_cast<std::uint32_t>(fixture.record.size()),
                                           fixture.record.data(), &out_size, &out) == zel::drv::kSOk)
      FUZZ_CHECK(out && out_size == fixture.record.size());
    CoTaskMemFree(out);
    CPTWorker validator(fixture.printer);
    validator.ValidatePrintTicket(doc);
    FUZZ_CHECK(doc->Doc().document_element());
    const std::string saved = doc->SaveXmlUtf8();
    CXMLDocument* reread = CXMLDocument::Create();
    FUZZ_CHECK(reread && reread->LoadXmlUtf8(saved));
    reread->Release();
  }
  doc->Release();
  return 0;
}
