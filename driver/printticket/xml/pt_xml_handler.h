#pragma once
// Reading and writing of PrintTicket and PrintCapabilities documents.
// Element names and the values of name attributes are (local name,
// namespace URI) pairs, qualified through a table of the prefixes the
// document itself declares, so a ticket with other prefixes for the same
// namespaces is read and written with its own. The documents carry no
// namespace model of their own: "xmlns:p" declarations are attributes and
// a qualified name is the element's name as written.
//
// Results: 0 done, 1 (S_FALSE) something looked for is absent, E_INVALIDARG
// for null arguments, E_FAIL for a missing document, root or table.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/xml_access.h"
#include "driver/printticket/query/keyword_key.h"
#include "driver/support/hresult.h"

using PTNode = pugi::xml_node;
using PTNodeList = std::vector<pugi::xml_node>;

class CPTNamespaceTable {
 public:
  // A pair already in the table keeps its flag.
  zel::drv::HResult Add(const char16_t* prefix, const char16_t* uri, std::int32_t flag);
  // 1 for a pair not in the table.
  zel::drv::HResult MarkDeclared(const char16_t* prefix, const char16_t* uri);
  // The first pair in table order with the URI (flag may be null); 1 none.
  zel::drv::HResult FindPrefix(const char16_t* uri, std::u16string* prefix, std::int32_t* flag);
  // The first pair in table order with the prefix; 1 none.
  zel::drv::HResult FindUri(const char16_t* prefix, std::u16string* uri);
  // Grows with every pair added and every flag set.
  std::uint64_t Changes() const { return changes_; }

 private:
  using Pair = std::pair<std::u16string, std::u16string>;
  // Texts hashed and compared as their bytes, looked up without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const noexcept;
    std::size_t operator()(const Pair& p) const noexcept;
  };
  struct TextEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
    bool operator()(const Pair& a, const Pair& b) const noexcept;
  };
  using Index = std::unordered_map<std::u16string, std::size_t, TextHash, TextEqual>;
  // The position in list_ of the first pair with a URI, or with a prefix:
  // trusted only while indexed_ (an index that failed to grow is not).
  static std::size_t Position(const Index& index, const char16_t* key, std::size_t none);
  std::vector<Pair> list_;
  std::unordered_map<Pair, std::int32_t, TextHash, TextEqual> declared_;
  Index first_of_uri_, first_of_prefix_;
  bool indexed_ = true;
  std::uint64_t changes_ = 0;
};

class CXmlHandlerBase {
 public:
  CXmlHandlerBase() = default;
  virtual ~CXmlHandlerBase();
  CXmlHandlerBase(const CXmlHandlerBase&) = delete;
  CXmlHandlerBase& operator=(const CXmlHandlerBase&) = delete;

  zel::drv::HResult DeclareNamespace(const char16_t* prefix, const char16_t* uri);
  zel::drv::HResult ReadNamespaceDeclarations();
  zel::drv::HResult GetQualifiedName(const char16_t* local, const char16_t* uri, std::u16string* out);
  static zel::drv::HResult SplitQualifiedName(const char16_t* qualified, std::u16string* prefix,
                                              std::u16string* local);
  // The element is made in the document (null: the handler's own) but not
  // placed in its tree; AppendChild or ReplaceChild places it.
  zel::drv::HResult CreateFrameworkElement(CXMLDocument* document, const char16_t* local, PTNode* out);
  zel::drv::HResult AppendChild(PTNode parent, PTNode child);
  zel::drv::HResult RemoveChild(PTNode parent, PTNode child);
  zel::drv::HResult ReplaceChild(PTNode parent, PTNode new_child, PTNode old_child);
  zel::drv::HResult SetAttribute(CXMLDocument* document, PTNode element, const char16_t* local, const char16_t* uri,
                                 const char16_t* value);
  zel::drv::HResult GetAttribute(PTNode node, const char16_t* local, const char16_t* uri, std::u16string* value);
  // 0 when the attribute's text equals the value name (qualified when a
  // value URI is given), 1 when it differs or is absent.
  zel::drv::HResult AttributeEquals(PTNode node, const char16_t* name, const char16_t* name_uri,
                                    const char16_t* value, const char16_t* value_uri);
  // Every descendant element of the framework's tag, in document order.
  zel::drv::HResult SelectFrameworkElements(PTNode element, const char16_t* local, PTNodeList* out);
  zel::drv::HResult AppendText(PTNode parent, const char16_t* local, const char16_t* uri);
  zel::drv::HResult GetText(PTNode node, std::u16string* text);
  // A new document holding only its XML declaration; one reference.
  zel::drv::HResult CreateDocument(CXMLDocument** out);
  zel::drv::HResult CreatePrintCapabilitiesRoot(CXMLDocument* document, PTNode* root);

  CXMLDocument* Document() const { return document_; }
  PTNode Root() const { return root_; }
  CPTNamespaceTable* Table() const { return table_.get(); }

 protected:
  // Releases document and root and destroys the table.
  void Detach();
  // Makes the table when there is none.
  zel::drv::HResult EnsureTable();

  // Whether the root's attributes and the table are as the last Attach of
  // the document left them.
  bool AsAttached(CXMLDocument* document) const;
  // Notes the root's attributes and the table's changes after an Attach.
  void NoteAttached();

  CXMLDocument* document_ = nullptr;
  PTNode root_;
  std::unique_ptr<CPTNamespaceTable> table_;

 private:
  bool attached_ = false;  // the notes below hold
  std::vector<std::pair<std::string, std::string>> attached_attributes_;  // name and value
  std::uint64_t attached_changes_ = 0;
};

class CPTXmlHandler : public CXmlHandlerBase {
 public:
  // Modes of CreateNamedElement: 1 leaves the element for the caller to
  // place, 2 appends it to the parent.
  static constexpr int kUnattached = 1;
  static constexpr int kAppend = 2;

  // Reads the document's declarations and declares the standard namespaces
  // it lacks. The same document attached again with its root's attributes
  // and the table unchanged keeps the table it has: reading it anew would
  // make the same one.
  zel::drv::HResult Attach(CXMLDocument* document);
  zel::drv::HResult RegisterStandardNamespaces();
  zel::drv::HResult DeclareStandardNamespaces();
  zel::drv::HResult CollectKeywords(PTNode parent, const char16_t* element_name, NVInkKeyList* keys);
  zel::drv::HResult CreateNamedElement(const char16_t* kind, const char16_t* name, const char16_t* name_uri,
                                       PTNode* out, PTNode parent, int mode);
  zel::drv::HResult CreateFeature(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out, int mode);
  zel::drv::HResult CreateOption(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out);
  zel::drv::HResult CreateProperty(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out);
  zel::drv::HResult CreateScoredProperty(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out);
  zel::drv::HResult CreateParameterDef(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out);
  zel::drv::HResult AddParameterRef(PTNode parent, const char16_t* name);
  zel::drv::HResult CreateValue(PTNode parent, const char16_t* type, PTNode* out);
  zel::drv::HResult AddValue(PTNode parent, const char16_t* text, const char16_t* text_uri, const char16_t* type);
  zel::drv::HResult AddIntegerValue(PTNode parent, std::int32_t value);
  zel::drv::HResult AddBooleanValue(PTNode parent, bool value);
  zel::drv::HResult AddDisplayName(PTNode parent, const char16_t* text);
  zel::drv::HResult SetConstrained(PTNode element, const char16_t* value, const char16_t* value_uri);
  // The first element of the kind below the parent (null: the root), at any
  // depth, whose name attribute is the qualified name; 1 none.
  zel::drv::HResult FindElement(PTNode parent, const char16_t* kind, const char16_t* name, const char16_t* uri,
                                PTNode* out);
  zel::drv::HResult FindParameterInit(const char16_t* name, const char16_t* uri, PTNode* out);
  zel::drv::HResult FindScoredProperty(PTNode parent, const char16_t* name, PTNode* out);
  zel::drv::HResult GetOptionName(PTNode feature, std::u16string* local, std::u16string* uri);
  zel::drv::HResult GetValue(PTNode element, std::u16string* text, const char16_t* type);
  // The Value of type integer read as a base-10 number (leading blanks and
  // a sign allowed, stopping at the first other character; no digits give
  // 0), limited to the 32-bit range.
  zel::drv::HResult GetIntegerValue(PTNode element, std::int32_t* value);
};
