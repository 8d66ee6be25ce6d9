#pragma once
// The one XML reader and writer of the system: a DOM document and the few
// operations its users need (elements by tag name, first child of a name,
// attribute text, node text, element creation). Texts go in and out as
// UTF-16.
//
// Nothing is validated on load: the documents read here declare no DTD
// or schema, so there is nothing to validate against.
//
// Node handles are plain references into the document; they stay valid as
// long as the CXMLAccess object lives. A null handle stands for "none".
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

using XmlNode = pugi::xml_node;
using XmlNodeList = std::vector<pugi::xml_node>;

// A failure of the document layer itself (for example an operation on a
// document that was never created). Distinct from the int codes the
// operations throw for bad arguments.
class CXMLAccessError : public std::runtime_error {
 public:
  static constexpr long kPointer = static_cast<long>(0x80004003L);  // no document
  CXMLAccessError(long code, const char* what) : std::runtime_error(what), code_(code) {}
  long Code() const { return code_; }

 private:
  long code_;
};

// Every element of that name below the node (not the node itself), in
// document order.
XmlNodeList DescendantElements(const XmlNode& node, std::string_view name);

// A reference-counted XML document that callers and the print-ticket
// provider hand each other: made with one reference, freed by the last
// Release. Texts are parsed without document type or external entities.
class CXMLDocument {
 public:
  static CXMLDocument* Create();
  unsigned long AddRef();
  unsigned long Release();

  // Replaces the content by the parsed text; false (and an empty
  // document) when it is not well-formed or has no root element.
  bool LoadXml(std::u16string_view text);
  bool LoadXmlUtf8(std::string_view text);
  // The document as UTF-8 text.
  std::string SaveXmlUtf8() const;
  std::u16string SaveXml() const;

  pugi::xml_document& Doc() { return document_; }
  const pugi::xml_document& Doc() const { return document_; }

 private:
  CXMLDocument() = default;
  ~CXMLDocument() = default;
  CXMLDocument(const CXMLDocument&) = delete;
  CXMLDocument& operator=(const CXMLDocument&) = delete;
  bool Parsed(const pugi::xml_parse_result& result);

  unsigned long references_ = 1;
  pugi::xml_document document_;
};

class CXMLAccess {
 public:
  CXMLAccess();
  virtual ~CXMLAccess();
  CXMLAccess(const CXMLAccess&) = delete;
  CXMLAccess& operator=(const CXMLAccess&) = delete;

  // Creates the document and loads the file; false when the file is missing
  // or not well-formed (the document then has no root element).
  bool LoadDocument(std::u16string_view path);
  // The same from the XML text itself.
  bool LoadDocumentText(std::u16string_view text);

  // Every element of that name below the root element, in document order;
  // nullopt when the document has no root element.
  std::optional<XmlNodeList> GetElementsByTagName(std::u16string_view name);
  // The same below a given element; nullopt for a null element.
  std::optional<XmlNodeList> GetElementsByTagName(XmlNode element, std::u16string_view name);
  // The first element of that name below the element in document order;
  // null when there is none or the element is null.
  XmlNode GetFirstElementByTagName(XmlNode element, std::u16string_view name);

  // First direct child element of that name, comments skipped; a null node
  // throws the int -1.
  XmlNode FindChildElement(XmlNode node, std::u16string_view name);

  // The attribute's value; empty for a null element or an absent attribute.
  std::u16string GetAttributeText(XmlNode element, std::u16string_view name);

  // All text below the node run together; a null node throws the int -1.
  std::u16string GetNodeValueText(XmlNode node);

  // The first node the XPath text selects; null without a document, for no
  // match or for a malformed expression.
  XmlNode SelectNode(std::u16string_view xpath);

  // A new element appended as the last child of the root; null without root.
  XmlNode CreateElement(std::u16string_view name);

  // Replaces the node's content by the text; a null node throws the int -1.
  bool SetNodeValueText(XmlNode node, std::u16string_view text);

  // All text below a node run together, as UTF-8.
  static std::string NodeText(const XmlNode& node);
  // Writes the document to the file (UTF-8); false when it cannot be
  // written. A document that was never created throws CXMLAccessError.
  bool SaveDocument(std::u16string_view path);

 protected:
  // The document, for derived classes that store it; null before LoadDocument.
  pugi::xml_document* Document() { return document_.get(); }

 private:
  pugi::xml_document& Doc();
  bool Loaded(const pugi::xml_parse_result& result);

  std::unique_ptr<pugi::xml_document> document_;
};
