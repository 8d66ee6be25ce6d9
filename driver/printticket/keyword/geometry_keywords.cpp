/*
 * Carries page sizes between print documents and the settings, multiplying tenths of a millimetre
 * by 100 on the way out and dividing on the way in. Ordinary sizes hold their numbers in the
 * option, while the custom size refers to two parameters placed under the root. AddMediaSize notes
 * in custom_size_ that such references were written, and the capabilities and ticket paths read it
 * afterwards to decide about the parameters. The flag must therefore be cleared before options are
 * written. The imageable size is a separate property that is written to capabilities alone.
 */
#include "driver/printticket/keyword/geometry_keywords.h"

#include <string_view>

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

constexpr char16_t kCustomSize[] = u"CustomMediaSize";
constexpr char16_t kWidth[] = u"MediaSizeWidth";
constexpr char16_t kHeight[] = u"MediaSizeHeight";

// Name and namespace must both match; the same name under another URI is treated as an ordinary
// size.
bool IsCustomSize(const NVInkKey& key) { return key.name == kCustomSize && key.uri == ptns::kKeywords; }

// Micrometres to tenths of a millimetre; 0 and below pass unchanged.
std::int32_t Tenths(std::int32_t microns) { return microns > 0 ? microns / 100 : microns; }

}  // namespace

// ---- Media size ----

void CPageMediaSize::WriteOptionExtras(PTNode option, const NVInkKey& key, std::size_t index) {
  auto* handler = dynamic_cast<CNVInkPageMediaSize*>(keyword_handler_.get());
  // The sizes list runs parallel to the handler's options. An index past its end leaves the option
  // without dimensions.
  if (!handler || index >= handler->sizes.size()) return;
  // An entry of 2100 by 2970 tenths is written as 210000 by 297000 micrometres.
  AddMediaSize(option, key, handler->sizes[index].width * 100, handler->sizes[index].length * 100);
}

HResult CPageMediaSize::FinishCapabilities(PTNode root) {
  // Has to wait for the last option, because only then is it known whether one of them refers to
  // the parameters.
  return custom_size_ ? WriteCustomSizeParameters(root, Form::kCapabilities) : kSOk;
}

// Width and length come in micrometres and are ignored for the custom size, whose numbers live in
// the parameters. A dimension whose ScoredProperty cannot be created is skipped without changing
// the result.
HResult CPageMediaSize::AddMediaSize(PTNode option, const NVInkKey& key, std::int32_t width, std::int32_t length) {
  if (!option) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  const bool custom = IsCustomSize(key);
  const struct {
    const char16_t* property;
    const char16_t* parameter;
    std::int32_t value;
  } dimensions[] = {{kWidth, kWidthParameter, width}, {kHeight, kHeightParameter, length}};
  for (const auto& d : dimensions) {
    PTNode scored;
    if (xml_handler_->CreateScoredProperty(option, d.property, ptns::kKeywords, &scored) != kSOk) continue;
    if (custom)
      xml_handler_->AddParameterRef(scored, d.parameter);
    else
      xml_handler_->AddIntegerValue(scored, d.value);
  }
  // Set here and never cleared here, so in a run over many options one custom size is enough to
  // keep it at 1.
  if (custom) custom_size_ = 1;
  return kSOk;
}

HResult CPageMediaSize::WriteSizeParameterDef(PTNode root, const char16_t* name, std::int32_t minimum,
                                              std::int32_t maximum, std::int32_t default_value) {
  if (!root || !name) return kEInvalidArg;
  if (!xml_handler_) return kEFail;
  PTNode def;
  if (xml_handler_->CreateNamedElement(u"ParameterDef", name, ptns::kKeywords, &def, root, CPTXmlHandler::kAppend) !=
      kSOk)
    return kEFail;
  // Each use creates the next property under the same ParameterDef and points p at it, so the
  // value must be added before the following call.
  const auto property = [&](const char16_t* local, PTNode* out) {
    return xml_handler_->CreateProperty(def, local, ptns::kFramework, out) == kSOk;
  };
  PTNode p;
  if (!property(u"DataType", &p) || xml_handler_->AddValue(p, u"integer", ptns::kSchema, u"QName") != kSOk)
    return kEFail;
  if (!property(u"UnitType", &p) || xml_handler_->AddValue(p, u"microns", nullptr, u"string") != kSOk) return kEFail;
  // The three size values are already in micrometres, the unit declared just above; a multiple of
  // 1 lets the parameter take any whole number between the limits.
  const struct {
    const char16_t* local;
    std::int32_t value;
  } numbers[] = {{u"Multiple", 1}, {u"MaxValue", maximum}, {u"MinValue", minimum}, {u"DefaultValue", default_value}};
  for (const auto& n : numbers)
    if (!property(n.local, &p) || xml_handler_->AddIntegerValue(p, n.value) != kSOk) return kEFail;
  if (!property(u"Mandatory", &p) || xml_handler_->AddValue(p, u"Conditional", ptns::kKeywords, u"QName") != kSOk)
    return kEFail;
  return kSOk;
}

HResult CPageMediaSize::WriteCustomSizeParameters(PTNode root, Form form) {
  if (!root) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkPageMediaSize*>(keyword_handler_.get());
  CNVInkPaperSizeUtility* papers = nullptr;
  if (!handler || handler->GetPaperSizeUtility(&papers) != kSOk || !papers) return kEFail;
  NVInkSize maximum, minimum, current;
  if (papers->GetCustomSizeLimits(&maximum, &minimum, &current) != kSOk) return kEFail;
  // A ticket needs just the current size as two ParameterInits. Capabilities describe the allowed
  // range instead, with the current size as the default, so a minimum of 1000 tenths appears as
  // 100000.
  if (form == Form::kTicket) {
    if (WriteParameterInit(root, kWidthParameter, current.width * 100) != kSOk ||
        WriteParameterInit(root, kHeightParameter, current.length * 100) != kSOk)
      return kEFail;
    return kSOk;
  }
  if (WriteSizeParameterDef(root, kWidthParameter, minimum.width * 100, maximum.width * 100, current.width * 100) !=
          kSOk ||
      WriteSizeParameterDef(root, kHeightParameter, minimum.length * 100, maximum.length * 100,
                            current.length * 100) != kSOk)
    return kEFail;
  return kSOk;
}

HResult CPageMediaSize::ReadDimension(PTNode option, const NVInkKey& key, const char16_t* property,
                                      std::int32_t* value) {
  PTNode scored;
  // kSFalse tells the caller that the dimension is absent, as opposed to present but unreadable,
  // which gives kEFail.
  if (xml_handler_->FindScoredProperty(option, property, &scored) != kSOk || !scored) return kSFalse;
  // A direct value wins, even for the custom size; the reference is followed only when there is
  // none.
  if (xml_handler_->GetIntegerValue(scored, value) == kSOk) return kSOk;
  if (!IsCustomSize(key)) return kEFail;
  // The custom size names its value's ParameterInit.
  PTNode init;
  if (FindReferencedInit(scored, &init) != kSOk) return kEFail;
  return xml_handler_->GetIntegerValue(init, value) == kSOk ? kSOk : kEFail;
}

HResult CPageMediaSize::ConvertPrintTicketToDevMode() {
  auto* handler = dynamic_cast<CNVInkPageMediaSize*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  PTNode feature;
  HResult hr = xml_handler_->FindElement(PTNode(), u"Feature", keyword_name_.c_str(), namespace_.c_str(), &feature);
  // Real errors pass through, while a ticket that simply lacks the feature gives kSFalse and
  // leaves the settings alone.
  if (hr != kSOk) return hr < 0 ? hr : kSFalse;
  NVInkKey key;
  if (xml_handler_->GetOptionName(feature, &key.name, &key.uri) != kSOk) return kSFalse;
  std::int32_t id = 0;
  if (handler->GetOptionId(&key, &id) != kSOk) return kEFail;
  PTNode option;
  // GetOptionName yields just the name, so the option's node is looked up again by it to reach the
  // dimensions.
  if (xml_handler_->FindElement(feature, u"Option", key.name.c_str(), key.uri.c_str(), &option) != kSOk || !option)
    return kSFalse;
  std::int32_t width = 0, length = 0;
  hr = ReadDimension(option, key, kWidth, &width);
  if (hr != kSOk) return hr;
  // Unlike a missing width, a missing height is an error, as half a size cannot be applied.
  // SetSelection is not reached until both have been read.
  if (ReadDimension(option, key, kHeight, &length) != kSOk) return kEFail;
  // The division drops any remainder: 210000 becomes 2100, and 215950 becomes 2159.
  const NVInkSize size{Tenths(width), Tenths(length)};
  return handler->SetSelection(id, &size) < 0 ? kEFail : kSOk;
}

HResult CPageMediaSize::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkPageMediaSize*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  PTNode option;
  // The base writes the Feature and hands back its option, to which the dimensions are then added.
  HResult hr = WriteFeature(ticket, &option);
  if (hr != kSOk) return Failure(hr);
  std::int32_t id = 0;
  NVInkKey key;
  NVInkSize size;
  CNVInkPaperSizeUtility* papers = nullptr;
  if (handler->GetSelection(&id) != kSOk || handler->GetOptionName(id, &key) != kSOk ||
      handler->GetPaperSizeUtility(&papers) != kSOk || !papers || papers->GetPaperSize(id, &size) != kSOk)
    return kEFail;
  // An earlier capabilities run may have left this at 1. Without the reset an ordinary size would
  // be taken for the custom one and bring its parameters into the ticket.
  custom_size_ = 0;
  if (AddMediaSize(option, key, size.width * 100, size.length * 100) != kSOk) return kEFail;
  const PTNode root = ticket->Doc().document_element();
  if (!root) return kEFail;
  if (custom_size_) return WriteCustomSizeParameters(root, Form::kTicket) == kSOk ? kSOk : kEFail;
  // An ordinary size refers to no parameters, so inits left from an earlier custom size are
  // removed. One that is not there is no error.
  for (const char16_t* name : {kWidthParameter, kHeightParameter}) {
    PTNode init;
    if (xml_handler_->FindElement(root, u"ParameterInit", name, ptns::kKeywords, &init) == kSOk && init) {
      hr = xml_handler_->RemoveChild(root, init);
      if (hr != kSOk) return hr;
    }
  }
  return kSOk;
}

HResult CPageMediaSize::ValidatePrintTicket(CXMLDocument* ticket) {
  return ValidateThrough(*this, ticket, true);
}

// ---- Imageable size ----

HResult CPageImageableSize::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkPageImageableSize*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  if (handler->BuildOptions() != kSOk || !handler->OptionsBuilt()) return kEFail;
  const PTNode root = (*capabilities)->Doc().document_element();
  if (!root) return kEFail;
  const NVInkImageableSize& v = handler->values;
  // The handler's values are written unscaled, without the factor of 100 that the media sizes
  // need.
  const auto number = [&](PTNode parent, const char16_t* name, std::int32_t value) {
    PTNode p;
    return xml_handler_->CreateProperty(parent, name, ptns::kKeywords, &p) == kSOk &&
           xml_handler_->AddIntegerValue(p, value) == kSOk;
  };
  // The chain stops at the first failure, and its order is required: the outer property must exist
  // before its numbers and the area, and the area before its origin and extent.
  PTNode property, area;
  if (xml_handler_->CreateProperty(root, keyword_name_.c_str(), namespace_.c_str(), &property) != kSOk ||
      !number(property, u"ImageableSizeWidth", v.width) || !number(property, u"ImageableSizeHeight", v.height) ||
      xml_handler_->CreateProperty(property, u"ImageableArea", ptns::kKeywords, &area) != kSOk ||
      !number(area, u"OriginWidth", v.origin_width) || !number(area, u"OriginHeight", v.origin_height) ||
      !number(area, u"ExtentWidth", v.extent_width) || !number(area, u"ExtentHeight", v.extent_height))
    return kEFail;
  return kSOk;
}
