/*
 * Owns the objects that one conversion works with and builds them on demand. Init only stores the
 * printer and a bounded copy of the incoming record; the first GetSettings call creates the
 * settings object and merges that copy into it, so Init has to come before it. The resources and
 * the three utilities depend on the settings object and fetch it themselves, while the two query
 * objects need nothing. Pointers handed out stay owned by this object and end with it.
 */
#include "driver/printticket/handler/nvink_handler.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/printticket/query/query_matching.h"
#include "driver/printticket/query/query_print_ticket.h"
#include "driver/printticket/utility/nvink_utility.h"
#include "driver/settings/data.h"
#include "driver/support/nv_res.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

// The public part's size and the private part's size as the record says.
constexpr std::size_t kDmSizeOffset = 68, kDmDriverExtraOffset = 70;

// Bytes are combined one at a time, low byte first (34 12 gives 0x1234), so p needs no alignment.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutWord(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

template <typename T, typename... Args>
HResult MakeOnce(std::unique_ptr<T>& member, Args&&... args) {
  if (member) return kSOk;
  member.reset(new (std::nothrow) T(std::forward<Args>(args)...));
  return member ? kSOk : kEFail;
}

}  // namespace

CNVInkHandler::CNVInkHandler() = default;

// Defined here, where the member types are complete, because unique_ptr cannot delete a type that
// is only declared. The utilities are released after the settings object whose pointer they were
// given, so their destructors must not use it.
CNVInkHandler::~CNVInkHandler() {
  query_print_ticket_.reset();
  query_matching_.reset();
  settings_.reset();
  resources_.reset();
  bin_utility_.reset();
  paper_size_utility_.reset();
  media_utility_.reset();
  devmode_.reset();
}

HResult CNVInkHandler::Init(zel::spooler::PrinterHandle printer, std::uint32_t size, const void* devmode) {
  printer_ = printer;
  if (size == 0 && !devmode) return kSOk;
  if (size == 0 || !devmode) return kEFail;
  devmode_.reset();
  devmode_size_ = 0;
  // The merge reads a whole record: the copy is never shorter, and the
  // sizes it states never reach past the bytes the caller gave.
  const std::size_t block = size < kDevModeSize ? kDevModeSize : size;
  devmode_.reset(new (std::nothrow) std::uint8_t[block]());
  if (!devmode_) return kEFail;
  std::memcpy(devmode_.get(), devmode, size);
  if (size >= kDmDriverExtraOffset + 2) {
    std::uint8_t* record = devmode_.get();
    // Both stated sizes are cut to the bytes received. With size 300, a public size of 220 and an
    // extra of 100, room is 80 and the extra becomes 80; a public size of 400 becomes 300 and
    // leaves an extra of 0.
    const std::uint32_t public_size = Word(record + kDmSizeOffset) < size ? Word(record + kDmSizeOffset) : size;
    const std::uint32_t extra = Word(record + kDmDriverExtraOffset);
    const std::uint32_t room = size - public_size;
    PutWord(record + kDmSizeOffset, public_size);
    PutWord(record + kDmDriverExtraOffset, extra < room ? extra : room);
  }
  devmode_size_ = size;
  return kSOk;
}

HResult CNVInkHandler::GetSettings(CData** out) {
  if (!settings_) {
    try {
      settings_ = std::make_unique<CData>(nullptr, printer_, nullptr, nullptr);
    } catch (...) {
      settings_.reset();
      return kEFail;
    }
    // An object that did not load is dropped, so the next call builds a new one instead of handing
    // this one out.
    if (!settings_->IsLoaded()) {
      settings_.reset();
      return kEFail;
    }
    if (devmode_size_ && devmode_) {
      int merged = 0;
      try {
        merged = settings_->MergeDevModeAndResolve(devmode_.get());
      } catch (...) {
        merged = 0;
      }
      if (!merged) return kEFail;
    }
  }
  if (out) *out = settings_.get();
  return kSOk;
}

std::uint32_t CNVInkHandler::GetDevModeSize() { return GetSettings(nullptr) == kSOk ? kDevModeSize : 0; }

HResult CNVInkHandler::CopyDevMode(std::uint32_t size, void* buffer) {
  if (size == 0 || !buffer) return kEFail;
  CData* settings = nullptr;
  const HResult hr = GetSettings(&settings);
  if (hr != kSOk) return hr;
  const std::uint8_t* record = settings->CDevMode::GetRecord();
  if (!record) return kEFail;
  // A shorter buffer receives the leading part of the record; in a longer one the bytes past
  // kDevModeSize are left as they were.
  std::memcpy(buffer, record, size < kDevModeSize ? size : kDevModeSize);
  return kSOk;
}

HResult CNVInkHandler::GetPrinterDevMode(std::uint32_t* size, void** devmode) {
  if (!size || !devmode) return kEInvalidArg;
  zel::spooler::PrinterInfo info;
  try {
    if (!zel::spooler::GetPrinter(printer_, 2, &info)) return kEFail;
  } catch (...) {
    return kEFail;
  }
  const std::vector<std::uint8_t>& block = info.devmode;
  if (block.size() < kDmDriverExtraOffset + 2) return kEFail;
  // The sum is formed in size_t, where two 16-bit words cannot overflow. Sizes of 220 and 1000
  // want 1220 bytes; a block of 1200 then fails rather than yielding a cut record.
  const std::size_t wanted = static_cast<std::size_t>(Word(&block[kDmSizeOffset])) + Word(&block[kDmDriverExtraOffset]);
  // Only what lies within the block the spooler gave.
  if (wanted == 0 || wanted > block.size()) return kEFail;
  void* copy = std::calloc(wanted, 1);
  if (!copy) return kEFail;
  std::memcpy(copy, block.data(), wanted);
  *devmode = copy;
  *size = static_cast<std::uint32_t>(wanted);
  return kSOk;
}

HResult CNVInkHandler::MergeDevMode(const void* devmode) {
  if (!devmode) return kEFail;
  CData* settings = nullptr;
  const HResult hr = GetSettings(&settings);
  if (hr != kSOk) return hr;
  try {
    // No size comes with the pointer and the padding done in Init does not apply here, so the
    // caller must pass a whole record.
    return settings->MergeDevModeAndResolve(devmode) ? kSOk : kEFail;
  } catch (...) {
    return kEFail;
  }
}

std::uint32_t CNVInkHandler::GetDevModeFlags() {
  CData* settings = nullptr;
  if (GetSettings(&settings) != kSOk) return 0;
  std::uint32_t flags = 0;
  // 0 stands both for a failed read and for an empty mask.
  return settings->GetFieldMask(&flags) ? flags : 0;
}

std::uint32_t CNVInkHandler::GetShimOptions() { return 0; }

HResult CNVInkHandler::GetResources(CNVRes** out) {
  if (!resources_) {
    CData* settings = nullptr;
    const HResult hr = GetSettings(&settings);
    if (hr != kSOk) return hr;
    const char16_t* printer_name = settings->GetPrinterName();
    const char16_t* model_name = settings->GetDmModelName();
    if (!printer_name || !model_name || !printer_) return kEFail;
    try {
      resources_ = std::make_unique<CNVRes>(printer_name, model_name, printer_);
    } catch (...) {
      resources_.reset();
      return kEFail;
    }
    // Resources lacking the language or common module are dropped rather than kept, so a later
    // call tries to load them again.
    if (!resources_->HasLanguageAndCommon()) {
      resources_.reset();
      return kEFail;
    }
  }
  if (out) *out = resources_.get();
  return kSOk;
}

template <typename Utility>
HResult CNVInkHandler::MakeUtility(std::unique_ptr<Utility>& member, Utility** out) {
  CData* settings = nullptr;
  HResult hr = GetSettings(&settings);
  if (hr != kSOk) return hr;
  // The settings pointer reaches the constructor only when the utility is first made; once the
  // member exists the argument is ignored.
  hr = MakeOnce(member, settings);
  if (hr == kSOk && out) *out = member.get();
  return hr;
}

HResult CNVInkHandler::GetQueryPrintTicket(CNVInkQueryPrintTicket** out) {
  const HResult hr = MakeOnce(query_print_ticket_);
  if (hr == kSOk && out) *out = query_print_ticket_.get();
  return hr;
}

HResult CNVInkHandler::GetQueryMatching(CNVInkQueryMatching** out) {
  const HResult hr = MakeOnce(query_matching_);
  if (hr == kSOk && out) *out = query_matching_.get();
  return hr;
}

HResult CNVInkHandler::GetBinUtility(CNVInkBinUtility** out) { return MakeUtility(bin_utility_, out); }

HResult CNVInkHandler::GetPaperSizeUtility(CNVInkPaperSizeUtility** out) {
  return MakeUtility(paper_size_utility_, out);
}

HResult CNVInkHandler::GetMediaUtility(CNVInkMediaUtility** out) { return MakeUtility(media_utility_, out); }
