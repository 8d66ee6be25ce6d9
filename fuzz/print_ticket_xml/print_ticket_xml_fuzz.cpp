// A print ticket as an application hands it to the print-ticket provider:
// parsed or refused; a parsed ticket is attached (every standard namespace
// then has a prefix), its features and values are read, a feature is
// written, and the saved text parses again with the same root.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/query/query_print_ticket.h"
#include "driver/printticket/xml/pt_xml_handler.h"
#include "fuzz/fuzz_support.h"

namespace {
// An input of exactly 65536 bytes still runs; one byte more is skipped without being parsed.
constexpr std::size_t kMaxInput = 64 * 1024;
const char16_t* const kStandard[] = {ptns::kFramework, ptns::kSchemaInstance, ptns::kSchema,
                                     ptns::kPrivate,   ptns::kKeywords,       ptns::kBidiExtensions};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  CXMLDocument* doc = CXMLDocument::Create();
  FUZZ_CHECK(doc);
  // The input has no terminating NUL, so its length travels with it in the view.
  if (!doc->LoadXmlUtf8(std::string_view(reinterpret_cast<const char*>(data), size))) {
    // A refused text must leave the document without a root element, not with a half-built tree.
    FUZZ_CHECK(!doc->Doc().document_element());
    doc->Release();
    return 0;
  }
  {
    // This scope ends the handler and the nodes taken from it before the document is released
    // below.
    CPTXmlHandler h;
    // A text that parses but cannot be attached is no failure; the checks inside hold only for
    // attached tickets.
    if (h.Attach(doc) == zel::drv::kSOk) {
      for (const char16_t* uri : kStandard) {
        std::u16string prefix;
        FUZZ_CHECK(h.Table()->FindPrefix(uri, &prefix, nullptr) == zel::drv::kSOk);
      }
      NVInkKeyList keys;
      // Must succeed whatever the ticket holds, even when it has no feature at all.
      FUZZ_CHECK(h.CollectKeywords(h.Root(), u"Feature", &keys) == zel::drv::kSOk);
      CNVInkQueryPrintTicket query;
      NVInkKeyList wanted;
      query.GetKeywords(&wanted);
      for (const NVInkKey& key : wanted) {
        PTNode feature;
        // A ticket need not carry a wanted keyword, so a miss here is passed over and only the
        // reads on a found feature run.
        if (h.FindElement(PTNode(), u"Feature", key.name.c_str(), key.uri.c_str(), &feature) == zel::drv::kSOk) {
          std::u16string local, uri;
          h.GetOptionName(feature, &local, &uri);
          PTNode property;
          // The result is not looked at: the node stays empty when nothing matches, and the test
          // on it below guards the read.
          h.FindScoredProperty(feature, u"MediaSizeWidth", &property);
          std::int32_t value = 0;
          if (property) h.GetIntegerValue(property, &value);
        }
        PTNode init;
        if (h.FindParameterInit(key.name.c_str(), key.uri.c_str(), &init) == zel::drv::kSOk) {
          std::int32_t value = 0;
          h.GetIntegerValue(init, &value);
        }
      }
      PTNode feature, option;
      // The input may already hold a feature of this name, and the call must succeed then too.
      FUZZ_CHECK(h.CreateFeature(h.Root(), u"PageFixRedEye", ptns::kPrivate, &feature, CPTXmlHandler::kAppend) ==
                 zel::drv::kSOk);
      FUZZ_CHECK(h.CreateOption(feature, u"On", ptns::kKeywords, &option) == zel::drv::kSOk);
      // A negative number, so the sign has to be accepted as well.
      FUZZ_CHECK(h.AddIntegerValue(option, -1) == zel::drv::kSOk);
      const std::string root_name = h.Root().name();
      const std::string saved = doc->SaveXmlUtf8();
      CXMLDocument* again = CXMLDocument::Create();
      FUZZ_CHECK(again->LoadXmlUtf8(saved));
      FUZZ_CHECK(root_name == again->Doc().document_element().name());
      again->Release();
    }
  }
  doc->Release();
  return 0;
}
