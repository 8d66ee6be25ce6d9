// The print-ticket verbs of spoolharness on the printer scripts/demo's
// manifest installs: the plug-in's factory and provider as the print
// system uses them, documents checked by xmllint and python's parser,
// records by zeldevmode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/child.h"
#include "testsupport/python.h"

namespace {

// Fixture for tests that run the ticket verbs as separate processes and judge the files they
// leave. Run returns a verb's lines, Outline reads a document with tools other than the driver's
// own code, and Diff compares two settings records. Tests name files by their short names; File,
// Write and Read place them in the temporary root.
class TicketVerbs : public pttest::DemoPrinter {
 protected:
  // The verb's output lines and exit code.
  std::vector<std::string> Run(const std::vector<std::string>& words, int* rc = nullptr) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "QM-8200 Photos", "ticket"};
    argv.insert(argv.end(), words.begin(), words.end());
    zel::test::Child tool(argv);
    std::vector<std::string> lines;
    while (auto line = tool.ReadLine()) lines.push_back(*line);
    // The output is read to its end before waiting, so a child with much to say cannot block on a
    // full pipe. A child without an exit code counts as -1, which no test takes for success.
    const auto code = tool.Wait();
    if (rc) *rc = code.value_or(-1);
    return lines;
  }
  std::string File(const char* name) { return (root_.path() / name).string(); }
  void Write(const char* name, const std::string& text) { zel::test::WriteFile(root_.path() / name, text); }
  std::vector<std::uint8_t> Read(const char* name) {
    const std::string bytes = zel::test::ReadFile(root_.path() / name);
    return {bytes.begin(), bytes.end()};
  }
  std::vector<std::string> Outline(const char* name, const char* record = nullptr);
  // The fields zeldevmode finds different, one a line; empty when none.
  std::string Diff(const char* a, const char* b) {
    zel::test::Child tool({(zel::test::BinDir() / "zeldevmode").string(), "diff", File(a), File(b)});
    std::string differences;
    while (auto line = tool.ReadLine()) differences += *line + "\n";
    const auto code = tool.Wait();
    // The exit code decides, not the text. A tool that fails without printing anything returns a
    // message, so a broken comparison cannot pass for equal records.
    return code == 0 ? "" : differences.empty() ? "zeldevmode diff failed\n" : differences;
  }
};

// Wraps the body in the root element and declares the prefixes psf, psk, xsi and xsd. Choice,
// Dimension and Copies rely on these prefixes, so their text is valid only inside this element.
std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + pttest::kPsf +
         "\" xmlns:psk=\"" + pttest::kPsk + "\" xmlns:xsi=\"" + pttest::kXsi + "\" xmlns:xsd=\"" + pttest::kXsd +
         "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

TEST_F(TicketVerbs, BindAnswersVersionsAndNamespaces) {
  int rc = 0;
  auto lines = Run({"bind", "2"}, &rc);
  // For the refused version just the bind line is looked for, whereas the accepted version below
  // has its whole output compared, including the two namespaces and their order.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "bind 0x80040001"), lines.end()) << testing::PrintToString(lines);
  EXPECT_EQ(rc, 1);
  lines = Run({"bind", "1"}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"factory 0x00000000", "create 0x00000000", "bind 0x00000000",
                                             "namespace " + pttest::U8(ptns::kPrivate),
                                             "namespace " + pttest::kBpe}));
}

// A document as the print system reads it (tools/spoolharness/tests/
// read_print_schema.py): checked by xmllint first.
std::vector<std::string> TicketVerbs::Outline(const char* name, const char* record) {
  // A document that is not well-formed is reported here with its full text, before the reader
  // could fail on it with a less direct message.
  zel::test::Child lint({"xmllint", "--noout", File(name)});
  EXPECT_EQ(lint.Wait(), 0) << zel::test::ReadFile(root_.path() / name);
  std::vector<std::string> argv = {zel::test::Python(),
                                    (zel::test::SourceDir() / "tools/spoolharness/tests/read_print_schema.py").string(),
                                    File(name)};
  // With a record given, the reader also tells whether the snapshot in the document equals it, in
  // the "default-is-record" line.
  if (record) argv.push_back(File(record));
  zel::test::Child reader(argv);
  std::vector<std::string> lines;
  while (auto line = reader.ReadLine()) {
    if (*line == "end") break;
    lines.push_back(*line);
  }
  EXPECT_EQ(reader.Wait(), 0);
  return lines;
}

// Picks the lines of one kind and strips the word: with "top", the line "top Feature X" becomes
// "Feature X". The space is part of the match, so a longer word with the same beginning is not
// taken.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(word + " ", 0) == 0) out.push_back(l.substr(word.size() + 1));
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The reader writes names as {namespace}name, so the tests compare namespaces themselves and do
// not depend on the prefixes a document happens to choose.
const std::string kPriv = "{" + pttest::U8(ptns::kPrivate) + "}";
const std::string kK = "{" + pttest::kPsk + "}";
const std::string kB = "{" + pttest::kBpe + "}";

TEST_F(TicketVerbs, CapabilitiesListTheKeywordsInTheirOrder) {
  const std::vector<std::uint8_t> stored = pttest::DemoRecord();
  // A copy of the printer's stored record, against which Outline checks the snapshot's default
  // below.
  Write("photos.settings", std::string(stored.begin(), stored.end()));
  int rc = 0;
  auto lines = Run({"caps", File("caps.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "caps 0x00000000");
  const auto outline = Outline("caps.xml", "photos.settings");
  // The complete list in document order: an added, lost or moved keyword fails the test. The two
  // size parameters follow PageMediaSize, whose custom option refers to them.
  EXPECT_EQ(Starting(outline, "top"),
            (std::vector<std::string>{"ParameterDef " + kPriv + "PageDevmodeSnapshot",
                                      "Feature " + kK + "PageInputBin",
                                      "Feature " + kK + "PageBorderless",
                                      "Feature " + kK + "PageMediaType",
                                      "Feature " + kK + "PageOutputQuality",
                                      "Feature " + kK + "PageMediaSize",
                                      "ParameterDef " + kK + "PageMediaSizeMediaSizeWidth",
                                      "ParameterDef " + kK + "PageMediaSizeMediaSizeHeight",
                                      "Feature " + kK + "PageOrientation",
                                      "Feature " + kK + "PageColorManagement",
                                      "Feature " + kK + "PageICMRenderingIntent",
                                      "Feature " + kK + "JobCollateAllDocuments",
                                      "Feature " + kK + "PageDestinationColorProfile",
                                      "ParameterDef " + kK + "PageDestinationColorProfileURI",
                                      "Feature " + kB + "JobBPECalibrationDue",
                                      "Feature " + kB + "JobBPELastCalibration",
                                      "Feature " + kB + "JobAPPrinterUtilityPath",
                                      "ParameterDef " + kK + "JobCopiesAllDocuments",
                                      "Property " + kK + "PageImageableSize"}))
      << testing::PrintToString(outline);
  // The snapshot's default is the printer's stored record.
  const auto snapshot = std::find_if(outline.begin(), outline.end(), [](const std::string& l) {
    return l.rfind("def " + kPriv + "PageDevmodeSnapshot ", 0) == 0;
  });
  ASSERT_NE(snapshot, outline.end());
  // The comparison's result stands on the line after the snapshot's definition, so that line has
  // to exist before it is read.
  ASSERT_NE(snapshot + 1, outline.end());
  EXPECT_EQ(*(snapshot + 1), "default-is-record True");
  EXPECT_TRUE(Has(outline, "def " + kK + "JobCopiesAllDocuments 9999 1 1")) << testing::PrintToString(outline);
  // Every shipped paper with the model's size, then the custom size.
  EXPECT_EQ(Starting(outline, "size"),
            (std::vector<std::string>{kK + "NorthAmerica4x6 101600 152400", kPriv + "PaperOEM1 127000 177800",
                                      kPriv + "PaperOEM2 152400 203200", kK + "NorthAmerica8x10 203200 254000",
                                      kK + "ISOA4 210000 297000", kK + "NorthAmericaLetter 215900 279400",
                                      kK + "CustomMediaSize ref ref"}));
}

TEST_F(TicketVerbs, CapabilitiesOfATicketDescribeThePrinterDefaultsWithTheTicketApplied) {
  int rc = 0;
  auto lines = Run({"caps", File("caps.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  const auto portrait = Starting(Outline("caps.xml"), "imageable");
  ASSERT_EQ(portrait.size(), 1u);
  Write("landscape.xml", Ticket("<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>"
                                "</psf:Feature>"));
  // With two files the verb reads the first as a ticket and writes the second; with one, as above,
  // it just writes.
  lines = Run({"caps", File("landscape.xml"), File("caps-landscape.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "caps 0x00000000");
  const auto landscape = Starting(Outline("caps-landscape.xml"), "imageable");
  ASSERT_EQ(landscape.size(), 1u);
  // The same paper turned: width and height change places.
  const auto space = portrait[0].find(' ');
  // Swaps the two values at the first space, so "W H" is expected as "H W".
  EXPECT_EQ(landscape[0], portrait[0].substr(space + 1) + " " + portrait[0].substr(0, space));
  // With equal width and height the swap would match even if nothing had been turned; this rules
  // that out.
  EXPECT_NE(landscape[0], portrait[0]);
}

// Builds a feature with one chosen option. The inside text carries the option's own properties,
// such as the two dimensions of a paper size.
std::string Choice(const std::string& feature, const std::string& option, const std::string& inside = "") {
  return "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"" + option + "\">" + inside +
         "</psf:Option></psf:Feature>";
}

// Gives one side of a paper size, either as a number or, for "ref", as a reference to the
// parameter of that name. For MediaSizeWidth that parameter is psk:PageMediaSizeMediaSizeWidth,
// the same name the capabilities define.
std::string Dimension(const char* name, const std::string& v) {
  return "<psf:ScoredProperty name=\"psk:" + std::string(name) + "\">" +
         (v == "ref" ? "<psf:ParameterRef name=\"psk:PageMediaSize" + std::string(name) + "\"/>"
                     : "<psf:Value xsi:type=\"xsd:integer\">" + v + "</psf:Value>") +
         "</psf:ScoredProperty>";
}

std::string Copies(const char* n) {
  return "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">" +
         std::string(n) + "</psf:Value></psf:ParameterInit>";
}

// A ticket naming only a feature the driver does not know: the record
// comes back as the driver reads it (a ticket without features gives no
// keywords and fails).
const std::string kNeutral = "<psf:Feature name=\"psk:JobStapleAllDocuments\"><psf:Option name=\"psk:None\"/></psf:Feature>";

TEST_F(TicketVerbs, TicketsOntoTheRecord) {
  const std::vector<std::uint8_t> stored = pttest::DemoRecord();
  Write("photos.settings", std::string(stored.begin(), stored.end()));
  const std::string size =
      Choice("psk:PageMediaSize", "psk:NorthAmerica8x10", Dimension("MediaSizeWidth", "203200") +
                                                              Dimension("MediaSizeHeight", "254000"));
  const std::string landscape = Choice("psk:PageOrientation", "psk:Landscape");
  const struct {
    const char* name;
    std::string body;
    // Offset 76 is the orientation, 78 the paper and 86 the number of copies, as in the system's
    // DEVMODE layout.
    std::map<int, std::string> fields;  // offset: zeldevmode's text; empty: the record as the driver reads it
  } cases[] = {
      {"neutral", kNeutral, {{76, "1"}, {78, "280"}, {86, "1"}}},
      {"forward", landscape + size + Copies("3"), {{76, "2"}, {78, "615"}, {86, "3"}}},
      {"backward", Copies("3") + size + landscape, {{76, "2"}, {78, "615"}, {86, "3"}}},
      {"copies 0", Copies("0"), {{86, "1"}}},
      {"copies -3", Copies("-3"), {{86, "1"}}},
      {"dangling custom size",
       Choice("psk:PageMediaSize", "psk:CustomMediaSize",
              Dimension("MediaSizeWidth", "ref") + Dimension("MediaSizeHeight", "200000")),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("ticket.xml", Ticket(c.body));
    const std::string out = std::string(c.name) + ".settings";
    int rc = 0;
    // The verb takes the ticket, then the record to start from, then the file for the result. The
    // starting record is the same for each case, so no case builds on another.
    const auto lines = Run({"to-devmode", File("ticket.xml"), File("photos.settings"), File(out.c_str())}, &rc);
    ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "to-devmode 0x00000000");
    const auto fields = RecordFieldsOf(Read(out.c_str()));
    for (const auto& [offset, text] : c.fields) EXPECT_EQ(fields.at(offset), text) << "field at " << offset;
    // No fields means the ticket must have had no effect, which the comparison of the complete
    // records shows better than a few offsets would.
    if (c.fields.empty()) {
      EXPECT_EQ(Diff("neutral.settings", out.c_str()), "");
    }
  }
  EXPECT_EQ(Diff("forward.settings", "backward.settings"), "") << "the feature order makes no difference";
}

TEST_F(TicketVerbs, RecordIntoATicketAndBack) {
  // The printer's record as the driver reads it.
  const std::vector<std::uint8_t> stored = pttest::DemoRecord();
  Write("photos.settings", std::string(stored.begin(), stored.end()));
  Write("neutral.xml", Ticket(kNeutral));
  int rc = 0;
  // The stored record goes through the driver once so that the later comparison starts from the
  // driver's own reading of it and not from the raw file.
  auto lines = Run({"to-devmode", File("neutral.xml"), File("photos.settings"), File("first.settings")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  lines = Run({"from-devmode", File("first.settings"), File("back.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "from-devmode 0x00000000");
  const auto outline = Outline("back.xml");
  // The snapshot: untyped, 1612 characters, one pad character.
  EXPECT_EQ(Starting(outline, "init"),
            (std::vector<std::string>{kPriv + "PageDevmodeSnapshot 1612 1 False",
                                      kK + "JobCopiesAllDocuments 1 0 True"}))
      << testing::PrintToString(outline);
  // The imageable size belongs to the capabilities; a ticket made from a record must not carry it.
  EXPECT_FALSE(Has(Starting(outline, "top"), "Property " + kK + "PageImageableSize"));
  // Onto a record of other values (two copies, the other orientation).
  std::vector<std::uint8_t> other = Read("first.settings");
  // The two-byte fields written next end at byte 88, so the record has to reach that far.
  ASSERT_GT(other.size(), 88u);
  pttest::Put(other, 86, 2, 2);
  pttest::Put(other, 76, 2, 2);
  Write("other.settings", std::string(other.begin(), other.end()));
  // If the two records were equal, the final comparison would succeed even with a ticket that did
  // nothing.
  ASSERT_NE(Diff("first.settings", "other.settings"), "");
  lines = Run({"to-devmode", File("back.xml"), File("other.settings"), File("again.settings")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  // The values of the other record must be gone completely: the ticket made from the first record
  // decides the whole result, including fields that no feature in the ticket describes.
  EXPECT_EQ(Diff("first.settings", "again.settings"), "");
}

TEST_F(TicketVerbs, ValidationCompletesATicketAndAnswersConflictsResolved) {
  // A ticket without any feature, which to-devmode would refuse; validation accepts it and fills
  // it in from the printer's settings.
  Write("empty.xml", Ticket(""));
  int rc = 0;
  auto lines = Run({"validate", File("empty.xml"), File("valid.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  // The answer is a success code other than 0, so the exit code is still 0 and the line itself has
  // to be checked.
  EXPECT_EQ(lines.back(), "validate 0x00040002");
  const auto outline = Outline("valid.xml");
  const auto top = Starting(outline, "top");
  std::vector<std::string> features;
  for (const auto& t : top)
    if (t.rfind("Feature ", 0) == 0) features.push_back(t.substr(8));
  // The demo record names no rendering intent (dmICMIntent 0): that one
  // feature has no option to write.
  EXPECT_EQ(features, (std::vector<std::string>{kK + "PageInputBin", kK + "PageBorderless", kK + "PageMediaType",
                                                kK + "PageOutputQuality", kK + "PageMediaSize", kK + "PageOrientation",
                                                kK + "PageColorManagement", kK + "JobCollateAllDocuments",
                                                kK + "PageDestinationColorProfile", kB + "JobBPECalibrationDue",
                                                kB + "JobBPELastCalibration", kB + "JobAPPrinterUtilityPath"}))
      << testing::PrintToString(outline);
  // What the capabilities define as a ParameterDef appears in a ticket as a ParameterInit with a
  // value.
  EXPECT_TRUE(Has(top, "ParameterInit " + kPriv + "PageDevmodeSnapshot"));
  EXPECT_TRUE(Has(top, "ParameterInit " + kK + "JobCopiesAllDocuments"));
  EXPECT_FALSE(Has(top, "Property " + kK + "PageImageableSize"));
  // A ticket that needs no change: the same answer, the same document.
  lines = Run({"validate", File("valid.xml"), File("again.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "validate 0x00040002");
  // Compared byte for byte: validating a completed ticket again must change nothing, not even its
  // formatting.
  EXPECT_EQ(zel::test::ReadFile(root_.path() / "again.xml"), zel::test::ReadFile(root_.path() / "valid.xml"));
}

}  // namespace
