// The plain pick-one features on the demo printer and on models made for
// the cases: their capabilities and tickets read back by xmllint and
// python's parser, the settings record by zeldevmode.
#include "driver/printticket/keyword/feature_keywords.h"
#include "driver/printticket/keyword/geometry_keywords.h"
#include "driver/printticket/keyword/parameter_keywords.h"
#include "driver/printticket/utility/base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/python.h"

namespace {

using zel::drv::kSOk;

using Ref = pttest::DocRef;

using Make = std::function<std::unique_ptr<CPTPickOneFeature>(CPTContext*)>;
// Builds a factory for K. Nothing is constructed until the returned function gets a context, so
// the case table can be filled first and a keyword made later, once the capabilities document for
// its case is attached.
template <class K>
Make Maker() {
  return [](CPTContext* c) { return std::make_unique<K>(c); };
}

// ElementTree spells a tag as its namespace URI in braces followed by the local name. Comparing in
// that form makes the tests independent of the prefix the document happens to use.
std::string F(const char* local) { return "{" + pttest::kPsf + "}" + local; }

class FeatureKeywords : public pttest::DemoPrinter {
 protected:
  // The base runs first because the context is initialised on the photos_ it provides. No ticket
  // is passed here, so a test has to attach a document to the XML handler before a keyword reads
  // one. A fatal failure in SetUp makes gtest skip the test body.
  void SetUp() override {
    pttest::DemoPrinter::SetUp();
    ASSERT_EQ(context_.Init(nullptr, photos_, 0, nullptr), kSOk);
  }
  // An empty capabilities document with the standard declarations.
  void NewCapabilities(Ref* caps) {
    // Creates the document, declares the namespaces, adds the root and then attaches the result,
    // so that the context's handler works on this document when a keyword is asked for its
    // capabilities.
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
    // The document is saved as doc.xml and parsed by the independent reader, so the outline
    // reflects the serialised text and not the in-memory tree. A later call in the same test
    // overwrites the file.
    std::vector<std::string> out;
    for (const auto& [tag, name] : pttest::SaveAndRead(doc, root_.path() / "doc.xml").elements) {
      // A tag can match at most one kind, so the output keeps document order. Elements of another
      // kind, such as ScoredProperty or ParameterDef, leave no line, and properties are dropped
      // unless asked for.
      for (const char* kind : {"Feature", "Option", "Property"})
        if (tag == F(kind) && (with_properties || std::string(kind) != "Property")) out.push_back(std::string(kind) + " " + name);
    }
    return out;
  }
  // One context serves all keywords of a test, so a setting changed by one keyword is what the
  // next one reads. gtest builds a new fixture for each test, which keeps these changes from
  // leaking into another test.
  CPTContext context_;
};

TEST_F(FeatureKeywords, CapabilitiesListTheOptionsTheDemoPrinterOffers) {
  // The options are listed in the order the keyword must write them, because the outlines are
  // compared as whole vectors. An extra, missing or reordered option fails the case.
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
    // Each case gets its own document. With a shared one, the features of earlier cases would also
    // appear in the outline and the exact comparison below would fail.
    Ref caps;
    NewCapabilities(&caps);
    auto keyword = c.make(&context_);
    // A null output pointer must be refused with an invalid-argument code. The same keyword then
    // has to succeed, so the refused call may not spoil its state.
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
  // The feature contributes three lines and each of the two options four: the option itself, its
  // display name and two bit depths. That makes 3 + 2 * 4 = 11 entries in document order.
  std::vector<std::string> want = {"Feature psk:PageOutputColor", "Property psf:SelectionType", "Property psk:DisplayName"};
  for (const auto& o : options)
    for (const std::string& e :
         {o, std::string("Property psk:DisplayName"), std::string("Property psf:DeviceBitsPerPixel"),
          std::string("Property psf:DriverBitsPerPixel")})
      want.push_back(e);
  EXPECT_EQ(Outline(caps.doc, true), want);
  // The outline holds names but no values, so the bit depth is looked up in the saved text. This
  // proves that a 24 is written as a typed integer somewhere, not which option carries it.
  const std::string text = caps.doc->SaveXmlUtf8();
  EXPECT_NE(text.find("<psf:Value xsi:type=\"xsd:integer\">24</psf:Value>"), std::string::npos) << text;
}

// Wraps the body in a root that declares psf, psk, nvns200, xsi and xsd. Feature and option names
// are prefixed names inside attribute values, so a prefix used in the body must be among these
// five to resolve. The body is pasted unescaped and must be well-formed.
std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + pttest::kPsf +
         "\" xmlns:psk=\"" + pttest::kPsk + "\" xmlns:nvns200=\"" + pttest::U8(ptns::kPrivate) + "\" xmlns:xsi=\"" +
         pttest::kXsi + "\" xmlns:xsd=\"" + pttest::kXsd + "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

// One feature with a single empty option, the smallest form of a choice. The names are inserted as
// they stand, prefix included.
std::string Choice(const std::string& feature, const std::string& option) {
  return "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"" + option + "\"/></psf:Feature>";
}

TEST_F(FeatureKeywords, TicketChoicesReachTheRecordAndComeBack) {
  Ref ticket(Ticket(Choice("psk:PageOrientation", "psk:Landscape") + Choice("nvns200:PageFixRedEye", "psk:On") +
                    Choice("psk:PageOutputColor", "psk:Monochrome")));
  // ConvertPrintTicketToDevMode takes no document: it reads the one attached to the context's
  // handler. Attaching therefore has to come before the three reads below.
  ASSERT_EQ(context_.XmlHandler()->Attach(ticket.doc), kSOk);
  CPageOrientation orientation(&context_);
  CPageFixRedEye red_eye(&context_);
  CPageOutputColor colour(&context_);
  ASSERT_EQ(orientation.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(red_eye.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(colour.ConvertPrintTicketToDevMode(), kSOk);
  // The keys are byte offsets into the record. In a Windows DEVMODEW the device name takes 64
  // bytes, four 16-bit fields 8 and dmFields 4, which puts dmOrientation at 64 + 8 + 4 = 76, where
  // 2 means landscape.
  auto fields = RecordFields(context_.SettingsHandler());
  EXPECT_EQ(fields[76], "2") << "dmOrientation";
  EXPECT_EQ(fields[422], "1") << "the red-eye switch";
  EXPECT_EQ(fields[92], "1") << "dmColor monochrome";
  // A feature the ticket lacks reads 1 and keeps the settings.
  CPageICMRenderingIntent intent(&context_);
  EXPECT_EQ(intent.ConvertPrintTicketToDevMode(), zel::drv::kSFalse);
  // Back into an empty ticket.
  Ref out(Ticket(""));
  // The handler is moved to the empty ticket before writing. The settings stay in the context, so
  // the choices read from the first ticket are the ones written here.
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(orientation.ConvertDevModeToPrintTicket(out.doc), kSOk);
  ASSERT_EQ(colour.ConvertDevModeToPrintTicket(out.doc), kSOk);
  // The features stand in the order of the two write calls. The red-eye switch was read but is not
  // written back, so the outline must not show it.
  EXPECT_EQ(Outline(out.doc), (std::vector<std::string>{"Feature psk:PageOrientation", "Option psk:Landscape",
                                                        "Feature psk:PageOutputColor", "Option psk:Monochrome"}));
  // Validation corrects a choice the printer cannot make.
  Ref wrong(Ticket(Choice("psk:PageBorderless", "psk:Borderless")));
  CPageBorderless borderless(&context_);
  ASSERT_EQ(context_.XmlHandler()->Attach(wrong.doc), kSOk);
  // Failing HRESULTs are negative, so this accepts any success code, including one that reports a
  // change. The outline below decides whether psk:None, the one option the capabilities list for
  // this feature, replaced the wrong choice.
  EXPECT_GE(borderless.ValidatePrintTicket(wrong.doc), 0);
  EXPECT_EQ(Outline(wrong.doc), (std::vector<std::string>{"Feature psk:PageBorderless", "Option psk:None"}));
}

}  // namespace
namespace {

// Each media-size option with its two dimensions ("NAME W H", "ref" for
// a ParameterRef), each ParameterDef with its maximum, minimum and
// default, each ParameterInit with its value, as python reads them.
std::vector<std::string> SizeOutline(CXMLDocument* doc, const std::filesystem::path& file) {
  // Called for its side effect: it writes the file that the python child opens next. The parsed
  // elements it returns are not used, since they lack the values this outline needs.
  pttest::SaveAndRead(doc, file);
  // The script walks the direct children of the root, so parameters nested deeper would not be
  // listed. A dimension with a Value prints its number and one without prints "ref", in the order
  // the option holds them.
  zel::test::Child reader(
      {zel::test::Python(), "-c",
       "import sys, xml.etree.ElementTree as ET\n"
       "F = '{" + pttest::kPsf + "}'\n"
       "def num(p):\n"
       "  v = p.find(F + 'Value')\n"
       "  return v.text if v is not None else 'ref'\n"
       "for e in ET.parse(sys.argv[1]).getroot():\n"
       "  if e.tag == F + 'Feature':\n"
       "    for o in e.findall(F + 'Option'):\n"
       "      print(' '.join([o.get('name')] + [num(s) for s in o.findall(F + 'ScoredProperty')]))\n"
       "  if e.tag == F + 'ParameterDef':\n"
       "    p = {q.get('name'): q.find(F + 'Value').text for q in e.findall(F + 'Property')}\n"
       "    print('def', e.get('name'), p['psf:MaxValue'], p['psf:MinValue'], p['psf:DefaultValue'], p['psf:UnitType'])\n"
       "  if e.tag == F + 'ParameterInit':\n"
       "    print('init', e.get('name'), e.find(F + 'Value').text)\n"
       "print('end')\n",
       file.string()});
  std::vector<std::string> out;
  // Reading stops at the "end" line the script prints last, or when the child closes its output
  // early.
  while (auto line = reader.ReadLine()) {
    if (*line == "end") break;
    out.push_back(*line);
  }
  // A python error, for instance a ParameterDef lacking one of the four looked-up properties, ends
  // the script with a non-zero code. The check reports that directly and not just as a short list.
  EXPECT_EQ(reader.Wait(), 0);
  return out;
}

TEST_F(FeatureKeywords, MediaSizeListsEveryPaperWithItsSizeAndTheCustomSizeParameters) {
  Ref caps;
  NewCapabilities(&caps);
  CPageMediaSize size(&context_);
  EXPECT_EQ(size.GetPrintCapabilities(nullptr), zel::drv::kEInvalidArg);
  ASSERT_EQ(size.GetPrintCapabilities(&caps.doc), kSOk);
  // Asked after the capabilities were written, because the flag tells whether the custom size went
  // into them. The limits below are in microns: 305 mm is 305000, and the default width of 4
  // inches is 4 * 25400 = 101600.
  EXPECT_EQ(size.CustomSizeWritten(), 1);
  // The rolls take 89 to 305 mm across and 127 mm to 3.81 m along; the
  // record's custom size is the 4x6 paper's.
  EXPECT_EQ(SizeOutline(caps.doc, root_.path() / "caps.xml"),
            (std::vector<std::string>{"psk:NorthAmerica4x6 101600 152400",
                                      "nvns200:PaperOEM1 127000 177800",
                                      "nvns200:PaperOEM2 152400 203200",
                                      "psk:NorthAmerica8x10 203200 254000",
                                      "psk:ISOA4 210000 297000",
                                      "psk:NorthAmericaLetter 215900 279400",
                                      "psk:CustomMediaSize ref ref",
                                      "def psk:PageMediaSizeMediaSizeWidth 305000 89000 101600 microns",
                                      "def psk:PageMediaSizeMediaSizeHeight 3810000 127000 152400 microns"}));
}

// Each dimension is either a number or, with a leading "ref:", the name of a parameter.
// "ref:psk:PageMediaSizeMediaSizeHeight" loses its first four characters and becomes a
// ParameterRef to "psk:PageMediaSizeMediaSizeHeight", while "150000" becomes an integer Value.
std::string SizeChoice(const std::string& option, const std::string& width, const std::string& height) {
  const auto dimension = [](const char* name, const std::string& v) {
    return "<psf:ScoredProperty name=\"psk:" + std::string(name) + "\">" +
           (v.rfind("ref:", 0) == 0 ? "<psf:ParameterRef name=\"" + v.substr(4) + "\"/>"
                                     : "<psf:Value xsi:type=\"xsd:integer\">" + v + "</psf:Value>") +
           "</psf:ScoredProperty>";
  };
  return "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"" + option + "\">" +
         dimension("MediaSizeWidth", width) + dimension("MediaSizeHeight", height) + "</psf:Option></psf:Feature>";
}

// The value a ParameterRef points to. It belongs beside the Feature under the root, so callers
// append it to the body and do not pass it into the option.
std::string Init(const std::string& name, int value) {
  return "<psf:ParameterInit name=\"" + name + "\"><psf:Value xsi:type=\"xsd:integer\">" + std::to_string(value) +
         "</psf:Value></psf:ParameterInit>";
}

TEST_F(FeatureKeywords, MediaSizeTicketsMoveTheSizeBothWays) {
  // The same two keyword objects are used for all tickets of this test, so what they read must
  // follow the document attached last and not the one present at construction.
  CPageMediaSize size(&context_);
  CPageOrientation orientation(&context_);
  // A standard size, the orientation before it.
  Ref eight_by_ten(Ticket(Choice("psk:PageOrientation", "psk:Landscape") +
                          SizeChoice("psk:NorthAmerica8x10", "203200", "254000")));
  ASSERT_EQ(context_.XmlHandler()->Attach(eight_by_ten.doc), kSOk);
  // The size is read before the orientation although the ticket holds them the other way round.
  // Features are found by name, so the order in the ticket must not matter.
  ASSERT_EQ(size.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(orientation.ConvertPrintTicketToDevMode(), kSOk);
  auto fields = RecordFields(context_.SettingsHandler());
  EXPECT_EQ(fields[78], "615") << "dmPaperSize";
  EXPECT_EQ(fields[76], "2") << "dmOrientation";
  // A custom size: its width a value, its height the ParameterInit named.
  Ref custom(Ticket(SizeChoice("psk:CustomMediaSize", "150000", "ref:psk:PageMediaSizeMediaSizeHeight") +
                    Init("psk:PageMediaSizeMediaSizeHeight", 200000)));
  ASSERT_EQ(context_.XmlHandler()->Attach(custom.doc), kSOk);
  ASSERT_EQ(size.ConvertPrintTicketToDevMode(), kSOk);
  // The paper code alone does not show the dimensions. Those are proved by writing the settings
  // out below, where 150000 and 200000 have to reappear.
  EXPECT_EQ(RecordFields(context_.SettingsHandler())[78], "256");
  Ref out(Ticket(""));
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  // Both dimensions come out as references with a ParameterInit each, even though the width
  // arrived as a plain value. The form of the input is not kept, just the size.
  ASSERT_EQ(size.ConvertDevModeToPrintTicket(out.doc), kSOk);
  EXPECT_EQ(SizeOutline(out.doc, root_.path() / "out.xml"),
            (std::vector<std::string>{"psk:CustomMediaSize ref ref",
                                      "init psk:PageMediaSizeMediaSizeWidth 150000",
                                      "init psk:PageMediaSizeMediaSizeHeight 200000"}));
  // Written again: the pair is replaced, not doubled.
  ASSERT_EQ(size.ConvertDevModeToPrintTicket(out.doc), kSOk);
  // One option line and two ParameterInit lines make three. If the second write appended its pair
  // without removing the first, there would be five.
  EXPECT_EQ(SizeOutline(out.doc, root_.path() / "out.xml").size(), 3u);
  // A reference to a ParameterInit the ticket lacks fails and changes
  // nothing.
  const auto before = RecordFields(context_.SettingsHandler());
  // The height of 120000 is usable on its own, but the width names a parameter the ticket does not
  // hold. The conversion has to fail as a whole, without storing the one dimension it could read.
  Ref broken(Ticket(SizeChoice("psk:CustomMediaSize", "ref:psk:PageMediaSizeMediaSizeWidth", "120000")));
  ASSERT_EQ(context_.XmlHandler()->Attach(broken.doc), kSOk);
  EXPECT_EQ(size.ConvertPrintTicketToDevMode(), zel::drv::kEFail);
  EXPECT_EQ(RecordFields(context_.SettingsHandler()), before);
  // A standard size written after the custom one takes the pair away.
  ASSERT_EQ(context_.XmlHandler()->Attach(eight_by_ten.doc), kSOk);
  ASSERT_EQ(size.ConvertPrintTicketToDevMode(), kSOk);
  // Reading the standard size moved the handler to the other ticket, so it is returned to this one
  // before writing. This ticket still carries the custom option and its pair from the earlier
  // writes.
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(size.ConvertDevModeToPrintTicket(out.doc), kSOk);
  // The whole list is compared, so a leftover ParameterInit would show up as an extra line. The
  // earlier custom option must be gone as well.
  EXPECT_EQ(SizeOutline(out.doc, root_.path() / "out.xml"),
            (std::vector<std::string>{"psk:NorthAmerica8x10 203200 254000"}));
  // Without the feature the settings stay.
  Ref none(Ticket(""));
  ASSERT_EQ(context_.XmlHandler()->Attach(none.doc), kSOk);
  EXPECT_EQ(size.ConvertPrintTicketToDevMode(), zel::drv::kSFalse);
  EXPECT_EQ(size.ConvertDevModeToPrintTicket(nullptr), zel::drv::kEInvalidArg);
}

TEST_F(FeatureKeywords, ImageableSizeOfTheCurrentPaperNeverEntersATicket) {
  Ref caps;
  NewCapabilities(&caps);
  CPageImageableSize area(&context_);
  ASSERT_EQ(area.GetPrintCapabilities(&caps.doc), kSOk);
  // No Feature line is expected: the area is described by nested properties directly, with width,
  // height and then the imageable area with its origin and extent.
  EXPECT_EQ(Outline(caps.doc, true),
            (std::vector<std::string>{"Property psk:PageImageableSize", "Property psk:ImageableSizeWidth",
                                      "Property psk:ImageableSizeHeight", "Property psk:ImageableArea",
                                      "Property psk:OriginWidth", "Property psk:OriginHeight",
                                      "Property psk:ExtentWidth", "Property psk:ExtentHeight"}));
  const std::string text = caps.doc->SaveXmlUtf8();
  // The value is in microns and matches the 6-inch side of the 4x6 paper: 6 * 25400 = 152400.
  EXPECT_NE(text.find("<psf:Value xsi:type=\"xsd:integer\">152400</psf:Value>"), std::string::npos);
  Ref ticket(Ticket(Choice("psk:PageOrientation", "psk:Landscape")));
  // The ticket is not attached to the handler in this test, since attaching adds namespace
  // declarations to a document. That allows the texts to be compared exactly after the three
  // calls, which must succeed without touching it.
  const std::string before = ticket.doc->SaveXmlUtf8();
  EXPECT_EQ(area.ConvertPrintTicketToDevMode(), kSOk);
  EXPECT_EQ(area.ConvertDevModeToPrintTicket(ticket.doc), kSOk);
  EXPECT_EQ(area.ValidatePrintTicket(ticket.doc), kSOk);
  EXPECT_EQ(ticket.doc->SaveXmlUtf8(), before);
}

}  // namespace

namespace {

// Takes the value as text, so that strings and out-of-range numbers can be passed too. A null type
// leaves out the xsi:type attribute, which the snapshot cases need for an untyped value.
std::string ParameterInit(const std::string& name, const std::string& value, const char* type = "xsd:integer") {
  return "<psf:ParameterInit name=\"" + name + "\"><psf:Value" +
         (type ? std::string(" xsi:type=\"") + type + "\"" : std::string()) + ">" + value +
         "</psf:Value></psf:ParameterInit>";
}

TEST_F(FeatureKeywords, CopiesParameter) {
  Ref caps;
  NewCapabilities(&caps);
  CJobCopiesAllDocuments copies(&context_);
  ASSERT_EQ(copies.GetPrintCapabilities(&caps.doc), kSOk);
  const std::string text = caps.doc->SaveXmlUtf8();
  // The ParameterDef element is not a kind the outline reports, so the first line is its first
  // property. The element itself is looked for in the text below.
  EXPECT_EQ(Outline(caps.doc, true).front(), "Property psf:DataType");
  // The pieces include the line break and six spaces of the saved text, so a change of the
  // writer's indentation fails here too. The "<" after 1 keeps a longer number such as 10 from
  // matching.
  for (const char* piece : {"<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\">",
                            "<psf:Property name=\"psf:MaxValue\">\n      <psf:Value xsi:type=\"xsd:integer\">9999",
                            "<psf:Property name=\"psf:MinValue\">\n      <psf:Value xsi:type=\"xsd:integer\">1<",
                            "<psf:Property name=\"psf:DefaultValue\">\n      <psf:Value xsi:type=\"xsd:integer\">1<",
                            "psk:Unconditional", ">copies<"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  // The cases build on one another because the context is shared. Counts are clamped to the range
  // 1 to 9999, so 12000 is stored as 9999. The last ticket has no parameter, returns 1 and must
  // keep that 9999, which ties it to its place after the 12000 case.
  const struct {
    const char* value;
    int result;
    const char* stored;
  } cases[] = {{"3", kSOk, "3"}, {"0", kSOk, "1"}, {"-3", kSOk, "1"}, {"12000", kSOk, "9999"}, {nullptr, 1, "9999"}};
  for (const auto& c : cases) {
    Ref ticket(Ticket(c.value ? ParameterInit("psk:JobCopiesAllDocuments", c.value) : ""));
    ASSERT_EQ(context_.XmlHandler()->Attach(ticket.doc), kSOk);
    EXPECT_EQ(copies.ConvertPrintTicketToDevMode(), c.result) << (c.value ? c.value : "none");
    EXPECT_EQ(RecordFields(context_.SettingsHandler())[86], c.stored) << (c.value ? c.value : "none");
  }
  // Written twice: one ParameterInit with the second count.
  Ref out(Ticket(""));
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  // This first write carries the 9999 left by the cases above. The count is then changed to 2
  // through another ticket, so the second write has a different value to put in place.
  ASSERT_EQ(copies.ConvertDevModeToPrintTicket(out.doc), kSOk);
  Ref two(Ticket(ParameterInit("psk:JobCopiesAllDocuments", "2")));
  ASSERT_EQ(context_.XmlHandler()->Attach(two.doc), kSOk);
  ASSERT_EQ(copies.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(copies.ConvertDevModeToPrintTicket(out.doc), kSOk);
  const std::string written = out.doc->SaveXmlUtf8();
  // The first and last match being at the same position rules out a second ParameterInit. It would
  // also hold if there were none, so the next check, for the value 2, is needed to prove that one
  // is present.
  EXPECT_EQ(written.find("ParameterInit name"), written.rfind("ParameterInit name")) << written;
  EXPECT_NE(written.find(">2</psf:Value>"), std::string::npos) << written;
}

TEST_F(FeatureKeywords, DestinationProfileAndItsUriParameter) {
  Ref caps;
  NewCapabilities(&caps);
  CPageDestinationColorProfile profile(&context_);
  ASSERT_EQ(profile.GetPrintCapabilities(&caps.doc), kSOk);
  std::vector<std::string> outline;
  // Keeps the elements that belong to the profile feature and drops the rest, such as display
  // names. The namespace part up to the closing brace is cut off, so "{uri}Option" is listed as
  // "Option".
  for (const auto& [tag, name] : pttest::SaveAndRead(caps.doc, root_.path() / "caps.xml").elements)
    if (name.find("PageDestinationColorProfile") != std::string::npos || name.find("DriverConfiguration") != std::string::npos ||
        name.find("Application") != std::string::npos || name.find("DestinationColorProfileURI") != std::string::npos)
      outline.push_back(tag.substr(tag.find('}') + 1) + " " + name);
  EXPECT_EQ(outline, (std::vector<std::string>{"Feature psk:PageDestinationColorProfile",
                                               "Option psk:DriverConfiguration", "Option psk:Application",
                                               "ScoredProperty psk:DestinationColorProfileURI",
                                               "ParameterRef psk:PageDestinationColorProfileURI",
                                               "ParameterDef psk:PageDestinationColorProfileURI"}));
  // The argument becomes the content of the Application option. The same feature can thus be
  // tested without a profile reference, with a dangling one and with one that resolves.
  const auto application = [](const std::string& inside) {
    return "<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"psk:Application\">" + inside +
           "</psf:Option></psf:Feature>";
  };
  const std::string ref =
      "<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
      "name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty>";
  auto before = RecordFields(context_.SettingsHandler());
  Ref bare(Ticket(application("")));
  ASSERT_EQ(context_.XmlHandler()->Attach(bare.doc), kSOk);
  // Choosing Application without naming a profile counts as nothing to apply and gives the success
  // code kSFalse. A reference whose parameter is absent is an error, as the next ticket shows.
  EXPECT_EQ(profile.ConvertPrintTicketToDevMode(), zel::drv::kSFalse);
  Ref dangling(Ticket(application(ref)));
  ASSERT_EQ(context_.XmlHandler()->Attach(dangling.doc), kSOk);
  EXPECT_EQ(profile.ConvertPrintTicketToDevMode(), zel::drv::kEFail);
  // Checked once after both tickets: neither the incomplete choice nor the failed one may have
  // altered the settings.
  EXPECT_EQ(RecordFields(context_.SettingsHandler()), before);
  Ref full(Ticket(application(ref) +
                  ParameterInit("psk:PageDestinationColorProfileURI", "file:///C:/Profiles/x.icc", "xsd:string")));
  ASSERT_EQ(context_.XmlHandler()->Attach(full.doc), kSOk);
  ASSERT_EQ(profile.ConvertPrintTicketToDevMode(), kSOk);
  auto after = RecordFields(context_.SettingsHandler());
  EXPECT_NE(after[748], before[748]) << "colour option 512";
  // Validation leaves a ticket holding the feature as it is (the ticket
  // only gains the standard namespace declarations).
  Ref odd(Ticket("<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"psk:Unknown\"/></psf:Feature>"));
  // psk:Unknown is not among the listed options, yet it stays. This differs from PageBorderless,
  // where validation replaces an option the printer does not offer. Here the feature is added just
  // when it is missing, as the empty ticket below shows.
  EXPECT_EQ(profile.ValidatePrintTicket(odd.doc), kSOk);
  EXPECT_EQ(Outline(odd.doc), (std::vector<std::string>{"Feature psk:PageDestinationColorProfile", "Option psk:Unknown"}));
  Ref empty(Ticket(""));
  EXPECT_EQ(profile.ValidatePrintTicket(empty.doc), kSOk);
  EXPECT_NE(empty.doc->SaveXmlUtf8().find("psk:PageDestinationColorProfile"), std::string::npos);
}

TEST(SnapshotText, Base64Rules) {
  // 1208 is the size of the whole settings record. It is 402 groups of three bytes with two left
  // over, so the text has 403 * 4 = 1612 characters and ends in a single pad.
  std::vector<std::uint8_t> bytes(1208);
  // Multiplying by 7 and keeping the low byte runs through all 256 byte values, since 7 is odd, so
  // the round trip covers every one of them.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  const std::u16string text = EncodeBase64(bytes.data(), bytes.size());
  EXPECT_EQ(text.size(), 1612u);
  EXPECT_EQ(text[1611], u'=');
  EXPECT_NE(text[1610], u'=') << "one pad character";
  std::vector<std::uint8_t> back;
  ASSERT_EQ(DecodeBase64(text, &back), kSOk);
  EXPECT_EQ(back, bytes);
  // Cutting the last four characters leaves 402 full groups without padding, and 402 * 3 gives the
  // 1206 bytes expected.
  ASSERT_EQ(DecodeBase64(text.substr(0, 1608), &back), kSOk);
  EXPECT_EQ(back.size(), 1206u);
  // Empty text, a lone character and embedded white space are refused. In "TW=u" decoding ends at
  // the pad: the two characters before it hold 12 bits, enough for one whole byte, and the "u" is
  // ignored.
  const struct {
    std::u16string text;
    int result;
    std::size_t size;
  } cases[] = {{u"", zel::drv::kEFail, 0},   {u"A", zel::drv::kEFail, 0},    {u"TWFu", kSOk, 3},
               {u"TWE=", kSOk, 2},           {u"TQ==", kSOk, 1},             {u"TW Fu", zel::drv::kEFail, 0},
               {u"TWFu\nTWFu", zel::drv::kEFail, 0}, {u"TW=u", kSOk, 1},         {u"TWFuTWFu", kSOk, 6}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DecodeBase64(c.text, &out), c.result);
    // The size is compared for successful decodes only. The zeros in the failing rows are fillers
    // and promise nothing about the output after a failure.
    if (c.result == kSOk) {
      EXPECT_EQ(out.size(), c.size);
    }
  }
}

TEST_F(FeatureKeywords, SnapshotCarriesTheWholeRecord) {
  // Capabilities: the printer's stored record as the default.
  Ref caps;
  NewCapabilities(&caps);
  CPageDevmodeSnapshot snapshot(&context_);
  ASSERT_EQ(snapshot.GetPrintCapabilities(&caps.doc), kSOk);
  const std::vector<std::uint8_t> stored = pttest::DemoRecord();
  // Base64 consists of ASCII characters, so copying the UTF-16 text unit by unit into a narrow
  // string below loses nothing.
  const std::u16string stored_text = EncodeBase64(stored.data(), stored.size());
  const std::string caps_text = caps.doc->SaveXmlUtf8();
  EXPECT_NE(caps_text.find("<psf:Value xsi:type=\"xsd:string\">" + std::string(stored_text.begin(), stored_text.end()) +
                           "</psf:Value>"),
            std::string::npos);
  // A ticket: the current record as an untyped value.
  Ref out(Ticket(""));
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(snapshot.ConvertDevModeToPrintTicket(out.doc), kSOk);
  { std::ofstream(root_.path() / "out.xml") << out.doc->SaveXmlUtf8(); }
  // The stream above is a temporary, so the file is closed and complete before python opens it.
  // The line printed gives the parameter's name, the text length, the number of pads, whether it
  // ends in one and the number of attributes on the value.
  zel::test::Child reader({zel::test::Python(), "-c",
                           "import sys, xml.etree.ElementTree as ET\n"
                           "F = '{" + pttest::kPsf + "}'\n"
                           "for e in ET.parse(sys.argv[1]).getroot().iter(F + 'ParameterInit'):\n"
                           "  v = e.find(F + 'Value')\n"
                           "  print(e.get('name'), len(v.text), v.text.count('='), v.text.endswith('='), len(v.attrib))\n",
                           (root_.path() / "out.xml").string()});
  const auto line = reader.ReadLine();
  EXPECT_EQ(reader.Wait(), 0);
  // The child is waited for before this fatal check, so it has ended even if it printed nothing.
  // The line may be dereferenced only after this.
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "nvns200:PageDevmodeSnapshot 1612 1 True 0");
  // Read back onto other settings: the record comes back whole.
  const auto first = RecordFields(context_.SettingsHandler());
  Ref two(Ticket(ParameterInit("psk:JobCopiesAllDocuments", "2") + Choice("psk:PageOrientation", "psk:Landscape")));
  ASSERT_EQ(context_.XmlHandler()->Attach(two.doc), kSOk);
  CJobCopiesAllDocuments copies(&context_);
  CPageOrientation orientation(&context_);
  ASSERT_EQ(copies.ConvertPrintTicketToDevMode(), kSOk);
  ASSERT_EQ(orientation.ConvertPrintTicketToDevMode(), kSOk);
  // Guards the test itself. If the copies and orientation had not moved the settings, the restore
  // below would pass without having done anything.
  ASSERT_NE(RecordFields(context_.SettingsHandler()), first);
  ASSERT_EQ(context_.XmlHandler()->Attach(out.doc), kSOk);
  ASSERT_EQ(snapshot.ConvertPrintTicketToDevMode(), kSOk);
  EXPECT_EQ(RecordFields(context_.SettingsHandler()), first);
  // Texts that are no whole record of this driver and model change
  // nothing: each a change of the current record.
  std::vector<std::uint8_t> whole(context_.SettingsHandler()->GetDevModeSize());
  // The sizes and offsets below assume a record of 1208 bytes, so the test stops here if the
  // record has another size.
  ASSERT_EQ(whole.size(), 1208u);
  ASSERT_EQ(context_.SettingsHandler()->CopyDevMode(static_cast<std::uint32_t>(whole.size()), whole.data()), 0);
  const auto text_of = [](const std::vector<std::uint8_t>& r) {
    const std::u16string t = EncodeBase64(r.data(), r.size());
    return std::string(t.begin(), t.end());
  };
  // Works on a fresh copy of the current record and overwrites one field, so each refusal below
  // can be traced to that single difference.
  const auto changed = [&](std::size_t offset, std::size_t bytes, std::uint32_t value) {
    std::vector<std::uint8_t> r = whole;
    pttest::Put(r, offset, bytes, value);
    return text_of(r);
  };
  {
    // The unchanged record goes through the same encoding and must be accepted. Without this, the
    // refusals below could come from the way the test builds its tickets.
    Ref same(Ticket(ParameterInit("nvns200:PageDevmodeSnapshot", text_of(whole), nullptr)));
    ASSERT_EQ(context_.XmlHandler()->Attach(same.doc), kSOk);
    EXPECT_EQ(snapshot.ConvertPrintTicketToDevMode(), kSOk) << "the record itself is taken";
  }
  // 300 is divisible by three, so the excerpt encodes to 400 characters without padding. The
  // Base64 is valid and the refusal has to come from the record being incomplete.
  const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + 300);
  // The first two texts fail as Base64 because of their white space. The others decode, but to a
  // partial record or to one with a changed field; the last changes the final two bytes, at 1206
  // of 1208.
  const std::string bad[] = {"QUJD RA==",
                             "QUJD\nRA==",
                             text_of(part),
                             changed(224, 2, 'X'),                                 // another model
                             changed(66, 2, pttest::Get(whole.data(), 66, 2) + 1),  // another driver version
                             changed(70, 2, pttest::Get(whole.data(), 70, 2) + 1),  // longer than the block
                             changed(1206, 2, pttest::Get(whole.data(), 1206, 2) + 1)};
  const auto kept = RecordFields(context_.SettingsHandler());
  for (const auto& text : bad) {
    Ref ticket(Ticket(ParameterInit("nvns200:PageDevmodeSnapshot", text, nullptr)));
    ASSERT_EQ(context_.XmlHandler()->Attach(ticket.doc), kSOk);
    EXPECT_EQ(snapshot.ConvertPrintTicketToDevMode(), zel::drv::kEFail) << text.substr(0, 20);
    // Compared inside the loop, so a text that is refused but still alters the settings is caught
    // at its own case.
    EXPECT_EQ(RecordFields(context_.SettingsHandler()), kept);
  }
}

}  // namespace
