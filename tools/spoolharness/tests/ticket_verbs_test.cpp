// The print-ticket verbs of spoolharness on the printer scripts/demo's
// manifest installs: the plug-in's factory and provider as the print
// system uses them, documents checked by xmllint and python's parser,
// records by zeldevmode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/child.h"

namespace {

class TicketVerbs : public pttest::DemoPrinter {
 protected:
  // The verb's output lines and exit code.
  std::vector<std::string> Run(const std::vector<std::string>& words, int* rc = nullptr) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "QM-8200 Photos", "ticket"};
    argv.insert(argv.end(), words.begin(), words.end());
    zel::test::Child tool(argv);
    std::vector<std::string> lines;
    while (auto line = tool.ReadLine()) lines.push_back(*line);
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
};

std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + pttest::kPsf +
         "\" xmlns:psk=\"" + pttest::kPsk + "\" xmlns:xsi=\"" + pttest::kXsi + "\" xmlns:xsd=\"" + pttest::kXsd +
         "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

TEST_F(TicketVerbs, BindAnswersVersionsAndNamespaces) {
  int rc = 0;
  auto lines = Run({"bind", "2"}, &rc);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "bind 0x80040001"), lines.end()) << testing::PrintToString(lines);
  EXPECT_EQ(rc, 1);
  lines = Run({"bind", "1"}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"factory 0x00000000", "create 0x00000000", "bind 0x00000000",
                                             "namespace " + pttest::U8(ptns::kPrivate),
                                             "namespace " + pttest::kBpe}));
}

TEST_F(TicketVerbs, CapabilitiesToDevmodeFromDevmodeAndValidate) {
  int rc = 0;
  auto lines = Run({"caps", File("caps.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "caps 0x00000000");
  pttest::DocRef caps(zel::test::ReadFile(root_.path() / "caps.xml"));
  const auto reading = pttest::SaveAndRead(caps.doc, root_.path() / "caps-read.xml");
  std::vector<std::string> features;
  for (const auto& [tag, name] : reading.elements)
    if (tag == "{" + pttest::kPsf + "}Feature") features.push_back(name);
  EXPECT_EQ(features.front(), "psk:PageInputBin");
  EXPECT_EQ(features.back(), "bpe:JobAPPrinterUtilityPath");
  EXPECT_EQ(std::find(features.begin(), features.end(), "psk:PageOutputColor"), features.end());

  // A ticket in its own feature order onto the printer's record.
  const std::vector<std::uint8_t> stored = pttest::DemoRecord();
  Write("photos.settings", std::string(stored.begin(), stored.end()));
  Write("ticket.xml",
        Ticket("<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3"
               "</psf:Value></psf:ParameterInit>"
               "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:NorthAmerica8x10\">"
               "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">203200"
               "</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
               "<psf:Value xsi:type=\"xsd:integer\">254000</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>"
               "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"));
  lines = Run({"to-devmode", File("ticket.xml"), File("photos.settings"), File("out.settings")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  auto fields = RecordFieldsOf(Read("out.settings"));
  EXPECT_EQ(fields[76], "2");
  EXPECT_EQ(fields[78], "615");
  EXPECT_EQ(fields[86], "3");

  // The record into a ticket and back onto other values gives the record.
  lines = Run({"from-devmode", File("out.settings"), File("back.xml")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  std::vector<std::uint8_t> other = pttest::DemoRecord();
  pttest::Put(other, 86, 2, 2);
  Write("other.settings", std::string(other.begin(), other.end()));
  lines = Run({"to-devmode", File("back.xml"), File("other.settings"), File("again.settings")}, &rc);
  ASSERT_EQ(rc, 0) << testing::PrintToString(lines);
  zel::test::Child diff({(zel::test::BinDir() / "zeldevmode").string(), "diff", File("out.settings"),
                         File("again.settings")});
  std::string differences;
  while (auto line = diff.ReadLine()) differences += *line + "\n";
  EXPECT_EQ(diff.Wait(), 0) << differences;

  lines = Run({"validate", File("back.xml"), File("valid.xml")}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines.back(), "validate 0x00040002");
}

}  // namespace
