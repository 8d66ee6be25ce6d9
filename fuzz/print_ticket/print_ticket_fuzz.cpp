// A print ticket as the print system hands it to the provider, converted
// and validated by the conversion worker on a printer without settings
// (every keyword object is made, reads its part of the ticket, the
// snapshot's text is decoded), and the input as snapshot text: what
// decodes encodes back to the same bytes. The ticket keeps its root and
// saves to a text that parses again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/printticket/utility/base64.h"
#include "driver/printticket/worker/pt_worker.h"
#include "fuzz/fuzz_support.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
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
    static const std::uint8_t record[1208] = {};
    CPTWorker worker(0);
    std::uint32_t out_size = 0;
    void* out = nullptr;
    worker.ConvertPrintTicketToDevMode(doc, sizeof record, record, &out_size, &out);
    CoTaskMemFree(out);
    CPTWorker validator(0);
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
