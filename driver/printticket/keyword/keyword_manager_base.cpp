/*
 * Moves one named Feature or ParameterInit between a ticket document and the settings. Init must
 * succeed first, because it fetches the two handlers that the other methods work through. Reading
 * searches whatever document the XML handler is attached to, while writing places its result in
 * the ticket passed in, so both validation methods attach that ticket before they read. Writers
 * build an element outside the root, fill it, then place it, and discard it if a step fails.
 */
#include "driver/printticket/keyword/keyword_manager_base.h"

#include "driver/printticket/query/print_schema_namespaces.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {
PTNode RootOf(CXMLDocument* document) { return document->Doc().document_element(); }
}  // namespace

// An unattached element lives at the document's top level until placed.
void CPTKeywordManagerBase::Discard(PTNode element) {
  if (element && element.parent()) element.parent().remove_child(element);
}

HResult CPTKeywordManagerBase::Init(CPTContext* context) {
  if (!context) return kEInvalidArg;
  context_ = context;
  void* xml = nullptr;
  void* settings = nullptr;
  // Both lookups finish before either handler is stored, so a failure leaves the two pointers
  // unchanged, although context_ is already set.
  if (context->GetHandler(CPTContext::kXmlHandler, &xml) != kSOk || !xml) return kEFail;
  if (context->GetHandler(CPTContext::kSettingsHandler, &settings) != kSOk || !settings) return kEFail;
  xml_handler_ = static_cast<CPTXmlHandler*>(xml);
  settings_handler_ = static_cast<IOemHandler*>(settings);
  initialised_ = 1;
  return kSOk;
}

void CPTKeywordManagerBase::SetName(const char16_t* name, const char16_t* uri) {
  keyword_name_ = name ? name : u"";
  namespace_ = uri ? uri : u"";
}

HResult CPTKeywordManagerBase::ReadFeature() {
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  PTNode feature;
  // The search starts from an empty node and not from a given ticket, which is why ValidateFeature
  // has to attach first.
  HResult hr = xml_handler_->FindElement(PTNode(), u"Feature", keyword_name_.c_str(), namespace_.c_str(), &feature);
  if (hr != kSOk) return hr;
  NVInkKey key;
  hr = xml_handler_->GetOptionName(feature, &key.name, &key.uri);
  if (hr != kSOk) return hr;
  std::int32_t id = 0;
  hr = keyword_handler_->GetOptionId(&key, &id);
  // Only a negative result stops here. After a positive one the id goes on to SetSelection as the
  // handler left it, 0 if it wrote none.
  if (hr < 0) return hr;
  return keyword_handler_->SetSelection(id);
}

HResult CPTKeywordManagerBase::WriteFeature(CXMLDocument* ticket, PTNode* option) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  std::int32_t id = 0;
  if (keyword_handler_->GetSelection(&id) < 0) return kEFail;
  const PTNode root = RootOf(ticket);
  if (!root) return kEFail;
  PTNode feature;
  HResult hr = xml_handler_->CreateFeature(PTNode(), keyword_name_.c_str(), namespace_.c_str(), &feature,
                                           CPTXmlHandler::kUnattached);
  // Failure turns a positive result into kEFail. ValidateFeature tests only for negative results,
  // so a positive one would pass there as a ticket that was written.
  if (hr != kSOk) return Failure(hr);
  NVInkKey key;
  hr = keyword_handler_->GetOptionName(id, &key);
  if (hr < 0) {
    Discard(feature);
    return hr;
  }
  // The Option goes in before the Feature is placed, so a failure leaves
  // the ticket with its earlier Feature and never one without an Option.
  PTNode chosen;
  hr = xml_handler_->CreateOption(feature, key.name.c_str(), key.uri.c_str(), &chosen);
  if (hr != kSOk) {
    Discard(feature);
    return Failure(hr);
  }
  // The new Feature is not below the root yet, so this search can only meet an earlier one.
  PTNode existing;
  const HResult found =
      xml_handler_->FindElement(root, u"Feature", keyword_name_.c_str(), namespace_.c_str(), &existing);
  hr = found == kSOk && existing ? xml_handler_->ReplaceChild(root, feature, existing)
                                 : xml_handler_->AppendChild(root, feature);
  if (hr != kSOk) {
    Discard(feature);
    return kEFail;
  }
  // Handed out last, so on every failure the caller's node stays untouched and never refers to a
  // discarded Option.
  if (option) *option = chosen;
  return kSOk;
}

HResult CPTKeywordManagerBase::ValidateFeature(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  HResult hr = xml_handler_->Attach(ticket);
  if (hr < 0) return hr;
  hr = ReadFeature();
  // A positive result, as for a ticket without the feature, goes on to the write, which then adds
  // the feature from the current settings.
  if (hr < 0) return hr;
  hr = WriteFeature(ticket, nullptr);
  return hr < 0 ? hr : kSOk;
}

HResult CPTKeywordManagerBase::WriteParameterInit(PTNode root, const char16_t* name, std::int32_t value) {
  if (!root || !name) return kEInvalidArg;
  if (!xml_handler_) return kEFail;
  PTNode init;
  if (xml_handler_->CreateNamedElement(u"ParameterInit", name, ptns::kKeywords, &init, PTNode(),
                                       CPTXmlHandler::kUnattached) != kSOk)
    return kEFail;
  // The Value goes in before the element is placed, as in WriteFeature.
  if (xml_handler_->AddIntegerValue(init, value) != kSOk) {
    Discard(init);
    return kEFail;
  }
  return PlaceInRoot(root, init, u"ParameterInit", name, ptns::kKeywords);
}

// Takes charge of the element: on failure it is already discarded, so callers return the result
// without discarding it again.
HResult CPTKeywordManagerBase::PlaceInRoot(PTNode root, PTNode element, const char16_t* kind, const char16_t* name,
                                           const char16_t* uri) {
  if (!xml_handler_) return kEFail;
  PTNode existing;
  const HResult found = xml_handler_->FindElement(root, kind, name, uri, &existing);
  const HResult hr = found == kSOk && existing ? xml_handler_->ReplaceChild(root, element, existing)
                                               : xml_handler_->AppendChild(root, element);
  if (hr != kSOk) {
    Discard(element);
    return kEFail;
  }
  return kSOk;
}

HResult CPTKeywordManagerBase::FindReferencedInit(PTNode element, PTNode* init) {
  if (!xml_handler_ || !init) return kEFail;
  PTNodeList refs;
  if (xml_handler_->SelectFrameworkElements(element, u"ParameterRef", &refs) != kSOk || refs.empty()) return kEFail;
  std::u16string qualified;
  if (xml_handler_->GetAttribute(refs.front(), u"name", nullptr, &qualified) != kSOk) return kEFail;
  // For example, p:Size splits into prefix p and local name Size. A name without a colon is kept
  // whole as the local name, and the empty prefix is looked up.
  const std::size_t colon = qualified.find(u':');
  const std::u16string prefix = colon == std::u16string::npos ? u"" : qualified.substr(0, colon);
  const std::u16string local = colon == std::u16string::npos ? qualified : qualified.substr(colon + 1);
  std::u16string uri;
  // A prefix means only what the document binds it to, so the search for the ParameterInit uses
  // the URI behind it.
  if (!xml_handler_->Table() || xml_handler_->Table()->FindUri(prefix.c_str(), &uri) != kSOk) return kEFail;
  // A reference that leads to no ParameterInit is an error here, not an absence, so a positive
  // result becomes kEFail too.
  return xml_handler_->FindParameterInit(local.c_str(), uri.c_str(), init) == kSOk && *init ? kSOk : kEFail;
}

HResult CPTKeywordManagerBase::RemoveFeature(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  const PTNode root = RootOf(ticket);
  if (!root) return kEFail;
  PTNode feature;
  const HResult hr = xml_handler_->FindElement(root, u"Feature", keyword_name_.c_str(), namespace_.c_str(), &feature);
  if (hr < 0) return hr;
  if (hr != kSOk) return kEFail;
  return xml_handler_->RemoveChild(root, feature) == kSOk ? kSOk : kEFail;
}

HResult CPTKeywordManagerBase::ValidateThrough(IPrintTicketKeyword& keyword, CXMLDocument* ticket, bool ignore_read) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  HResult hr = xml_handler_->Attach(ticket);
  if (hr < 0) return hr;
  hr = keyword.ConvertPrintTicketToDevMode();
  // A positive read result, meaning nothing to read, goes on to the write in both modes. With
  // ignore_read a negative one does too, and the ticket is then overwritten from the settings as
  // they stand.
  if (hr < 0 && !ignore_read) return hr;
  hr = keyword.ConvertDevModeToPrintTicket(ticket);
  if (hr < 0) return ignore_read ? kEFail : hr;
  return kSOk;
}
