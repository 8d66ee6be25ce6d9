// The keyword manager's plain Feature on the staged driver: tickets read
// into the demo printer's settings and written back, every written ticket
// read by xmllint and python's parser, the settings record by zeldevmode.
#include "driver/printticket/keyword/keyword_manager_base.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/printticket/handler/nvink_page_orientation.h"
#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "testsupport/child.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

using pttest::U8;

using pttest::kPsf;
using pttest::kPsk;
// Tags as ElementTree reports them, with the namespace URI in place of the prefix. The expected
// element lists below are built from these.
const std::string kFeature = "{" + kPsf + "}Feature";
const std::string kOption = "{" + kPsf + "}Option";
const std::string kInit = "{" + kPsf + "}ParameterInit";
const std::string kValue = "{" + kPsf + "}Value";

// A plain feature class over the manager's defaults.
template <class Handler>
class PlainOrientation : public CPTKeywordManagerBase, public IFeatureKeyword {
 public:
  // A failed set-up does not show in the construction itself. It has to be asked for through
  // Initialised(), as the last test does.
  explicit PlainOrientation(CPTContext* context) {
    Construct<Handler>(context, u"PageOrientation", ptns::kKeywords);
  }
  HResult GetPrintCapabilities(CXMLDocument**) override { return kSOk; }
  // This and the next two methods hand over to the manager's ReadFeature, WriteFeature and
  // ValidateFeature, so the tests exercise the shared code and not a special feature's own.
  HResult ConvertPrintTicketToDevMode() override { return ReadFeature(); }
  // The second argument can receive the Option node that was written. It is optional, and null is
  // passed here; the test of replacing in place calls WriteFeature directly to get the node.
  HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override { return WriteFeature(ticket, nullptr); }
  HResult ValidatePrintTicket(CXMLDocument* ticket) override { return ValidateFeature(ticket); }
};
using Orientation = PlainOrientation<CNVInkPageOrientation>;

// Orientation whose option names lie in a namespace no ticket declares:
// the Option cannot be written.
class UndeclaredOptionOrientation : public CNVInkPageOrientation {
 public:
  // Reports success with a name that has no prefix in the ticket. The failure thus arises while
  // the Option is being written, after the name lookup has succeeded, which is the moment the
  // rollback test needs.
  HResult GetOptionName(std::int32_t, NVInkKey* key) override {
    *key = {u"Portrait", u"urn:nowhere"};
    return kSOk;
  }
};

// Declares psf and psk and no other prefix, so a name such as "nope:Landscape" in the body cannot
// be resolved.
std::string Ticket(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\"" + kPsf + "\" xmlns:psk=\"" + kPsk +
         "\" version=\"1\">" + body + "</psf:PrintTicket>\n";
}

using Ref = pttest::DocRef;

// The ticket's text once an XML handler has declared its namespaces on it.
std::string Attached(const std::string& text) {
  // Attaching adds declarations to a document, so a ticket that must stay unchanged cannot be
  // compared with its raw text. A second copy is attached to a handler of its own to give the text
  // to compare with.
  Ref original(text);
  CPTXmlHandler handler;
  EXPECT_EQ(handler.Attach(original.doc), kSOk);
  return original.doc->SaveXmlUtf8();
}

class KeywordManager : public pttest::DemoPrinter {
 protected:
  std::map<int, std::string> Record(CPTContext& context) { return RecordFields(context.SettingsHandler()); }
  // Offset 76 is dmOrientation, "1" for portrait and "2" for landscape. This member hides the
  // alias of the same name inside the tests, which is why they write ::Orientation for the keyword
  // class.
  std::string Orientation(CPTContext& context) { return Record(context)[76]; }

  // The ticket's elements as python reads them, "{uri}local name" each.
  std::vector<std::string> Elements(CXMLDocument* doc) {
    // An element without a name attribute is listed with "-", as the root is. The list is in
    // document order, so it shows the place of a feature as well as its presence.
    std::vector<std::string> out;
    for (const auto& [tag, name] : pttest::SaveAndRead(doc, root_.path() / "ticket.xml").elements)
      out.push_back(tag + " " + name);
    return out;
  }
};

TEST_F(KeywordManager, TicketWithoutTheFeatureKeepsTheSettingsAndGainsIt) {
  Ref ticket(Ticket("<psf:Feature name=\"psk:JobCollateAllDocuments\"><psf:Option name=\"psk:Collated\"/></psf:Feature>"));
  CPTContext context;
  ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
  ::Orientation keyword(&context);
  ASSERT_EQ(keyword.Initialised(), 1);
  const std::string before = Orientation(context);
  EXPECT_EQ(keyword.ConvertPrintTicketToDevMode(), kSFalse);
  EXPECT_EQ(Orientation(context), before);
  // The missing feature is added from the current settings, here portrait, and goes after the
  // feature already there, which must be left alone.
  ASSERT_EQ(keyword.ValidatePrintTicket(ticket.doc), kSOk);
  EXPECT_EQ(Elements(ticket.doc),
            (std::vector<std::string>{"{" + kPsf + "}PrintTicket -", kFeature + " psk:JobCollateAllDocuments",
                                      kOption + " psk:Collated", kFeature + " psk:PageOrientation",
                                      kOption + " psk:Portrait"}));
}

// Which Option a Feature's reading takes, and what validation leaves.
TEST_F(KeywordManager, ValidationLeavesOneOptionTheFirstNamed) {
  struct Case {
    const char* options;
    HResult read;
    const char* left;  // the one Option after validation
  } cases[] = {
      {"<psf:Option name=\"psk:Landscape\"/><psf:Option name=\"psk:Portrait\"/>", kSOk, "psk:Landscape"},
      {"<psf:Option/><psf:Option name=\"\"/><psf:Option name=\"psk:Landscape\"/>", kSOk, "psk:Landscape"},
      {"<psf:Option name=\"psk:Portrait\"/><psf:Option name=\"psk:Landscape\"/>", kSOk, "psk:Portrait"},
      {"", kSFalse, "psk:Portrait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A new ticket and context for each case, so the orientation starts from the printer's
    // portrait and not from the landscape an earlier case may have set.
    Ref ticket(Ticket(std::string("<psf:Feature name=\"psk:PageOrientation\">") + c.options + "</psf:Feature>"));
    CPTContext context;
    ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
    ::Orientation keyword(&context);
    EXPECT_EQ(keyword.ConvertPrintTicketToDevMode(), c.read);
    // The setting must agree with the option that remains. For the feature without options nothing
    // is read, so portrait stays and is what validation then writes.
    EXPECT_EQ(Orientation(context), std::string(c.left) == "psk:Landscape" ? "2" : "1");
    ASSERT_EQ(keyword.ValidatePrintTicket(ticket.doc), kSOk);
    EXPECT_EQ(Elements(ticket.doc), (std::vector<std::string>{"{" + kPsf + "}PrintTicket -",
                                                              kFeature + " psk:PageOrientation", kOption + " " + c.left}));
  }
}

TEST_F(KeywordManager, UnusableOrUnknownOptionFailsAndLeavesTicketAndSettings) {
  // The first name has an undeclared prefix and the second a valid prefix but no such orientation.
  // Both are errors, unlike an option without a name, which is passed over.
  for (const std::string options : {"<psf:Option name=\"nope:Landscape\"/>", "<psf:Option name=\"psk:Upside\"/>"}) {
    SCOPED_TRACE(options);
    const std::string text = Ticket("<psf:Feature name=\"psk:PageOrientation\">" + options + "</psf:Feature>");
    Ref ticket(text);
    CPTContext context;
    ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
    ::Orientation keyword(&context);
    EXPECT_EQ(keyword.ConvertPrintTicketToDevMode(), kEFail);
    EXPECT_EQ(keyword.ValidatePrintTicket(ticket.doc), kEFail);
    EXPECT_EQ(Orientation(context), "1");
    // Compares the full text and not just the elements, so a feature removed and rebuilt with
    // other content or layout would be noticed.
    EXPECT_EQ(ticket.doc->SaveXmlUtf8(), Attached(text));
  }
}

TEST_F(KeywordManager, NestedFeatureIsFoundButNotReplaced) {
  const std::string text = Ticket(
      "<psf:Feature name=\"psk:JobFinishing\"><psf:Feature name=\"psk:PageOrientation\">"
      "<psf:Option name=\"psk:Landscape\"/></psf:Feature></psf:Feature>");
  Ref ticket(text);
  CPTContext context;
  ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
  ::Orientation keyword(&context);
  EXPECT_EQ(keyword.ConvertPrintTicketToDevMode(), kSOk);
  EXPECT_EQ(Orientation(context), "2");
  // Reading searches below other features too, but a write must not replace the feature where it
  // is nested. It fails and does not add a second PageOrientation under the root.
  EXPECT_EQ(keyword.ConvertDevModeToPrintTicket(ticket.doc), kEFail);
  EXPECT_EQ(keyword.ValidatePrintTicket(ticket.doc), kEFail);
  // Nothing was added or lost.
  EXPECT_EQ(Elements(ticket.doc),
            (std::vector<std::string>{"{" + kPsf + "}PrintTicket -", kFeature + " psk:JobFinishing",
                                      kFeature + " psk:PageOrientation", kOption + " psk:Landscape"}));
}

TEST_F(KeywordManager, WritingReplacesTheFeatureInItsPlace) {
  Ref ticket(Ticket(
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageBorderless\"><psf:Option name=\"psk:None\"/></psf:Feature>"));
  CPTContext context;
  ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
  ::Orientation keyword(&context);
  // Changes the setting through the keyword's own handler, without a ticket. The ticket still says
  // portrait, so the landscape found afterwards must come from the write.
  ASSERT_EQ(dynamic_cast<CNVInkPageOrientation*>(keyword.KeywordHandler())->SetSelection(2), kSOk);
  EXPECT_EQ(Orientation(context), "2");
  PTNode option;
  ASSERT_EQ(keyword.WriteFeature(ticket.doc, &option), kSOk);
  EXPECT_EQ(std::string(option.attribute("name").value()), "psk:Landscape");
  // PageOrientation still stands before PageBorderless. Removing it and appending the new one at
  // the end would give the same elements in another order and fail.
  EXPECT_EQ(Elements(ticket.doc),
            (std::vector<std::string>{"{" + kPsf + "}PrintTicket -", kFeature + " psk:PageOrientation",
                                      kOption + " psk:Landscape", kFeature + " psk:PageBorderless",
                                      kOption + " psk:None"}));
}

// A write that cannot name its Option gives the ticket its earlier Feature
// back, or none: never a Feature without an Option.
TEST_F(KeywordManager, FailedOptionWriteKeepsTheEarlierFeature) {
  // Runs once with an earlier feature to be restored and once with none, where the half-written
  // feature must disappear completely.
  for (const std::string body :
       {std::string("<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"),
        std::string()}) {
    SCOPED_TRACE(body);
    const std::string text = Ticket(body);
    Ref ticket(text);
    CPTContext context;
    ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
    PlainOrientation<UndeclaredOptionOrientation> keyword(&context);
    EXPECT_EQ(keyword.ConvertDevModeToPrintTicket(ticket.doc), kEFail);
    EXPECT_EQ(ticket.doc->SaveXmlUtf8(), Attached(text));
    // The result is not used: the call is there to have the ticket saved and parsed once more
    // after the failed write.
    pttest::SaveAndRead(ticket.doc, root_.path() / "ticket.xml");
  }
}

TEST_F(KeywordManager, ParameterInitWrittenTwiceHoldsTheSecondValue) {
  Ref ticket(Ticket(""));
  CPTContext context;
  ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
  ::Orientation keyword(&context);
  const PTNode root = ticket.doc->Doc().document_element();
  // A null parent and a null name are both refused. The element list below also shows that neither
  // call left anything in the ticket.
  EXPECT_EQ(keyword.WriteParameterInit(PTNode(), u"JobCopiesAllDocuments", 3), kEInvalidArg);
  EXPECT_EQ(keyword.WriteParameterInit(root, nullptr, 3), kEInvalidArg);
  ASSERT_EQ(keyword.WriteParameterInit(root, u"JobCopiesAllDocuments", 3), kSOk);
  ASSERT_EQ(keyword.WriteParameterInit(root, u"JobCopiesAllDocuments", 12), kSOk);
  EXPECT_EQ(Elements(ticket.doc),
            (std::vector<std::string>{"{" + kPsf + "}PrintTicket -", kInit + " psk:JobCopiesAllDocuments",
                                      kValue + " -"}));
  // The element list carries no values, so the text decides: 12 must be present and 3 gone. The
  // leading \">\" ties each match to the start of a value.
  EXPECT_NE(ticket.doc->SaveXmlUtf8().find(">12</psf:Value>"), std::string::npos) << ticket.doc->SaveXmlUtf8();
  EXPECT_EQ(ticket.doc->SaveXmlUtf8().find(">3</psf:Value>"), std::string::npos);
}

TEST_F(KeywordManager, RemoveFeature) {
  Ref ticket(Ticket("<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"));
  CPTContext context;
  ASSERT_EQ(context.Init(ticket.doc, photos_, 0, nullptr), kSOk);
  ::Orientation keyword(&context);
  EXPECT_EQ(keyword.RemoveFeature(nullptr), kEInvalidArg);
  EXPECT_EQ(keyword.RemoveFeature(ticket.doc), kSOk);
  // The feature is gone after the first removal, so the second has nothing to remove and reports
  // failure, not a silent success.
  EXPECT_EQ(keyword.RemoveFeature(ticket.doc), kEFail);
  EXPECT_EQ(Elements(ticket.doc), (std::vector<std::string>{"{" + kPsf + "}PrintTicket -"}));
}

TEST_F(KeywordManager, KeywordWhoseInitFailedFailsItsTicketSlots) {
  Ref ticket(Ticket(""));
  CPTContext failed;
  // A document without a root element makes the context's Init fail. Create hands over a
  // reference, which is released below once Init has returned.
  CXMLDocument* empty = CXMLDocument::Create();
  EXPECT_EQ(failed.Init(empty, photos_, 0, nullptr), kEFail);
  empty->Release();
  ::Orientation keyword(&failed);
  EXPECT_EQ(keyword.Initialised(), 0);
  EXPECT_EQ(keyword.KeywordHandler(), nullptr);
  // The name is kept although there is no handler, so a keyword that could not be set up can still
  // be identified.
  EXPECT_EQ(keyword.KeywordName(), u"PageOrientation");
  // The cast goes up to IKeywordRoot and from there across to the ticket interface, so the calls
  // below go through virtual dispatch as they do for a caller that holds just the root interface.
  IPrintTicketKeyword* slots = dynamic_cast<IPrintTicketKeyword*>(static_cast<IKeywordRoot*>(&keyword));
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->ConvertPrintTicketToDevMode(), kEFail);
  EXPECT_EQ(slots->ConvertDevModeToPrintTicket(ticket.doc), kEFail);
  EXPECT_EQ(slots->ValidatePrintTicket(ticket.doc), kEFail);
  // The null document is reported as an invalid argument even on this uninitialised keyword, so
  // the argument check has to come before the check of the keyword's state.
  EXPECT_EQ(slots->ConvertDevModeToPrintTicket(nullptr), kEInvalidArg);
  ::Orientation without_context(nullptr);
  EXPECT_EQ(without_context.Initialised(), 0);
  EXPECT_EQ(without_context.Init(nullptr), kEInvalidArg);
}

}  // namespace
