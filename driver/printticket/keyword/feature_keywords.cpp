/*
 * Turns a handler's option list into one PrintCapabilities Feature through a fixed sequence that
 * derived classes extend by hooks. Options supplies the list, StartOptions runs before the first
 * option, WriteOptionExtras after each written one and FinishCapabilities last, under the root.
 * Trouble with the Feature itself ends in kEFail, while a single option that cannot be named or
 * created is left out.
 */
#include "driver/printticket/keyword/feature_keywords.h"

#include <set>
#include <vector>

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

HResult CPTPickOneFeature::GetPrintCapabilities(CXMLDocument** capabilities) {
  if (!capabilities || !*capabilities) return kEInvalidArg;
  if (!initialised_ || !xml_handler_) return kEFail;
  NVInkPickOneOptions* list = Options();
  auto* names = dynamic_cast<CNVInkKeywordHandler*>(keyword_handler_.get());
  if (!list || !names) return kEFail;
  if (keyword_handler_->BuildOptions() != kSOk) return kEFail;
  const PTNode root = (*capabilities)->Doc().document_element();
  if (!root) return kEFail;
  PTNode feature, property;
  if (xml_handler_->CreateFeature(root, keyword_name_.c_str(), namespace_.c_str(), &feature,
                                  CPTXmlHandler::kAppend) != kSOk ||
      xml_handler_->CreateProperty(feature, u"SelectionType", ptns::kFramework, &property) != kSOk)
    return kEFail;
  NVInkKey key;
  if (names->GetSelectionTypeName(list->selection_type, &key) != kSOk ||
      xml_handler_->AddValue(property, key.name.c_str(), key.uri.c_str(), u"QName") != kSOk)
    return kEFail;
  if (!list->display_name.empty() && xml_handler_->AddDisplayName(feature, list->display_name.c_str()) != kSOk)
    return kEFail;
  // The loop works on its own copy, so later handler calls cannot disturb it. Running out of
  // memory becomes kEFail instead of an exception leaving the method.
  std::vector<NVInkOptionRecord> options;
  try {
    options = list->options;
  } catch (...) {
    return kEFail;
  }
  StartOptions();
  // A pick-one feature names each option once, whatever ids share a name.
  std::set<NVInkKey> written;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const NVInkOptionRecord& record = options[i];
    NVInkKey name;
    // If ids 3 and 7 both map to one name and URI, 3 gets the option and 7 is skipped.
    if (keyword_handler_->GetOptionName(record.id, &name) != kSOk || written.count(name)) continue;
    PTNode option;
    if (xml_handler_->CreateOption(feature, name.name.c_str(), name.uri.c_str(), &option) != kSOk) continue;
    try {
      // Recorded only after the option exists, so a failed creation leaves the name free for a
      // later id.
      written.insert(name);
    } catch (...) {
    }
    NVInkKey constraint;
    if (names->GetConstrainedName(record.constraint, &constraint) == kSOk)
      xml_handler_->SetConstrained(option, constraint.name.c_str(), constraint.uri.c_str());
    if (!record.display_name.empty()) xml_handler_->AddDisplayName(option, record.display_name.c_str());
    // The index is the position in the list, counting skipped entries too. CPageMediaSize relies
    // on this to find the matching entry in its sizes.
    WriteOptionExtras(option, name, i);
  }
  return FinishCapabilities(root) == kSOk ? kSOk : kEFail;
}

void CPageOutputColor::WriteOptionExtras(PTNode option, const NVInkKey&, std::size_t) {
  const struct {
    const char16_t* name;
    std::int32_t value;
  } values[] = {{u"DeviceBitsPerPixel", CNVInkPageOutputColor::kDeviceBitsPerPixel},
                {u"DriverBitsPerPixel", CNVInkPageOutputColor::kDriverBitsPerPixel}};
  for (const auto& v : values) {
    // A negative constant means the property is left out.
    if (v.value < 0) continue;
    PTNode property;
    if (xml_handler_->CreateProperty(option, v.name, ptns::kFramework, &property) == kSOk)
      xml_handler_->AddIntegerValue(property, v.value);
  }
}
