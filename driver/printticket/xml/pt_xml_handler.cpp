/*
 * Wraps a pugixml document so print-schema elements can be read and built by namespace URI and
 * local name instead of by prefix. Attach takes a reference on a document, fills the namespace
 * table from the declarations on its root element and adds the standard ones the root lacks. From
 * then on GetQualifiedName turns a URI and a local name into the prefixed text that searches,
 * attribute access and element creation work with. New elements start at the top level of the
 * document and are then moved under their parent. Negative results are failures, while kSFalse
 * means that nothing was found or that there was nothing to do.
 */
#include "driver/printticket/xml/pt_xml_handler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "driver/printticket/query/print_schema_namespaces.h"
#include "platform/text.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kSFalse;
using zel::drv::kSOk;

// Both pointers refer to constants and are never freed here.
struct StandardNamespace {
  const char16_t* prefix;
  const char16_t* uri;
};

// The namespaces the driver writes, in the order they are declared.
constexpr std::array<StandardNamespace, 6> kStandardNamespaces = {{
    {ptns::kFrameworkPrefix, ptns::kFramework},
    {ptns::kSchemaInstancePrefix, ptns::kSchemaInstance},
    {ptns::kSchemaPrefix, ptns::kSchema},
    {ptns::kPrivatePrefix, ptns::kPrivate},
    {ptns::kKeywordsPrefix, ptns::kKeywords},
    {ptns::kBidiExtensionsPrefix, ptns::kBidiExtensions},
}};

// The colon is part of the match, so a default declaration, plain "xmlns", is not taken for a
// prefixed one.
constexpr std::string_view kXmlnsPrefix = "xmlns:";

std::string Utf8(std::u16string_view s) { return zel::ToUtf8(s); }
std::u16string Utf16(std::string_view s) { return zel::ToUtf16(s); }

// Runs a step that may run out of memory inside the string or DOM layer.
template <typename Step>
HResult Guarded(Step&& step) {
  // Turns exceptions into result codes, so a caller sees only an HResult from the step. Whatever
  // the step changed before it threw stays changed; nothing is rolled back here.
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;
  } catch (...) {
    return kEFail;
  }
}

// A prefix that can stand before a local name in an element's name: a
// name without ":" that does not start with a digit, "-" or ".".
bool IsPrefix(std::string_view p) {
  if (p.empty()) return false;
  const auto start = [](unsigned char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are let through without
    // decoding, so non-ASCII prefixes are accepted.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  };
  if (!start(static_cast<unsigned char>(p[0]))) return false;
  for (const char ch : p) {
    const auto c = static_cast<unsigned char>(ch);
    if (!start(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

// Texts compared as their bytes, not character by character.
bool SameText(std::u16string_view a, std::u16string_view b) {
  // The sizes are compared first, so memcmp never reads past the shorter text. Case and equivalent
  // Unicode spellings count as differences.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The document a node belongs to, for the check that a child and its new
// parent share one.
PTNode DocumentOf(PTNode node) { return node.root(); }

}  // namespace

// ---- Namespace table ----

HResult CPTNamespaceTable::Add(const char16_t* prefix, const char16_t* uri, std::int32_t flag) {
  // Records a prefix and URI pair once. A pair that is already known keeps its old flag, so adding
  // it again with 0 does not undo an earlier 1; only MarkDeclared raises the flag.
  if (!prefix || !uri) return kEInvalidArg;
  return Guarded([&] {
    Pair pair{prefix, uri};
    if (declared_.contains(pair)) return kSOk;
    // Counted before the list grows, so even an Add that then runs out of memory makes AsAttached
    // reject its remembered state.
    ++changes_;
    list_.push_back(pair);
    try {
      declared_.try_emplace(std::move(pair), flag);
    } catch (...) {
      // The pair is already in list_ but in neither index, so lookups have to scan the list from
      // now on to see it.
      indexed_ = false;
      throw;
    }
    try {
      // The key is read back from list_ because pair has been moved from. try_emplace keeps an
      // existing entry, so the first pair added wins: with "a" and then "b" bound to one URI,
      // FindPrefix goes on answering "a".
      first_of_uri_.try_emplace(list_.back().second, list_.size() - 1);
      first_of_prefix_.try_emplace(list_.back().first, list_.size() - 1);
    } catch (...) {
      indexed_ = false;  // the lists are searched from then on
    }
    return kSOk;
  });
}

// Sets the flag that says the document itself carries this declaration. The pair must have been
// added before; an unknown one gives kSFalse and is not created.
HResult CPTNamespaceTable::MarkDeclared(const char16_t* prefix, const char16_t* uri) {
  if (!prefix || !uri) return kEInvalidArg;
  return Guarded([&] {
    auto it = declared_.find(Pair{prefix, uri});
    if (it == declared_.end()) return kSFalse;
    ++changes_;
    it->second = 1;
    return kSOk;
  });
}

// Gives the first prefix recorded for a URI, whether or not it is declared in the document yet;
// callers that care pass flag. On kSFalse neither output is written.
HResult CPTNamespaceTable::FindPrefix(const char16_t* uri, std::u16string* prefix, std::int32_t* flag) {
  if (!uri || !prefix) return kEInvalidArg;
  return Guarded([&] {
    if (indexed_) {
      // The list size serves as the "not found" value, since no valid position can equal it.
      const std::size_t at = Position(first_of_uri_, uri, list_.size());
      if (at == list_.size()) return kSFalse;
      *prefix = list_[at].first;
      if (flag) *flag = declared_[list_[at]];
      return kSOk;
    }
    // Walking from the front gives the same first match as the index would.
    for (const Pair& pair : list_) {
      if (pair.second != uri) continue;
      *prefix = pair.first;
      if (flag) *flag = declared_[pair];
      return kSOk;
    }
    return kSFalse;
  });
}

// Looks the key up as a view, and returns none when it is absent.
std::size_t CPTNamespaceTable::Position(const Index& index, const char16_t* key, std::size_t none) {
  const auto it = index.find(std::u16string_view(key));
  return it == index.end() ? none : it->second;
}

// Hashing through a view gives equal text the same hash whether it is held as a string or as a
// view, which TextEqual relies on to be asked at all.
std::size_t CPTNamespaceTable::TextHash::operator()(std::u16string_view s) const noexcept {
  return std::hash<std::u16string_view>{}(s);
}

std::size_t CPTNamespaceTable::TextHash::operator()(const Pair& p) const noexcept {
  // The multiplier makes the order matter, so swapping prefix and URI normally gives another hash.
  return (*this)(p.first) * 31 + (*this)(p.second);
}

bool CPTNamespaceTable::TextEqual::operator()(std::u16string_view a, std::u16string_view b) const noexcept {
  return SameText(a, b);
}

bool CPTNamespaceTable::TextEqual::operator()(const Pair& a, const Pair& b) const noexcept {
  return (*this)(a.first, b.first) && (*this)(a.second, b.second);
}

// The reverse of FindPrefix, used to resolve the prefix found in an attribute value. The first URI
// recorded for the prefix is the one returned.
HResult CPTNamespaceTable::FindUri(const char16_t* prefix, std::u16string* uri) {
  if (!prefix || !uri) return kEInvalidArg;
  return Guarded([&] {
    if (indexed_) {
      const std::size_t at = Position(first_of_prefix_, prefix, list_.size());
      if (at == list_.size()) return kSFalse;
      *uri = list_[at].second;
      return kSOk;
    }
    for (const Pair& pair : list_) {
      if (pair.first != prefix) continue;
      *uri = pair.second;
      return kSOk;
    }
    return kSFalse;
  });
}

// ---- DOM wrapper ----

CXmlHandlerBase::~CXmlHandlerBase() { Detach(); }

// Returns the handler to its empty state and may be called repeatedly. The root handle is dropped
// before the reference because it points into the document's memory, which the release may free.
// The table goes too, since its prefixes hold for that document only.
void CXmlHandlerBase::Detach() {
  attached_ = false;
  root_ = PTNode();
  if (document_) document_->Release();
  document_ = nullptr;
  table_.reset();
}

// Tells whether Attach can be skipped because nothing it depends on has changed: the same
// document, the same root element, no table change since NoteAttached, and the same root
// attributes in the same order. Edits deeper in the tree do not matter, as declarations are read
// from the root only.
bool CXmlHandlerBase::AsAttached(CXMLDocument* document) const {
  if (!attached_ || !document || document != document_ || !table_ || table_->Changes() != attached_changes_ ||
      !root_ || root_ != document->Doc().document_element())
    return false;
  auto noted = attached_attributes_.begin();
  for (pugi::xml_attribute a = root_.first_attribute(); a; a = a.next_attribute(), ++noted)
    if (noted == attached_attributes_.end() || noted->first != a.name() || noted->second != a.value()) return false;
  // Noted attributes left over mean that some were removed from the root since.
  return noted == attached_attributes_.end();
}

// Remembers the state AsAttached compares with. It has to run after the standard declarations are
// written, because they change both the table counter and the root's attributes.
void CXmlHandlerBase::NoteAttached() {
  attached_ = false;
  if (!table_ || !root_) return;
  try {
    attached_attributes_.clear();
    for (pugi::xml_attribute a = root_.first_attribute(); a; a = a.next_attribute())
      attached_attributes_.emplace_back(a.name(), a.value());
  } catch (...) {
    // Running out of memory here is not reported: attached_ stays false and the next Attach simply
    // does the full work again.
    return;
  }
  attached_changes_ = table_->Changes();
  attached_ = true;
}

// Creates the table on first use and leaves an existing one, with its pairs, alone.
HResult CXmlHandlerBase::EnsureTable() {
  if (table_) return kSOk;
  attached_ = false;
  try {
    table_ = std::make_unique<CPTNamespaceTable>();
  } catch (...) {
    return kEOutOfMemory;
  }
  return kSOk;
}

HResult CXmlHandlerBase::ReadNamespaceDeclarations() {
  if (!root_) return kEFail;
  // With no attributes there is nothing to read, and the table is left as it was. Attach takes
  // kSFalse as success and goes on to write the standard namespaces.
  if (!root_.first_attribute()) return kSFalse;
  attached_ = false;
  // Starts from an empty table so that pairs from an earlier reading cannot supply prefixes this
  // root does not declare.
  table_.reset();
  if (EnsureTable() != kSOk) return kEOutOfMemory;
  return Guarded([&] {
    for (pugi::xml_attribute a = root_.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view name = a.name();
      if (!name.starts_with(kXmlnsPrefix)) continue;
      // A declaration no element name could use declares nothing.
      if (!IsPrefix(name.substr(kXmlnsPrefix.size()))) continue;
      // The flag is 1 because the declaration is already in the document, so DeclareNamespace will
      // not write it again.
      const HResult hr = table_->Add(Utf16(name.substr(kXmlnsPrefix.size())).c_str(), Utf16(a.value()).c_str(), 1);
      if (hr < 0) return hr;
    }
    return kSOk;
  });
}

// Makes sure the root declares the URI under some prefix, not necessarily the one asked for. If
// the document already binds "x" to it, the call succeeds without writing anything and later names
// are built with "x".
HResult CXmlHandlerBase::DeclareNamespace(const char16_t* prefix, const char16_t* uri) {
  if (!prefix || !uri) return kEInvalidArg;
  if (!table_ || !document_ || !root_) return kEFail;
  return Guarded([&] {
    std::u16string known;
    std::int32_t declared = 0;
    const HResult found = table_->FindPrefix(uri, &known, &declared);
    if (found < 0) return found;
    if (found == kSOk && declared) return kSOk;
    // A prefix the document already binds to another namespace cannot be
    // declared again without changing what its elements mean.
    const std::string name = std::string(kXmlnsPrefix) + Utf8(prefix);
    pugi::xml_attribute a = root_.attribute(name.c_str());
    if (a && Utf16(a.value()) != uri) return kEFail;
    // Entered with flag 0 and raised to 1 only once the attribute is written. If the write fails,
    // the URI still counts as undeclared and a later call tries again.
    HResult hr = table_->Add(prefix, uri, 0);
    if (hr < 0) return hr;
    if (!a) a = root_.append_attribute(name.c_str());
    if (!a || !a.set_value(Utf8(uri).c_str())) return kEFail;
    hr = table_->MarkDeclared(prefix, uri);
    return hr == kSOk ? kSOk : kEFail;
  });
}

// Builds "prefix:local" with the first prefix known for the URI; if "p" is bound to it, "Value"
// becomes "p:Value". A URI missing from the table is a failure here, not kSFalse. The result is
// moved to out at the end, so a failure leaves out as it was.
HResult CXmlHandlerBase::GetQualifiedName(const char16_t* local, const char16_t* uri, std::u16string* out) {
  if (!local || !uri || !out) return kEInvalidArg;
  if (!table_) return kEFail;
  return Guarded([&] {
    std::u16string prefix;
    const HResult hr = table_->FindPrefix(uri, &prefix, nullptr);
    if (hr != kSOk) return hr < 0 ? hr : kEFail;
    const std::u16string_view name(local);
    std::u16string qualified;
    qualified.reserve(prefix.size() + 1 + name.size());
    qualified.append(prefix).append(1, u':').append(name);
    *out = std::move(qualified);
    return kSOk;
  });
}

HResult CXmlHandlerBase::SplitQualifiedName(const char16_t* qualified, std::u16string* prefix,
                                            std::u16string* local) {
  if (!qualified || !prefix || !local) return kEInvalidArg;
  return Guarded([&] {
    const std::u16string_view q(qualified);
    // Splits at the first colon: "a:b" gives "a" and "b", "b" gives an empty prefix, and "a:b:c"
    // gives "a" and "b:c".
    const std::size_t colon = q.find(u':');
    if (colon == std::u16string_view::npos) {
      prefix->clear();
      *local = q;
    } else {
      *prefix = q.substr(0, colon);
      *local = q.substr(colon + 1);
    }
    return kSOk;
  });
}

// Makes an element named in the framework namespace, in the given document or, for null, the
// attached one. The table must already know that namespace. The caller has to move the element
// into place or remove it, since it stays at the top level until then.
HResult CXmlHandlerBase::CreateFrameworkElement(CXMLDocument* document, const char16_t* local, PTNode* out) {
  if (!local || !out) return kEInvalidArg;
  CXMLDocument* doc = document ? document : document_;
  if (!doc) return kEFail;
  return Guarded([&] {
    std::u16string qualified;
    const HResult hr = GetQualifiedName(local, ptns::kFramework, &qualified);
    if (hr != kSOk) return hr;
    // Made at the document's top level after its root: outside the tree
    // that searches walk and that the document's text holds.
    PTNode element = doc->Doc().append_child(Utf8(qualified).c_str());
    if (!element) return kEFail;
    *out = element;
    return kSOk;
  });
}

// Moves the child with its whole subtree instead of copying it, so it leaves its former parent and
// the caller's handle still refers to it.
HResult CXmlHandlerBase::AppendChild(PTNode parent, PTNode child) {
  if (!parent || !child) return kEInvalidArg;
  if (DocumentOf(parent) != DocumentOf(child)) return kEFail;
  return parent.append_move(child) ? kSOk : kEFail;
}

HResult CXmlHandlerBase::RemoveChild(PTNode parent, PTNode child) {
  if (!parent || !child) return kEInvalidArg;
  // Only a direct child is accepted. Removing it destroys its subtree, so handles into that
  // subtree must not be used afterwards.
  if (child.parent() != parent) return kEInvalidArg;
  return parent.remove_child(child) ? kSOk : kEFail;
}

HResult CXmlHandlerBase::ReplaceChild(PTNode parent, PTNode new_child, PTNode old_child) {
  if (!parent || !new_child || !old_child) return kEInvalidArg;
  // Replacing a node by itself is refused, because the removal below would destroy the node that
  // was meant to stay.
  if (old_child.parent() != parent || DocumentOf(parent) != DocumentOf(new_child) || new_child == old_child)
    return kEFail;
  // The new child goes in while the old one still marks the position. If the move fails, the old
  // child is still there.
  if (!parent.insert_move_before(new_child, old_child)) return kEFail;
  return parent.remove_child(old_child) ? kSOk : kEFail;
}

// Creates the attribute or overwrites its value. With a null uri the local name is used as it
// stands; otherwise the URI must be in the table.
HResult CXmlHandlerBase::SetAttribute(CXMLDocument* document, PTNode element, const char16_t* local,
                                      const char16_t* uri, const char16_t* value) {
  if (!element || !local || !value) return kEInvalidArg;
  if ((!document && !document_) || !table_) return kEFail;
  if (element.type() != pugi::node_element) return kEInvalidArg;
  return Guarded([&] {
    std::u16string name = local;
    if (uri) {
      const HResult hr = GetQualifiedName(local, uri, &name);
      if (hr != kSOk) return hr;
    }
    const std::string n = Utf8(name);
    pugi::xml_attribute a = element.attribute(n.c_str());
    if (!a) a = element.append_attribute(n.c_str());
    return a && a.set_value(Utf8(value).c_str()) ? kSOk : kEFail;
  });
}

HResult CXmlHandlerBase::GetAttribute(PTNode node, const char16_t* local, const char16_t* uri,
                                      std::u16string* value) {
  if (!node || !local || !value) return kEInvalidArg;
  // Text, comments and other non-element nodes carry no attributes, so they count as "not found"
  // and a caller looping over children can go on.
  if (node.type() != pugi::node_element) return kSFalse;
  return Guarded([&] {
    std::u16string name = local;
    if (uri) {
      const HResult hr = GetQualifiedName(local, uri, &name);
      if (hr != kSOk) return hr;
    }
    pugi::xml_attribute a = node.attribute(Utf8(name).c_str());
    // A missing attribute leaves value untouched, while one that is present but empty gives kSOk
    // and an empty string.
    if (!a) return kSFalse;
    *value = Utf16(a.value());
    return kSOk;
  });
}

// Compares an attribute with a plain value or, when value_uri is given, with a qualified name. The
// stored text has to use the prefix the table gives for that URI. A missing attribute is unequal,
// not an error.
HResult CXmlHandlerBase::AttributeEquals(PTNode node, const char16_t* name, const char16_t* name_uri,
                                         const char16_t* value, const char16_t* value_uri) {
  if (!node || !name || !value) return kEInvalidArg;
  return Guarded([&] {
    std::u16string expected = value;
    if (value_uri) {
      const HResult hr = GetQualifiedName(value, value_uri, &expected);
      if (hr != kSOk) return hr;
    }
    std::u16string text;
    const HResult hr = GetAttribute(node, name, name_uri, &text);
    if (hr < 0) return hr;
    return hr == kSOk && SameText(text, expected) ? kSOk : kSFalse;
  });
}

// Elements are selected by their prefixed name as text, which is why the table must match the
// document's own prefixes before any search.
HResult CXmlHandlerBase::SelectFrameworkElements(PTNode element, const char16_t* local, PTNodeList* out) {
  if (!element || !local || !out) return kEInvalidArg;
  return Guarded([&] {
    std::u16string qualified;
    const HResult hr = GetQualifiedName(local, ptns::kFramework, &qualified);
    if (hr != kSOk) return hr;
    *out = DescendantElements(element, Utf8(qualified));
    return kSOk;
  });
}

// Adds a text node. With a uri the text itself becomes a qualified name, for values that name a
// keyword instead of holding plain text.
HResult CXmlHandlerBase::AppendText(PTNode parent, const char16_t* local, const char16_t* uri) {
  if (!parent || !local) return kEInvalidArg;
  return Guarded([&] {
    std::u16string text = local;
    if (uri && table_) {
      const HResult hr = GetQualifiedName(local, uri, &text);
      if (hr != kSOk) return hr;
    }
    PTNode node = parent.append_child(pugi::node_pcdata);
    return node && node.set_value(Utf8(text).c_str()) ? kSOk : kEFail;
  });
}

HResult CXmlHandlerBase::GetText(PTNode node, std::u16string* text) {
  if (!node || !text) return kEInvalidArg;
  return Guarded([&] {
    const std::string t = CXMLAccess::NodeText(node);
    // Empty text is told apart by kSFalse, but the output is still cleared, so callers may treat
    // both results as success.
    if (t.empty()) {
      text->clear();
      return kSFalse;
    }
    *text = Utf16(t);
    return kSOk;
  });
}

// Builds a document that holds only the XML declaration. On success the caller gets the reference
// and must release it; on failure it is released here and out is not written.
HResult CXmlHandlerBase::CreateDocument(CXMLDocument** out) {
  if (!out) return kEInvalidArg;
  CXMLDocument* doc = CXMLDocument::Create();
  if (!doc) return kEFail;
  const HResult hr = Guarded([&] {
    PTNode declaration = doc->Doc().append_child(pugi::node_declaration);
    if (!declaration) return kEFail;
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    return kSOk;
  });
  if (hr != kSOk) {
    doc->Release();
    return kEFail;
  }
  *out = doc;
  return kSOk;
}

// Adds the root element to a document that need not be attached. The table must already hold the
// framework namespace, which RegisterStandardNamespaces provides. The namespace declarations are
// not written here; attaching the document afterwards does that.
HResult CXmlHandlerBase::CreatePrintCapabilitiesRoot(CXMLDocument* document, PTNode* root) {
  if (!document || !root) return kEInvalidArg;
  PTNode element;
  HResult hr = CreateFrameworkElement(document, u"PrintCapabilities", &element);
  if (hr != kSOk) return hr;
  // The root goes before any element made but not yet placed.
  PTNode first_element;
  // document_element() returns the first element at the top level, so an element waiting there
  // ahead of the new root would be taken for the root.
  for (PTNode c = document->Doc().first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && c != element) {
      first_element = c;
      break;
    }
  if (first_element && !document->Doc().insert_move_before(element, first_element)) return kEFail;
  *root = element;
  return kSOk;
}

// ---- Print-schema handler ----

HResult CPTXmlHandler::Attach(CXMLDocument* document) {
  if (!document) return kEInvalidArg;
  // Skips rereading the declarations when the same document is attached again unchanged.
  if (AsAttached(document)) return kSOk;
  // The reference is taken before Detach, because the handler may hold the last one on this very
  // document and would otherwise free it.
  document->AddRef();
  Detach();
  document_ = document;
  root_ = document->Doc().document_element();
  if (!root_) {
    Detach();
    return kEFail;
  }
  const HResult hr = ReadNamespaceDeclarations();
  if (hr < 0) {
    Detach();
    return hr;
  }
  const HResult declared = DeclareStandardNamespaces();
  // Noted only after full success; after a failure the next Attach reads the root again.
  if (declared == kSOk) NoteAttached();
  return declared;
}

// Fills the table without touching any document, so that names can be built before a root exists.
// The flag 0 leaves the declarations still to be written.
HResult CPTXmlHandler::RegisterStandardNamespaces() {
  if (EnsureTable() != kSOk) return kEOutOfMemory;
  for (const StandardNamespace& ns : kStandardNamespaces) {
    const HResult hr = table_->Add(ns.prefix, ns.uri, 0);
    if (hr < 0) return hr;
  }
  return kSOk;
}

// Writes the standard namespaces that the root does not declare yet. It stops at the first
// failure, for example when the root binds one of the standard prefixes to another URI;
// declarations written before that remain.
HResult CPTXmlHandler::DeclareStandardNamespaces() {
  if (!root_) return kEFail;
  if (EnsureTable() != kSOk) return kEOutOfMemory;
  for (const StandardNamespace& ns : kStandardNamespaces) {
    const HResult hr = DeclareNamespace(ns.prefix, ns.uri);
    if (hr < 0) return hr;
  }
  return kSOk;
}

// Appends the keyword named by each matching direct child, as local name and URI. Deeper
// descendants are not visited, and keys is not cleared first, so several calls can gather into one
// list.
HResult CPTXmlHandler::CollectKeywords(PTNode parent, const char16_t* element_name, NVInkKeyList* keys) {
  if (!parent || !element_name || !keys) return kEInvalidArg;
  if (!table_) return kEFail;
  return Guarded([&] {
    for (PTNode child = parent.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      std::u16string prefix, local;
      SplitQualifiedName(Utf16(child.name()).c_str(), &prefix, &local);
      // The element's prefix is ignored here; only the local part has to match.
      if (local != element_name) continue;
      std::u16string value;
      const HResult hr = GetAttribute(child, u"name", nullptr, &value);
      if (hr < 0) return hr;
      if (hr != kSOk) continue;
      SplitQualifiedName(value.c_str(), &prefix, &local);
      std::u16string uri;
      // A name whose prefix cannot be resolved is skipped, since its keyword would have no URI to
      // identify it.
      if (table_->FindUri(prefix.c_str(), &uri) != kSOk) continue;
      keys->push_back({local, uri});
    }
    return kSOk;
  });
}

// Shared by the Create methods below. The name is set while the element is still at the top level,
// so a half-built element never appears under parent. With a mode other than kAppend the element
// stays at the top level and the caller must place it.
HResult CPTXmlHandler::CreateNamedElement(const char16_t* kind, const char16_t* name, const char16_t* name_uri,
                                          PTNode* out, PTNode parent, int mode) {
  if (!kind || !out || (mode == kAppend && !parent)) return kEInvalidArg;
  PTNode element;
  HResult hr = CreateFrameworkElement(nullptr, kind, &element);
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  const auto fail = [&](HResult result) {
    // The removal goes through the element's current parent, so no stray element is left in the
    // document after a failure.
    element.parent().remove_child(element);
    *out = PTNode();
    return result < 0 ? result : kEFail;
  };
  if (name) {
    std::u16string value = name;
    if (name_uri) {
      hr = GetQualifiedName(name, name_uri, &value);
      if (hr != kSOk) return fail(hr);
    }
    hr = SetAttribute(nullptr, element, u"name", nullptr, value.c_str());
    if (hr != kSOk) return fail(hr);
  }
  if (mode == kAppend) {
    hr = AppendChild(parent, element);
    if (hr != kSOk) return fail(hr);
  }
  *out = element;
  return kSOk;
}

HResult CPTXmlHandler::CreateFeature(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out,
                                     int mode) {
  return CreateNamedElement(u"Feature", name, uri, out, parent, mode);
}

HResult CPTXmlHandler::CreateOption(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out) {
  return CreateNamedElement(u"Option", name, uri, out, parent, kAppend);
}

HResult CPTXmlHandler::CreateProperty(PTNode parent, const char16_t* name, const char16_t* uri, PTNode* out) {
  return CreateNamedElement(u"Property", name, uri, out, parent, kAppend);
}

HResult CPTXmlHandler::CreateScoredProperty(PTNode parent, const char16_t* name, const char16_t* uri,
                                            PTNode* out) {
  return CreateNamedElement(u"ScoredProperty", name, uri, out, parent, kAppend);
}

HResult CPTXmlHandler::CreateParameterDef(PTNode parent, const char16_t* name, const char16_t* uri,
                                          PTNode* out) {
  return CreateNamedElement(u"ParameterDef", name, uri, out, parent, kAppend);
}

// The name is always qualified with the keywords namespace, and the new element is not handed
// back.
HResult CPTXmlHandler::AddParameterRef(PTNode parent, const char16_t* name) {
  PTNode element;
  return CreateNamedElement(u"ParameterRef", name, ptns::kKeywords, &element, parent, kAppend);
}

// Creates a Value under parent. Its type is a qualified name in the schema namespace, stored in an
// attribute from the schema-instance namespace; with a null type the attribute is left out.
HResult CPTXmlHandler::CreateValue(PTNode parent, const char16_t* type, PTNode* out) {
  if (!parent || !out) return kEInvalidArg;
  PTNode value;
  HResult hr = CreateFrameworkElement(nullptr, u"Value", &value);
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  const auto fail = [&](HResult result) {
    value.parent().remove_child(value);
    return result < 0 ? result : kEFail;
  };
  if (type) {
    std::u16string qualified;
    hr = GetQualifiedName(type, ptns::kSchema, &qualified);
    if (hr != kSOk) return fail(hr);
    hr = SetAttribute(nullptr, value, u"type", ptns::kSchemaInstance, qualified.c_str());
    if (hr != kSOk) return fail(hr);
  }
  // Attached last, so parent only ever receives a Value with its type already set.
  hr = AppendChild(parent, value);
  if (hr != kSOk) return fail(hr);
  *out = value;
  return kSOk;
}

HResult CPTXmlHandler::AddValue(PTNode parent, const char16_t* text, const char16_t* text_uri,
                                const char16_t* type) {
  // Checked before anything is created, so a null text leaves the document unchanged.
  if (!text) return kEInvalidArg;
  PTNode value;
  const HResult hr = CreateValue(parent, type, &value);
  if (hr != kSOk) return hr;
  return AppendText(value, text, text_uri);
}

HResult CPTXmlHandler::AddIntegerValue(PTNode parent, std::int32_t value) {
  // The longest text, "-2147483648", takes 11 characters and the terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  const std::u16string wide = Utf16(text);
  return AddValue(parent, wide.c_str(), nullptr, u"integer");
}

HResult CPTXmlHandler::AddBooleanValue(PTNode parent, bool value) {
  return AddValue(parent, value ? u"true" : u"false", nullptr, u"boolean");
}

// The text ends up two levels down: parent holds a DisplayName Property, which holds a string
// Value.
HResult CPTXmlHandler::AddDisplayName(PTNode parent, const char16_t* text) {
  if (!parent || !text) return kEInvalidArg;
  PTNode property;
  const HResult hr = CreateProperty(parent, u"DisplayName", ptns::kKeywords, &property);
  if (hr != kSOk) return hr;
  return AddValue(property, text, nullptr, u"string");
}

HResult CPTXmlHandler::SetConstrained(PTNode element, const char16_t* value, const char16_t* value_uri) {
  if (!element || !value || !value_uri) return kEInvalidArg;
  return Guarded([&] {
    std::u16string qualified;
    const HResult hr = GetQualifiedName(value, value_uri, &qualified);
    if (hr != kSOk) return hr;
    // The attribute's own name has no prefix; only its value is qualified.
    return SetAttribute(nullptr, element, u"constrained", nullptr, qualified.c_str());
  });
}

// Finds the first element of the given kind whose name attribute is the keyword asked for,
// starting at the root when parent is null. Both a search without elements and one without a match
// give kSFalse and leave out untouched.
HResult CPTXmlHandler::FindElement(PTNode parent, const char16_t* kind, const char16_t* name, const char16_t* uri,
                                   PTNode* out) {
  if (!kind || !name || !uri || !out) return kEInvalidArg;
  PTNode start = parent ? parent : root_;
  if (!start) return kEFail;
  PTNodeList list;
  HResult hr = SelectFrameworkElements(start, kind, &list);
  if (hr != kSOk) return hr;
  if (list.empty()) return kSFalse;
  // The qualified name looked for, made once for all the elements. An
  // ASCII name attribute is compared with it as it is stored; any other is
  // compared as read into UTF-16.
  return Guarded([&] {
    std::u16string expected;
    const HResult found = GetQualifiedName(name, uri, &expected);
    if (found != kSOk) return found;
    std::string narrow;
    const bool ascii = std::all_of(expected.begin(), expected.end(), [](char16_t c) { return c < 0x80; });
    if (ascii) narrow.assign(expected.begin(), expected.end());
    for (PTNode element : list) {
      const pugi::xml_attribute a = element.attribute("name");
      if (!a) continue;
      const std::string_view text = a.value();
      // ASCII text has the same values in UTF-8 and UTF-16, so comparing the bytes gives the same
      // answer without converting each name.
      const bool same = ascii && IsAscii(text) ? text == narrow : SameText(Utf16(text), expected);
      if (same) {
        *out = element;
        return kSOk;
      }
    }
    return kSFalse;
  });
}

HResult CPTXmlHandler::FindParameterInit(const char16_t* name, const char16_t* uri, PTNode* out) {
  return FindElement(PTNode(), u"ParameterInit", name, uri, out);
}

HResult CPTXmlHandler::FindScoredProperty(PTNode parent, const char16_t* name, PTNode* out) {
  // Refused here because FindElement would take a null parent to mean the whole document.
  if (!parent) return kEInvalidArg;
  return FindElement(parent, u"ScoredProperty", name, ptns::kKeywords, out);
}

// Reports the first option that has a non-empty name. No options at all gives kSFalse, whereas
// options without a usable name, or a prefix the table does not know, give kEFail.
HResult CPTXmlHandler::GetOptionName(PTNode feature, std::u16string* local, std::u16string* uri) {
  if (!feature || !local || !uri) return kEInvalidArg;
  if (!table_) return kEFail;
  PTNodeList options;
  HResult hr = SelectFrameworkElements(feature, u"Option", &options);
  if (hr != kSOk) return hr;
  if (options.empty()) return kSFalse;
  return Guarded([&] {
    for (PTNode option : options) {
      std::u16string value;
      const HResult got = GetAttribute(option, u"name", nullptr, &value);
      if (got < 0) return got;
      if (got != kSOk || value.empty()) continue;
      std::u16string prefix, name;
      SplitQualifiedName(value.c_str(), &prefix, &name);
      std::u16string found;
      if (table_->FindUri(prefix.c_str(), &found) != kSOk) return kEFail;
      *local = name;
      *uri = found;
      return kSOk;
    }
    return kEFail;
  });
}

// Reads the first Value or, when type is given, the first one of that type. Having no Value is
// kSFalse, but having only Values of other types is kEFail, so a caller can tell absent from
// mismatched.
HResult CPTXmlHandler::GetValue(PTNode element, std::u16string* text, const char16_t* type) {
  if (!element || !text) return kEInvalidArg;
  PTNodeList values;
  HResult hr = SelectFrameworkElements(element, u"Value", &values);
  if (hr != kSOk) return hr;
  if (values.empty()) return kSFalse;
  PTNode chosen;
  if (type) {
    for (PTNode value : values) {
      hr = AttributeEquals(value, u"type", ptns::kSchemaInstance, type, ptns::kSchema);
      if (hr < 0) return hr;
      if (hr == kSOk) {
        chosen = value;
        break;
      }
    }
    if (!chosen) return kEFail;
  } else {
    chosen = values.front();
  }
  hr = GetText(chosen, text);
  // The kSFalse that GetText returns for an empty Value becomes kSOk here, with text cleared.
  if (hr < 0) return hr;
  return kSOk;
}

// Reads leading white space, one optional sign and then digits, and ignores whatever follows:
// "12abc" gives 12. Text without digits, including an empty Value, gives 0 with kSOk.
HResult CPTXmlHandler::GetIntegerValue(PTNode element, std::int32_t* value) {
  if (!value) return kEInvalidArg;
  std::u16string text;
  const HResult hr = GetValue(element, &text, u"integer");
  if (hr != kSOk) return hr;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // The magnitude saturates past the 32-bit range; the sign then picks the
  // limit it is clamped to.
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Capping after every digit keeps the next multiplication far inside 64 bits, however long the
    // text is. The cap is 2147483648, one above INT32_MAX, because that is the magnitude of the
    // lowest value: "-2147483648" comes through exactly, "3000000000" becomes 2147483647 and
    // "-3000000000" becomes -2147483648.
    if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) magnitude = static_cast<std::int64_t>(INT32_MAX) + 1;
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  *value = static_cast<std::int32_t>(signed_value > INT32_MAX ? INT32_MAX : signed_value);
  return kSOk;
}
