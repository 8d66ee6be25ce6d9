/*
 * Converts print tickets to settings records and back, writes capabilities documents and validates
 * tickets for one printer. A conversion opens a context, fills a map of keyword objects from
 * either the ticket's own elements or the supported list, and then walks the query's keyword list,
 * calling one method on the objects it finds in the map. Opening a context empties the map, so
 * keywords must be made after it and before a write step. The keyword objects receive a raw
 * pointer to the context, so the map is dropped first. Memory blocks handed to the caller come
 * from CoTaskMemAlloc, and the caller frees them.
 */
#include "driver/printticket/worker/pt_worker.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "driver/printticket/keyword/bpe_features.h"
#include "driver/printticket/keyword/feature_keywords.h"
#include "driver/printticket/keyword/geometry_keywords.h"
#include "driver/printticket/keyword/parameter_keywords.h"
#include "driver/printticket/query/print_schema_namespaces.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kSOk;

namespace {

// The contract's answer to a version above the highest.
constexpr HResult kUnsupportedVersion = static_cast<HResult>(0x80040001u);

using KeywordMaker = std::function<IKeywordRoot*(CPTContext*)>;
// The lambda captures nothing, so one maker serves any context. It returns an owning raw pointer,
// which CreateKeyword puts straight into a unique_ptr.
template <class K>
KeywordMaker Make() {
  return [](CPTContext* c) -> IKeywordRoot* { return new K(c); };
}

// Names and URIs with their lengths, so a key of another length is passed
// over without reading its characters.
struct KnownKeyword {
  // The views do not own their characters, so the strings put in the table must outlive it.
  std::u16string_view name;
  // Part of the match: the same name under another URI is a different key.
  std::u16string_view uri;
  KeywordMaker make;
};

const std::vector<KnownKeyword>& KnownKeywords() {
  // Built on the first call. If building it throws, the static stays uninitialised and the next
  // call tries again; CreateKeyword makes the call inside its try block for that reason.
  static const std::vector<KnownKeyword> known = {
      {u"PageOrientation", ptns::kKeywords, Make<CPageOrientation>()},
      {u"PageInputBin", ptns::kKeywords, Make<CPageInputBin>()},
      {u"PageMediaSize", ptns::kKeywords, Make<CPageMediaSize>()},
      {u"PageMediaType", ptns::kKeywords, Make<CPageMediaType>()},
      {u"JobCollateAllDocuments", ptns::kKeywords, Make<CJobCollateAllDocuments>()},
      {u"JobDuplexAllDocumentsContiguously", ptns::kKeywords, Make<CJobDuplexAllDocumentsContiguously>()},
      {u"PageColorManagement", ptns::kKeywords, Make<CPageColorManagement>()},
      {u"PageOutputQuality", ptns::kKeywords, Make<CPageOutputQuality>()},
      {u"PageOutputColor", ptns::kKeywords, Make<CPageOutputColor>()},
      {u"PageICMRenderingIntent", ptns::kKeywords, Make<CPageICMRenderingIntent>()},
      {u"PageBorderless", ptns::kKeywords, Make<CPageBorderless>()},
      {u"JobCopiesAllDocuments", ptns::kKeywords, Make<CJobCopiesAllDocuments>()},
      {u"PageImageableSize", ptns::kKeywords, Make<CPageImageableSize>()},
      {u"PageDevmodeSnapshot", ptns::kPrivate, Make<CPageDevmodeSnapshot>()},
      {u"PageDestinationColorProfile", ptns::kKeywords, Make<CPageDestinationColorProfile>()},
      {u"PageFixRedEye", ptns::kPrivate, Make<CPageFixRedEye>()},
      {u"JobBPECalibrationDue", ptns::kBidiExtensions, Make<CJobBPECalibrationDue>()},
      {u"JobBPELastCalibration", ptns::kBidiExtensions, Make<CJobBPELastCalibration>()},
      {u"JobAPPrinterUtilityPath", ptns::kBidiExtensions, Make<CJobAPPrinterUtilityPath>()},
  };
  return known;
}

}  // namespace

// ---- CPTHandler ----

std::unique_ptr<CPTContext> CPTHandler::CreateContext(CXMLDocument* ticket, zel::spooler::PrinterHandle printer,
                                                      std::uint32_t size, const void* devmode) {
  try {
    auto context = std::make_unique<CPTContext>();
    // Any result other than kSOk counts as failure, positive codes included, and the unique_ptr
    // then destroys the partly set up context.
    if (context->Init(ticket, printer, size, devmode) != kSOk) return nullptr;
    return context;
  } catch (...) {
    // An exception ends as the same null as a failed Init, so OpenContext has one case to test.
    return nullptr;
  }
}

HResult CPTHandler::CreateKeyword(CPTContext* context, const NVInkKey& key, std::unique_ptr<IKeywordRoot>* out) {
  if (!context || !out) return kEInvalidArg;
  // Emptied before the search, so on a later failure the caller holds null and not an older
  // keyword.
  out->reset();
  try {
    for (const KnownKeyword& k : KnownKeywords()) {
      if (std::u16string_view(key.name) != k.name || std::u16string_view(key.uri) != k.uri) continue;
      out->reset(k.make(context));
      return *out ? kSOk : kEFail;
    }
  } catch (...) {
    out->reset();
  }
  // Reached by a key that is not in the table and also by a constructor that threw; both leave
  // *out null.
  return kEFail;
}

HResult CPTHandler::CreateCapabilitiesDocument(CPTContext* context, CXMLDocument** out) {
  if (!context || !out) return kEInvalidArg;
  CPTXmlHandler* xml = context->XmlHandler();
  if (!xml) return kEFail;
  // Kept in a local until the steps below have succeeded, so *out is not touched on failure.
  CXMLDocument* document = nullptr;
  HResult hr = xml->CreateDocument(&document);
  if (hr < 0) return hr;
  if (!document) return kEFail;
  PTNode root;
  // The chain stops at the first negative result and leaves it in hr, which is returned once the
  // document has been released.
  if ((hr = xml->RegisterStandardNamespaces()) >= 0 && (hr = xml->CreatePrintCapabilitiesRoot(document, &root)) >= 0 &&
      (hr = xml->Attach(document)) >= 0 && (hr = xml->SetAttribute(document, root, u"version", nullptr, u"1")) >= 0) {
    *out = document;
    return kSOk;
  }
  document->Release();
  return hr;
}

// ---- CPTWorker ----

CPTWorker::CPTWorker(zel::spooler::PrinterHandle printer) : printer_(printer) {
  // An exception here leaves query_ or handler_ null instead of leaving the constructor. The
  // methods that need them test for null and return kEFail.
  try {
    query_ = std::make_unique<CNVInkQueryPrintTicket>();
    handler_ = std::make_unique<CPTHandler>();
  } catch (...) {
  }
}

// The keywords go before the context they point to. Left to the compiler, members would go in
// reverse order of declaration, with the handler before the context.
CPTWorker::~CPTWorker() {
  query_.reset();
  keywords_.reset();
  context_.reset();
  handler_.reset();
}

void CPTWorker::DropContext() {
  keywords_.reset();
  context_.reset();
}

HResult CPTWorker::OpenContext(CXMLDocument* ticket, std::uint32_t size, const void* devmode) {
  if (!handler_) return kEFail;
  // The old context goes before the new one is tried, so a failed open leaves neither context nor
  // keywords, and later steps stop at their null checks.
  DropContext();
  context_ = handler_->CreateContext(ticket, printer_, size, devmode);
  return context_ ? kSOk : kEFail;
}

HResult CPTWorker::GetBindOptions(std::uint32_t* shim_options, std::uint32_t* devmode_flags) {
  if (!shim_options || !devmode_flags) return kEInvalidArg;
  // Needs an earlier OpenContext; BindPrinter makes that call first.
  if (!context_ || !context_->SettingsHandler()) return kEFail;
  *shim_options = context_->SettingsHandler()->GetShimOptions();
  *devmode_flags = context_->SettingsHandler()->GetDevModeFlags();
  return kSOk;
}

HResult CPTWorker::GetPrinterDevMode(std::uint32_t* size, void** devmode) {
  if (!size || !devmode) return kEInvalidArg;
  // The settings handler reads the spooler's level-2 record into a block
  // of the task-memory allocator.
  CNVInkHandler reader;
  // Uses a handler of its own and not context_, so it works before a context is open.
  // GetPrintCapabilities depends on that.
  if (reader.Init(printer_, 0, nullptr) != kSOk) return kEFail;
  std::uint32_t n = 0;
  void* block = nullptr;
  if (reader.GetPrinterDevMode(&n, &block) != kSOk || !block || n == 0) {
    CoTaskMemFree(block);
    return kEFail;
  }
  *size = n;
  *devmode = block;
  return kSOk;
}

HResult CPTWorker::CreateKeywords(const NVInkKeyList& keys) {
  if (!handler_ || !context_) return kEFail;
  // Made on first use after OpenContext. Until then keywords_ is null, which Traverse reports as
  // kEFail.
  if (!keywords_) keywords_ = std::make_unique<std::map<NVInkKey, std::unique_ptr<IKeywordRoot>>>();
  HResult hr = kSOk;
  for (const NVInkKey& key : keys) {
    std::unique_ptr<IKeywordRoot> keyword;
    // An unknown key does not stop the loop; it gets a null entry, which Traverse skips. The
    // result returned is the last key's: unknown then known gives kSOk, known then unknown gives
    // kEFail. Both callers here ignore it.
    hr = handler_->CreateKeyword(context_.get(), key, &keyword);
    (*keywords_)[key] = std::move(keyword);
  }
  return hr;
}

HResult CPTWorker::CreateSupportedKeywords() {
  if (!query_ || !context_) return kEFail;
  NVInkKeyList keys;
  if (query_->GetKeywords(&keys) != kSOk) return kEFail;
  if (!keys.empty()) CreateKeywords(keys);
  return kSOk;
}

HResult CPTWorker::CreateTicketKeywords() {
  if (!handler_ || !context_ || !context_->XmlHandler()) return kEFail;
  CPTXmlHandler* xml = context_->XmlHandler();
  NVInkKeyList keys;
  if (const PTNode root = xml->Root())
    for (const char16_t* kind : {u"Feature", u"ParameterInit", u"Property"}) xml->CollectKeywords(root, kind, &keys);
  // A ticket without such elements leaves keywords_ null, and WriteDevMode then fails. One unknown
  // feature is enough to make the map, so that conversion succeeds with nothing applied.
  if (!keys.empty()) CreateKeywords(keys);
  return kSOk;
}

HResult CPTWorker::Traverse(Pass pass, CXMLDocument** document) {
  if (!query_ || !keywords_) return kEFail;
  // The keyword list counts from 1. Taking the order from it and not from the map or the ticket
  // makes the result independent of the ticket's element order.
  for (std::int32_t i = 1; i <= CNVInkQueryPrintTicket::kKeywordCount; ++i) {
    NVInkKey key;
    if (query_->GetKeyword(i, &key) != kSOk) continue;
    const auto entry = keywords_->find(key);
    if (entry == keywords_->end() || !entry->second) continue;
    IKeywordRoot* keyword = entry->second.get();
    if (pass == Pass::kCapabilities) {
      // A keyword class need not implement both interfaces; one without the interface this pass
      // needs is passed over.
      if (auto* caps = dynamic_cast<IPrintCapabilitiesKeyword*>(keyword)) caps->GetPrintCapabilities(document);
      continue;
    }
    auto* ticket = dynamic_cast<IPrintTicketKeyword*>(keyword);
    if (!ticket) continue;
    // WriteDevMode passes a null document, so this branch must not dereference it.
    if (pass == Pass::kToDevMode) ticket->ConvertPrintTicketToDevMode();
    if (pass == Pass::kToTicket) ticket->ConvertDevModeToPrintTicket(*document);
    if (pass == Pass::kValidate) ticket->ValidatePrintTicket(*document);
  }
  return kSOk;
}

HResult CPTWorker::WritePrintCapabilities(CXMLDocument** capabilities) {
  if (!handler_) return kEFail;
  return Traverse(Pass::kCapabilities, capabilities);
}

// The parameter's address only fits the signature shared with the capabilities pass; Traverse
// reads through it and does not replace the ticket.
HResult CPTWorker::WritePrintTicket(CXMLDocument* ticket) { return Traverse(Pass::kToTicket, &ticket); }

HResult CPTWorker::ValidateTicket(CXMLDocument* ticket) { return Traverse(Pass::kValidate, &ticket); }

HResult CPTWorker::WriteDevMode(std::uint32_t* out_size, void** out_devmode) {
  if (!out_size || !out_devmode) return kEInvalidArg;
  if (!query_ || !handler_ || !context_ || !keywords_) return kEFail;
  HResult hr = Traverse(Pass::kToDevMode, nullptr);
  if (hr != kSOk) return hr;
  IOemHandler* settings = context_->SettingsHandler();
  const std::uint32_t size = settings ? settings->GetDevModeSize() : 0;
  *out_size = size;
  void* block = size ? CoTaskMemAlloc(size) : nullptr;
  // Bytes that CopyDevMode might leave unwritten are then zero and not old heap contents.
  if (block) std::memset(block, 0, size);
  // With no settings handler the size is 0 and the block null, so the first test ends the
  // condition before settings is used.
  if (!block || settings->CopyDevMode(size, block) != kSOk) {
    CoTaskMemFree(block);
    *out_devmode = nullptr;
    return kEFail;
  }
  *out_devmode = block;
  return kSOk;
}

HResult CPTWorker::ConvertPrintTicketToDevMode(CXMLDocument* ticket, std::uint32_t size, const void* devmode,
                                               std::uint32_t* out_size, void** out_devmode) {
  if (!ticket || size == 0 || !devmode || !out_size || !out_devmode) return kEInvalidArg;
  HResult hr = OpenContext(ticket, size, devmode);
  if (hr != kSOk) return hr;
  // Only keywords the ticket names are made, so settings it does not mention are left to the
  // incoming record.
  hr = CreateTicketKeywords();
  if (hr != kSOk) return hr;
  return WriteDevMode(out_size, out_devmode);
}

HResult CPTWorker::ConvertDevModeToPrintTicket(std::uint32_t size, const void* devmode, CXMLDocument* ticket) {
  HResult hr = OpenContext(ticket, size, devmode);
  if (hr < 0) return hr;
  // The supported list is used here because the ticket being written may still be empty.
  hr = CreateSupportedKeywords();
  if (hr < 0) return hr;
  hr = WritePrintTicket(ticket);
  return hr < 0 ? hr : kSOk;
}

HResult CPTWorker::GetPrintCapabilities(CXMLDocument* ticket, CXMLDocument** capabilities) {
  if (!capabilities) return kEInvalidArg;
  if (!handler_) return kEFail;
  std::uint32_t size = 0;
  void* devmode = nullptr;
  if (ticket) {
    std::uint32_t defaults_size = 0;
    void* defaults = nullptr;
    if (GetPrinterDevMode(&defaults_size, &defaults) != kSOk || !defaults || defaults_size == 0) {
      CoTaskMemFree(defaults);
      return kEFail;
    }
    // This opens a context of its own on the printer's defaults; the OpenContext below replaces it
    // with one over the merged record.
    const HResult hr = ConvertPrintTicketToDevMode(ticket, defaults_size, defaults, &size, &devmode);
    CoTaskMemFree(defaults);
    if (hr != kSOk || !devmode || size == 0) {
      CoTaskMemFree(devmode);
      return kEFail;
    }
  }
  // Without a ticket this passes size 0 and a null record. The ticket is not passed on, because
  // its settings are already in the record.
  HResult hr = OpenContext(nullptr, size, devmode);
  CoTaskMemFree(devmode);
  if (hr != kSOk) return kEFail;
  hr = handler_->CreateCapabilitiesDocument(context_.get(), capabilities);
  if (hr < 0) return hr;
  hr = CreateSupportedKeywords();
  if (hr < 0) return hr;
  hr = WritePrintCapabilities(capabilities);
  return hr < 0 ? hr : kSOk;
}

HResult CPTWorker::ValidatePrintTicket(CXMLDocument* ticket) {
  HResult hr = OpenContext(ticket, 0, nullptr);
  if (hr < 0) return hr;
  // The supported list and not the ticket's own elements, so that features the ticket lacks can be
  // added.
  hr = CreateSupportedKeywords();
  if (hr < 0) return hr;
  hr = ValidateTicket(ticket);
  return hr < 0 ? hr : kSOk;
}

HResult CPTWorker::GetSupportedVersions(std::int32_t** versions, std::int32_t* count) {
  if (!versions || !count) return kEInvalidArg;
  if (!query_) return kEFail;
  *count = query_->GetVersionCount();
  if (*count <= 0) return kEFail;
  auto* array = static_cast<std::int32_t*>(CoTaskMemAlloc(sizeof(std::int32_t) * static_cast<std::size_t>(*count)));
  if (!array) return kEOutOfMemory;
  // Versions are indexed from 0, unlike the keyword list.
  for (std::int32_t i = 0; i < *count; ++i) array[i] = query_->GetVersion(i);
  *versions = array;
  return kSOk;
}

HResult CPTWorker::BindPrinter(std::int32_t version, std::uint32_t* shim_options, std::uint32_t* devmode_flags,
                               std::int32_t* namespace_count, BSTR** namespaces) {
  if (!shim_options || !devmode_flags || !namespace_count || !namespaces) return kEInvalidArg;
  if (!query_) return kEFail;
  // Tested before OpenContext, so a refused version leaves an open context as it was.
  if (version > query_->GetHighestVersion()) return kUnsupportedVersion;
  HResult hr = OpenContext(nullptr, 0, nullptr);
  if (hr != kSOk) return hr;
  hr = GetBindOptions(shim_options, devmode_flags);
  if (hr != kSOk) return hr;
  const std::int32_t count = query_->GetNamespaceCount();
  *namespace_count = count;
  // No namespaces is a success with a null array; a negative count is a failure.
  if (count == 0) {
    *namespaces = nullptr;
    return kSOk;
  }
  if (count < 0) return kEFail;
  auto* array = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR) * static_cast<std::size_t>(count)));
  if (!array) return kEOutOfMemory;
  for (std::int32_t i = 0; i < count; ++i) {
    const char16_t* uri = query_->GetNamespace(i);
    // An entry may be null, from a missing URI or a failed SysAllocString. SysFreeString accepts
    // null, so the caller can free the entries without testing them.
    array[i] = uri ? SysAllocString(uri) : nullptr;
  }
  *namespaces = array;
  return kSOk;
}
