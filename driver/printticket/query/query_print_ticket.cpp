/*
 * Answers questions about the provider's fixed lists: the features it converts, its contract
 * versions and the namespaces it declares. All three are compile-time arrays, and the methods only
 * search them or return entries by position. Keyword positions count from 1, while version and
 * namespace positions count from 0, so an index must not be carried from one kind of call to the
 * other.
 */
#include "driver/printticket/query/query_print_ticket.h"

#include <array>
#include <string_view>

#include "driver/printticket/query/print_schema_namespaces.h"

namespace {

using zel::drv::HResult;

// With their lengths: a key is filled without measuring them again.
struct KeywordEntry {
  // A view into a string constant that lives for the whole program, so copying an entry allocates
  // nothing.
  std::u16string_view name;
  std::u16string_view uri;
};

// The order is part of the contract, since positions are handed out to callers. An entry added
// here needs kKeywordCount raised in the header for the same build setting: too many entries do
// not compile, and too few leave empty ones at the end.
constexpr std::array<KeywordEntry, CNVInkQueryPrintTicket::kKeywordCount> kKeywords = {{
    {u"PageDevmodeSnapshot", ptns::kPrivate},
#if ZEL_DRIVER_QUEUE
    {u"JobDuplexAllDocumentsContiguously", ptns::kKeywords},
#endif
    {u"PageInputBin", ptns::kKeywords},
    {u"PageBorderless", ptns::kKeywords},
    {u"PageMediaType", ptns::kKeywords},
    {u"PageOutputQuality", ptns::kKeywords},
    {u"PageMediaSize", ptns::kKeywords},
    {u"PageOrientation", ptns::kKeywords},
    {u"PageColorManagement", ptns::kKeywords},
    {u"PageICMRenderingIntent", ptns::kKeywords},
    {u"JobCollateAllDocuments", ptns::kKeywords},
    {u"PageDestinationColorProfile", ptns::kKeywords},
    {u"JobBPECalibrationDue", ptns::kBidiExtensions},
    {u"JobBPELastCalibration", ptns::kBidiExtensions},
    {u"JobAPPrinterUtilityPath", ptns::kBidiExtensions},
    {u"JobCopiesAllDocuments", ptns::kKeywords},
    {u"PageImageableSize", ptns::kKeywords},
}};

constexpr std::array<std::int32_t, 1> kVersions = {1};
constexpr std::array<const char16_t*, 2> kNamespaces = {ptns::kPrivate, ptns::kBidiExtensions};

}  // namespace

// Compares the whole name and the whole URI, case included. PageMediaSize under the driver's own
// namespace gives -1.
std::int32_t CNVInkQueryPrintTicket::FindKeyword(const char16_t* name, const char16_t* uri) {
  if (!name || !uri) return -1;
  for (std::size_t i = 0; i < kKeywords.size(); ++i)
    if (kKeywords[i].name == name && kKeywords[i].uri == uri)
      return static_cast<std::int32_t>(i + 1);
  return -1;
}

HResult CNVInkQueryPrintTicket::GetKeyword(std::int32_t index, NVInkKey* key) {
  // Bounds are checked before the shift to the 0-based array, so index 1 reads entry 0 and index 0
  // never becomes -1.
  if (!key || index < 1 || index > kKeywordCount) return zel::drv::kEFail;
  key->name = kKeywords[index - 1].name;
  key->uri = kKeywords[index - 1].uri;
  return zel::drv::kSOk;
}

HResult CNVInkQueryPrintTicket::GetKeywords(NVInkKeyList* list) {
  if (!list) return zel::drv::kEFail;
  try {
    // Old contents are replaced, not added to. If a copy throws midway the list is emptied again,
    // so a caller never sees half of it.
    list->clear();
    for (const KeywordEntry& k : kKeywords) list->push_back({std::u16string(k.name), std::u16string(k.uri)});
  } catch (...) {
    list->clear();
    return zel::drv::kEFail;
  }
  return zel::drv::kSOk;
}

std::int32_t CNVInkQueryPrintTicket::GetVersionCount() { return static_cast<std::int32_t>(kVersions.size()); }

std::int32_t CNVInkQueryPrintTicket::GetVersion(std::int32_t index) {
  if (index < 0 || index >= GetVersionCount()) return -1;
  return kVersions[index];
}

// Reads the first entry, so the highest version has to stay at the front of kVersions.
std::int32_t CNVInkQueryPrintTicket::GetHighestVersion() { return GetVersion(0); }

std::int32_t CNVInkQueryPrintTicket::GetNamespaceCount() { return static_cast<std::int32_t>(kNamespaces.size()); }

// The pointer refers to a constant that lives for the whole program; the caller must not free it.
const char16_t* CNVInkQueryPrintTicket::GetNamespace(std::int32_t index) {
  if (index < 0 || index >= GetNamespaceCount()) return nullptr;
  return kNamespaces[index];
}

const char16_t* CNVInkQueryPrintTicket::GetDeviceNamespace() { return ptns::kPrivate; }
