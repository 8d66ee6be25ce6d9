// The plain pick-one features on the demo printer and on models made for
// the cases: their capabilities and tickets read back by xmllint and
// python's parser, the settings record by zeldevmode.
#include "driver/printticket/keyword/feature_keywords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/xml/tests/independent_reader.h"

namespace {

using zel::drv::kSOk;

struct Ref {
  CXMLDocument* doc = nullptr;
  Ref() = default;
  explicit Ref(const std::string& text) : doc(CXMLDocument::Create()) { EXPECT_TRUE(doc->LoadXmlUtf8(text)); }
  ~Ref() {
    if (doc) doc->Release();
  }
};

using Make = std::function<std::unique_ptr<CPTPickOneFeature>(CPTContext*)>;
template <class K>
Make Maker() {
  return [](CPTContext* c) { return std::make_unique<K>(c); };
}

std::string F(const char* local) { return "{" + pttest::kPsf + "}" + local; }

class FeatureKeywords : public pttest::DemoPrinter {
 protected:
  void SetUp() override {
    pttest::DemoPrinter::SetUp();
    ASSERT_EQ(context_.Init(nullptr, photos_, 0, nullptr), kSOk);
  }
  // An empty capabilities document with the standard declarations.
  void NewCapabilities(Ref* caps) {
    CPTXmlHandler* h = context_.XmlHandler();
    ASSERT_EQ(h->CreateDocument(&caps->doc), kSOk);
    ASSERT_EQ(h->RegisterStandardNamespaces(), kSOk);
    PTNode root;
    ASSERT_EQ(h->CreatePrintCapabilitiesRoot(caps->doc, &root), kSOk);
    ASSERT_EQ(h->Attach(caps->doc), kSOk);
  }
  // Features and options as python reads them ("Feature psk:X", "Option
  // psk:Y", "Property psf:Z").
  std::vector<std::string> Outline(CXMLDocument* doc, bool with_properties = false) {
    std::vector<std::string> out;
    for (const auto& [tag, name] : pttest::SaveAndRead(doc, root_.path() / "doc.xml").elements) {
      for (const char* kind : {"Feature", "Option", "Property"})
        if (tag == F(kind) && (with_properties || std::string(kind) != "Property")) out.push_back(std::string(kind) + " " + name);
    }
    return out;
  }
  CPTContext context_;
};

TEST_F(FeatureKeywords, CapabilitiesListTheOptionsTheDemoPrinterOffers) {
  const struct {
    const char* feature;
    Make make;
    std::vector<std::string> options;
  } cases[] = {
      {"psk:PageInputBin", Maker<CPageInputBin>(), {"nvns200:BinOEM1", "nvns200:BinOEM2"}},
      {"psk:PageMediaType", Maker<CPageMediaType>(),
       {"nvns200:Glossy", "nvns200:Luster", "nvns200:Matte", "nvns200:USGlossy", "nvns200:USLuster",
        "nvns200:USSemiMatte"}},
      {"psk:PageOutputQuality", Maker<CPageOutputQuality>(), {"nvns200:Level1", "nvns200:AdvancedSetting"}},
      {"psk:PageBorderless", Maker<CPageBorderless>(), {"psk:None"}},
      {"psk:PageOrientation", Maker<CPageOrientation>(), {"psk:Portrait", "psk:Landscape"}},
      {"psk:PageColorManagement", Maker<CPageColorManagement>(), {"psk:None", "psk:Driver", "psk:System"}},
      {"psk:PageICMRenderingIntent", Maker<CPageICMRenderingIntent>(),
       {"psk:AbsoluteColorimetric", "psk:RelativeColorimetric", "psk:Photographs", "psk:BusinessGraphics"}},
      {"psk:JobCollateAllDocuments", Maker<CJobCollateAllDocuments>(), {"psk:Collated", "psk:Uncollated"}},
      {"psk:JobDuplexAllDocumentsContiguously", Maker<CJobDuplexAllDocumentsContiguously>(), {"psk:OneSided"}},
      {"nvns200:PageFixRedEye", Maker<CPageFixRedEye>(), {"psk:Off", "psk:On"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    Ref caps;
    NewCapabilities(&caps);
    auto keyword = c.make(&context_);
    EXPECT_EQ(keyword->GetPrintCapabilities(nullptr), zel::drv::kEInvalidArg);
    ASSERT_EQ(keyword->GetPrintCapabilities(&caps.doc), kSOk);
    std::vector<std::string> want = {std::string("Feature ") + c.feature};
    for (const auto& o : c.options) want.push_back("Option " + o);
    EXPECT_EQ(Outline(caps.doc), want);
  }
}

TEST_F(FeatureKeywords, OutputColourOptionsCarryBitsPerPixel) {
  Ref caps;
  NewCapabilities(&caps);
  CPageOutputColor colour(&context_);
  ASSERT_EQ(colour.GetPrintCapabilities(&caps.doc), kSOk);
  const std::vector<std::string> options = {"Option psk:Color", "Option psk:Monochrome"};
  std::vector<std::string> want = {"Feature psk:PageOutputColor", "Property psf:SelectionType", "Property psk:DisplayName"};
  for (const auto& o : options)
    for (const std::string e :
         {o, std::string("Property psk:DisplayName"), std::string("Property psf:DeviceBitsPerPixel"),
          std::string("Property psf:DriverBitsPerPixel")})
      want.push_back(e);
  EXPECT_EQ(Outline(caps.doc, true), want);
  const std::string text = caps.doc->SaveXmlUtf8();
  EXPECT_NE(text.find("<psf:Value xsi:type=\"xsd:integer\">24</psf:Value>"), std::string::npos) << text;
}

std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + pttest::kPsf +
         "\" xmlns:psk=\"" + pttest::kPsk + "\" xmlns:nvns200=\"" + pttest::U8(ptns::kPrivate) + "\" xmlns:xsi=\"" +
         pttest::kXsi + "\" xmlns:xsd=\"" + pttest::kXsd + "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

std::string Choice(const std::string& feature, const std::string& option) {
  return "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"" + option + "\"/></psf:Feature>";
}

TEST_F(FeatureKeywords, TicketChoicesReachTheRecordAndComeBack) {
  Ref ticket(Ticket(Choice("psk:PageOrientation", "psk:Landscape") + Choice("nvns200:PageFixRedEye", "psk:On") +
                    Choice("psk:PageOutputColor", "psk:Monochrome")));
  ASSERT_EQ(context_.XmlHandler()->Attach(ticket.doc), kSOk);
  CPageOrientation orientation(&context_);
  CPageFixRedEye red_eye(&context_);
  CPageOutputColor colour(&context_);
  ASSERT_EQ(orientation.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(red_eye.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(colour.ConvertPrintTicketToDevMode(), kSOk);
  auto fields = RecordFields(context_.SettingsHandler());
  EXPECT_EQ(fields[76], "2") << "dmOrientation";
  EXPECT_EQ(fields[422], "1") << "the red-eye switch";
  EXPECT_EQ(fields[92], "1") << "dmColor monochrome";
  // A feature the ticket lacks reads 1 and keeps the settings.
  CPageICMRenderingIntent intent(&context_);
  EXPECT_EQ(intent.ConvertPrintTicketToDevMode(), zel::drv::kSFalse);
  // Back into an empty ticket.
  Ref out(Ticket(""));
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(orientation.ConvertDevModeToPrintTicket(out.doc), kSOk);
  ASSERT_EQ(colour.ConvertDevModeToPrintTicket(out.doc), kSOk);
  EXPECT_EQ(Outline(out.doc), (std::vector<std::string>{"Feature psk:PageOrientation", "Option psk:Landscape",
                                                        "Feature psk:PageOutputColor", "Option psk:Monochrome"}));
  // Validation corrects a choice the printer cannot make.
  Ref wrong(Ticket(Choice("psk:PageBorderless", "psk:Borderless")));
  CPageBorderless borderless(&context_);
  ASSERT_EQ(context_.XmlHandler()->Attach(wrong.doc), kSOk);
  EXPECT_GE(borderless.ValidatePrintTicket(wrong.doc), 0);
  EXPECT_EQ(Outline(wrong.doc), (std::vector<std::string>{"Feature psk:PageBorderless", "Option psk:None"}));
}

}  // namespace
