/*
 * Reads a model's data file into memory and answers queries on its records and header words. The
 * file without a suffix supplies an index of ink keys; the printer's key picks an entry, the entry
 * gives a file suffix, and LoadFromImage copies the chosen file's parts into t_ after checking
 * their ranges. Record queries load the data on first use, check the index against Tables::Bound
 * and then read at a fixed offset of Tables::Record. Outside the queue build, a load ends by
 * dropping the records of paper kinds that are not installed. Most methods return 1 for success
 * and 0 for failure.
 */
#include "driver/settings/cfg_dat.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "driver/settings/nv_file.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/convert_tables.h"
#include "driver/support/safe_text.h"
#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "platform/private_profile.h"

using namespace cfgdat;
using zel::drv::ReadField;
using zel::drv::SafeCopyW;

namespace {

// Ids of the stored printer values: the 32-byte ink record, and the count and list of installed
// papers, which are written and deleted as a pair.
constexpr std::uint32_t kInkRecordValue = 108;
constexpr std::uint32_t kInstalledCountValue = 190;
constexpr std::uint32_t kInstalledListValue = 191;

// Whether [offset, offset + length) lies within size; all in 64 bits.
bool Within(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  // Testing offset first keeps size - offset from wrapping. With size 100, offset 90 and length 20
  // the second test is 20 <= 10 and fails. Callers add offsets from 32-bit fields in 64 bits, so
  // their sums do not wrap either.
  return offset <= size && length <= size - offset;
}

// Gives a zeroed block and turns a failed allocation into false. Size 0 succeeds with an empty
// block, whose data() may be null; that is why callers copy only when their count is not zero.
bool Allocate(std::vector<std::uint8_t>* block, std::size_t size) {
  try {
    block->assign(size, 0);
    return true;
  } catch (...) {
    block->clear();
    return false;
  }
}

void Free(std::vector<std::uint8_t>* block) {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(*block);
}

// Removes the records that fail keep(), moving the later ones of the range
// [0, count) up and clearing the freed ones at the end of [0, span).
template <typename Keep>
std::uint32_t Compact(std::uint8_t* base, std::uint32_t count, std::uint32_t span, std::size_t record, Keep keep) {
  // With count 4, span 6 and record 1 rejected, records 2 to 5 move to 1 to 4, slot 5 is cleared
  // and the loop limit becomes 3. The index stays at 1, because another record now lies there and
  // has not been tested yet.
  std::uint32_t removed = 0;
  for (std::uint32_t i = 0; i < count - removed;) {
    std::uint8_t* at = base + i * record;
    if (keep(at)) {
      ++i;
      continue;
    }
    // Source and destination overlap, so this has to be memmove.
    std::memmove(at, at + record, (span - removed - i - 1) * record);
    std::memset(base + (span - removed - 1) * record, 0, record);
    ++removed;
  }
  return removed;
}

// The model files read last, whole: a load looks at the file's stamp and
// reads it again only when it changed, so it still sees the file as it is
// now. A file changed in the last seconds is read and not kept.
class KeptModelFiles {
 public:
  // The path as its native text.
  std::shared_ptr<const std::string> Get(const std::string& path) {
    zel::FileStamp stamp;
    // A missing file gives null even when an earlier reading of it is still kept.
    if (!zel::StampOf(path, false, &stamp) || !stamp.present) return nullptr;
    std::shared_ptr<const std::string> kept;
    if (kept_.Find(path, stamp, &kept)) return kept;
    auto bytes = std::make_shared<std::string>();
    if (!zel::ReadWholeFile(path, bytes.get())) return nullptr;
    // Kept under the stamp taken before the read: a change during it shows
    // as another stamp at the next load.
    if (zel::Settled(stamp)) kept_.Keep(path, stamp, bytes);
    return bytes;
  }

 private:
  zel::KeptByStamp<std::string, zel::FileStamp, std::shared_ptr<const std::string>, 8> kept_;
};

}  // namespace

std::shared_ptr<const std::string> CCfgDat::KeptFile(const char16_t* path) {
  // Created on first use and never deleted, so it can still be used while static objects are
  // destroyed at exit.
  static auto* files = new KeptModelFiles;
  try {
    // The caller shares ownership of the bytes, so they stay valid for it even after the cache has
    // replaced them. Exceptions from the path conversion or from memory end as null, like a
    // missing file.
    return files->Get(zel::PathTextFromU16(path));
  } catch (...) {
    return nullptr;
  }
}

CCfgDat::CCfgDat() {
  std::fill(std::begin(installed_), std::end(installed_), kNone);
}

// ReleaseModelData leaves the index, the extension and the raw paper kinds alone, as they outlive
// a reload; they are freed here.
CCfgDat::~CCfgDat() {
  ReleaseModelData();
  Free(&t_.index_);
  FreeExtension();
  Free(&t_.raw_paper_kinds_);
}

// Needed before any load, since the file path and the stored values are found through these names.
// The result is that of flnx_ alone; whatever reg_ answers is not passed on.
int CCfgDat::Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer) {
  if (!printer_name || !model_name) return 0;
  // One read of the printer's driver record for both.
  const std::u16string data_file = CReg::PrinterDataFile(printer);
  const int located = flnx_.InitWithDataFile(printer_name, model_name, printer, data_file.c_str());
  reg_.InitWithDataFile(printer_name, model_name, printer, data_file.c_str());
  return located;
}

// Drops the message: a caller learns of a failed load only from the return value.
void CCfgDat::ReportError(const char16_t*) {}

int CCfgDat::EnsureLoaded() {
  const Tables& t = t_;
  if (t.Loaded()) return 1;
  return LoadModelData();
}

// Clears what belongs to one loaded file. The group and table counts keep their old values, so a
// query must make sure that the data is loaded before it trusts Tables::Bound.
void CCfgDat::ReleaseModelData() {
  t_.cfg_version_ = t_.dat_version_ = 0;
  lfp_value_ = 0;
  Free(&t_.dat_header_);
  Free(&t_.print_settings_);
  Free(&t_.tables_);
  Free(&lfp_header_);
  Free(&t_.lfp_records_);
  t_.lfp_count_ = 0;
}

void CCfgDat::FreeExtension() {
  Free(&ext_header_);
  Free(&t_.ext_records_);
  t_.ext_count_ = 0;
}

// Without both names there is no path to look for. An index that already has entries stays as it
// is, because LoadIndex returns early for it.
void CCfgDat::RefreshIndex() {
  const char16_t* printer = flnx_.GetPrinterName();
  const char16_t* model = flnx_.GetModelName();
  if (printer && printer[0] && model && model[0]) LoadIndex();
}

// Takes only the index and key layout from an image. The first word is the header's length; a
// header shorter than kHeaderMax is filled up with zeros, so fields it does not have read as 0.
int CCfgDat::LoadIndexFromImage(const std::uint8_t* image, std::uint64_t size) {
  if (!image || !Within(size, 0, 2)) return 0;
  const std::uint16_t length = ReadField<std::uint16_t>(image);
  if (!length) return 0;
  std::uint8_t header[kHeaderMax] = {};
  const std::size_t take = std::min<std::size_t>(length, kHeaderMax);
  if (!Within(size, 0, take)) return 0;
  std::memcpy(header, image, take);
  const std::uint64_t dat = ReadField<std::uint32_t>(header + 8);
  if (!Within(size, dat, kDatHeader)) return 0;
  const std::uint8_t* dh = image + dat;
  if (ReadField<std::uint16_t>(dh + 2) != kVersion) {
    ReportError(u"Version Error of dat2 data. Please install again.");
    return 0;
  }
  const std::uint32_t count = ReadField<std::uint16_t>(dh + 44);
  // The entries follow the dat header directly, and their number is a 16-bit field at 44.
  if (!Within(size, dat + kDatHeader, std::uint64_t{count} * kIndexEntry)) return 0;
  const std::uint32_t ink = ReadField<std::uint32_t>(dh + 36);
  // The old index goes only now that all range checks have passed, so an unusable image leaves the
  // previous one in place.
  Free(&t_.index_);
  if (!Allocate(&t_.index_, count * kIndexEntry)) {
    t_.index_count_ = 0;
    return 0;
  }
  if (count) std::memcpy(t_.index_.data(), dh + kDatHeader, count * kIndexEntry);
  t_.index_count_ = count;
  key_mask_ = ReadField<std::uint32_t>(dh + 124);
  default_entry_ = ReadField<std::uint16_t>(dh + 122);
  // Bit 0x8000 of the ink word tells where the count is: 0x0C008004 gives 12 from the top byte,
  // 0x00000004 gives 4 from the low byte. GetInkCount follows the same rule, so change both
  // together.
  key_length_ = (ink & 0x8000) ? ink >> 24 : ink & 0xFF;
  return 1;
}

// The index comes from the path asked for without a suffix, since the suffix can only be built
// once the index is known. An index with no entries does not count as loaded and is read again at
// the next call.
int CCfgDat::LoadIndex() {
  if (!t_.index_.empty() && t_.index_count_ > 0) return 1;
  char16_t path[256];
  if (!flnx_.GetCfgFilePath(path, 256, nullptr)) return 0;
  const std::shared_ptr<const std::string> image = KeptFile(path);
  if (!image || image->empty()) return 0;
  return LoadIndexFromImage(reinterpret_cast<const std::uint8_t*>(image->data()), image->size());
}

// Fills a 32-byte record with the 16-byte key at offset 8. A stored record is taken only if it has
// exactly 32 bytes; otherwise one is built with 1 at offset 0, the key length at 4 and the index's
// default entry as the key.
void CCfgDat::GetPrinterInkKey(std::uint8_t* record) {
  if (!record) return;
  std::uint32_t size = 32;
  if (reg_.ReadStoredValue(kInkRecordValue, record, &size, 0) == 0 && size == 32) return;
  // Clears whatever the read above may have put there. If the index cannot be loaded, the record
  // stays all zeros.
  std::memset(record, 0, 32);
  if (LoadIndex() != 1) return;
  const std::uint32_t one = 1;
  std::memcpy(record, &one, 4);
  std::memcpy(record + 4, &key_length_, 4);
  // A default entry beyond the index leaves the key zero while the first two words are still set.
  if (default_entry_ < t_.index_count_) std::memcpy(record + 8, t_.index_.data() + default_entry_ * kIndexEntry + 8, 16);
}

// Compares all 16 key bytes in two halves; the key starts 8 bytes into an entry. An unknown key
// gives 0, the same answer as a match with the first entry, so callers go on with entry 0 and
// cannot tell the two cases apart.
std::uint16_t CCfgDat::FindIndexEntry(const std::uint8_t* key) {
  if (!key) return 0;
  for (std::uint32_t i = 0; i < t_.index_count_; ++i) {
    const std::uint8_t* entry = t_.index_.data() + i * kIndexEntry + 8;
    if (std::memcmp(entry, key, 8) == 0 && std::memcmp(entry + 8, key + 8, 8) == 0)
      return static_cast<std::uint16_t>(i);
  }
  return 0;
}

// Writes two hex digits for each key byte whose bit is set in the key mask. With key bytes 1A 2B
// 3C, length 3 and mask 5, bytes 0 and 2 count and the suffix is 1A3C. An entry outside the index
// gives an empty suffix.
void CCfgDat::BuildFileSuffix(std::uint16_t entry, char16_t* suffix) {
  if (!suffix) return;
  suffix[0] = 0;
  LoadIndex();
  if (entry >= t_.index_count_) return;
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  const std::uint8_t* key = t_.index_.data() + entry * kIndexEntry + 8;
  // The key has 16 bytes, whatever the ink count says.
  const std::uint32_t positions = std::min<std::uint32_t>(key_length_, 16);
  std::size_t length = 0;
  for (std::uint32_t i = 0; i < positions; ++i) {
    if (!(key_mask_ & (1u << i))) continue;
    if (length + 2 >= 64) break;
    suffix[length++] = kDigits[key[i] >> 4];
    suffix[length++] = kDigits[key[i] & 0xF];
  }
  suffix[length] = 0;
}

std::uint64_t CCfgDat::ReadModelFile(void* buffer, std::uint64_t size) {
  return ReadModelFileForKey(buffer, size, nullptr);
}

// Finds the file for a given key, or for the printer's own key when key16 is null. The path buffer
// must hold CFlnx::kPathCapacity characters.
bool CCfgDat::ModelFilePath(char16_t* path, const std::uint8_t* key16) {
  LoadIndex();
  // Only bytes 8 to 23 are read below, so filling just these is enough when a key is given.
  std::uint8_t ink[32];
  if (key16) {
    std::memcpy(ink + 8, key16, 16);
  } else {
    GetPrinterInkKey(ink);
  }
  char16_t suffix[64];
  BuildFileSuffix(FindIndexEntry(ink + 8), suffix);
  // An index with a single entry has nothing to tell apart, so the model then has one file without
  // a suffix.
  return flnx_.GetCfgFilePath(path, CFlnx::kPathCapacity, t_.index_count_ >= 2 ? suffix : nullptr) != 0;
}

// A null buffer asks for the file's size, otherwise up to size bytes are read and their number is
// returned. 0 stands for every failure and also for an empty file.
std::uint64_t CCfgDat::ReadModelFileForKey(void* buffer, std::uint64_t size, const std::uint8_t* key16) {
  char16_t path[CFlnx::kPathCapacity];
  if (!ModelFilePath(path, key16)) return 0;
  CNVFile file(path);
  if (file.OpenForRead() != 1) return 0;
  if (!buffer) {
    std::error_code ec;
    const std::uint64_t length = std::filesystem::file_size(zel::PathFromU16(path), ec);
    return ec ? 0 : length;
  }
  const std::int64_t read = file.Read(buffer, size);
  return read < 0 ? 0 : static_cast<std::uint64_t>(read);
}

int CCfgDat::LoadModelData() { return LoadModelDataForKey(nullptr); }

// The old data goes first, so a file that cannot be found leaves nothing of the former model
// behind. The shared image lives through LoadFromImage, which copies what it needs; later writes
// to records therefore never change the kept file.
int CCfgDat::LoadModelDataForKey(const std::uint8_t* key16) {
  ReleaseModelData();
  RefreshIndex();
  char16_t path[CFlnx::kPathCapacity];
  if (!ModelFilePath(path, key16)) return 0;
  const std::shared_ptr<const std::string> image = KeptFile(path);
  if (!image || image->empty()) return 0;
  return LoadFromImage(reinterpret_cast<const std::uint8_t*>(image->data()), image->size());
}

// Copies the parts of an image after checking each against size. The header has the offsets of the
// dat part at 8, cfg at 12, lfp at 16 and the extension at 24. An offset of 0 means that lfp or
// the extension is absent; dat and cfg must be there.
int CCfgDat::LoadFromImage(const std::uint8_t* image, std::uint64_t size) {
  ReleaseModelData();
  // Every failure goes through here, so a load that stops halfway does not leave some tables of
  // the new file in place.
  auto fail = [this](const char16_t* message) {
    if (message) ReportError(message);
    ReleaseModelData();
    return 0;
  };
  if (!image || !Within(size, 0, 2)) return fail(nullptr);
  const std::uint16_t length = ReadField<std::uint16_t>(image);
  if (!length) return fail(nullptr);
  const std::size_t take = std::min<std::size_t>(length, kHeaderMax);
  if (!Within(size, 0, take)) return fail(nullptr);
  std::memset(header_, 0, sizeof header_);
  std::memcpy(header_, image, take);
  const std::uint64_t dat = ReadField<std::uint32_t>(header_ + 8);
  const std::uint64_t cfg = ReadField<std::uint32_t>(header_ + 12);
  const std::uint64_t lfp = ReadField<std::uint32_t>(header_ + 16);
  const std::uint64_t ext = ReadField<std::uint32_t>(header_ + 24);

  std::uint8_t lfp_header[kLfpHeader] = {};
  if (lfp) {
    if (!Within(size, lfp, kLfpHeader)) return fail(nullptr);
    std::memcpy(lfp_header, image + lfp, kLfpHeader);
  }
  if (!Within(size, cfg, kCfgHeader)) return fail(nullptr);
  std::memcpy(cfg_header_, image + cfg, kCfgHeader);

  // The extension part is read afresh by every load and kept on failure.
  FreeExtension();
  if (ext) {
    if (!Within(size, ext, kExtHeader)) return fail(nullptr);
    // The record position is relative to the start of the extension part, not to the file. Each
    // record has 16 bytes.
    const std::uint16_t first = ReadField<std::uint16_t>(image + ext);
    const std::uint16_t count = ReadField<std::uint16_t>(image + ext + 2);
    if (!Within(size, ext + first, std::uint64_t{count} * 16)) return fail(nullptr);
    if (!Allocate(&ext_header_, kExtHeader) || !Allocate(&t_.ext_records_, count * 16u)) {
      FreeExtension();
      return fail(nullptr);
    }
    std::memcpy(ext_header_.data(), image + ext, kExtHeader);
    if (count) std::memcpy(t_.ext_records_.data(), image + ext + first, count * 16u);
    t_.ext_count_ = count;
  }

  if (ReadField<std::uint16_t>(cfg_header_) != kVersion)
    return fail(u"Version Error of cfg data. Please install again.");
  if (!Within(size, dat, kDatHeader)) return fail(nullptr);
  if (!Allocate(&t_.dat_header_, kDatHeader)) return fail(nullptr);
  std::memcpy(t_.dat_header_.data(), image + dat, kDatHeader);
  if (ReadField<std::uint16_t>(t_.dat_header_.data() + 2) != kVersion)
    return fail(u"Version Error of dat data. Please install again.");

  // The five group counts A to E are the words at 2, 4, 6, 8 and 10 of the cfg header.
  for (int i = 0; i < 5; ++i) t_.count_[i] = ReadField<std::uint16_t>(cfg_header_ + 2 + 2 * i);
  // The groups lie one behind the other, so the sums mark where each ends. With A 40, B 10, C 5
  // and D 3 they are 50, 55 and 58: group C is records 50 to 54.
  t_.sum_ab_ = t_.count_[0] + t_.count_[1];
  t_.sum_abc_ = t_.sum_ab_ + t_.count_[2];
  t_.sum_abcd_ = t_.sum_abc_ + t_.count_[3];
  if (!t_.print_settings_.empty()) return fail(u"Open cfg file error!");
  // The file holds the records of A, B and C only. The block allocated next also has room for D,
  // whose records start as zeros.
  if (!Within(size, cfg + kCfgHeader, std::uint64_t{t_.sum_abc_} * kPrintSetting)) return fail(nullptr);
  if (!Allocate(&t_.print_settings_, t_.sum_abcd_ * kPrintSetting)) return fail(nullptr);
  if (t_.sum_abc_) std::memcpy(t_.print_settings_.data(), image + cfg + kCfgHeader, t_.sum_abc_ * kPrintSetting);

  std::uint64_t total = 0;
  for (int t = 0; t < 8; ++t) {
    // The eight counts are the words at 46 to 60, so table 5 has its count at 56 and table 7 at
    // 60. The filter writes these two back after it has removed records.
    t_.table_count_[t] = ReadField<std::uint16_t>(t_.dat_header_.data() + 46 + 2 * t);
    // The tables are stored without gaps; each starts where the records of those before it end.
    t_.table_start_[t] = static_cast<std::size_t>(total);
    total += std::uint64_t{t_.table_count_[t]} * kTableRecord[t];
  }
  // An index that does not fit the file fails the load.
  if (LoadIndex() != 1 && LoadIndexFromImage(image, size) != 1) return fail(nullptr);
  if (!t_.tables_.empty()) return fail(u"Open data file error!");
  // The tables come behind the index, so its length must be known first. The count can be that of
  // the file without a suffix, read by LoadIndex, so the indexes of both files have to be equally
  // long.
  const std::uint64_t tables_at = dat + kDatHeader + std::uint64_t{t_.index_count_} * kIndexEntry;
  if (!Within(size, tables_at, total)) return fail(nullptr);
  if (!Allocate(&t_.tables_, static_cast<std::size_t>(total))) return fail(nullptr);
  if (total) std::memcpy(t_.tables_.data(), image + tables_at, static_cast<std::size_t>(total));

  // A copy of the paper kinds before the filter removes any. It is made by the first load that
  // gets this far and kept through later ones, so its indexes need not match those of the filtered
  // table. If the copy cannot be allocated, the load still goes on.
  if (t_.raw_paper_kinds_.empty() && Allocate(&t_.raw_paper_kinds_, t_.table_count_[5] * kTableRecord[5])) {
    if (t_.table_count_[5]) std::memcpy(t_.raw_paper_kinds_.data(), t_.tables_.data() + t_.table_start_[5], t_.raw_paper_kinds_.size());
    t_.raw_paper_kind_count_ = t_.table_count_[5];
  }

  if (lfp) {
    const std::uint16_t first = ReadField<std::uint16_t>(lfp_header);
    const std::uint16_t count = ReadField<std::uint16_t>(lfp_header + 8);
    if (!lfp_header_.empty() || !t_.lfp_records_.empty()) return fail(u"Open LFP file error!");
    // As in the extension, the record position counts from the start of its own part.
    if (!Within(size, lfp + first, std::uint64_t{count} * 16)) return fail(nullptr);
    if (!Allocate(&lfp_header_, kLfpHeader) || !Allocate(&t_.lfp_records_, count * 16u)) return fail(nullptr);
    std::memcpy(lfp_header_.data(), lfp_header, kLfpHeader);
    if (count) std::memcpy(t_.lfp_records_.data(), image + lfp + first, count * 16u);
    t_.lfp_count_ = count;
    lfp_value_ = ReadField<std::uint16_t>(lfp_header + 2);
  }

  // Set only when every part has been copied; ReleaseModelData puts both back to 0.
  t_.cfg_version_ = kVersion;
  t_.dat_version_ = kVersion;
#if !ZEL_DRIVER_QUEUE
  // The queue build leaves this out and keeps every paper kind of the model.
  ApplyInstalledPaperFilter();
#endif
  return 1;
}

// Removes the print settings of group A, the modes and the paper kinds whose paper is not
// installed. If the installed papers are unknown, or are more than the model has kinds, the tables
// stay complete.
void CCfgDat::ApplyInstalledPaperFilter() {
  const std::uint32_t kinds = t_.table_count_[5];
  char16_t data_file[CFlnx::kPathCapacity] = {};
  flnx_.GetDataFilePath(data_file, CFlnx::kPathCapacity);
  std::vector<std::uint32_t> pairs;
  try {
    // Two words for each kind: its id and the code that the installed list uses for it. All are
    // gathered before anything is removed, so the later tests do not depend on the table being
    // compacted.
    pairs.resize(std::size_t{kinds} * 2);
  } catch (...) {
    return;
  }
  installed_count_ = 0;
  std::fill(std::begin(installed_), std::end(installed_), kNone);
  if (InitInstalledPapers() != 1 || installed_count_ == 0 || installed_count_ > kinds) return;
  // The kinds' codes, looked up only when there are installed papers to
  // keep them by.
  for (std::uint32_t i = 0; i < kinds; ++i) {
    const std::uint8_t* rec = t_.tables_.data() + t_.table_start_[5] + i * kTableRecord[5];
    // A kind that cannot be converted keeps the code -1.
    int code = -1;
    pairs[2 * i] = ReadField<std::uint32_t>(rec);
    zel::drv::ConvertPaperKind(static_cast<int>(pairs[2 * i]), &code, nullptr, 0, data_file);
    pairs[2 * i + 1] = static_cast<std::uint32_t>(code);
  }

  // Builds the test for one table from the place of the paper kind id in its records: 8 in a print
  // setting, 12 in a mode and 0 in a paper kind.
  auto keep_at = [&](std::size_t offset) {
    return [&, offset](const std::uint8_t* rec) {
      return IsPaperKindInstalled(pairs.data(), kinds, ReadField<std::uint32_t>(rec + offset)) == 1;
    };
  };
  // Groups B and C move up with A, so the sums keep locating them.
  const std::uint32_t removed_a =
      Compact(t_.print_settings_.data(), t_.count_[0], t_.sum_abcd_, kPrintSetting, keep_at(8));
  // Only group A is filtered, but every sum contains it. With A 40, B 10, C 5 and D 3, removing 4
  // leaves A at 36 and the sums at 46, 51 and 54, and B now starts at record 36.
  t_.count_[0] -= removed_a;
  t_.sum_ab_ -= removed_a;
  t_.sum_abc_ -= removed_a;
  t_.sum_abcd_ -= removed_a;

  const std::uint32_t removed_modes = Compact(t_.tables_.data() + t_.table_start_[7], t_.table_count_[7], t_.table_count_[7],
                                              kTableRecord[7], keep_at(12));
  // The table's start does not move; the freed records remain as zeros at its end, so the tables
  // behind it keep their places.
  t_.table_count_[7] -= removed_modes;
  const std::uint16_t modes = static_cast<std::uint16_t>(t_.table_count_[7]);
  // The copied header gets the new count too, so that it agrees with table_count_.
  std::memcpy(t_.dat_header_.data() + 60, &modes, 2);

  const std::uint32_t removed_kinds = Compact(t_.tables_.data() + t_.table_start_[5], t_.table_count_[5], t_.table_count_[5],
                                              kTableRecord[5], keep_at(0));
  t_.table_count_[5] -= removed_kinds;
  const std::uint16_t left = static_cast<std::uint16_t>(t_.table_count_[5]);
  std::memcpy(t_.dat_header_.data() + 56, &left, 2);
}

// Goes from the kind to its code through the pairs, then looks for the code among the installed
// papers. A kind without a pair keeps kNone as its code.
int CCfgDat::IsPaperKindInstalled(const std::uint32_t* pairs, std::uint32_t pair_count, std::uint32_t kind) const {
  std::uint32_t code = kNone;
  for (std::uint32_t i = 0; pairs && i < pair_count; ++i)
    if (pairs[2 * i] == kind) {
      code = pairs[2 * i + 1];
      break;
    }
  for (std::uint32_t i = 0; i < installed_count_ && i < static_cast<std::uint32_t>(kInstalledMax); ++i)
    if (installed_[i] == code) return 1;
  return 0;
}

// Prefers the stored list and asks the printer through the status link only when there is none. A
// usable answer is stored, so the next load finds it without opening the link.
int CCfgDat::InitInstalledPapers() {
  if (ReadInstalledPapers() == 1) return 1;
  const char16_t* printer = flnx_.GetPrinterName();
  int result = 0;
  if (printer && printer[0]) {
    if (BindClientStatusLink(printer) == 1) {
      std::int32_t list[kInstalledMax];
      const std::uint32_t count = GetLoadedPaperKinds(list);
      // A count of 0, or one above the model's number of paper kinds, is not accepted as an
      // answer.
      if (count > 0 && count <= t_.table_count_[5]) {
        installed_count_ = count;
        std::memcpy(installed_, list, sizeof installed_);
        reg_.WriteValue(nullptr, nullptr, kInstalledCountValue, 3, &installed_count_, 4, 0);
        reg_.WriteValue(nullptr, nullptr, kInstalledListValue, 3, installed_, sizeof installed_, 0);
        result = 1;
      }
    }
    // Also called when binding failed, because the link may have been opened without being bound.
    ReleaseClientStatusLink();
  }
  if (!result) {
    installed_count_ = 0;
    std::fill(std::begin(installed_), std::end(installed_), kNone);
  }
  return result;
}

// Both values have to fit: a count of 4 bytes between 1 and the number of paper kinds, and a list
// of exactly the full array's size.
int CCfgDat::ReadInstalledPapers() {
  std::uint32_t count = 0, size = 4;
  if (reg_.ReadValue(nullptr, nullptr, kInstalledCountValue, &count, &size, 0) != 0 || size != 4) return 0;
  if (count == 0 || count > t_.table_count_[5]) return 0;
  std::uint32_t list[kInstalledMax];
  size = sizeof list;
  if (reg_.ReadValue(nullptr, nullptr, kInstalledListValue, list, &size, 0) != 0 || size != sizeof list) {
    installed_count_ = 0;
    std::fill(std::begin(installed_), std::end(installed_), kNone);
    // A count without a matching list is of no use, so both values are deleted and the printer is
    // asked instead.
    ForgetInstalledPapers();
    return 0;
  }
  // The members are set only after both reads have succeeded.
  installed_count_ = count;
  std::memcpy(installed_, list, sizeof list);
  return 1;
}

void CCfgDat::ForgetInstalledPapers() {
  reg_.DeleteValue(nullptr, nullptr, kInstalledCountValue, 0);
  reg_.DeleteValue(nullptr, nullptr, kInstalledListValue, 0);
}

int CCfgDat::GetInstalledPapers(std::uint32_t* count, std::uint32_t* list, std::uint32_t capacity) {
  if (!count || !list) return 0;
  if (!EnsureLoaded()) {
    *count = 0;
    return 0;
  }
  // The capacity must cover the installed papers and be at most 12. On refusal *count keeps its
  // old value, unlike after a failed load.
  if (installed_count_ > capacity || capacity >= 13) return 0;
  *count = installed_count_;
  // Copies capacity entries and not just the installed ones, so the list must really have that
  // many places.
  std::memcpy(list, installed_, capacity * 4);
  return 1;
}

int CCfgDat::BindClientStatusLink(const char16_t* printer_name) {
  return link_.Open(printer_name) && link_.Bound() ? 1 : 0;
}
std::uint32_t CCfgDat::GetLoadedPaperKinds(std::int32_t* list) { return link_.GetSupportedMedia(list); }
void CCfgDat::ReleaseClientStatusLink() { link_.Close(); }

// ---- Records ----

std::uint32_t Tables::Bound(Kind kind) const {
  switch (kind) {
    // Group D is not counted here, so indexed queries end at group C; GetPrintSettingPointer is
    // the way to D.
    case Kind::PrintSetting: return sum_abc_;
    case Kind::Paper: return table_count_[0];
    case Kind::Table1: return table_count_[1];
    case Kind::Source: return table_count_[2];
    case Kind::Table3: return table_count_[3];
    case Kind::Level: return table_count_[4];
    case Kind::PaperKind: return table_count_[5];
    // Has its own count, since the filter shortens table 5 but not the raw copy.
    case Kind::RawPaperKind: return raw_paper_kind_count_;
    case Kind::Table6: return table_count_[6];
    case Kind::Mode: return table_count_[7];
    case Kind::Lfp: return lfp_count_;
    case Kind::Extension: return ext_count_;
    case Kind::Index: return index_count_;
  }
  return 0;
}

std::uint8_t* Tables::Record(Kind kind, std::uint16_t index) {
  // Does no checking: the data must be loaded and the index below Bound(kind). The pointer leads
  // into a vector, so it does not survive the next load.
  switch (kind) {
    case Kind::PrintSetting: return print_settings_.data() + index * kPrintSetting;
    case Kind::Paper: return tables_.data() + table_start_[0] + index * kTableRecord[0];
    case Kind::Table1: return tables_.data() + table_start_[1] + index * kTableRecord[1];
    case Kind::Source: return tables_.data() + table_start_[2] + index * kTableRecord[2];
    case Kind::Table3: return tables_.data() + table_start_[3] + index * kTableRecord[3];
    case Kind::Level: return tables_.data() + table_start_[4] + index * kTableRecord[4];
    case Kind::PaperKind: return tables_.data() + table_start_[5] + index * kTableRecord[5];
    case Kind::RawPaperKind: return raw_paper_kinds_.data() + index * kTableRecord[5];
    case Kind::Table6: return tables_.data() + table_start_[6] + index * kTableRecord[6];
    case Kind::Mode: return tables_.data() + table_start_[7] + index * kTableRecord[7];
    case Kind::Lfp: return lfp_records_.data() + index * 16;
    case Kind::Extension: return ext_records_.data() + index * 16;
    case Kind::Index: return index_.data() + index * kIndexEntry;
  }
  return nullptr;
}

// Loads first and compares second, because the bounds are those of the current file only after the
// load.
int CCfgDat::IsValidIndexLoaded(Kind kind, std::uint16_t index) {
  return EnsureLoaded() && index < t_.Bound(kind) ? 1 : 0;
}

int CCfgDat::IsValidIndex(Kind kind, std::uint16_t index, const void* dst) {
  return dst && IsValidIndexLoaded(kind, index) ? 1 : 0;
}

template <typename T>
int CCfgDat::Read(Kind kind, std::uint16_t index, std::size_t offset, Wide<T>* out) {
  if (!out) return 0;
  Tables& t = t_;
  // On a bad index or a failed load *out is left as it was, so callers can set a default
  // beforehand.
  if ((!t.Loaded() && !LoadModelData()) || index >= t.Bound(kind)) return 0;
  *out = static_cast<Wide<T>>(ReadField<T>(t.Record(kind, index) + offset));
  return 1;
}

template <typename T>
int CCfgDat::Test(Kind kind, std::uint16_t index, std::size_t offset, std::uint32_t mask) {
  Tables& t = t_;
  if ((!t.Loaded() && !LoadModelData()) || index >= t.Bound(kind)) return 0;
  // The field is widened before the mask is applied. A signed 16-bit field holding 0x8000 becomes
  // 0xFFFF8000 when widened to 32 bits, so mask bits above 15 then match as well.
  const auto wide = static_cast<std::uint32_t>(static_cast<Wide<T>>(ReadField<T>(t.Record(kind, index) + offset)));
  return (wide & mask) ? 1 : 0;
}

template <typename T>
int CCfgDat::Write(Kind kind, std::uint16_t index, std::size_t offset, const Wide<T>* in) {
  if (!in || !EnsureLoaded() || index >= t_.Bound(kind)) return 0;
  // Cuts the value to the width of the field. Only the copy in memory changes, and the next load
  // brings back the file's value.
  const T value = static_cast<T>(*in);
  std::memcpy(t_.Record(kind, index) + offset, &value, sizeof value);
  return 1;
}

int CCfgDat::Block(Kind kind, std::uint16_t index, std::size_t offset, std::size_t length, void* out,
                   std::uint32_t size) {
  if (!out) return 0;
  Tables& t = t_;
  // The size must equal the block's length exactly; a larger buffer is refused as well as a
  // smaller one.
  if ((!t.Loaded() && !LoadModelData()) || index >= t.Bound(kind) || size != length) return 0;
  std::memcpy(out, t.Record(kind, index) + offset, length);
  return 1;
}

int CCfgDat::PutBlock(Kind kind, std::uint16_t index, std::size_t offset, std::size_t length, const void* in,
                      std::uint32_t size) {
  if (!in || !EnsureLoaded() || index >= t_.Bound(kind) || size != length) return 0;
  std::memcpy(t_.Record(kind, index) + offset, in, length);
  return 1;
}

// CFG_DAT_QUERIES lists the field queries, and its access letter picks the body: R reads a field,
// T tests bits, W writes a field, B copies a block out and P puts one in.
#define CFG_DAT_DEFINE(access, name, kind, offset, type) CFG_DAT_DEFINE_##access(name, kind, offset, type)
#define CFG_DAT_DEFINE_R(name, kind, offset, type) \
  int CCfgDat::name(std::uint16_t index, Wide<type>* out) { return Read<type>(Kind::kind, index, offset, out); }
#define CFG_DAT_DEFINE_T(name, kind, offset, type) \
  int CCfgDat::name(std::uint16_t index, std::uint32_t mask) { return Test<type>(Kind::kind, index, offset, mask); }
#define CFG_DAT_DEFINE_W(name, kind, offset, type) \
  int CCfgDat::name(std::uint16_t index, const Wide<type>* in) { return Write<type>(Kind::kind, index, offset, in); }
#define CFG_DAT_DEFINE_B(name, kind, offset, length)                     \
  int CCfgDat::name(std::uint16_t index, void* out, std::uint32_t size) { \
    return Block(Kind::kind, index, offset, length, out, size);           \
  }
#define CFG_DAT_DEFINE_P(name, kind, offset, length)                          \
  int CCfgDat::name(std::uint16_t index, const void* in, std::uint32_t size) { \
    return PutBlock(Kind::kind, index, offset, length, in, size);              \
  }
// Expands to the definitions of all listed queries, so a new field is added to the list and not
// here.
CFG_DAT_QUERIES(CFG_DAT_DEFINE)

int CCfgDat::CopyRecord(Kind kind, std::uint16_t index, void* out, std::uint32_t size) {
  // The caller's size must be the full record length of the kind, as Block compares the two.
  std::size_t length = 0;
  switch (kind) {
    case Kind::PrintSetting: length = kPrintSetting; break;
    case Kind::Paper: length = kTableRecord[0]; break;
    case Kind::Table1: length = kTableRecord[1]; break;
    case Kind::Source: length = kTableRecord[2]; break;
    case Kind::Table3: length = kTableRecord[3]; break;
    case Kind::Level: length = kTableRecord[4]; break;
    case Kind::PaperKind:
    case Kind::RawPaperKind: length = kTableRecord[5]; break;
    case Kind::Table6: length = kTableRecord[6]; break;
    case Kind::Mode: length = kTableRecord[7]; break;
    case Kind::Lfp:
    case Kind::Extension: length = 16; break;
    case Kind::Index: length = kIndexEntry; break;
  }
  return Block(kind, index, 0, length, out, size);
}

int CCfgDat::EqualsCfg128Block0(std::uint16_t index, const void* block, std::uint32_t size) {
  // 0 means a different record, but also a bad index, a null block or a wrong size.
  if (!IsValidIndex(Kind::PrintSetting, index, block) || size != kPrintSetting) return 0;
  return std::memcmp(t_.Record(Kind::PrintSetting, index), block, kPrintSetting) == 0 ? 1 : 0;
}

int CCfgDat::GetCfgRecordFlag(std::uint16_t index) {
  if (!IsValidIndexLoaded(Kind::PrintSetting, index)) return 0;
  return t_.Record(Kind::PrintSetting, index)[112] & 1;
}

std::uint8_t* CCfgDat::GetPrintSettingPointer(std::int16_t index) {
  if (!EnsureLoaded()) return nullptr;
  // The limit here is the sum with group D, so the records that the file does not fill can be
  // reached too.
  if (index < 0 || static_cast<std::uint32_t>(index) >= t_.sum_abcd_) return nullptr;
  // Points 16 bytes into the record, and into the live table: writing through it changes later
  // queries, and the next load makes it invalid.
  return t_.print_settings_.data() + index * kPrintSetting + 16;
}

int CCfgDat::GetTable72Ptr(std::uint16_t index, void* out) {
  if (!IsValidIndex(Kind::Source, index, out)) return 0;
  // Copies 8 bytes although no size is passed, so out must have room for them.
  std::memcpy(out, t_.Record(Kind::Source, index) + 56, 8);
  return 1;
}

// Gives the 16 key bytes of an index entry, in the form that FindIndexEntry and
// LoadModelDataForKey take.
int CCfgDat::GetModelKey(std::uint16_t entry, void* out) {
  if (!IsValidIndex(Kind::Index, entry, out)) return 0;
  const std::uint8_t* key = t_.Record(Kind::Index, entry) + 8;
  std::memcpy(out, key, 8);
  std::memcpy(static_cast<std::uint8_t*>(out) + 8, key + 8, 8);
  return 1;
}

std::uint8_t* CCfgDat::GetModeSubRecord(std::uint16_t index, int colour_mode) {
  if (!IsValidIndexLoaded(Kind::Mode, index)) return nullptr;
  std::uint8_t* rec = t_.Record(Kind::Mode, index);
  // A mode record has three sub-records of 88 bytes each, stored in the order of colour modes 1, 0
  // and 2.
  switch (colour_mode) {
    case 1: return rec + 56;
    case 0: return rec + 144;
    case 2: return rec + 232;
    default: return nullptr;
  }
}

namespace {
// Position of a paper source id in a sub-record's per-source fields.
int SourceSlot(int source_id) {
  // The slot numbers are positions in the file's data, both for the words at 64 and for the bits
  // at 78, so their order must stay.
  switch (source_id) {
    case 1: return 0;
    case 4: return 1;
    case 2: return 2;
    case 10: return 3;
    case 11: return 4;
    default: return -1;
  }
}
}  // namespace

int CCfgDat::GetModeSourceValue(std::uint16_t index, std::uint32_t* out, int colour_mode, int source_id) {
  if (!IsValidIndex(Kind::Mode, index, out)) return 0;
  const std::uint8_t* sub = GetModeSubRecord(index, colour_mode);
  if (!sub) return 0;
  const int slot = SourceSlot(source_id);
  // Six words start at 64: five for the known sources and one at 74 for the others. Source 2 has
  // slot 2 and reads at 68; source 7 has no slot and reads at 74.
  const std::uint16_t value = ReadField<std::uint16_t>(sub + 64 + 2 * (slot < 0 ? 5 : slot));
  // In the shared word 0 means that there is no value; a known source may well have the value 0.
  if (slot < 0 && value == 0) return 0;
  *out = value;
  return 1;
}

int CCfgDat::IsModeSourceAllowed(std::uint16_t index, int colour_mode, int source_id) {
  if (!IsValidIndexLoaded(Kind::Mode, index)) return 0;
  const std::uint8_t* sub = GetModeSubRecord(index, colour_mode);
  const int slot = SourceSlot(source_id);
  if (!sub || slot < 0) return 0;
  // One bit per slot: source 10 has slot 3 and tests bit 8. There is no shared bit, so sources
  // without a slot are refused above.
  return (ReadField<std::uint16_t>(sub + 78) & (1u << slot)) ? 1 : 0;
}

// ---- Header and counts ----

int CCfgDat::HeaderCount(const std::uint32_t& value, std::uint32_t* out) {
  // The value comes by reference because EnsureLoaded may change it; passed by value, the first
  // query would return the count from before the load.
  if (!out) return 0;
  if (!EnsureLoaded()) {
    *out = 0;
    return 0;
  }
  *out = value;
  return 1;
}

std::uint32_t Tables::DatWord(std::size_t offset, int width) const {
  // Without a loaded header each word reads as 0. Widths other than 1 and 2 read four bytes.
  if (dat_header_.size() < kDatHeader) return 0;
  const std::uint8_t* p = dat_header_.data() + offset;
  return width == 1 ? p[0] : width == 2 ? ReadField<std::uint16_t>(p) : ReadField<std::uint32_t>(p);
}

int CCfgDat::GetCfgVersion(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.cfg_version_;
  return 1;
}
int CCfgDat::GetCountA(std::uint32_t* out) { return HeaderCount(t_.count_[0], out); }
int CCfgDat::GetCountB(std::uint32_t* out) { return HeaderCount(t_.count_[1], out); }
int CCfgDat::GetCountC(std::uint32_t* out) { return HeaderCount(t_.count_[2], out); }
int CCfgDat::GetCountD(std::uint32_t* out) { return HeaderCount(t_.count_[3], out); }
int CCfgDat::GetCountE(std::uint32_t* out) { return HeaderCount(t_.count_[4], out); }
int CCfgDat::GetSumABCD(std::uint32_t* out) { return HeaderCount(t_.sum_abcd_, out); }
int CCfgDat::GetSumABC(std::uint32_t* out) { return HeaderCount(t_.sum_abc_, out); }
// The same number as GetSumABC, but after a failed load *out is left alone instead of being set to
// 0.
int CCfgDat::GetStoredCount(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.sum_abc_;
  return 1;
}
int CCfgDat::GetSumAB(std::uint32_t* out) { return HeaderCount(t_.sum_ab_, out); }
int CCfgDat::GetFirstTwoGroups(std::uint32_t* out) { return HeaderCount(t_.sum_ab_, out); }
int CCfgDat::GetPaperCount(std::uint32_t* out) { return HeaderCount(t_.table_count_[0], out); }
int CCfgDat::GetSourceCount(std::uint32_t* out) { return HeaderCount(t_.table_count_[2], out); }

int CCfgDat::FindPaperWithSources(std::int32_t id, std::uint32_t mask, std::uint16_t* index) {
  if (!EnsureLoaded()) return 0;
  // Record takes a 16-bit index, so the search never goes beyond that range.
  const std::uint32_t n = std::min<std::uint32_t>(t_.Bound(Kind::Paper), 0x10000);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* paper = t_.Record(Kind::Paper, static_cast<std::uint16_t>(i));
    // Finds the first paper with this id that shares at least one source bit with the mask; a mask
    // of 0 therefore finds nothing. The index is optional.
    if (ReadField<std::int16_t>(paper) == id && (ReadField<std::uint32_t>(paper + 16) & mask)) {
      if (index) *index = static_cast<std::uint16_t>(i);
      return 1;
    }
  }
  return 0;
}
int CCfgDat::GetTable3Count(std::uint32_t* out) { return HeaderCount(t_.table_count_[3], out); }
int CCfgDat::GetLevelCount(std::uint32_t* out) { return HeaderCount(t_.table_count_[4], out); }
int CCfgDat::GetPaperKindCount(std::uint32_t* out) { return HeaderCount(t_.table_count_[5], out); }
int CCfgDat::GetTable6Count(std::uint32_t* out) { return HeaderCount(t_.table_count_[6], out); }
int CCfgDat::GetModeCount(std::uint32_t* out) { return HeaderCount(t_.table_count_[7], out); }
int CCfgDat::GetLfpCount(std::uint32_t* out) { return HeaderCount(t_.lfp_count_, out); }
int CCfgDat::GetExtensionCount(std::uint32_t* out) { return HeaderCount(t_.ext_count_, out); }
int CCfgDat::GetRawPaperKindCount(std::uint32_t* out) { return HeaderCount(t_.raw_paper_kind_count_, out); }

int CCfgDat::GetFieldMask(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(12, 4);
  return 1;
}
int CCfgDat::TestFieldMask(std::uint32_t mask) { return EnsureLoaded() && (t_.DatWord(12, 4) & mask) ? 1 : 0; }

int CCfgDat::TestModelFlags(char which, std::uint32_t mask) {
  // The header offset of each flag word by its letter.
  std::size_t offset = 0;
  switch (which) {
    case 'A': offset = 20; break;
    case 'B': offset = 24; break;
    case 'C': offset = 28; break;
    case 'D': offset = 32; break;
    case 'E': offset = 40; break;
    case 'F': offset = 72; break;
    case 'G': offset = 136; break;
    default: offset = 0; break;
  }
  // Offset 0 marks an unknown letter, which answers 0. With several bits in the mask, one that is
  // set is enough.
  if (!EnsureLoaded() || offset == 0) return 0;
  return (t_.DatWord(offset, 4) & mask) ? 1 : 0;
}
int CCfgDat::GetModelFlagsF(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(72, 4);
  return 1;
}

// Reads the loaded file's own header, whereas key_length_ comes from the file that supplied the
// index.
std::uint32_t CCfgDat::GetInkCount() {
  if (!EnsureLoaded()) return 0;
  const std::uint32_t ink = t_.DatWord(36, 4);
  return (ink & 0x8000) ? ink >> 24 : ink & 0xFF;
}
// Always the low byte, even when bit 0x8000 says that the count is in the top byte.
std::uint32_t CCfgDat::GetInkWordLowByte() { return EnsureLoaded() ? t_.DatWord(36, 4) & 0xFF : 0; }
// Returns the matching bits themselves and not 1, so compare the result with 0.
std::uint32_t CCfgDat::TestInkWord(std::uint32_t mask) { return EnsureLoaded() ? t_.DatWord(36, 4) & mask : 0; }

int CCfgDat::GetModelWord62(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(62, 2);
  return 1;
}
// The header word is signed: 0xFFFF comes out as -1.
int CCfgDat::GetModelShort64(std::int32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = static_cast<std::int16_t>(t_.DatWord(64, 2));
  return 1;
}
int CCfgDat::GetModelShort66(std::int32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = static_cast<std::int16_t>(t_.DatWord(66, 2));
  return 1;
}
int CCfgDat::GetModelByte(int offset, std::uint32_t* out) {
  // Only the three bytes at 76, 77 and 78 can be asked for.
  if (!out || (offset != 76 && offset != 77 && offset != 78) || !EnsureLoaded()) return 0;
  *out = t_.DatWord(static_cast<std::size_t>(offset), 1);
  return 1;
}
int CCfgDat::GetModelKeyEntry(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(120, 2);
  return 1;
}
int CCfgDat::GetDefaultEntry(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(122, 2);
  return 1;
}
int CCfgDat::GetKeyMask(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(124, 4);
  return 1;
}
int CCfgDat::GetModelFlag(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(128, 1);
  return 1;
}
int CCfgDat::GetPrinterKind(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(129, 1);
  return 1;
}
int CCfgDat::HasKnownPrinterKind() {
  std::uint32_t kind = 0;
  return GetPrinterKind(&kind) && (kind == 1 || kind == 2) ? 1 : 0;
}
int CCfgDat::GetModelNumber(std::uint32_t* out) {
  if (!out || !EnsureLoaded()) return 0;
  *out = t_.DatWord(132, 2);
  return 1;
}
int CCfgDat::CopyModelBlock88(void* out, std::uint32_t size) {
  if (!out || size != 16 || !EnsureLoaded()) return 0;
  std::memcpy(out, t_.dat_header_.data() + 88, 16);
  return 1;
}
int CCfgDat::CopyModelBlock104(void* out, std::uint32_t size) {
  if (!out || size != 16 || !EnsureLoaded()) return 0;
  std::memcpy(out, t_.dat_header_.data() + 104, 16);
  return 1;
}
// Reaches the first ten bytes of the 16-byte block that CopyModelBlock88 copies whole.
int CCfgDat::GetModelBlockByte(int i, std::uint32_t* out) {
  if (!out || i < 0 || i > 9 || !EnsureLoaded()) return 0;
  *out = t_.DatWord(88 + static_cast<std::size_t>(i), 1);
  return 1;
}
int CCfgDat::GetModelFlagBit() { return EnsureLoaded() ? t_.DatWord(130, 1) & 1 : 0; }

int CCfgDat::GetLfpWord0(std::uint32_t* out) {
  // The header block is empty when the file has no lfp part, so this and the next three queries
  // then answer 0.
  if (!out || !EnsureLoaded() || lfp_header_.size() < kLfpHeader) return 0;
  *out = ReadField<std::uint16_t>(lfp_header_.data());
  return 1;
}
int CCfgDat::GetLfpWord2(std::uint32_t* out) {
  if (!out || !EnsureLoaded() || lfp_header_.size() < kLfpHeader) return 0;
  *out = lfp_value_;
  return 1;
}
int CCfgDat::GetLfpDword4(std::uint32_t* out) {
  if (!out || !EnsureLoaded() || lfp_header_.size() < kLfpHeader) return 0;
  *out = ReadField<std::uint32_t>(lfp_header_.data() + 4);
  return 1;
}
int CCfgDat::TestLfpDword4(std::uint32_t mask) {
  if (!EnsureLoaded() || lfp_header_.size() < kLfpHeader) return 0;
  return (ReadField<std::uint32_t>(lfp_header_.data() + 4) & mask) ? 1 : 0;
}

// Fills a summary of 16 bytes: the ink count at 0, the low byte of the ink word at 4, a 16-bit
// kind at 8 and a zero word at 12. Bytes 10 and 11 are not written, so they keep what the caller
// had there.
int CCfgDat::GetInkSummary(void* out) {
  if (!out) return 0;
  auto* p = static_cast<std::uint8_t*>(out);
  const std::uint32_t count = GetInkCount();
  const std::uint32_t low = GetInkWordLowByte();
  const bool wide = TestInkWord(0x4000) != 0;
  const std::uint16_t kind = wide ? 2 : 1;
  const std::uint32_t zero = 0;
  std::memcpy(p, &count, 4);
  std::memcpy(p + 4, &low, 4);
  std::memcpy(p + 8, &kind, 2);
  std::memcpy(p + 12, &zero, 4);
  // The result tells the kind, not success: -1 when bit 0x4000 is set, else 0. A null out also
  // gives 0.
  return wide ? -1 : 0;
}
