// The conversion worker on the demo printer: capabilities in keyword-list
// order, tickets onto records in any feature order, records back into
// tickets, validation, and the bind; documents read back by xmllint and
// python's parser, records by zeldevmode.
#include "driver/printticket/worker/pt_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/utility/base64.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/child.h"
#include "testsupport/python.h"

namespace {

using zel::drv::kSOk;

// The body may use only the prefixes declared here: psf, psk, nvns200, xsi and xsd. An empty body
// gives a ticket with no features, which the record-to-ticket tests fill in.
std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + pttest::kPsf +
         "\" xmlns:psk=\"" + pttest::kPsk + "\" xmlns:nvns200=\"" + pttest::U8(ptns::kPrivate) + "\" xmlns:xsi=\"" +
         pttest::kXsi + "\" xmlns:xsd=\"" + pttest::kXsd + "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

// The text in inside goes within the option, where scored properties belong. The feature and
// option names need their prefixes.
std::string Choice(const std::string& feature, const std::string& option, const std::string& inside = "") {
  return "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"" + option + "\">" + inside +
         "</psf:Option></psf:Feature>";
}

// Adds the psk prefix itself, so callers pass the bare property name.
std::string Integer(const char* name, const std::string& v) {
  return "<psf:ScoredProperty name=\"psk:" + std::string(name) + "\"><psf:Value xsi:type=\"xsd:integer\">" + v +
         "</psf:Value></psf:ScoredProperty>";
}

// Copies are a ParameterInit and not a Feature, so this also exercises another of the element
// kinds that CreateTicketKeywords collects. Zero and negative counts are written as given.
std::string Copies(int n) {
  return "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">" +
         std::to_string(n) + "</psf:Value></psf:ParameterInit>";
}

// A ticket naming only a feature the driver does not know: it changes
// nothing (a ticket without features gives no keywords and E_FAIL).
const std::string kNeutral = Choice("psk:JobStapleAllDocuments", "psk:None");

// The printer handle photos_ and the scratch directory root_ come from the base fixture. The
// helpers turn documents and records into plain values that the tests can compare.
class Worker : public pttest::DemoPrinter {
 protected:
  // The root's children as "Kind name".
  std::vector<std::string> TopLevel(CXMLDocument* doc) {
    std::vector<std::string> out;
    const auto file = root_.path() / "doc.xml";
    pttest::SaveAndRead(doc, file);
    // ElementTree gives a tag as {uri}Feature, so splitting at the brace leaves Feature. The name
    // attribute keeps its prefix as written, which is why the expected lists spell out psk:, bpe:
    // and nvns200:.
    zel::test::Child reader({zel::test::Python(), "-c",
                             "import sys, xml.etree.ElementTree as ET\n"
                             "for e in ET.parse(sys.argv[1]).getroot():\n"
                             "  print(e.tag.split('}')[1], e.get('name'))\n"
                             "print('end')\n",
                             file.string()});
    while (auto line = reader.ReadLine()) {
      // Stops at the marker the script prints last. A script that fails earlier shows in its exit
      // code below.
      if (*line == "end") break;
      out.push_back(*line);
    }
    EXPECT_EQ(reader.Wait(), 0);
    return out;
  }
  // Makes a new worker for each call, so nothing carries over between conversions. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value; a failed conversion
  // normally comes back as an empty vector, so callers assert the size before relying on the
  // contents.
  std::vector<std::uint8_t> Convert(const std::string& ticket_text, const std::vector<std::uint8_t>& record) {
    pttest::DocRef ticket(ticket_text);
    CPTWorker worker(photos_);
    std::uint32_t size = 0;
    void* out = nullptr;
    EXPECT_EQ(worker.ConvertPrintTicketToDevMode(ticket.doc, static_cast<std::uint32_t>(record.size()), record.data(),
                                                 &size, &out),
              kSOk);
    std::vector<std::uint8_t> result;
    // Copied out before the block is freed, since the worker hands over ownership of it.
    if (out) result.assign(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + size);
    CoTaskMemFree(out);
    return result;
  }
  // Returns the tool's exit code, where 0 means the records are equal, or -1 when there is no exit
  // code. The text is appended and not replaced, so a string that is used again must be cleared
  // first.
  int Diff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::string* text) {
    zel::test::WriteFile(root_.path() / "a.bin", std::string(a.begin(), a.end()));
    zel::test::WriteFile(root_.path() / "b.bin", std::string(b.begin(), b.end()));
    zel::test::Child tool({(zel::test::BinDir() / "zeldevmode").string(), "diff", (root_.path() / "a.bin").string(),
                           (root_.path() / "b.bin").string()});
    while (auto line = tool.ReadLine()) *text += *line + "\n";
    return tool.Wait().value_or(-1);
  }
};

TEST_F(Worker, CapabilitiesFollowTheKeywordList) {
  CPTWorker worker(photos_);
  CXMLDocument* caps = nullptr;
  // A null output pointer is refused before any context is opened.
  EXPECT_EQ(worker.GetPrintCapabilities(nullptr, nullptr), zel::drv::kEInvalidArg);
  ASSERT_EQ(worker.GetPrintCapabilities(nullptr, &caps), kSOk);
  ASSERT_NE(caps, nullptr);
  pttest::DocRef owned(caps);
  // Sixteen of the nineteen keywords with a maker appear. PageOutputColor, PageFixRedEye and
  // JobDuplexAllDocumentsContiguously do not. Three extra ParameterDef entries, two for the media
  // size and one for the colour profile, bring the list to nineteen lines.
  EXPECT_EQ(TopLevel(caps),
            (std::vector<std::string>{"ParameterDef nvns200:PageDevmodeSnapshot",
                                      "Feature psk:PageInputBin",
                                      "Feature psk:PageBorderless",
                                      "Feature psk:PageMediaType",
                                      "Feature psk:PageOutputQuality",
                                      "Feature psk:PageMediaSize",
                                      "ParameterDef psk:PageMediaSizeMediaSizeWidth",
                                      "ParameterDef psk:PageMediaSizeMediaSizeHeight",
                                      "Feature psk:PageOrientation",
                                      "Feature psk:PageColorManagement",
                                      "Feature psk:PageICMRenderingIntent",
                                      "Feature psk:JobCollateAllDocuments",
                                      "Feature psk:PageDestinationColorProfile",
                                      "ParameterDef psk:PageDestinationColorProfileURI",
                                      "Feature bpe:JobBPECalibrationDue",
                                      "Feature bpe:JobBPELastCalibration",
                                      "Feature bpe:JobAPPrinterUtilityPath",
                                      "ParameterDef psk:JobCopiesAllDocuments",
                                      "Property psk:PageImageableSize"}));
  // The closing quote matters: the XML declaration's version="1.0" does not match this text, so
  // only an attribute of exactly 1 does.
  EXPECT_NE(caps->SaveXmlUtf8().find("version=\"1\""), std::string::npos);
}

TEST_F(Worker, TicketsInAnyOrderGiveTheSameRecord) {
  const std::vector<std::uint8_t> record = pttest::DemoRecord();
  // Sizes are in microns, 25400 to the inch: 8 inches is 203200 and 10 inches is 254000.
  const std::string size = Choice("psk:PageMediaSize", "psk:NorthAmerica8x10",
                                  Integer("MediaSizeWidth", "203200") + Integer("MediaSizeHeight", "254000"));
  const std::string orientation = Choice("psk:PageOrientation", "psk:Landscape");
  const auto forward = Convert(Ticket(orientation + size + Copies(3)), record);
  const auto backward = Convert(Ticket(Copies(3) + size + orientation), record);
  ASSERT_EQ(forward.size(), 1208u);
  auto fields = RecordFieldsOf(forward);
  // The keys are byte offsets into the record. In a DEVMODEW, 76 is the orientation, where 2 is
  // landscape, 78 the paper size and 86 the number of copies.
  EXPECT_EQ(fields[76], "2");
  EXPECT_EQ(fields[78], "615");
  EXPECT_EQ(fields[86], "3");
  std::string diff;
  EXPECT_EQ(Diff(forward, backward, &diff), 0) << diff;
  // A count below one still converts with kSOk, which Convert checks, and the record ends up with
  // one copy.
  for (const int copies : {0, -3}) EXPECT_EQ(RecordFieldsOf(Convert(Ticket(Copies(copies)), record))[86], "1");
  // Features outside the keyword list are made but never applied.
  const auto mono = Convert(Ticket(Choice("psk:PageOutputColor", "psk:Monochrome") +
                                   Choice("nvns200:PageFixRedEye", "psk:On")),
                            record);
  // Offset 92 is the DEVMODEW colour field. It is compared with a neutral conversion of the same
  // record and not with the raw input, so anything the conversion itself changes appears on both
  // sides.
  EXPECT_EQ(RecordFieldsOf(mono)[92], RecordFieldsOf(Convert(Ticket(kNeutral), record))[92]);
  EXPECT_EQ(RecordFieldsOf(mono)[422], "0");
  // A custom size whose reference names no ParameterInit leaves the record.
  const auto broken = Convert(
      Ticket(Choice("psk:PageMediaSize", "psk:CustomMediaSize",
                    "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:ParameterRef "
                    "name=\"psk:PageMediaSizeMediaSizeWidth\"/></psf:ScoredProperty>" +
                        Integer("MediaSizeHeight", "200000"))),
      record);
  diff.clear();
  // The conversion still returns kSOk: one keyword that cannot be applied does not stop the pass.
  EXPECT_EQ(Diff(Convert(Ticket(kNeutral), record), broken, &diff), 0) << diff;
}

TEST_F(Worker, EveryFeatureOrderGivesTheSameRecordAndFeaturesOverrideTheSnapshot) {
  const std::vector<std::uint8_t> record = pttest::DemoRecord();
  std::vector<std::string> parts = {
      Choice("psk:PageOrientation", "psk:Landscape"),
      Choice("psk:PageMediaSize", "psk:NorthAmerica8x10",
             Integer("MediaSizeWidth", "203200") + Integer("MediaSizeHeight", "254000")),
      Copies(3)};
  // next_permutation visits the full set only when it starts from sorted order. Three parts give
  // six orders: the sorted one is converted first and the loop covers the other five.
  std::sort(parts.begin(), parts.end());
  const auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& p : v) out += p;
    return out;
  };
  const auto first = Convert(Ticket(join(parts)), record);
  ASSERT_EQ(first.size(), 1208u);
  // When the call returns false it has put the parts back in sorted order, so the later
  // join(parts) builds the same ticket body as first.
  while (std::next_permutation(parts.begin(), parts.end())) {
    std::string diff;
    EXPECT_EQ(Diff(first, Convert(Ticket(join(parts)), record), &diff), 0) << diff;
  }
  // The snapshot of a portrait, one-copy record, named last in the ticket,
  // is applied first: the ticket's own features win.
  const auto plain = Convert(Ticket(kNeutral), record);
  ASSERT_EQ(plain.size(), 1208u);
  const std::u16string text = EncodeBase64(plain.data(), plain.size());
  // Base64 text is plain ASCII, so narrowing the UTF-16 characters one by one loses nothing.
  const std::string snapshot = "<psf:ParameterInit name=\"nvns200:PageDevmodeSnapshot\"><psf:Value>" +
                               std::string(text.begin(), text.end()) + "</psf:Value></psf:ParameterInit>";
  const auto both = Convert(Ticket(join(parts) + snapshot), record);
  std::string diff;
  // Guards the next check. If the snapshot's record equalled the features' record, the comparison
  // below would pass whichever of the two was applied last.
  ASSERT_NE(Diff(plain, first, &diff), 0);
  diff.clear();
  EXPECT_EQ(Diff(first, both, &diff), 0) << diff;
  // The snapshot alone gives its record back.
  diff.clear();
  EXPECT_EQ(Diff(plain, Convert(Ticket(snapshot), record), &diff), 0) << diff;
}

TEST_F(Worker, IncomingRecordShorterThanItsStatedSizeIsNotReadPast) {
  // The block stops inside the record its header announces (220 + 988):
  // neither conversion reads a byte beyond the block it was given.
  const std::vector<std::uint8_t> whole = Convert(Ticket(kNeutral), pttest::DemoRecord());
  ASSERT_EQ(whole.size(), 1208u);
  // The cuts fall after one byte; just before the DEVMODEW driver-extra field at offset 70; at the
  // end of the 220-byte public part; inside the private part; and one byte short of the full 1208.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{70}, std::size_t{220}, std::size_t{600}, std::size_t{1207}}) {
    SCOPED_TRACE(cut);
    // Its own heap block, so that a read past it is a read past an allocation.
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    pttest::DocRef ticket(Ticket(Choice("psk:PageOrientation", "psk:Landscape")));
    CPTWorker worker(photos_);
    std::uint32_t size = 0;
    void* out = nullptr;
    const auto hr = worker.ConvertPrintTicketToDevMode(ticket.doc, static_cast<std::uint32_t>(part.size()), part.data(),
                                                       &size, &out);
    // Either result is accepted. A success must give a full-length record with the ticket's
    // landscape applied; a failure must hand out no block.
    if (hr == kSOk) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(size, 1208u);
      EXPECT_EQ(RecordFieldsOf({static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + size})[76], "2");
    } else {
      EXPECT_EQ(out, nullptr);
    }
    // Runs after both outcomes, since CoTaskMemFree accepts null.
    CoTaskMemFree(out);
    pttest::DocRef written(Ticket(""));
    CPTWorker writer(photos_);
    // Only a successful conversion is inspected. The ticket starts empty, so any top-level element
    // in it was written by the worker.
    if (writer.ConvertDevModeToPrintTicket(static_cast<std::uint32_t>(part.size()), part.data(), written.doc) == kSOk) {
      EXPECT_NE(TopLevel(written.doc), std::vector<std::string>{});
    }
  }
}

TEST_F(Worker, RecordToTicketAndBackGivesTheRecord) {
  CPTWorker reader(photos_);
  std::uint32_t size = 0;
  void* stored = nullptr;
  ASSERT_EQ(reader.GetPrinterDevMode(&size, &stored), kSOk);
  // The stored record is copied so that the task-memory block can be freed straight away.
  const std::vector<std::uint8_t> first(static_cast<std::uint8_t*>(stored), static_cast<std::uint8_t*>(stored) + size);
  CoTaskMemFree(stored);
  pttest::DocRef ticket(Ticket(""));
  CPTWorker writer(photos_);
  ASSERT_EQ(writer.ConvertDevModeToPrintTicket(size, first.data(), ticket.doc), kSOk);
  const std::string text = ticket.doc->SaveXmlUtf8();
  // The imageable size appears in the capabilities but is not written into tickets, and
  // PageOutputColor is not driven at all.
  EXPECT_EQ(text.find("PageImageableSize"), std::string::npos);
  EXPECT_EQ(text.find("PageOutputColor"), std::string::npos);
  // Onto a record with other values: two copies, the other orientation.
  std::vector<std::uint8_t> other = first;
  // The arguments after the record are offset, width in bytes and value: two bytes at 86 become 2
  // copies, and two bytes at 76 become orientation 2.
  pttest::Put(other, 86, 2, 2);
  pttest::Put(other, 76, 2, 2);
  // The ticket goes through its saved XML text and is parsed again, so the round trip covers what
  // is written out and not just the document in memory.
  const auto back = Convert(ticket.doc->SaveXmlUtf8(), other);
  // Both sides have been through one conversion, so equality means the ticket overwrote the values
  // changed in the other record.
  const auto plain = Convert(Ticket(kNeutral), first);
  std::string diff;
  EXPECT_EQ(Diff(plain, back, &diff), 0) << diff;
}

TEST_F(Worker, ValidationAddsWhatTheTicketLacks) {
  pttest::DocRef ticket(Ticket(Choice("psk:PageOrientation", "psk:Landscape")));
  CPTWorker worker(photos_);
  ASSERT_EQ(worker.ValidatePrintTicket(ticket.doc), kSOk);
  // The supported features in keyword-list order after the ticket's own;
  // the demo record's rendering intent (dmICMIntent 0) names no option,
  // so that feature cannot be written. The imageable size never enters.
  EXPECT_EQ(TopLevel(ticket.doc),
            (std::vector<std::string>{"Feature psk:PageOrientation",
                                      "ParameterInit nvns200:PageDevmodeSnapshot",
                                      "Feature psk:PageInputBin",
                                      "Feature psk:PageBorderless",
                                      "Feature psk:PageMediaType",
                                      "Feature psk:PageOutputQuality",
                                      "Feature psk:PageMediaSize",
                                      "Feature psk:PageColorManagement",
                                      "Feature psk:JobCollateAllDocuments",
                                      "Feature psk:PageDestinationColorProfile",
                                      "Feature bpe:JobBPECalibrationDue",
                                      "Feature bpe:JobBPELastCalibration",
                                      "Feature bpe:JobAPPrinterUtilityPath",
                                      "ParameterInit psk:JobCopiesAllDocuments"}));
  // A ticket needing no change stays as it is.
  const std::string validated = ticket.doc->SaveXmlUtf8();
  // A new worker, so an unchanged result cannot come from state the first one kept.
  CPTWorker again(photos_);
  ASSERT_EQ(again.ValidatePrintTicket(ticket.doc), kSOk);
  EXPECT_EQ(ticket.doc->SaveXmlUtf8(), validated);
}

TEST_F(Worker, ValidationWritesEveryDrivenFeatureWhenTheRecordNamesAnIntent) {
  // The printer's record with a rendering intent (DM_ICMINTENT, 3:
  // colorimetric): all thirteen features the keyword list drives.
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(photos_, 2, &info));
  // A neutral conversion supplies a full 1208-byte record to edit.
  std::vector<std::uint8_t> record = Convert(Ticket(kNeutral), pttest::DemoRecord());
  ASSERT_EQ(record.size(), 1208u);
  // ORs the bit into the field mask at offset 72 so that the other flags stay set. In a DEVMODE a
  // member counts only when its bit is set, so writing the intent at 192 alone would not be
  // enough.
  pttest::Put(record, 72, 4, pttest::Get(record.data(), 72, 4) | 0x1000000);
  pttest::Put(record, 192, 4, 3);
  info.devmode = record;
  // The record has to be stored on the printer because ValidatePrintTicket takes no record from
  // its caller.
  ASSERT_TRUE(zel::spooler::SetPrinter(photos_, 2, info));
  pttest::DocRef ticket(Ticket(""));
  CPTWorker worker(photos_);
  ASSERT_EQ(worker.ValidatePrintTicket(ticket.doc), kSOk);
  std::vector<std::string> features;
  // "Feature " is 8 characters long, so substr(8) leaves the name. ParameterInit entries are
  // dropped by the prefix test.
  for (const auto& e : TopLevel(ticket.doc))
    if (e.rfind("Feature ", 0) == 0) features.push_back(e.substr(8));
  // PageOrientation stands at its keyword-list position here because the ticket began empty. In
  // the test above it came first, as the ticket already held it.
  EXPECT_EQ(features, (std::vector<std::string>{"psk:PageInputBin", "psk:PageBorderless", "psk:PageMediaType",
                                                "psk:PageOutputQuality", "psk:PageMediaSize", "psk:PageOrientation",
                                                "psk:PageColorManagement", "psk:PageICMRenderingIntent",
                                                "psk:JobCollateAllDocuments", "psk:PageDestinationColorProfile",
                                                "bpe:JobBPECalibrationDue", "bpe:JobBPELastCalibration",
                                                "bpe:JobAPPrinterUtilityPath"}));
  EXPECT_NE(ticket.doc->SaveXmlUtf8().find("psk:RelativeColorimetric"), std::string::npos);
}

TEST_F(Worker, BindAndVersions) {
  CPTWorker worker(photos_);
  // Starting shim at 9 makes the later check for 0 prove that the bind wrote it.
  std::uint32_t shim = 9, flags = 0;
  std::int32_t count = 0;
  BSTR* namespaces = nullptr;
  // The highest version is 1, so 2 is the first one refused.
  EXPECT_EQ(worker.BindPrinter(2, &shim, &flags, &count, &namespaces), static_cast<zel::drv::HResult>(0x80040001u));
  ASSERT_EQ(worker.BindPrinter(1, &shim, &flags, &count, &namespaces), kSOk);
  EXPECT_EQ(shim, 0u);
  ASSERT_EQ(count, 2);
  // SysStringLen reads the length stored with the BSTR, so this checks that length as well as the
  // characters. The next line relies on the terminator instead.
  EXPECT_EQ(std::u16string(namespaces[0], SysStringLen(namespaces[0])), ptns::kPrivate);
  EXPECT_EQ(std::u16string(namespaces[1]), ptns::kBidiExtensions);
  // The strings are freed before the array that holds their pointers; freeing the array alone
  // would leak them.
  for (int i = 0; i < count; ++i) SysFreeString(namespaces[i]);
  CoTaskMemFree(namespaces);
  std::int32_t* versions = nullptr;
  ASSERT_EQ(worker.GetSupportedVersions(&versions, &count), kSOk);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);
}

}  // namespace
