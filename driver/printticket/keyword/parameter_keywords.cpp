/*
 * Carries a copy count, a colour profile URI and a whole settings record between documents and the
 * settings. Reads look up an element in the attached document and hand its value to the keyword
 * handler or, for the record, to the settings handler. Writes of the count and the record fetch
 * the value back and place one ParameterInit in the ticket's root. For capabilities, a
 * ParameterDef is created under the root and then filled property by property. Copies and the
 * record validate by reading and then writing, while the profile only makes sure that its Feature
 * is there.
 */
#include "driver/printticket/keyword/parameter_keywords.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/printticket/utility/base64.h"
#include "driver/settings/data.h"
#include "driver/settings/devmode.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

constexpr char16_t kApplication[] = u"Application";
constexpr char16_t kUriProperty[] = u"DestinationColorProfileURI";
constexpr char16_t kSnapshot[] = u"PageDevmodeSnapshot";

// A Property of the framework namespace holding one Value.
bool AddProperty(CPTXmlHandler* xml, PTNode parent, const char16_t* name, const char16_t* text, const char16_t* uri,
                 const char16_t* type) {
  // Callers pass a namespace with QName texts, such as integer in kSchema, and null with plain
  // strings.
  PTNode p;
  return xml->CreateProperty(parent, name, ptns::kFramework, &p) == kSOk && xml->AddValue(p, text, uri, type) == kSOk;
}

bool AddIntegerProperty(CPTXmlHandler* xml, PTNode parent, const char16_t* name, std::int32_t value) {
  PTNode p;
  return xml->CreateProperty(parent, name, ptns::kFramework, &p) == kSOk && xml->AddIntegerValue(p, value) == kSOk;
}

}  // namespace

// ---- Copies ----

HResult CJobCopiesAllDocuments::GetPrintCapabilities(CXMLDocument** capabilities) {
  // The document itself must exist too: the definition is added to it, and none is created here.
  if (!capabilities || !*capabilities) return kEInvalidArg;
  // The limits are members of the concrete handler, not reached through the interface. The cast of
  // a null pointer gives null, so the test below also covers a keyword handler that was never
  // attached.
  auto* handler = dynamic_cast<CNVInkJobCopiesAllDocuments*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_ || handler->BuildOptions() != kSOk) return kEFail;
  const PTNode root = (*capabilities)->Doc().document_element();
  PTNode def;
  if (!root || xml_handler_->CreateNamedElement(u"ParameterDef", keyword_name_.c_str(), namespace_.c_str(), &def,
                                                root, CPTXmlHandler::kAppend) != kSOk)
    return kEFail;
  CPTXmlHandler* x = xml_handler_;
  if (!AddProperty(x, def, u"DataType", u"integer", ptns::kSchema, u"QName") ||
      !AddProperty(x, def, u"UnitType", u"copies", nullptr, u"string") || !AddIntegerProperty(x, def, u"Multiple", 1) ||
      !AddIntegerProperty(x, def, u"MaxValue", handler->maximum) ||
      !AddIntegerProperty(x, def, u"MinValue", handler->minimum) ||
      !AddIntegerProperty(x, def, u"DefaultValue", handler->default_count) ||
      !AddProperty(x, def, u"Mandatory", u"Unconditional", ptns::kKeywords, u"QName"))
    return kEFail;
  // The display name is optional: an empty one is left out without an error.
  if (!handler->display_name.empty() && x->AddDisplayName(def, handler->display_name.c_str()) != kSOk) return kEFail;
  return kSOk;
}

HResult CJobCopiesAllDocuments::ConvertPrintTicketToDevMode() {
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  PTNode init;
  HResult hr = xml_handler_->FindElement(PTNode(), u"ParameterInit", keyword_name_.c_str(), namespace_.c_str(), &init);
  // A missing ParameterInit gives kSFalse, so the settings keep their count.
  if (hr != kSOk) return hr < 0 ? hr : kSFalse;
  std::int32_t count = 0;
  hr = xml_handler_->GetIntegerValue(init, &count);
  if (hr != kSOk) return hr;
  // Counts of 0 or -3 become 1, and 5 stays 5. No upper limit is applied here; a large count
  // reaches SetSelection as it is.
  return keyword_handler_->SetSelection(count <= 0 ? 1 : count);
}

HResult CJobCopiesAllDocuments::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  std::int32_t count = 0;
  if (keyword_handler_->GetSelection(&count) != kSOk) return kEFail;
  const PTNode root = ticket->Doc().document_element();
  if (!root) return kEFail;
  // WriteParameterInit uses the keywords namespace whatever namespace_ holds, which fits because
  // this class is constructed with that same namespace.
  return WriteParameterInit(root, keyword_name_.c_str(), count);
}

HResult CJobCopiesAllDocuments::ValidatePrintTicket(CXMLDocument* ticket) {
  // With true, a count that can't be read does not fail the ticket: the write replaces it with the
  // count the settings hold.
  return ValidateThrough(*this, ticket, true);
}

// ---- Destination colour profile ----

void CPageDestinationColorProfile::WriteOptionExtras(PTNode option, const NVInkKey&, std::size_t index) {
  const NVInkPickOneOptions* list = Options();
  // The index is checked against the list before use, and only the option with id 1 gets the
  // scored property with its reference.
  if (!list || index >= list->options.size() || list->options[index].id != 1) return;
  PTNode scored;
  if (xml_handler_->CreateScoredProperty(option, kUriProperty, ptns::kKeywords, &scored) == kSOk)
    xml_handler_->AddParameterRef(scored, kUriParameter);
}

HResult CPageDestinationColorProfile::FinishCapabilities(PTNode root) {
  PTNode def;
  // The name must stay the same as the one WriteOptionExtras puts in its ParameterRef, or the
  // reference would point at no definition.
  if (xml_handler_->CreateParameterDef(root, kUriParameter, ptns::kKeywords, &def) != kSOk) return kEFail;
  CPTXmlHandler* x = xml_handler_;
  // The parameter is Conditional, unlike the copy count, because the read below asks for a URI
  // only when Application is chosen.
  if (!AddProperty(x, def, u"DataType", u"string", ptns::kSchema, u"QName") ||
      !AddProperty(x, def, u"UnitType", u"characters", nullptr, u"string") ||
      !AddIntegerProperty(x, def, u"MaxLength", 260) || !AddIntegerProperty(x, def, u"MinLength", 1) ||
      !AddProperty(x, def, u"DefaultValue", u"", nullptr, u"string") ||
      !AddProperty(x, def, u"Mandatory", u"Conditional", ptns::kKeywords, u"QName"))
    return kEFail;
  return kSOk;
}

HResult CPageDestinationColorProfile::ConvertPrintTicketToDevMode() {
  auto* handler = dynamic_cast<CNVInkPageDestinationColorProfile*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  PTNode feature;
  HResult hr = xml_handler_->FindElement(PTNode(), u"Feature", keyword_name_.c_str(), namespace_.c_str(), &feature);
  if (hr != kSOk) return hr < 0 ? hr : kSFalse;
  NVInkKey key;
  hr = xml_handler_->GetOptionName(feature, &key.name, &key.uri);
  if (hr != kSOk) return hr;
  std::int32_t id = 0;
  if (handler->GetOptionId(&key, &id) != kSOk) return kEFail;
  PTNode option;
  // GetOptionName gave only the name and namespace; the node itself is needed to look for the
  // scored property below it.
  if (xml_handler_->FindElement(feature, u"Option", key.name.c_str(), key.uri.c_str(), &option) != kSOk || !option)
    return kSFalse;
  std::u16string uri;
  // Name and namespace must both match, so an option called Application in another namespace needs
  // no URI.
  if (key.name == kApplication && key.uri == ptns::kKeywords) {
    PTNode scored, init;
    // An Application option without the property counts as nothing to read. Once the property is
    // there, a reference that can't be followed, or a parameter without a value, is a failure.
    if (xml_handler_->FindScoredProperty(option, kUriProperty, &scored) != kSOk || !scored) return kSFalse;
    if (FindReferencedInit(scored, &init) != kSOk || xml_handler_->GetValue(init, &uri, nullptr) != kSOk)
      return kEFail;
  }
  // For options other than Application the uri is still empty here. A positive result counts as
  // success.
  return handler->SetSelection(id, uri.c_str()) < 0 ? kEFail : kSOk;
}

HResult CPageDestinationColorProfile::ValidatePrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  HResult hr = xml_handler_->Attach(ticket);
  if (hr < 0) return hr;
  PTNode feature;
  hr = xml_handler_->FindElement(PTNode(), u"Feature", keyword_name_.c_str(), namespace_.c_str(), &feature);
  // A Feature that is present is accepted whatever its option, and the settings don't change. Any
  // other outcome, a failed search included, leads to WriteFeature, which searches again for
  // itself.
  if (hr == kSOk && feature) return kSOk;
  return WriteFeature(ticket, nullptr);
}

// ---- Settings-record snapshot ----

CPageDevmodeSnapshot::CPageDevmodeSnapshot(CPTContext* context) {
  // There is no keyword handler for this keyword, so Construct is not used and keyword_handler_
  // stays null; the methods work on settings_handler_ directly. The result of Init is not needed
  // here, since they test initialised_.
  Init(context);
  SetName(kSnapshot, ptns::kPrivate);
}

HResult CPageDevmodeSnapshot::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  const PTNode root = (*capabilities)->Doc().document_element();
  if (!root) return kEFail;
  PTNode def;
  HResult hr = xml_handler_->CreateNamedElement(u"ParameterDef", keyword_name_.c_str(), namespace_.c_str(), &def, root,
                                                CPTXmlHandler::kAppend);
  if (hr != kSOk) return Failure(hr);
  CPTXmlHandler* x = xml_handler_;
  if (!AddProperty(x, def, u"DataType", u"string", ptns::kSchema, u"QName") ||
      !AddProperty(x, def, u"UnitType", u"base64", nullptr, u"string"))
    return kEFail;
  if (!settings_handler_) return kEFail;
  std::uint32_t size = 0;
  void* record = nullptr;
  // The record is handed over to this method, which must release it with std::free on every path
  // after a success.
  hr = settings_handler_->GetPrinterDevMode(&size, &record);
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  std::u16string text;
  // Encoding allocates and may throw. Catching it here frees the record and keeps the exception
  // from leaving a method that reports through HResult.
  try {
    text = EncodeBase64(static_cast<const std::uint8_t*>(record), size);
  } catch (...) {
    std::free(record);
    return kEOutOfMemory;
  }
  std::free(record);
  if (!AddProperty(x, def, u"DefaultValue", text.c_str(), nullptr, u"string") ||
      !AddProperty(x, def, u"Mandatory", u"Optional", ptns::kKeywords, u"QName") ||
      !AddIntegerProperty(x, def, u"MinLength", 0) || !AddIntegerProperty(x, def, u"MaxLength", kMaxLength))
    return kEFail;
  return kSOk;
}

HResult CPageDevmodeSnapshot::ConvertPrintTicketToDevMode() {
  if (!initialised_ || !xml_handler_) return kEFail;
  PTNode init;
  HResult hr = xml_handler_->FindElement(PTNode(), u"ParameterInit", keyword_name_.c_str(), namespace_.c_str(), &init);
  if (hr != kSOk) return hr < 0 ? hr : kSFalse;
  std::u16string text;
  hr = xml_handler_->GetValue(init, &text, nullptr);
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  std::vector<std::uint8_t> record;
  hr = DecodeBase64(text, &record);
  if (hr != kSOk) return hr;
  // Only a whole record of this driver and model is merged: never one
  // shorter than its own sizes, never padded.
  auto* handler = dynamic_cast<CNVInkHandler*>(settings_handler_);
  CData* settings = nullptr;
  if (!handler || handler->GetSettings(&settings) != kSOk || !settings) return kEFail;
  // This check must come before the two copies, which read from inside the public part. In a
  // DEVMODEW, offset 68 holds dmSize and offset 70 dmDriverExtra.
  if (record.size() < kDevModePublicSize) return kEFail;
  std::uint16_t public_size = 0, private_size = 0;
  std::memcpy(&public_size, record.data() + 68, 2);
  std::memcpy(&private_size, record.data() + 70, 2);
  // For example, sizes of 220 and 1000 claim 1220 bytes: a record of 1219 fails the first test,
  // and one of 1220 or more passes only if kDevModeSize is 1220 as well.
  if (record.size() < static_cast<std::size_t>(public_size) + private_size ||
      static_cast<std::size_t>(public_size) + private_size != kDevModeSize)
    return kEFail;
  // Neither this constructor nor MergeDevMode is given a length, so the size checks above have to
  // come first.
  const CDevMode incoming(record.data());
  if (!settings->IsCompatibleRecord(incoming)) return kEFail;
  return settings_handler_->MergeDevMode(record.data()) == kSOk ? kSOk : kEFail;
}

HResult CPageDevmodeSnapshot::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  const PTNode root = ticket->Doc().document_element();
  if (!root || !settings_handler_) return kEFail;
  // The same size is used for the buffer and passed to CopyDevMode, so the two have to stay in
  // step.
  const std::uint32_t size = settings_handler_->GetDevModeSize();
  if (size == 0) return kEFail;
  std::vector<std::uint8_t> record;
  std::u16string text;
  try {
    record.resize(size);
  } catch (...) {
    return kEOutOfMemory;
  }
  HResult hr = settings_handler_->CopyDevMode(size, record.data());
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  try {
    text = EncodeBase64(record.data(), record.size());
  } catch (...) {
    return kEOutOfMemory;
  }
  PTNode init;
  if (xml_handler_->CreateNamedElement(u"ParameterInit", keyword_name_.c_str(), namespace_.c_str(), &init, PTNode(),
                                       CPTXmlHandler::kUnattached) != kSOk)
    return kEFail;
  // The value goes in before the element is placed.
  if (xml_handler_->AddValue(init, text.c_str(), nullptr, nullptr) != kSOk) {
    Discard(init);
    return kEFail;
  }
  // WriteParameterInit can't serve here: it writes integers under the keywords namespace, while
  // this is text under a private name.
  return PlaceInRoot(root, init, u"ParameterInit", keyword_name_.c_str(), namespace_.c_str());
}

HResult CPageDevmodeSnapshot::ValidatePrintTicket(CXMLDocument* ticket) {
  // With false, a record that is present but broken or from another model fails validation and the
  // ticket is not rewritten. A ticket without one gets the current record.
  return ValidateThrough(*this, ticket, false);
}
