// The print-schema XML handler on real documents: tickets with their own
// prefixes, new capabilities documents, typed values; every saved document
// read back by independent parsers (xmllint and python's namespace-aware
// reader).
#include "driver/printticket/xml/pt_xml_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

using pttest::U8;

using pttest::kPsf;
using pttest::kPsk;
using pttest::kXsi;
using pttest::kXsd;

// A ticket as another writer makes it: the framework declared as "f", the
// keywords as "k", no private namespace, a Feature nested in a Feature.
const std::string kTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<f:PrintTicket xmlns:f=\"" + kPsf + "\" xmlns:k=\"" + kPsk + "\" xmlns:xsi=\"" + kXsi +
    "\" xmlns:xsd=\"" + kXsd + "\" version=\"1\">\n"
    "  <f:Feature name=\"k:PageOrientation\"><f:Option name=\"k:Landscape\"/></f:Feature>\n"
    "  <f:Feature name=\"k:JobFinishing\">\n"
    "    <f:Feature name=\"k:PageMediaSize\">\n"
    "      <f:Option name=\"k:ISOA4\">\n"
    "        <f:ScoredProperty name=\"k:MediaSizeWidth\"><f:Value xsi:type=\"xsd:integer\">210000</f:Value></f:ScoredProperty>\n"
    "        <f:ScoredProperty name=\"k:MediaSizeHeight\"><f:Value xsi:type=\"xsd:integer\">12abc</f:Value></f:ScoredProperty>\n"
    "      </f:Option>\n"
    "    </f:Feature>\n"
    "  </f:Feature>\n"
    "  <f:Feature name=\"Unprefixed\"/>\n"
    "  <f:Feature name=\"undeclared:Thing\"/>\n"
    "  <f:ParameterInit name=\"k:JobCopiesAllDocuments\"><f:Value xsi:type=\"xsd:integer\"></f:Value></f:ParameterInit>\n"
    "  <f:ParameterInit name=\"k:PageScale\"><f:Value xsi:type=\"xsd:string\">7</f:Value></f:ParameterInit>\n"
    "</f:PrintTicket>\n";

using Ref = pttest::DocRef;

// The caller takes over the reference from Create and has to give it back, which the tests do by
// wrapping the result in a Ref. A failed load is noted with EXPECT because the ASSERT macros of
// gtest need a function returning void, so the document comes back even then.
CXMLDocument* Parse(const std::string& text) {
  CXMLDocument* doc = CXMLDocument::Create();
  EXPECT_TRUE(doc->LoadXmlUtf8(text));
  return doc;
}

using pttest::Reading;
using pttest::SaveAndRead;

// Builds the tag in the "{URI}local" form that Reading::elements holds, so a saved element is
// matched by its namespace whatever prefix it was written with.
std::string Framework(const char* local) { return "{" + kPsf + "}" + local; }

// gtest makes a new fixture object for each test, so a test that saves a document writes it below
// a root_ of its own.
class XmlHandlerTest : public ::testing::Test {
 protected:
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(XmlHandlerTest, TicketWithItsOwnPrefixesIsReadAndWrittenWithThem) {
  Ref ticket{Parse(kTicket)};
  CPTXmlHandler h;
  ASSERT_EQ(h.Attach(ticket.doc), kSOk);

  // The standard URIs now all have a prefix: the ticket's own, or the
  // standard one added on the root.
  std::u16string prefix;
  ASSERT_EQ(h.Table()->FindPrefix(ptns::kFramework, &prefix, nullptr), kSOk);
  EXPECT_EQ(prefix, u"f");
  ASSERT_EQ(h.Table()->FindPrefix(ptns::kKeywords, &prefix, nullptr), kSOk);
  EXPECT_EQ(prefix, u"k");
  ASSERT_EQ(h.Table()->FindPrefix(ptns::kPrivate, &prefix, nullptr), kSOk);
  EXPECT_EQ(prefix, u"nvns200");

  // A Feature nested inside another Feature is found.
  PTNode size;
  // PageMediaSize sits inside JobFinishing, so a search through the root's direct children would
  // miss it. The three reads that follow start from this node.
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageMediaSize", ptns::kKeywords, &size), kSOk);
  std::u16string local, uri;
  ASSERT_EQ(h.GetOptionName(size, &local, &uri), kSOk);
  EXPECT_EQ(local, u"ISOA4");
  EXPECT_EQ(uri, ptns::kKeywords);
  PTNode width, height;
  ASSERT_EQ(h.FindScoredProperty(size, u"MediaSizeWidth", &width), kSOk);
  ASSERT_EQ(h.FindScoredProperty(size, u"MediaSizeHeight", &height), kSOk);
  // Starts at a number the ticket does not hold, so a call that reports success without writing is
  // noticed.
  std::int32_t value = -1;
  ASSERT_EQ(h.GetIntegerValue(width, &value), kSOk);
  EXPECT_EQ(value, 210000);
  // The height's text is "12abc": reading stops at the "a" and gives 12 with success instead of an
  // error.
  ASSERT_EQ(h.GetIntegerValue(height, &value), kSOk);
  EXPECT_EQ(value, 12);
  PTNode missing;
  EXPECT_EQ(h.FindElement(PTNode(), u"Feature", u"PageMediaType", ptns::kKeywords, &missing), kSFalse);
  // The local name exists, but the private namespace turns the search into "nvns200:PageMediaSize"
  // while the ticket says "k:PageMediaSize", so it counts as absent.
  EXPECT_EQ(h.FindElement(PTNode(), u"Feature", u"PageMediaSize", ptns::kPrivate, &missing), kSFalse);

  PTNode copies, scale;
  ASSERT_EQ(h.FindParameterInit(u"JobCopiesAllDocuments", ptns::kKeywords, &copies), kSOk);
  // value still holds 12 from the height, so it is reset to show that the 0 below was written by
  // the call. The Value of this ParameterInit is empty, and no digits read as 0 with success.
  value = -1;
  EXPECT_EQ(h.GetIntegerValue(copies, &value), kSOk);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(h.FindParameterInit(u"PageScale", ptns::kKeywords, &scale), kSOk);
  // The text is the number 7, but its Value is typed xsd:string, and a Value of another type is a
  // failure, not an absence. With a null type, as in the next call, the same Value is returned
  // whatever its type.
  EXPECT_EQ(h.GetIntegerValue(scale, &value), kEFail);
  std::u16string text;
  EXPECT_EQ(h.GetValue(scale, &text, nullptr), kSOk);
  EXPECT_EQ(text, u"7");
  EXPECT_EQ(h.GetIntegerValue(scale, nullptr), kEInvalidArg);

  // Only direct children with a declared prefix are collected.
  NVInkKeyList keys;
  ASSERT_EQ(h.CollectKeywords(h.Root(), u"Feature", &keys), kSOk);
  // Four Features are direct children of the root. "Unprefixed" has no prefix and
  // "undeclared:Thing" has one the table does not know, so two remain; PageMediaSize is left out
  // because it is nested.
  EXPECT_EQ(keys, (NVInkKeyList{{u"PageOrientation", ptns::kKeywords}, {u"JobFinishing", ptns::kKeywords}}));

  // New elements take the ticket's prefixes.
  PTNode option;
  ASSERT_EQ(h.CreateOption(size, u"ISOA5", ptns::kKeywords, &option), kSOk);
  EXPECT_STREQ(option.name(), "f:Option");
  EXPECT_STREQ(option.attribute("name").value(), "k:ISOA5");
  PTNode fix;
  // Built away from the tree first: the Option and its Value are added to the unplaced Feature,
  // and AppendChild then places the whole subtree at once. Until that call a search from the root
  // cannot reach it.
  ASSERT_EQ(h.CreateFeature(PTNode(), u"PageFixRedEye", ptns::kPrivate, &fix, CPTXmlHandler::kUnattached), kSOk);
  ASSERT_EQ(h.CreateOption(fix, u"On", ptns::kKeywords, &option), kSOk);
  ASSERT_EQ(h.AddIntegerValue(option, -1), kSOk);
  ASSERT_EQ(h.AppendChild(h.Root(), fix), kSOk);
  PTNode found;
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageFixRedEye", ptns::kPrivate, &found), kSOk);
  // pugixml nodes compare equal when they refer to the same node, so this shows that AppendChild
  // placed the element itself and not a copy; fix stays usable afterwards.
  EXPECT_EQ(found, fix);
  PTNode negative = fix.first_child().first_child();
  EXPECT_STREQ(negative.name(), "f:Value");
  EXPECT_STREQ(negative.attribute("xsi:type").value(), "xsd:integer");
  EXPECT_STREQ(negative.text().get(), "-1");
  // A replaced Feature takes the old one's place.
  PTNode orientation, replacement;
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageOrientation", ptns::kKeywords, &orientation), kSOk);
  // Made unattached so that the tree does not hold two PageOrientation Features. ReplaceChild
  // takes the old one out together with its Landscape option, which the saved document is checked
  // for at the end.
  ASSERT_EQ(h.CreateFeature(PTNode(), u"PageOrientation", ptns::kKeywords, &replacement, CPTXmlHandler::kUnattached),
            kSOk);
  ASSERT_EQ(h.CreateOption(replacement, u"Portrait", ptns::kKeywords, &option), kSOk);
  ASSERT_EQ(h.ReplaceChild(h.Root(), replacement, orientation), kSOk);
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageOrientation", ptns::kKeywords, &found), kSOk);
  ASSERT_EQ(h.GetOptionName(found, &local, &uri), kSOk);
  EXPECT_EQ(local, u"Portrait");
  // An element made but never placed is not in the document.
  PTNode stray;
  ASSERT_EQ(h.CreateFeature(PTNode(), u"Stray", ptns::kPrivate, &stray, CPTXmlHandler::kUnattached), kSOk);

  // Saved while stray is still held by the test, so its absence from the file comes from its not
  // being placed, not from its having been destroyed.
  const Reading r = SaveAndRead(ticket.doc, root_.path() / "ticket.xml");
  int framework_declarations = 0;
  // Adds 1 for each declaration of the framework URI. A total of 1 means Attach left the ticket's
  // "f" alone and did not put a second prefix for the same namespace beside it.
  for (const auto& [p, u] : r.declarations) framework_declarations += u == kPsf;
  EXPECT_EQ(framework_declarations, 1);
  EXPECT_NE(std::find(r.declarations.begin(), r.declarations.end(),
                      std::pair<std::string, std::string>{"nvns200", U8(ptns::kPrivate)}),
            r.declarations.end());
  const auto has = [&](const std::string& tag, const std::string& name) {
    return std::find(r.elements.begin(), r.elements.end(), std::pair<std::string, std::string>{tag, name}) !=
           r.elements.end();
  };
  EXPECT_TRUE(has(Framework("Option"), "k:ISOA5"));
  EXPECT_TRUE(has(Framework("Feature"), "nvns200:PageFixRedEye"));
  // An element without a name attribute is listed with "-" as its name, which is how a Value shows
  // up here.
  EXPECT_TRUE(has(Framework("Value"), "-"));
  EXPECT_TRUE(has(Framework("Option"), "k:Portrait"));
  EXPECT_FALSE(has(Framework("Option"), "k:Landscape"));
  EXPECT_FALSE(has(Framework("Feature"), "nvns200:Stray"));
}

TEST_F(XmlHandlerTest, NewCapabilitiesRootDeclaresTheSixNamespacesThenVersion) {
  CPTXmlHandler h;
  Ref doc;
  // The document is written straight into the Ref, which then owns its one reference and releases
  // it at the end of the test.
  ASSERT_EQ(h.CreateDocument(&doc.doc), kSOk);
  // The order of these steps matters. The table has to hold the standard prefixes before the root
  // can be named "psf:PrintCapabilities", and Attach has to come after the root is made because it
  // refuses a document without one.
  ASSERT_EQ(h.RegisterStandardNamespaces(), kSOk);
  PTNode root;
  ASSERT_EQ(h.CreatePrintCapabilitiesRoot(doc.doc, &root), kSOk);
  ASSERT_EQ(h.Attach(doc.doc), kSOk);
  // A null namespace URI leaves the attribute name unqualified, so it is written as plain
  // "version". It is set after the declarations and therefore stands last in the list below.
  ASSERT_EQ(h.SetAttribute(nullptr, h.Root(), u"version", nullptr, u"1"), kSOk);
  EXPECT_STREQ(h.Root().name(), "psf:PrintCapabilities");

  std::vector<std::string> attributes;
  // pugixml walks attributes in the order they are stored, so the comparison checks the order of
  // the declarations as well as their presence.
  for (auto a = h.Root().first_attribute(); a; a = a.next_attribute()) attributes.push_back(a.name());
  EXPECT_EQ(attributes, (std::vector<std::string>{"xmlns:psf", "xmlns:xsi", "xmlns:xsd", "xmlns:nvns200", "xmlns:psk",
                                                  "xmlns:bpe", "version"}));

  PTNode feature, option, property;
  ASSERT_EQ(h.CreateFeature(h.Root(), u"PageOrientation", ptns::kKeywords, &feature, CPTXmlHandler::kAppend), kSOk);
  ASSERT_EQ(h.AddDisplayName(feature, u"Orientation"), kSOk);
  ASSERT_EQ(h.CreateProperty(feature, u"SelectionType", ptns::kKeywords, &property), kSOk);
  // With a text URI the value is itself a qualified name: "PickOne" in the keywords namespace is
  // stored as "psk:PickOne", as GetValue shows below.
  ASSERT_EQ(h.AddValue(property, u"PickOne", ptns::kKeywords, u"QName"), kSOk);
  ASSERT_EQ(h.CreateOption(feature, u"Portrait", ptns::kKeywords, &option), kSOk);
  ASSERT_EQ(h.SetConstrained(option, u"DeviceSettings", ptns::kKeywords), kSOk);
  ASSERT_EQ(h.AddBooleanValue(option, true), kSOk);
  PTNode def;
  ASSERT_EQ(h.CreateParameterDef(h.Root(), u"JobCopiesAllDocuments", ptns::kKeywords, &def), kSOk);
  ASSERT_EQ(h.AddParameterRef(option, u"JobCopiesAllDocuments"), kSOk);
  EXPECT_STREQ(option.attribute("constrained").value(), "psk:DeviceSettings");
  std::u16string text;
  ASSERT_EQ(h.GetValue(property, &text, u"QName"), kSOk);
  EXPECT_EQ(text, u"psk:PickOne");
  // Two ways of finding no value are kept apart. Here the property has a Value of type QName, so
  // asking for an integer fails; the ParameterDef in the next call has no Value at all, which
  // gives kSFalse.
  EXPECT_EQ(h.GetValue(property, &text, u"integer"), kEFail);
  EXPECT_EQ(h.GetValue(h.Root().child("psf:ParameterDef"), &text, nullptr), kSFalse);

  const std::string saved = doc.doc->SaveXmlUtf8();
  // rfind with position 0 can match just at the start of the text, so this tests that the saved
  // document begins with the XML declaration.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << saved;
  const Reading r = SaveAndRead(doc.doc, root_.path() / "capabilities.xml");
  std::vector<std::string> prefixes;
  for (const auto& [p, u] : r.declarations) prefixes.push_back(p);
  EXPECT_EQ(prefixes, (std::vector<std::string>{"psf", "xsi", "xsd", "nvns200", "psk", "bpe"}));
  ASSERT_FALSE(r.elements.empty());
  EXPECT_EQ(r.elements[0].first, Framework("PrintCapabilities"));
  // Elements are listed in document order, parents before children. AddDisplayName was called
  // first on the Feature, so its Property and the Value inside it follow directly, ahead of
  // SelectionType and the Portrait option.
  EXPECT_EQ(r.elements[1], (std::pair<std::string, std::string>{Framework("Feature"), "psk:PageOrientation"}));
  EXPECT_EQ(r.elements[2], (std::pair<std::string, std::string>{Framework("Property"), "psk:DisplayName"}));
  EXPECT_EQ(r.elements[3], (std::pair<std::string, std::string>{Framework("Value"), "-"}));
}

TEST_F(XmlHandlerTest, IntegerValuesReadAsTheCLibraryReadsThemWithinThe32BitRange) {
  // The texts cover leading blanks and signs, a stop at the first other character, and no digits
  // at all. The rest lie at or beyond the range: 2147483648 is one above INT32_MAX and is held at
  // INT32_MAX, and -2147483649 is one below INT32_MIN and is held there.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"12abc", 12},          {"", 0},
      {"  +42", 42},          {"\t-7x", -7},
      {"abc", 0},             {"-", 0},
      {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
      {"99999999999999999999", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN}, {"-99999999999999999999", INT32_MIN},
      {"4294967297", INT32_MAX},  // never its low half (1)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The ParameterInit is itself the root, so the Value can be read from h.Root() without a
    // search. The three declarations let "xsd:integer" be recognised by namespace.
    Ref doc{Parse("<psf:ParameterInit xmlns:psf=\"" + kPsf + "\" xmlns:xsi=\"" + kXsi + "\" xmlns:xsd=\"" + kXsd +
                  "\"><psf:Value xsi:type=\"xsd:integer\">" + c.text + "</psf:Value></psf:ParameterInit>")};
    CPTXmlHandler h;
    ASSERT_EQ(h.Attach(doc.doc), kSOk);
    // 12345 is not an expected result of any case, so a value left unwritten fails the comparison.
    std::int32_t value = 12345;
    ASSERT_EQ(h.GetIntegerValue(h.Root(), &value), kSOk);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(XmlHandlerTest, RootWithoutAttributesGetsAllSixDeclarations) {
  // The root has neither a prefix nor a declaration, and Attach still accepts it: it adds what is
  // missing and does not insist on a framework root.
  Ref doc{Parse("<PrintTicket/>")};
  CPTXmlHandler h;
  ASSERT_EQ(h.Attach(doc.doc), kSOk);
  EXPECT_EQ(h.Root().attribute("xmlns:psf").value(), kPsf);
  EXPECT_EQ(h.Root().attribute("xmlns:bpe").value(), U8(ptns::kBidiExtensions));
  // Attaching again starts a fresh table from the declarations now there.
  ASSERT_EQ(h.Attach(doc.doc), kSOk);
  // The root began with no attributes, so 6 after two calls of Attach means the second one added
  // nothing twice.
  int count = 0;
  for (auto a = h.Root().first_attribute(); a; a = a.next_attribute()) ++count;
  EXPECT_EQ(count, 6);
}

// The same document attached again after its root or the table changed
// reads as a handler attached to it for the first time reads it; unchanged,
// it reads as before. Then the element names both write are the same.
TEST_F(XmlHandlerTest, AttachingTheSameDocumentAgainReadsItsDeclarationsAsTheyAreNow) {
  using Change = std::function<void(CPTXmlHandler&, pugi::xml_node)>;
  // Each change is made between two calls of Attach. Most edit the root directly through pugixml,
  // without the handler being told, so they can be noticed just by comparing the root's attributes
  // with those noted earlier. The others go through the table or the handler. "first" is prepended
  // so that it stands before xmlns:k, which names the same URI.
  const std::vector<std::pair<const char*, Change>> cases = {
      {"nothing", [](CPTXmlHandler&, pugi::xml_node) {}},
      {"a declaration's namespace",
       [](CPTXmlHandler&, pugi::xml_node root) { root.attribute("xmlns:k").set_value("urn:other"); }},
      {"a declaration's name", [](CPTXmlHandler&, pugi::xml_node root) { root.attribute("xmlns:k").set_name("xmlns:kw"); }},
      {"a declaration added",
       [](CPTXmlHandler&, pugi::xml_node root) { root.prepend_attribute("xmlns:first").set_value(kPsk.c_str()); }},
      {"a declaration removed", [](CPTXmlHandler&, pugi::xml_node root) { root.remove_attribute("xmlns:f"); }},
      {"another attribute", [](CPTXmlHandler&, pugi::xml_node root) { root.attribute("version").set_value("2"); }},
      {"the table", [](CPTXmlHandler& h, pugi::xml_node) { h.Table()->Add(u"z", ptns::kPrivate, 1); }},
      {"a namespace declared", [](CPTXmlHandler& h, pugi::xml_node) { h.DeclareNamespace(u"z", u"urn:z"); }},
      {"the table read anew", [](CPTXmlHandler& h, pugi::xml_node) { h.ReadNamespaceDeclarations(); }},
  };
  const std::vector<std::u16string> uris = {ptns::kFramework, ptns::kKeywords, ptns::kPrivate,
                                            ptns::kBidiExtensions, ptns::kSchema, u"urn:other", u"urn:z"};
  const std::vector<std::u16string> prefixes = {u"f", u"k", u"kw", u"first", u"psf", u"psk", u"ns0000", u"z"};
  // What a handler's table answers, and the feature name it writes.
  auto reading = [&](CPTXmlHandler& h) {
    std::vector<std::u16string> out;
    for (const auto& uri : uris) {
      // Set anew for each URI, so a lookup that finds nothing cannot carry the previous prefix or
      // flag into its row. A row joins the result code, the prefix and the flag.
      std::u16string prefix = u"-";
      std::int32_t flag = -1;
      out.push_back(zel::ToUtf16(std::to_string(h.Table()->FindPrefix(uri.c_str(), &prefix, &flag))) + prefix +
                    zel::ToUtf16(std::to_string(flag)));
    }
    for (const auto& prefix : prefixes) {
      std::u16string uri = u"-";
      out.push_back(zel::ToUtf16(std::to_string(h.Table()->FindUri(prefix.c_str(), &uri))) + uri);
    }
    std::u16string name;
    out.push_back(h.GetQualifiedName(u"PageOrientation", ptns::kKeywords, &name) == kSOk ? name : u"none");
    return out;
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    Ref doc{Parse(kTicket)};
    CPTXmlHandler h;
    ASSERT_EQ(h.Attach(doc.doc), kSOk);
    change(h, h.Root());
    // The second Attach runs before the fresh handler exists, because it may add declarations to
    // the root. The fresh handler then reads the document in the same state, so both must return
    // the same result.
    const HResult again = h.Attach(doc.doc);
    CPTXmlHandler fresh;
    EXPECT_EQ(fresh.Attach(doc.doc), again);
    // reading() goes through Table(), so it is used just for an Attach that succeeded. When both
    // handlers refuse the document, their equal results are the whole check.
    if (again != kSOk) continue;
    EXPECT_EQ(reading(h), reading(fresh));
    EXPECT_EQ(h.Document(), doc.doc);
    EXPECT_EQ(h.Root(), doc.doc->Doc().document_element());
  }
}

// Name attributes of ASCII and of other characters: an element is found
// by the prefix its document declares, whatever its characters, and only
// by the whole name.
TEST_F(XmlHandlerTest, ElementsAreFoundByTheirWholeNameInAnyCharacters) {
  // The bytes C3 BC are one non-ASCII letter in UTF-8, used as the prefix of the keywords. A hex
  // escape swallows any hex digits after it, so each is followed here by a colon, an equals sign
  // or a quote. The near misses stand before the real elements: a longer name, and an ASCII prefix
  // that is not declared.
  const std::string ticket = "<f:PrintTicket xmlns:f=\"" + kPsf + "\" xmlns:\xC3\xBC=\"" + kPsk + "\">"
                             "<f:Feature name=\"\xC3\xBC:PageOrientationX\"/>"
                             "<f:Feature name=\"u:PageOrientation\"/>"
                             "<f:Feature name=\"\xC3\xBC:PageOrientation\"><f:Option name=\"\xC3\xBC:Landscape\"/></f:Feature>"
                             "<f:Feature name=\"\xC3\xBC:PageMediaSize\"/>"
                             "<f:Feature name=\"nvns200:PageFixRedEye\xC3\xBC\"/>"
                             "<f:Feature name=\"nvns200:PageFixRedEye\"/>"
                             "</f:PrintTicket>";
  Ref doc{Parse(ticket)};
  CPTXmlHandler h;
  // The ticket uses "nvns200:" without declaring it. Attach adds that standard declaration to the
  // root, which is why the private Feature can be found below.
  ASSERT_EQ(h.Attach(doc.doc), kSOk);
  PTNode found;
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageOrientation", ptns::kKeywords, &found), kSOk);
  // The third Feature is the right one. The first has a longer name and the second another prefix,
  // so a match on part of the name would have stopped too early.
  EXPECT_EQ(found, doc.doc->Doc().document_element().child("f:Feature").next_sibling().next_sibling());
  std::u16string local, uri;
  ASSERT_EQ(h.GetOptionName(found, &local, &uri), kSOk);
  EXPECT_EQ(local, u"Landscape");
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageMediaSize", ptns::kKeywords, &found), kSOk);
  EXPECT_STREQ(found.attribute("name").value(), "\xC3\xBC:PageMediaSize");
  ASSERT_EQ(h.FindElement(PTNode(), u"Feature", u"PageFixRedEye", ptns::kPrivate, &found), kSOk);
  EXPECT_STREQ(found.attribute("name").value(), "nvns200:PageFixRedEye");
  // This local name is in the ticket under the keywords prefix, so searching for it in the private
  // namespace finds nothing.
  EXPECT_EQ(h.FindElement(PTNode(), u"Feature", u"PageOrientationX", ptns::kPrivate, &found), kSFalse);
  EXPECT_EQ(h.FindElement(PTNode(), u"Feature", u"PageMediaType", ptns::kKeywords, &found), kSFalse);
}

TEST_F(XmlHandlerTest, StandardPrefixBoundToAnotherNamespaceIsNotRebound) {
  Ref doc{Parse("<psf:PrintTicket xmlns:psf=\"urn:other\"><psf:Feature name=\"x\"/></psf:PrintTicket>")};
  CPTXmlHandler h;
  // The framework has no prefix in this document, and its standard one, psf, already means
  // "urn:other". Rebinding it would move the existing psf elements into another namespace, so
  // Attach fails and leaves the declaration as it was.
  EXPECT_EQ(h.Attach(doc.doc), kEFail);
  EXPECT_STREQ(doc.doc->Doc().document_element().attribute("xmlns:psf").value(), "urn:other");
}

TEST_F(XmlHandlerTest, DeclarationsWhosePrefixCannotNameAnElementAreIgnored) {
  // The first three begin with a character that cannot start an XML name, and "a:b" would put a
  // second colon into each element name.
  for (const char* prefix : {"0sf", "-p", ".p", "a:b"}) {
    SCOPED_TRACE(prefix);
    // The odd prefix is bound to the framework URI, so a table that took it in would answer with
    // it and name new elements by it. Since it is ignored, the framework counts as undeclared and
    // gets psf.
    Ref doc{Parse(std::string("<psf:PrintTicket xmlns:") + prefix + "=\"" + kPsf + "\"/>")};
    CPTXmlHandler h;
    ASSERT_EQ(h.Attach(doc.doc), kSOk);
    std::u16string found;
    ASSERT_EQ(h.Table()->FindPrefix(ptns::kFramework, &found, nullptr), kSOk);
    EXPECT_EQ(found, u"psf");
    PTNode feature;
    ASSERT_EQ(h.CreateFeature(h.Root(), u"PageOrientation", ptns::kKeywords, &feature, CPTXmlHandler::kAppend), kSOk);
    EXPECT_STREQ(feature.name(), "psf:Feature");
    // Loads the saved text again to show that it still parses with the new Feature in it. This
    // document is not held by a Ref, so it is released by hand.
    CXMLDocument* again = CXMLDocument::Create();
    EXPECT_TRUE(again->LoadXmlUtf8(doc.doc->SaveXmlUtf8()));
    again->Release();
  }
}

TEST_F(XmlHandlerTest, NamespaceTableKeepsFirstRegistration) {
  CPTNamespaceTable t;
  EXPECT_EQ(t.Add(u"a", u"urn:x", 0), kSOk);
  // The same pair with another flag: the call succeeds but the flag stays 0. The next line adds a
  // second prefix for the same URI, which queues behind "a", so FindPrefix goes on answering "a".
  EXPECT_EQ(t.Add(u"a", u"urn:x", 1), kSOk);
  EXPECT_EQ(t.Add(u"b", u"urn:x", 1), kSOk);
  std::u16string prefix, uri;
  std::int32_t flag = -1;
  EXPECT_EQ(t.FindPrefix(u"urn:x", &prefix, &flag), kSOk);
  EXPECT_EQ(prefix, u"a");
  EXPECT_EQ(flag, 0);
  // MarkDeclared is what raises the flag of a pair already in the table, where adding it again did
  // not.
  EXPECT_EQ(t.MarkDeclared(u"a", u"urn:x"), kSOk);
  EXPECT_EQ(t.FindPrefix(u"urn:x", &prefix, &flag), kSOk);
  EXPECT_EQ(flag, 1);
  // The URI is known but not together with "c", and the pair as a whole is what counts.
  EXPECT_EQ(t.MarkDeclared(u"c", u"urn:x"), kSFalse);
  EXPECT_EQ(t.FindPrefix(u"urn:y", &prefix, nullptr), kSFalse);
  EXPECT_EQ(t.FindUri(u"b", &uri), kSOk);
  EXPECT_EQ(uri, u"urn:x");
  EXPECT_EQ(t.FindUri(u"", &uri), kSFalse);
  EXPECT_EQ(t.Add(nullptr, u"urn:x", 0), kEInvalidArg);
  EXPECT_EQ(t.FindUri(nullptr, &uri), kEInvalidArg);
}

// Among many pairs, each URI finds the first prefix it was added with and
// each prefix its first URI, with the flag of that pair.
TEST_F(XmlHandlerTest, NamespaceTableFindsTheFirstPairAmongMany) {
  CPTNamespaceTable t;
  // The URIs repeat every seven numbers, so p0, p7, p14 and so on share one, and the first prefix
  // of URI k is pk.
  auto uri_of = [](int i) { return u"http://schemas.example/print/" + zel::ToUtf16(std::to_string(i % 7)); };
  auto prefix_of = [](int i) { return u"p" + zel::ToUtf16(std::to_string(i)); };
  for (int i = 0; i < 300; ++i) ASSERT_EQ(t.Add(prefix_of(i).c_str(), uri_of(i).c_str(), i % 2), kSOk);
  // A prefix seen before, with another URI; a pair seen before.
  ASSERT_EQ(t.Add(u"p3", u"urn:later", 0), kSOk);
  // p1 was added with flag 1, since 1 % 2 is 1. Adding the pair again with 0 must leave that, and
  // the loop below expects 1 for k = 1.
  ASSERT_EQ(t.Add(u"p1", uri_of(1).c_str(), 0), kSOk);
  std::u16string prefix, uri;
  std::int32_t flag = -1;
  for (int k = 0; k < 7; ++k) {
    ASSERT_EQ(t.FindPrefix(uri_of(k).c_str(), &prefix, &flag), kSOk);
    EXPECT_EQ(prefix, prefix_of(k));
    EXPECT_EQ(flag, k % 2);
  }
  // p3 is among these because it was later added with "urn:later" too; its first URI still has to
  // win.
  for (int i : {0, 3, 150, 299}) {
    ASSERT_EQ(t.FindUri(prefix_of(i).c_str(), &uri), kSOk);
    EXPECT_EQ(uri, uri_of(i));
  }
  // Flags belong to pairs, not prefixes: p3 has flag 1 with its first URI and 0 with this one.
  ASSERT_EQ(t.FindPrefix(u"urn:later", &prefix, &flag), kSOk);
  EXPECT_EQ(prefix, u"p3");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(t.MarkDeclared(u"p0", uri_of(0).c_str()), kSOk);
  // 7 % 7 is 0, so this is the URI of p0, whose flag was 0 until the line above marked it.
  ASSERT_EQ(t.FindPrefix(uri_of(7).c_str(), &prefix, &flag), kSOk);
  EXPECT_EQ(prefix, u"p0");
  EXPECT_EQ(flag, 1);
  // This is the common beginning of the seven URIs but none of them whole, so it is not found.
  // p300 is one past the last prefix added.
  EXPECT_EQ(t.FindPrefix(u"http://schemas.example/print/", &prefix, nullptr), kSFalse);
  EXPECT_EQ(t.FindUri(u"p300", &uri), kSFalse);
}

TEST_F(XmlHandlerTest, UnattachedHandlerAndBadArguments) {
  CPTXmlHandler h;
  PTNode out;
  EXPECT_EQ(h.Attach(nullptr), kEInvalidArg);
  EXPECT_EQ(h.DeclareStandardNamespaces(), kEFail);
  EXPECT_EQ(h.FindElement(PTNode(), u"Feature", u"X", ptns::kKeywords, &out), kEFail);
  // The handler has no document either, yet the null kind decides the result: arguments are
  // checked before the state of the handler.
  EXPECT_EQ(h.FindElement(PTNode(), nullptr, u"X", ptns::kKeywords, &out), kEInvalidArg);
  EXPECT_EQ(h.CreateNamedElement(u"Feature", u"X", nullptr, &out, PTNode(), CPTXmlHandler::kAppend), kEInvalidArg);
  EXPECT_EQ(h.CreateFrameworkElement(nullptr, u"Feature", &out), kEFail);
  std::u16string q;
  EXPECT_EQ(h.GetQualifiedName(u"A", ptns::kKeywords, &q), kEFail);
  std::u16string prefix, local;
  // The split is made at the first colon, so later ones stay in the local part. It is a static
  // method and needs neither a table nor a document.
  EXPECT_EQ(CXmlHandlerBase::SplitQualifiedName(u"psk:A4:x", &prefix, &local), kSOk);
  EXPECT_EQ(prefix, u"psk");
  EXPECT_EQ(local, u"A4:x");
  // A name without a colon is no error. The prefix is cleared, so "psk" from the call before does
  // not linger.
  EXPECT_EQ(CXmlHandlerBase::SplitQualifiedName(u"A4", &prefix, &local), kSOk);
  EXPECT_EQ(prefix, u"");
  EXPECT_EQ(local, u"A4");
  // A document without a root element cannot be attached.
  Ref empty;
  ASSERT_EQ(h.CreateDocument(&empty.doc), kSOk);
  EXPECT_EQ(h.Attach(empty.doc), kEFail);
  EXPECT_EQ(h.Document(), nullptr);
  // Text that is no XML does not load.
  Ref bad{CXMLDocument::Create()};
  EXPECT_FALSE(bad.doc->LoadXmlUtf8("<a><b></a>"));
  EXPECT_FALSE(bad.doc->LoadXmlUtf8(""));
}

// A declaration ends at its first "?>": one inside a quoted value would be
// saved as text that never loads again, so such a ticket is refused at once
// and every ticket that loads is saved as text that loads.
TEST_F(XmlHandlerTest, ATicketLoadsOnlyIfItsSavedTextLoadsAgain) {
  const std::string root = "<psf:PrintTicket xmlns:psf=\"" + kPsf + "\"/>";
  // The second text has "?" and ">" in its value but not next to each other, so the declaration
  // does not end there. The third and fourth hold "?>" inside the value, before and after the
  // root, and are refused in both places. The last shows that a declaration after the root is not
  // in itself a reason to refuse.
  struct Case {
    std::string text;
    bool loads;
  } const cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + root, true},
      {"<?xml version=\"1.0\" a=\"x?y>z\"?>" + root, true},
      {"<?xml version=\"1.0\" a=\"x?>?>y\"/>" + root, false},
      {root + "<?xml a=\"x?>?>y\"/>", false},
      {root + "<?xml version=\"1.0\"?>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref doc{CXMLDocument::Create()};
    ASSERT_EQ(doc.doc->LoadXmlUtf8(c.text), c.loads);
    if (!c.loads) {
      // A refused load leaves the document without a root element, so nothing half read can be
      // attached or saved.
      EXPECT_FALSE(doc.doc->Doc().document_element());
      continue;
    }
    const std::string saved = doc.doc->SaveXmlUtf8();
    // The saved text goes into a new document, so the root found below comes from that text and
    // not from the first parse.
    Ref again{CXMLDocument::Create()};
    ASSERT_TRUE(again.doc->LoadXmlUtf8(saved)) << saved;
    EXPECT_STREQ(again.doc->Doc().document_element().name(), "psf:PrintTicket");
  }
}

TEST_F(XmlHandlerTest, DocumentTypeDeclarationsAreNotApplied) {
  Ref doc{CXMLDocument::Create()};
  // Declares one entity that points to a file and one with its text given inline, then uses both
  // inside an element, so that replacing either would show in the element's text.
  const std::string text =
      "<!DOCTYPE t [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!ENTITY big \"xxxxxxxx\">]>"
      "<psf:PrintTicket xmlns:psf=\"" + kPsf + "\"><psf:ParameterInit name=\"a\">&e;&big;</psf:ParameterInit></psf:PrintTicket>";
  // The document type declaration does not stop the ticket from loading; what matters is that its
  // entities have no effect.
  ASSERT_TRUE(doc.doc->LoadXmlUtf8(text));
  CPTXmlHandler h;
  ASSERT_EQ(h.Attach(doc.doc), kSOk);
  PTNode init = h.Root().first_child();
  std::u16string content;
  h.GetText(init, &content);
  // "root:" would appear if the file had been read in, and the run of x if the inline entity had
  // been replaced. pugixml resolves the predefined entities and character references and leaves
  // other references as written.
  EXPECT_EQ(content.find(u"root:"), std::u16string::npos);
  EXPECT_EQ(content.find(u"xxxxxxxx"), std::u16string::npos);
}

}  // namespace
