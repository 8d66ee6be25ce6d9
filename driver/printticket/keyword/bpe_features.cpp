/*
 * Writes three job features into print capabilities and print tickets, one class per feature over
 * the shared steps in CJobBPEFeature. For capabilities, a class has its handler build the options,
 * lets WriteCapabilitiesFeature append the Feature and fills the ScoredProperty that
 * AddCapabilitiesOption returns. For a ticket, StartTicketFeature makes a Feature outside the
 * document, the class writes one value into it, and PlaceFeature either puts it under the root or
 * discards it. That order keeps the ticket's earlier Feature in place until the new one holds its
 * value.
 */
#include "driver/printticket/keyword/bpe_features.h"

#include "driver/printticket/handler/nvink_bpe_handlers.h"
#include "driver/printticket/query/print_schema_namespaces.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;


HResult CJobBPEFeature::ValidatePrintTicket(CXMLDocument* ticket) {
  return ValidateThrough(*this, ticket, false);
}

HResult CJobBPEFeature::WriteCapabilitiesFeature(CXMLDocument** capabilities, std::int32_t selection_type,
                                                 PTNode* feature) {
  const PTNode root = (*capabilities)->Doc().document_element();
  if (!root) return kEFail;
  // Attached to the root at once, unlike the Feature of StartTicketFeature, so the options added
  // later go straight into the document.
  if (xml_handler_->CreateFeature(root, keyword_name_.c_str(), namespace_.c_str(), feature,
                                  CPTXmlHandler::kAppend) != kSOk)
    return kEFail;
  PTNode property;
  if (xml_handler_->CreateProperty(*feature, u"SelectionType", ptns::kFramework, &property) != kSOk) return kEFail;
  // The naming calls belong to CNVInkKeywordHandler while keyword_handler_ is held through a base
  // pointer. A handler of another type gives null here and ends in kEFail.
  auto* names = dynamic_cast<CNVInkKeywordHandler*>(keyword_handler_.get());
  NVInkKey key;
  if (!names || names->GetSelectionTypeName(selection_type, &key) != kSOk) return kEFail;
  return xml_handler_->AddValue(property, key.name.c_str(), key.uri.c_str(), u"QName") == kSOk ? kSOk : kEFail;
}

PTNode CJobBPEFeature::AddCapabilitiesOption(PTNode feature, std::int32_t constraint, const char16_t* property) {
  PTNode option, scored;
  if (xml_handler_->CreateOption(feature, nullptr, nullptr, &option) != kSOk) return PTNode();
  auto* names = dynamic_cast<CNVInkKeywordHandler*>(keyword_handler_.get());
  NVInkKey key;
  // The constraint is optional: when its name cannot be resolved the option stays without one and
  // the caller still gets its ScoredProperty.
  if (names && names->GetConstrainedName(constraint, &key) == kSOk)
    xml_handler_->SetConstrained(option, key.name.c_str(), key.uri.c_str());
  if (xml_handler_->CreateScoredProperty(option, property, ptns::kBidiExtensions, &scored) != kSOk) return PTNode();
  return scored;
}

HResult CJobBPEFeature::StartTicketFeature(CXMLDocument* ticket, const char16_t* property, PTNode* feature,
                                           PTNode* scored) {
  // Tested before anything is created, so this exit has no loose node to discard.
  if (!ticket->Doc().document_element()) return kEFail;
  // The empty parent and kUnattached leave the Feature outside the ticket. From here on it must
  // end in PlaceFeature or Discard, whichever way the conversion goes.
  HResult hr = xml_handler_->CreateFeature(PTNode(), keyword_name_.c_str(), namespace_.c_str(), feature,
                                           CPTXmlHandler::kUnattached);
  if (hr != kSOk) return kEFail;
  PTNode option;
  hr = xml_handler_->CreateOption(*feature, nullptr, nullptr, &option);
  if (hr == kSOk) hr = xml_handler_->CreateScoredProperty(option, property, ptns::kBidiExtensions, scored);
  // Covers a failed Option as well as a failed ScoredProperty, since the second call is skipped
  // once hr is no longer kSOk. Discarding the Feature takes the whole unfinished piece, and the
  // ticket has not been touched.
  if (hr != kSOk) {
    Discard(*feature);
    return Failure(hr);
  }
  return kSOk;
}

HResult CJobBPEFeature::PlaceFeature(CXMLDocument* ticket, PTNode feature, HResult value_written) {
  // The caller passes the result of its value write straight in. Anything but kSOk, positive codes
  // included, counts as not written, and the ticket keeps whatever Feature it had.
  if (value_written != kSOk) {
    Discard(feature);
    return Failure(value_written);
  }
  const PTNode root = ticket->Doc().document_element();
  PTNode existing;
  const HResult found =
      xml_handler_->FindElement(root, u"Feature", keyword_name_.c_str(), namespace_.c_str(), &existing);
  // Replacing keeps a repeated conversion from adding a second Feature of the same name. A search
  // that fails or finds nothing leads to the append.
  const HResult hr = found == kSOk && existing ? xml_handler_->ReplaceChild(root, feature, existing)
                                               : xml_handler_->AppendChild(root, feature);
  if (hr != kSOk) {
    // The Feature has found no place in the ticket, so it is still this method's to discard.
    Discard(feature);
    return kEFail;
  }
  return kSOk;
}

// Calibration due.

CJobBPECalibrationDue::CJobBPECalibrationDue(CPTContext* context) {
  // Both conversions cast keyword_handler_ back to the handler type named here; with a different
  // type they would return kEFail.
  Construct<CNVInkJobBPECalibrationDue>(context, u"JobBPECalibrationDue", ptns::kBidiExtensions);
}

HResult CJobBPECalibrationDue::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkJobBPECalibrationDue*>(keyword_handler_.get());
  // The order of the tests matters: the handler is used only when it is initialised and of the
  // right type, and a failed BuildOptions returns before a Feature has been appended.
  if (!initialised_ || !handler || handler->BuildOptions() != kSOk) return kEFail;
  PTNode feature;
  const HResult hr = WriteCapabilitiesFeature(capabilities, handler->selection_type, &feature);
  if (hr != kSOk) return hr;
  for (const auto& [value, constraint] : handler->options) {
    const PTNode scored = AddCapabilitiesOption(feature, constraint, u"TimeStamp");
    // The value becomes a boolean that is true for 1 alone, so entries with 0 and 1 give an option
    // with false and one with true. An option that could not be made is passed over and the rest
    // still follow.
    if (scored) xml_handler_->AddBooleanValue(scored, value == 1);
  }
  return kSOk;
}

HResult CJobBPECalibrationDue::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkJobBPECalibrationDue*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  std::int32_t selection = 0;
  // Negative codes alone stop the conversion. Selection starts at 0, so a non-negative result that
  // leaves it alone is written as false.
  if (handler->GetSelection(&selection) < 0) return kEFail;
  PTNode feature, scored;
  const HResult hr = StartTicketFeature(ticket, u"TimeStamp", &feature, &scored);
  if (hr != kSOk) return hr;
  // The value is written while the arguments are evaluated, before PlaceFeature runs, so its
  // result can decide whether the ticket is changed at all.
  return PlaceFeature(ticket, feature, xml_handler_->AddBooleanValue(scored, selection == 1));
}

// Last calibration.

CJobBPELastCalibration::CJobBPELastCalibration(CPTContext* context) {
  Construct<CNVInkJobBPELastCalibration>(context, u"JobBPELastCalibration", ptns::kBidiExtensions);
}

HResult CJobBPELastCalibration::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkJobBPELastCalibration*>(keyword_handler_.get());
  if (!initialised_ || !handler || handler->BuildOptions() != kSOk) return kEFail;
  PTNode feature;
  const HResult hr = WriteCapabilitiesFeature(capabilities, handler->selection_type, &feature);
  if (hr != kSOk) return hr;
  // There is a single option here, with the constraint and time stamp held by the handler itself,
  // so no list is walked.
  const PTNode scored = AddCapabilitiesOption(feature, handler->constraint, u"TimeStamp");
  if (scored) xml_handler_->AddIntegerValue(scored, handler->time_stamp);
  return kSOk;
}

HResult CJobBPELastCalibration::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  if (!initialised_ || !keyword_handler_ || !xml_handler_) return kEFail;
  std::int32_t selection = 0;
  // GetSelection is reached through the base pointer, which is why no cast to the handler's own
  // type is needed. The number it gives goes into the ticket as it is, not reduced to a boolean.
  if (keyword_handler_->GetSelection(&selection) < 0) return kEFail;
  PTNode feature, scored;
  const HResult hr = StartTicketFeature(ticket, u"TimeStamp", &feature, &scored);
  if (hr != kSOk) return hr;
  return PlaceFeature(ticket, feature, xml_handler_->AddIntegerValue(scored, selection));
}

// Printer utility path.

CJobAPPrinterUtilityPath::CJobAPPrinterUtilityPath(CPTContext* context) {
  Construct<CNVInkJobAPPrinterUtilityPath>(context, u"JobAPPrinterUtilityPath", ptns::kBidiExtensions);
}

HResult CJobAPPrinterUtilityPath::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkJobAPPrinterUtilityPath*>(keyword_handler_.get());
  if (!initialised_ || !handler || handler->BuildOptions() != kSOk) return kEFail;
  PTNode feature;
  const HResult hr = WriteCapabilitiesFeature(capabilities, handler->selection_type, &feature);
  if (hr != kSOk) return hr;
  const PTNode scored = AddCapabilitiesOption(feature, handler->constraint, u"FullyQualifiedPath");
  // The path is typed as a plain string; no namespace goes with it, unlike the QName values of
  // SelectionType.
  if (scored) xml_handler_->AddValue(scored, handler->path.c_str(), nullptr, u"string");
  return kSOk;
}

HResult CJobAPPrinterUtilityPath::ConvertDevModeToPrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  auto* handler = dynamic_cast<CNVInkJobAPPrinterUtilityPath*>(keyword_handler_.get());
  if (!initialised_ || !handler || !xml_handler_) return kEFail;
  std::int32_t selection = 0;
  // The number itself is not used further. The call serves as a check, and the text written below
  // comes from the handler's path.
  if (handler->GetSelection(&selection) < 0) return kEFail;
  PTNode feature, scored;
  const HResult hr = StartTicketFeature(ticket, u"FullyQualifiedPath", &feature, &scored);
  if (hr != kSOk) return hr;
  return PlaceFeature(ticket, feature, xml_handler_->AddValue(scored, handler->path.c_str(), nullptr, u"string"));
}
