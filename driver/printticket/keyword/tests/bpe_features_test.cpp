// The three bidi job features on the staged driver: their fixed values in
// capabilities and tickets, read back by xmllint and python's parser.
#include "driver/printticket/keyword/bpe_features.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/child.h"
#include "testsupport/python.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

using pttest::U8;

using pttest::kPsf;
using pttest::kPsk;
using pttest::kBpe;
using pttest::kXsi;
using pttest::kXsd;
// ElementTree reports a tag as the namespace URI in braces followed by the local name, so the
// expected tags are built the same way.
std::string F(const char* local) { return "{" + kPsf + "}" + local; }

// All five prefixes are declared on the root, so a body can use psf, psk, bpe, xsi and xsd without
// declarations of its own.
std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + kPsf + "\" xmlns:psk=\"" + kPsk +
         "\" xmlns:bpe=\"" + kBpe + "\" xmlns:xsi=\"" + kXsi + "\" xmlns:xsd=\"" + kXsd + "\" version=\"1\">" + body +
         "</psf:PrintTicket>\n";
}

using Ref = pttest::DocRef;

using Make = std::function<std::unique_ptr<CJobBPEFeature>(CPTContext*)>;
// One row for each feature under test, with what its capabilities and its validated ticket must
// hold. The tests loop over these rows, so a further feature needs only another row.
struct Feature {
  const char* name;
  Make make;
  const char* property;  // the ScoredProperty's local name
  std::vector<std::string> values;  // Value texts in the capabilities, in order
  // The constrained attributes in document order, one for each option.
  std::vector<std::string> constraints;
  // The single Value text that validation must leave in the ticket.
  std::string ticket_value;
};

// The first entry of values is the SelectionType's text, not an option. JobBPECalibrationDue
// therefore has three values but two options and two constraints.
const std::vector<Feature>& Features() {
  static const std::vector<Feature> features = {
      {"JobBPECalibrationDue", [](CPTContext* c) { return std::make_unique<CJobBPECalibrationDue>(c); }, "TimeStamp",
       {"psk:PickOne", "true", "false"}, {"psk:DeviceSettings", "psk:None"}, "false"},
      {"JobBPELastCalibration", [](CPTContext* c) { return std::make_unique<CJobBPELastCalibration>(c); }, "TimeStamp",
       {"psk:PickOne", "0"}, {"psk:None"}, "0"},
      {"JobAPPrinterUtilityPath", [](CPTContext* c) { return std::make_unique<CJobAPPrinterUtilityPath>(c); },
       "FullyQualifiedPath", {"psk:PickOne", ""}, {"psk:None"}, ""},
  };
  return features;
}

class BpeFeatures : public pttest::DemoPrinter {
 protected:
  // Elements and the Value texts and constrained attributes as python reads them.
  struct Read {
    std::vector<std::string> elements, values, constraints;
  };
  // Saves the document and reads the file twice: once for the elements with their names, once in
  // python for the texts and attributes.
  Read ReadBack(CXMLDocument* doc) {
    Read r;
    const auto file = root_.path() / "doc.xml";
    // An element without a name attribute shows up with a dash as its name, hence the dashes in
    // the expected lists.
    for (const auto& [tag, name] : pttest::SaveAndRead(doc, file).elements) r.elements.push_back(tag + " " + name);
    // An empty Value still prints its v line, so it counts as an entry. The line end tells a
    // finished listing from one that broke off.
    zel::test::Child values({zel::test::Python(), "-c",
                             "import sys, xml.etree.ElementTree as ET\n"
                             "for e in ET.parse(sys.argv[1]).iter():\n"
                             "  if e.tag == '{" + kPsf + "}Value': print('v', e.text or '')\n"
                             "  if e.get('constrained'): print('c', e.get('constrained'))\n"
                             "print('end')\n",
                             file.string()});
    while (auto line = values.ReadLine()) {
      if (*line == "end") break;
      (line->front() == 'v' ? r.values : r.constraints).push_back(line->substr(2));
    }
    // A python run that failed could leave the lists short, so its exit code is checked as well.
    EXPECT_EQ(values.Wait(), 0);
    return r;
  }
};

TEST_F(BpeFeatures, CapabilitiesListTheFixedOptions) {
  for (const Feature& f : Features()) {
    SCOPED_TRACE(f.name);
    CPTContext context;
    ASSERT_EQ(context.Init(nullptr, photos_, 0, nullptr), kSOk);
    CPTXmlHandler* h = context.XmlHandler();
    Ref caps;
    // The keyword only adds to a document, so the test has to supply one with namespaces and a
    // root, attached to the handler, before the call.
    ASSERT_EQ(h->CreateDocument(&caps.doc), kSOk);
    ASSERT_EQ(h->RegisterStandardNamespaces(), kSOk);
    PTNode root;
    ASSERT_EQ(h->CreatePrintCapabilitiesRoot(caps.doc, &root), kSOk);
    ASSERT_EQ(h->Attach(caps.doc), kSOk);
    auto keyword = f.make(&context);
    EXPECT_EQ(keyword->GetPrintCapabilities(nullptr), kEInvalidArg);
    ASSERT_EQ(keyword->GetPrintCapabilities(&caps.doc), kSOk);
    const Read r = ReadBack(caps.doc);
    std::vector<std::string> elements = {F("PrintCapabilities") + " -", F("Feature") + " bpe:" + f.name,
                                         F("Property") + " psf:SelectionType", F("Value") + " -"};
    // Starts at 1 to skip the SelectionType text. Each option adds three elements, so three values
    // give 4 + 2 * 3 = 10 elements and two values give 7.
    for (std::size_t i = 1; i < f.values.size(); ++i)
      for (const std::string e : {F("Option") + " -", F("ScoredProperty") + " bpe:" + f.property, F("Value") + " -"})
        elements.push_back(e);
    EXPECT_EQ(r.elements, elements);
    EXPECT_EQ(r.values, f.values);
    EXPECT_EQ(r.constraints, f.constraints);
  }
}

// Validation always leaves the fixed value, whatever the ticket held, and
// adds the feature to a ticket without it.
TEST_F(BpeFeatures, ValidationWritesTheFixedValue) {
  for (const Feature& f : Features()) {
    for (const bool present : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (present ? " present" : " absent"));
      // The old value is true, which is no row's ticket_value, so a ticket left unchanged can't
      // pass.
      const std::string old =
          std::string("<psf:Feature name=\"bpe:") + f.name + "\"><psf:Option><psf:ScoredProperty name=\"bpe:" +
          f.property + "\"><psf:Value xsi:type=\"xsd:string\">true</psf:Value></psf:ScoredProperty></psf:Option>"
                       "</psf:Feature>";
      // This unrelated feature must survive, and it shows where the tested one ends up.
      const std::string other =
          "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>";
      Ref ticket(Ticket(present ? old + other : other));
      CPTContext context;
      ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
      auto keyword = f.make(&context);
      ASSERT_EQ(keyword->ValidatePrintTicket(ticket.doc), kSOk);
      const Read r = ReadBack(ticket.doc);
      const std::vector<std::string> feature = {F("Feature") + " bpe:" + f.name, F("Option") + " -",
                                                F("ScoredProperty") + " bpe:" + f.property, F("Value") + " -"};
      const std::vector<std::string> rest = {F("Feature") + " psk:PageOrientation", F("Option") + " psk:Portrait"};
      std::vector<std::string> elements = {F("PrintTicket") + " -"};
      // A feature that was present keeps its place ahead of PageOrientation, while a missing one
      // is appended after it.
      if (present) elements.insert(elements.end(), feature.begin(), feature.end());
      elements.insert(elements.end(), rest.begin(), rest.end());
      if (!present) elements.insert(elements.end(), feature.begin(), feature.end());
      EXPECT_EQ(r.elements, elements);
      // PageOrientation has no Value, so exactly one text may remain; a second copy of the feature
      // would show up here.
      EXPECT_EQ(r.values, std::vector<std::string>{f.ticket_value});
    }
  }
}

TEST_F(BpeFeatures, FeatureWhoseInitFailedAnswersFail) {
  // This context is never initialised, so the keywords built on it get no handlers.
  CPTContext failed;
  Ref ticket(Ticket(""));
  for (const Feature& f : Features()) {
    SCOPED_TRACE(f.name);
    auto keyword = f.make(&failed);
    EXPECT_EQ(keyword->Initialised(), 0);
    EXPECT_EQ(keyword->ConvertDevModeToPrintTicket(ticket.doc), kEFail);
    EXPECT_EQ(keyword->ValidatePrintTicket(ticket.doc), kEFail);
    // The null check comes before the check for initialisation, so a null ticket gives
    // kEInvalidArg even on a failed keyword.
    EXPECT_EQ(keyword->ValidatePrintTicket(nullptr), kEInvalidArg);
    EXPECT_EQ(keyword->GetPrintCapabilities(&ticket.doc), kEFail);
    // Reading succeeds even without handlers, unlike writing and validating.
    EXPECT_EQ(keyword->ConvertPrintTicketToDevMode(), kSOk);
    // The namespace is set even though initialisation failed.
    EXPECT_EQ(keyword->Namespace(), ptns::kBidiExtensions);
  }
}

}  // namespace
