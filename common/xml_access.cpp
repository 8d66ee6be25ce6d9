/*
 * Wraps pugixml behind UTF-16 text in two classes. CXMLAccess owns one document, replaced by each
 * load, and searches, reads and edits it through node handles that point into that document.
 * CXMLDocument is a reference-counted document that loads from memory and is written back as text.
 * Names and values are converted to UTF-8 on the way in, and returned text mostly back to UTF-16.
 * Failures are reported in several ways: false, an empty node, an empty optional, CXMLAccessError
 * when no document was loaded, or a thrown -1 from the node methods.
 */
#include "common/xml_access.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/text.h"

namespace {

std::string Narrow(std::u16string_view s) { return zel::ToUtf8(s); }

// An element or attribute name as UTF-8: a short ASCII name (the callers'
// names) is made on the stack, any other is converted.
class NameText {
 public:
  explicit NameText(std::u16string_view name) {
    if (name.size() < sizeof small_) {
      std::size_t i = 0;
      // The loop stops at a null or non-ASCII character. "Item" is copied whole and used from the
      // stack; a name with an accented letter stops early and is converted below.
      for (; i < name.size() && name[i] != 0 && name[i] < 0x80; ++i) small_[i] = static_cast<char>(name[i]);
      if (i == name.size()) {
        small_[i] = '\0';
        text_ = std::string_view(small_, i);
        return;
      }
    }
    big_ = Narrow(name);
    text_ = big_;
  }
  NameText(const NameText&) = delete;
  NameText& operator=(const NameText&) = delete;
  const char* c_str() const { return text_.data(); }
  std::string_view view() const { return text_; }

 private:
  char small_[64];
  std::string big_;
  std::string_view text_;
};

// Collects the text at every depth in document order: <a>x<b>y</b>z</a> gives "xyz". Comments and
// processing instructions add nothing. The recursion goes as deep as the elements are nested.
void AppendText(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    switch (c.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
        out += c.value();
        break;
      case pugi::node_element:
        AppendText(c, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

CXMLAccess::CXMLAccess() = default;
CXMLAccess::~CXMLAccess() = default;

pugi::xml_document& CXMLAccess::Doc() {
  if (!document_) throw CXMLAccessError(CXMLAccessError::kPointer, "no XML document");
  return *document_;
}

namespace {
// By default pugixml drops the declaration and comments; keeping them lets SaveDocument write them
// back.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
}

// After a failed parse an empty document stays in place, so Doc() does not throw and the searches
// simply find no root.
bool CXMLAccess::Loaded(const pugi::xml_parse_result& result) {
  if (!result) {
    document_->reset();
    return false;
  }
  return static_cast<bool>(document_->document_element());
}

bool CXMLAccess::LoadDocument(std::u16string_view path) {
  // The old document goes before the new one is parsed, so node handles taken from it are invalid
  // even when this load fails.
  document_ = std::make_unique<pugi::xml_document>();
  const std::filesystem::path p(Narrow(path));
  return Loaded(document_->load_file(p.c_str(), kParseOptions, pugi::encoding_auto));
}

bool CXMLAccess::SaveDocument(std::u16string_view path) {
  const std::filesystem::path p(Narrow(path));
  return Doc().save_file(p.c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}

bool CXMLAccess::LoadDocumentText(std::u16string_view text) {
  document_ = std::make_unique<pugi::xml_document>();
  // load_buffer takes a size in bytes, so 10 characters are passed as 20. The encoding is stated
  // and not detected from the content.
  return Loaded(document_->load_buffer(text.data(), text.size() * sizeof(char16_t), kParseOptions,
                                       pugi::encoding_utf16_le));
}

XmlNode CXMLAccess::SelectNode(std::u16string_view xpath) {
  if (!document_) return XmlNode();
  try {
    // An expression that selects an attribute also gives an empty node, since node() is empty for
    // an attribute match.
    return document_->select_node(Narrow(xpath).c_str()).node();
  } catch (const pugi::xpath_exception&) {
    return XmlNode();
  }
}

std::string CXMLAccess::NodeText(const XmlNode& node) {
  std::string text;
  // In pugixml an element has no value of its own; its text lies in child nodes and must be
  // gathered. Comments, text and the like carry theirs directly.
  if (node.type() == pugi::node_element || node.type() == pugi::node_document)
    AppendText(node, text);
  else
    text = node.value();
  return text;
}

std::optional<XmlNodeList> CXMLAccess::GetElementsByTagName(std::u16string_view name) {
  pugi::xml_node root = Doc().document_element();
  if (!root) return std::nullopt;
  // The search starts below the root, so asking for the root's own name does not return the root.
  // No match gives an empty list, while nullopt means there was no root.
  return DescendantElements(root, NameText(name).view());
}

std::optional<XmlNodeList> CXMLAccess::GetElementsByTagName(XmlNode element, std::u16string_view name) {
  if (!element || element.type() != pugi::node_element) return std::nullopt;
  return DescendantElements(element, NameText(name).view());
}

XmlNode CXMLAccess::GetFirstElementByTagName(XmlNode element, std::u16string_view name) {
  if (!element || element.type() != pugi::node_element) return XmlNode();
  const std::string wanted = Narrow(name);
  // find_node walks depth-first below the element and stops at the first match, which is the first
  // in document order.
  return element.find_node([&](const pugi::xml_node& n) { return n.type() == pugi::node_element && wanted == n.name(); });
}

XmlNodeList DescendantElements(const XmlNode& node, std::string_view name) {
  XmlNodeList list;
  // Depth-first pre-order walk below the node: document order.
  pugi::xml_node cur = node.first_child();
  while (cur) {
    // In <r><a><b/></a><c/></r>, starting from r, the walk visits a and b, climbs from b back to
    // a, moves on to c, and ends when the climb from c reaches r.
    if (cur.type() == pugi::node_element && name == cur.name()) list.push_back(cur);
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur && !cur.next_sibling() && cur != node) cur = cur.parent();
    // Stopping at the start node keeps the walk from going on to that node's own siblings.
    if (!cur || cur == node) break;
    cur = cur.next_sibling();
  }
  return list;
}

CXMLDocument* CXMLDocument::Create() {
  try {
    return new CXMLDocument();
  } catch (...) {
    return nullptr;
  }
}

unsigned long CXMLDocument::AddRef() { return ++references_; }

unsigned long CXMLDocument::Release() {
  // The count is copied first because the object is gone after delete this. A caller must not use
  // its pointer once 0 is returned.
  const unsigned long left = --references_;
  if (left == 0) delete this;
  return left;
}

bool CXMLDocument::Parsed(const pugi::xml_parse_result& result) {
  bool sound = result && document_.document_element();
  // A declaration ends at its first "?>", quoted or not: a value holding one
  // would be written back as text that no longer loads.
  for (pugi::xml_node c = document_.first_child(); sound && c; c = c.next_sibling()) {
    if (c.type() != pugi::node_declaration) continue;
    for (const pugi::xml_attribute& a : c.attributes())
      if (std::strstr(a.value(), "?>")) sound = false;
  }
  // A refused text leaves an empty document, not a partly loaded one.
  if (!sound) document_.reset();
  return sound;
}

namespace {
// No document type: its declarations are skipped, never applied.
constexpr unsigned kDocumentParseOptions = pugi::parse_default | pugi::parse_declaration;
}  // namespace

bool CXMLDocument::LoadXml(std::u16string_view text) {
  return Parsed(document_.load_buffer(text.data(), text.size() * sizeof(char16_t), kDocumentParseOptions,
                                      pugi::encoding_utf16_le));
}

bool CXMLDocument::LoadXmlUtf8(std::string_view text) {
  return Parsed(document_.load_buffer(text.data(), text.size(), kDocumentParseOptions, pugi::encoding_utf8));
}

std::string CXMLDocument::SaveXmlUtf8() const {
  // The declaration, comments and the root element: elements made in the
  // document but never placed in its tree are no part of its text.
  std::ostringstream out;
  // This is the first element at the top level; further elements beside it are skipped by the
  // loop.
  const pugi::xml_node root = document_.document_element();
  for (pugi::xml_node c = document_.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && c != root) continue;
    c.print(out, "  ", pugi::format_default, pugi::encoding_utf8);
  }
  return out.str();
}

std::u16string CXMLDocument::SaveXml() const { return zel::ToUtf16(SaveXmlUtf8()); }

// Looks at direct children only and throws -1 for an empty node; no match gives an empty node.
XmlNode CXMLAccess::FindChildElement(XmlNode node, std::u16string_view name) {
  if (!node) throw -1;
  const NameText wanted(name);
  const std::string_view n = wanted.view();
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_comment) continue;
    // The first child with the name settles the result. Declarations and processing instructions
    // have names too, so one that matches first gives an empty node even if an element of that
    // name follows.
    if (n == c.name()) return c.type() == pugi::node_element ? c : XmlNode();
  }
  return XmlNode();
}

// A missing element, a missing attribute and an empty value all give an empty string.
std::u16string CXMLAccess::GetAttributeText(XmlNode element, std::u16string_view name) {
  if (!element) return {};
  pugi::xml_attribute a = element.attribute(NameText(name).c_str());
  if (!a) return {};
  return zel::ToUtf16(a.value());
}

std::u16string CXMLAccess::GetNodeValueText(XmlNode node) {
  if (!node) throw -1;
  try {
    return zel::ToUtf16(NodeText(node));
  } catch (...) {
    throw -1;
  }
}

XmlNode CXMLAccess::CreateElement(std::u16string_view name) {
  pugi::xml_node root = Doc().document_element();
  if (!root) return XmlNode();
  // The new element becomes the root's last child at once, so a later save includes it.
  return root.append_child(Narrow(name).c_str());
}

bool CXMLAccess::SetNodeValueText(XmlNode node, std::u16string_view text) {
  if (!node) throw -1;
  try {
    if (node.type() == pugi::node_element) {
      while (node.first_child()) node.remove_child(node.first_child());
      // All former children, nested elements included, are gone by now, while attributes stay.
      // Empty text adds no node and leaves the element empty.
      if (!text.empty() && !node.append_child(pugi::node_pcdata).set_value(Narrow(text).c_str())) throw -1;
    } else if (!node.set_value(Narrow(text).c_str())) {
      throw -1;
    }
  } catch (...) {
    throw -1;
  }
  return true;
}
