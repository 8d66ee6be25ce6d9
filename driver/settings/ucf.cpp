/*
 * Keeps two fixed-slot tables of binary records, named settings and user papers, plus a growing
 * list of profile-name keys, and mirrors them in one file. A load sizes the tables from the
 * model's slot counts and fills them from the file; the field accessors then read and write record
 * bytes in memory without touching the disk. Saving goes through LockAndMerge, which takes the
 * lock and folds in what other processes wrote, and then WriteLocked, while the lock is still
 * held. base_ holds the file's bytes as last read or written and serves as the common ancestor of
 * that merge. The in-use counts double as the upper bound for record indexes, so records in use
 * are expected at the front of their table.
 */
#include "driver/settings/ucf.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "driver/settings/nv_file.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/safe_text.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"

namespace {

using namespace ucf;

using zel::drv::ReadField;
using zel::drv::WriteField;

// Byte offsets inside a record: first those of a setting, then, from kPaperIndex on, those of a
// paper. A setting's ID is 32 bits wide at kSettingId, while a paper's is 16 bits wide at offset
// 0.
constexpr std::size_t kSettingStatus = 452;
constexpr std::size_t kSettingName = UCF_AFTER_RECORD(1208);
constexpr std::size_t kSettingComment = UCF_AFTER_RECORD(1720);
constexpr std::size_t kSettingTime = UCF_AFTER_RECORD(2232);
constexpr std::size_t kSettingId = UCF_AFTER_RECORD(2248);
constexpr std::size_t kPaperIndex = 56;
constexpr std::size_t kPaperStatus = 58;
constexpr std::size_t kPaperFlags = 60;
constexpr std::size_t kPaperName = 64;

// Characters of a text field up to its first NUL.
std::size_t FieldLength(const std::uint8_t* field, std::size_t chars) {
  std::size_t n = 0;
  while (n < chars && ReadField<char16_t>(field, 2 * n) != 0) ++n;
  return n;
}

// A text compared with a field of at most chars characters.
bool FieldEquals(const std::uint8_t* field, std::size_t chars, const char16_t* text) {
  const std::size_t n = FieldLength(field, chars);
  // A text shorter than the field stops here at its own NUL, which differs from the field's
  // character, so it is not read past its end.
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] != ReadField<char16_t>(field, 2 * i)) return false;
  // A field filled to its last character has no NUL, so it matches a longer text that begins with
  // the same characters: with chars 255, a 300-character text equals the field when its first 255
  // agree.
  return text[n] == 0 || n == chars;
}

char16_t FoldAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Compares up to chars characters ignoring the case of A to Z only.
bool EqualsAZ(const std::uint8_t* field, std::size_t chars, const char16_t* text) {
  for (std::size_t i = 0; i < chars; ++i) {
    const char16_t a = ReadField<char16_t>(field, 2 * i);
    if (FoldAZ(a) != FoldAZ(text[i])) return false;
    // The two characters matched, so the text ends here too and must not be read further.
    if (a == 0) return true;
  }
  // No NUL within chars characters: the text counts as equal whatever follows in it.
  return true;
}

// Bounded copy of a text into a field, always terminated; false when cut.
bool PutText(std::uint8_t* field, std::size_t chars, const char16_t* text) {
  // chars may be at most 260, the size of this buffer. Going through a zeroed buffer rewrites the
  // whole field, so no tail of a longer old text stays behind, and it lets the text come from the
  // field itself.
  char16_t buffer[260] = {};
  const bool whole = zel::drv::SafeCopyW(buffer, chars, text) == zel::drv::kSOk;
  std::memcpy(field, buffer, 2 * chars);
  return whole;
}

// Writes 16 bytes in the order of the Windows SYSTEMTIME structure: the weekday stands between
// month and day, months run from 1 to 12, and the last value is milliseconds.
void StoreLocalTime(std::uint8_t* out16) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const std::uint16_t fields[8] = {static_cast<std::uint16_t>(local.tm_year + 1900),
                                   static_cast<std::uint16_t>(local.tm_mon + 1),
                                   static_cast<std::uint16_t>(local.tm_wday),
                                   static_cast<std::uint16_t>(local.tm_mday),
                                   static_cast<std::uint16_t>(local.tm_hour),
                                   static_cast<std::uint16_t>(local.tm_min),
                                   static_cast<std::uint16_t>(local.tm_sec),
                                   static_cast<std::uint16_t>(now.tv_nsec / 1000000)};
  std::memcpy(out16, fields, sizeof fields);
}

// Scales by 100/254, the ratio of tenths of a millimetre to hundredths of an inch, rounding to the
// nearest for values from zero up: 2100 gives 210127 / 254 = 827. The 64-bit type keeps the
// product of a 32-bit size from overflowing.
std::int64_t Converted(std::int64_t v) { return (v * 100 + 127) / 254; }

}  // namespace

CUcf::CUcf() = default;
CUcf::~CUcf() = default;

// ---- Loading and saving ----

int CUcf::EnsureLoaded() { return Loaded() ? 1 : Load(); }

// Returns 1 with zeroed tables, 2 when the model has slots for neither table, and 0 when memory
// runs out. A count that can't be read is taken as zero.
int CUcf::PrepareTables() {
  std::uint32_t d = 0, e = 0;
  if (!CCfgDat::GetCountD(&d)) d = 0;
  if (!CCfgDat::GetCountE(&e)) e = 0;
  if (d == 0 && e == 0) return 2;
  try {
    settings_.assign(std::size_t{d} * kSetting, 0);
    papers_.assign(std::size_t{e} * kPaper, 0);
    profiles_.assign(std::size_t{profile_capacity_} * kProfileEntry, 0);
  } catch (const std::bad_alloc&) {
    // One table may already have its new size here; Forget empties both and zeroes the slot
    // counts, so that no count outlives its buffer.
    Forget();
    return 0;
  }
  // The slot counts are set after the last allocation, since loops over the tables trust them as
  // the bound.
  setting_slots_ = d;
  paper_slots_ = e;
  profile_count_ = 0;
  return 1;
}

int CUcf::Load() {
  const int prepared = PrepareTables();
  // A model without slots is a success here, although no record exists and version_ is not set.
  // Callers that touch records therefore ask Loaded() as well as EnsureLoaded().
  if (prepared != 1) return prepared == 2 ? 1 : 0;

  char16_t suffix[64] = {};
  // With two or more index entries the file's name depends on the printer's ink key, so different
  // entries can have separate files.
  if (IndexCount() >= 2) {
    std::uint8_t ink[32] = {};
    GetPrinterInkKey(ink);
    BuildFileSuffix(FindIndexEntry(ink + 8), suffix);
  }
  // An empty path_ means there is no file: LockAndMerge and WriteLocked refuse to work with it. It
  // is cleared again below in case the failed call left something in it.
  path_[0] = 0;
  if (!Flnx().GetUcfFilePath(path_, IndexCount() >= 2 ? suffix : nullptr) || path_[0] == 0) {
    path_[0] = 0;
    return 0;
  }

  // The file as it is now; unchanged since an earlier read, it is not read
  // again.
  if (const std::shared_ptr<const std::string> kept = KeptFile(path_))
    return ReadImage(reinterpret_cast<const std::uint8_t*>(kept->data()), kept->size());
  CNVFile file(path_);
  if (!file.CanOpenForRead()) {
    version_ = kVersion;
    // InitPapers also saves, so a first load creates the file when the lock and the write succeed.
    InitPapers();
    CountInUse();
    return 1;
  }
  if (!file.Open(0)) {
    CountInUse();
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  try {
    std::uint8_t chunk[16384];
    for (;;) {
      const std::int64_t n = file.Read(chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    file.Close();
    return 0;
  }
  file.Close();
  return ReadImage(bytes.data(), bytes.size());
}

// Does what Load does, but with the caller's bytes and without setting path_. While path_ is
// empty, a later save returns 0 and the records stay in memory.
int CUcf::LoadImage(const std::uint8_t* bytes, std::size_t size) {
  const int prepared = PrepareTables();
  if (prepared != 1) return prepared == 2 ? 1 : 0;
  return ReadImage(bytes, size);
}

// Decodes a file image into out and leaves the members alone, so it serves for loading and for
// both sides of a merge. The layout is header, settings, papers, a 32-bit entry count and the
// profile entries. It returns false for an image that is too short or has another version, and it
// may throw bad_alloc, which the callers catch.
bool CUcf::ParseImage(const std::uint8_t* bytes, std::size_t size, Image* out) {
  if (size < kHeader || ReadField<std::uint16_t>(bytes, 0) != kVersion) return false;
  out->settings.assign(std::size_t{setting_slots_} * kSetting, 0);
  out->papers.assign(std::size_t{paper_slots_} * kPaper, 0);
  out->profile_capacity = profile_capacity_;
  out->profile_count = 0;

  // Records are laid out by the file's own slot counts; slots the model has
  // beyond them stay free, slots the file has beyond the model's are dropped.
  const std::size_t file_settings = ReadField<std::uint16_t>(bytes, 6);
  const std::size_t file_papers = ReadField<std::uint16_t>(bytes, 10);
  // A truncated image fills what it can: a record cut in the middle keeps its first bytes, and the
  // rest stays as the destination had it, here zeros.
  auto copy = [&](std::size_t from, std::uint8_t* to, std::size_t length) {
    if (from >= size) return;
    std::memcpy(to, bytes + from, std::min(length, size - from));
  };
  for (std::size_t j = 0; j < std::min<std::size_t>(file_settings, setting_slots_); ++j)
    copy(kHeader + j * kSetting, out->settings.data() + j * kSetting, kSetting);
  // The papers' position follows from the file's setting count, not the model's: with 10 settings
  // in the file and 5 slots in the model, five records are dropped but papers still start after
  // ten.
  const std::size_t papers_at = kHeader + file_settings * kSetting;
  std::uint8_t free_paper[kPaper];
  PaperTemplate(free_paper);
  for (std::size_t j = 0; j < paper_slots_; ++j) {
    std::uint8_t* slot = out->papers.data() + j * kPaper;
    if (j < file_papers) {
      copy(papers_at + j * kPaper, slot, kPaper);
    } else {
      std::memcpy(slot, free_paper, kPaper);
      // The template carries the model's word at offset 0, so a slot the file lacks gets its own
      // ID: slot 2 gets kFirstId + 2.
      WriteField<std::int16_t>(slot, 0, static_cast<std::int16_t>(kFirstId + j));
    }
  }
  std::uint32_t k = 0;
  // An image that ends before the entry count is accepted and yields no profile entries.
  const std::size_t count_at = papers_at + file_papers * kPaper;
  if (count_at + 4 <= size) {
    // The limit below is a whole number of entries: when the count says 10 but the bytes suffice
    // for three and a half, k becomes 3.
    k = ReadField<std::uint32_t>(bytes, count_at);
    // No more entries than the file holds.
    k = static_cast<std::uint32_t>(std::min<std::size_t>(k, (size - count_at - 4) / kProfileEntry));
  }
  // The capacity grows to fit the file and does not shrink below what this object already had.
  out->profile_capacity = std::max(out->profile_capacity, k);
  out->profiles.assign(std::size_t{out->profile_capacity} * kProfileEntry, 0);
  if (k > 0) std::memcpy(out->profiles.data(), bytes + count_at + 4, std::size_t{k} * kProfileEntry);
  out->profile_count = k;
  return true;
}

// Parses into a separate Image and moves it in at the end, so running out of memory while parsing
// leaves the tables as PrepareTables made them. An image of another version still returns 1, with
// fresh tables.
int CUcf::ReadImage(const std::uint8_t* bytes, std::size_t size) {
  Image image;
  bool parsed = false;
  try {
    parsed = ParseImage(bytes, size, &image);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!parsed) {
    ReportError(u"Version Error of ucf file");
    // The named settings of the old file are not kept in the new one: keep
    // the old file beside it.
    if (path_[0] != 0) {
      const auto old = zel::PathFromU16(path_);
      zel::CopyFileAtomic(old, std::filesystem::path(old) += ".bak");
    }
    // The old image can't serve as the ancestor of a merge, and InitPapers below already saves.
    base_.clear();
    version_ = kVersion;
    InitPapers();
    CountInUse();
    return 1;
  }
  settings_ = std::move(image.settings);
  papers_ = std::move(image.papers);
  profiles_ = std::move(image.profiles);
  profile_count_ = image.profile_count;
  profile_capacity_ = image.profile_capacity;
  try {
    // If this copy fails, the load still succeeds with an empty base_. A later merge then sees the
    // file's records as additions of others and keeps them.
    base_.assign(reinterpret_cast<const char*>(bytes), size);
  } catch (const std::bad_alloc&) {
    base_.clear();
  }
  version_ = kVersion;
  CountInUse();
  return 1;
}

// The file stores slot counts but no in-use counts, so these are derived from the status fields
// after a load or a merge.
void CUcf::CountInUse() {
  settings_in_use_ = 0;
  papers_in_use_ = 0;
  for (std::uint32_t j = 0; j < setting_slots_; ++j)
    if (ReadField<std::int16_t>(settings_.data() + j * kSetting, kSettingStatus) == kInUse) ++settings_in_use_;
  for (std::uint32_t j = 0; j < paper_slots_; ++j)
    if (ReadField<std::int16_t>(papers_.data() + j * kPaper, kPaperStatus) == kInUse) ++papers_in_use_;
}

// Copies the first model paper whose leading word is 256. Without one, last_when_none picks the
// model's last paper; otherwise the result is false and out56 stays zeroed.
bool CUcf::ModelPaper(std::uint8_t* out56, bool last_when_none) {
  std::memset(out56, 0, 56);
  std::uint32_t count = 0;
  if (!CCfgDat::GetPaperCount(&count) || count == 0) return false;
  // Model indexes are 16 bits wide, so the search ends at 0xFFFF; without that limit the cast
  // below would wrap to 0 and start over.
  for (std::uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (GetPaper56Word0(static_cast<std::uint16_t>(i), &id) && id == 256)
      return CopyPaper56Block0(static_cast<std::uint16_t>(i), out56, 56) == 1;
  }
  // The last index is count - 1, which fits 16 bits up to a count of 0x10000.
  if (!last_when_none || count > 0x10000) return false;
  return CopyPaper56Block0(static_cast<std::uint16_t>(count - 1), out56, 56) == 1;
}

// Builds a free paper slot: the model's 56 bytes, then index -1 and free status in the bytes after
// them. If the model has no matching paper, those 56 bytes are zeros. The ID at offset 0 is left
// for the caller to set.
void CUcf::PaperTemplate(std::uint8_t* out192) {
  std::memset(out192, 0, kPaper);
  ModelPaper(out192, false);
  WriteField<std::int16_t>(out192, kPaperIndex, -1);
  WriteField<std::int16_t>(out192, kPaperStatus, kFree);
}

void CUcf::InitPapers() {
  std::uint8_t free_paper[kPaper];
  PaperTemplate(free_paper);
  for (std::uint32_t j = 0; j < paper_slots_; ++j) {
    std::uint8_t* slot = papers_.data() + j * kPaper;
    std::memcpy(slot, free_paper, kPaper);
    WriteField<std::int16_t>(slot, 0, static_cast<std::int16_t>(kFirstId + j));
  }
  papers_in_use_ = 0;
  // The argument 0 skips the load check, because this runs in the middle of a load.
  Save(0);
}

// Returns 1 once the file is written. The lock variable has to live until WriteLocked returns, or
// another process could write between the merge and the write.
int CUcf::Save(int load_first) {
  if (load_first == 1 && (!EnsureLoaded() || !Loaded())) return 0;
  const std::unique_ptr<zel::LockFile> lock = LockAndMerge();
  return lock ? WriteLocked() : 0;
}

// Returns the held lock, or null when there is no path, the lock isn't obtained or memory runs
// out. The merge can move records to other slots, so callers look up names and positions after
// this call, not before.
std::unique_ptr<zel::LockFile> CUcf::LockAndMerge() {
  if (path_[0] == 0) return nullptr;
  const auto file = zel::PathFromU16(path_);
  std::unique_ptr<zel::LockFile> lock;
  try {
    lock = std::make_unique<zel::LockFile>(std::filesystem::path(file) += ".lock", true);
    if (!lock->Held()) return nullptr;
    std::string now;
    // With no readable file, or one that still equals base_, there is nothing to merge and the
    // lock alone is returned.
    if (!zel::ReadWholeFile(file, &now) || now == base_) return lock;
    Image theirs, base;
    // A file that can't be parsed is not merged; the caller's write then replaces it.
    if (!ParseImage(reinterpret_cast<const std::uint8_t*>(now.data()), now.size(), &theirs)) return lock;
    // An unusable base becomes an empty one, which makes the merge treat the file's records as new
    // instead of as removed here.
    if (!ParseImage(reinterpret_cast<const std::uint8_t*>(base_.data()), base_.size(), &base)) base = Image{};
    Merge(base, theirs);
    // From now on the merged file is the ancestor. If the write that follows fails, this object's
    // changes still differ from base_, so the next merge finds them again.
    base_ = std::move(now);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return lock;
}

// Writes the tables in the layout ParseImage reads; the caller must hold the lock. Free slots are
// written too, but of the profile list just the entries in use, not its spare capacity.
int CUcf::WriteLocked() {
  if (path_[0] == 0) return 0;
  std::string bytes;
  try {
    std::uint8_t header[kHeader] = {};
    WriteField<std::uint16_t>(header, 0, kVersion);
    WriteField<std::uint16_t>(header, 4, static_cast<std::uint16_t>(kSetting));
    WriteField<std::uint16_t>(header, 6, static_cast<std::uint16_t>(setting_slots_));
    WriteField<std::uint16_t>(header, 8, static_cast<std::uint16_t>(kPaper));
    WriteField<std::uint16_t>(header, 10, static_cast<std::uint16_t>(paper_slots_));
    bytes.append(reinterpret_cast<const char*>(header), kHeader);
    bytes.append(reinterpret_cast<const char*>(settings_.data()), std::size_t{setting_slots_} * kSetting);
    bytes.append(reinterpret_cast<const char*>(papers_.data()), std::size_t{paper_slots_} * kPaper);
    std::uint8_t k[4];
    WriteField<std::uint32_t>(k, 0, profile_count_);
    bytes.append(reinterpret_cast<const char*>(k), 4);
    bytes.append(reinterpret_cast<const char*>(profiles_.data()), std::size_t{profile_count_} * kProfileEntry);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The whole file at once, never a torn one.
  if (!zel::WriteFileAtomic(zel::PathFromU16(path_), bytes)) return 0;
  // base_ follows a successful write alone, so that it stays equal to what this object last saw in
  // the file.
  base_ = std::move(bytes);
  return 1;
}

// Three-way merge of the in-use records of one table, by record ID: the
// file's records in the file's order, with this object's changes and
// removals since its last read or write; its own additions before them
// (named settings, newest first) or after them (user papers).
void CUcf::Merge(const Image& base, const Image& theirs) {
  // Describes one table so that the same loop can merge both kinds of record. mine points to a
  // working copy, not to the member.
  struct Table {
    bool papers;
    std::size_t record, status;
    std::uint32_t slots;
    std::vector<std::uint8_t>* mine;
    const std::vector<std::uint8_t>* base;
    const std::vector<std::uint8_t>* theirs;
  };
  // The 64-bit result holds a paper's signed 16-bit ID and a setting's unsigned 32-bit one without
  // loss.
  auto id_of = [](const Table& t, const std::uint8_t* r) -> std::int64_t {
    return t.papers ? ReadField<std::int16_t>(r, 0) : ReadField<std::uint32_t>(r, kSettingId);
  };
  auto set_id = [](const Table& t, std::uint8_t* r, std::int64_t id) {
    if (t.papers)
      WriteField<std::int16_t>(r, 0, static_cast<std::int16_t>(id));
    else
      WriteField<std::uint32_t>(r, kSettingId, static_cast<std::uint32_t>(id));
  };
  // The returned pointers refer into the table itself, so that table must not be changed until the
  // chosen records have been copied out.
  auto in_use = [](const Table& t, const std::vector<std::uint8_t>& table) {
    std::vector<const std::uint8_t*> out;
    for (std::size_t j = 0; j + t.record <= table.size(); j += t.record)
      if (ReadField<std::int16_t>(table.data() + j, t.status) == kInUse) out.push_back(table.data() + j);
    return out;
  };
  auto find = [&](const Table& t, const std::vector<const std::uint8_t*>& list, std::int64_t id) {
    for (const std::uint8_t* r : list)
      if (id_of(t, r) == id) return r;
    return static_cast<const std::uint8_t*>(nullptr);
  };
  // A paper's slot index is not part of what it says.
  auto same = [](const Table& t, const std::uint8_t* a, const std::uint8_t* b) {
    // Settings are compared over the whole record, papers without the two bytes at kPaperIndex;
    // otherwise a paper that had just moved would look edited.
    if (!t.papers) return std::memcmp(a, b, t.record) == 0;
    return std::memcmp(a, b, kPaperIndex) == 0 &&
           std::memcmp(a + kPaperIndex + 2, b + kPaperIndex + 2, t.record - kPaperIndex - 2) == 0;
  };

  // The work is done on copies and moved into the members at the end, so a bad_alloc halfway
  // leaves this object as it was.
  std::vector<std::uint8_t> settings = settings_, papers = papers_;
  const Table tables[] = {{false, kSetting, kSettingStatus, setting_slots_, &settings, &base.settings, &theirs.settings},
                          {true, kPaper, kPaperStatus, paper_slots_, &papers, &base.papers, &theirs.papers}};
  for (const Table& t : tables) {
    const auto mine = in_use(t, *t.mine), was = in_use(t, *t.base), now = in_use(t, *t.theirs);
    std::vector<std::vector<std::uint8_t>> kept, added;
    for (const std::uint8_t* r : now) {
      // Take an ID that is in the base and in the file. Unchanged here, the file's version is
      // kept; changed here, this object's version wins, even if the file's changed too; missing
      // here, the record is dropped. An ID in the file but not in the base is kept as it is.
      const std::uint8_t* b = find(t, was, id_of(t, r));
      const std::uint8_t* m = find(t, mine, id_of(t, r));
      if (b == nullptr)
        kept.emplace_back(r, r + t.record);  // another saver's addition
      else if (m != nullptr)
        kept.emplace_back(same(t, m, b) ? r : m, (same(t, m, b) ? r : m) + t.record);
      // else: removed here
    }
    // Records of the last read that the file no longer has were removed by
    // another saver; those it never had were added here.
    for (const std::uint8_t* m : mine) {
      // An ID that was in the base has been settled above, or is gone from the file and so stays
      // removed, even if it was changed here.
      if (find(t, was, id_of(t, m)) != nullptr) continue;
      const std::uint8_t* r = find(t, now, id_of(t, m));
      // The file already has this very record, which happens when the base is empty; adding it
      // again would give a duplicate under a new ID.
      if (r != nullptr && same(t, m, r)) continue;
      added.emplace_back(m, m + t.record);
    }
    // An addition whose ID another saver took meanwhile takes the next free one.
    for (std::size_t i = 0; i < added.size(); ++i) {
      auto taken = [&](std::int64_t id) {
        for (const auto& r : kept)
          if (id_of(t, r.data()) == id) return true;
        for (std::size_t j = 0; j < i; ++j)
          if (id_of(t, added[j].data()) == id) return true;
        return false;
      };
      // With 7 in the file and 7 and 8 added here, the first addition becomes 8; the second then
      // finds 8 taken by the first and becomes 9.
      std::int64_t id = id_of(t, added[i].data());
      while (taken(id)) ++id;
      set_id(t, added[i].data(), id);
    }
    // This order keeps the newest settings at the front, where SaveNamedRecord puts them, and new
    // papers at the end, where SaveUserPaper appends them.
    std::vector<std::vector<std::uint8_t>> merged = t.papers ? std::move(kept) : std::move(added);
    for (auto& r : t.papers ? added : kept) merged.push_back(std::move(r));
    // When both sides together exceed the table, records are cut from the end of that order.
    if (merged.size() > t.slots) merged.resize(t.slots);
    for (std::size_t j = 0; j < merged.size(); ++j) {
      std::memcpy(t.mine->data() + j * t.record, merged[j].data(), t.record);
      // Merging moves papers, so the stored index is set again to the slot.
      if (t.papers) WriteField<std::int16_t>(t.mine->data() + j * t.record, kPaperIndex, static_cast<std::int16_t>(j));
    }
    // Slots behind the merged records may still hold old ones marked in use; left so, CountInUse
    // would count them.
    for (std::size_t j = merged.size(); j < t.slots; ++j) {
      std::uint8_t* r = t.mine->data() + j * t.record;
      if (ReadField<std::int16_t>(r, t.status) != kInUse) continue;
      WriteField<std::int16_t>(r, t.status, kFree);
      if (t.papers) {
        WriteField<std::int16_t>(r, kPaperIndex, -1);
        std::memset(r + kPaperName, 0, 128);
      }
    }
  }

  // Profile-name keys are never removed: the file's keys, then the names
  // only this object knows (under a new key when theirs is taken).
  std::vector<std::uint8_t> profiles = theirs.profiles;
  std::uint32_t count = theirs.profile_count;
  auto has = [&](std::size_t offset, std::size_t chars, const std::uint8_t* field) {
    // One character more than the longest field, so that a completely filled field still ends in a
    // NUL.
    char16_t text[261] = {};
    std::memcpy(text, field, 2 * chars);
    for (std::uint32_t i = 0; i < count; ++i)
      if (EqualsAZ(profiles.data() + std::size_t{i} * kProfileEntry + offset, chars, text)) return true;
    return false;
  };
  for (std::uint32_t i = 0; i < profile_count_; ++i) {
    const std::uint8_t* entry = profiles_.data() + std::size_t{i} * kProfileEntry;
    // A name the file already has keeps the file's key, and this object's own key for it is
    // dropped.
    if (has(32, 260, entry + 32)) continue;
    std::uint8_t add[kProfileEntry];
    std::memcpy(add, entry, kProfileEntry);
    // The entry's own key is tried first. If it is taken and five entries exist, ECFN0005 is
    // tried, then ECFN0006, until one is free. The number is hexadecimal.
    for (std::uint32_t n = count; has(0, 16, add); ++n) {
      char16_t made[16] = {};
      zel::drv::SafePrintfW(made, 16, u"%s%04x", u"ECFN", n);
      // The key field is cleared first, so that nothing of the old key remains behind the new one.
      std::memset(add, 0, 32);
      std::memcpy(add, made, sizeof made);
    }
    if (std::size_t{count + 1} * kProfileEntry > profiles.size())
      profiles.resize(profiles.size() + std::size_t{kProfileGrowth} * kProfileEntry, 0);
    std::memcpy(profiles.data() + std::size_t{count} * kProfileEntry, add, kProfileEntry);
    ++count;
  }

  settings_ = std::move(settings);
  papers_ = std::move(papers);
  // Must come before the move in the next statement, after which the size of profiles no longer
  // tells the capacity.
  profile_capacity_ = static_cast<std::uint32_t>(profiles.size() / kProfileEntry);
  profiles_ = std::move(profiles);
  profile_count_ = count;
  // The merge may have added or removed records, so the index bounds have to be taken anew.
  CountInUse();
}

// Drops the records and their counts. The profile list, path_ and base_ stay; a later
// PrepareTables starts the profile list anew.
void CUcf::Forget() {
  version_ = 0;
  settings_in_use_ = papers_in_use_ = 0;
  setting_slots_ = paper_slots_ = 0;
  settings_.clear();
  settings_.shrink_to_fit();
  papers_.clear();
  papers_.shrink_to_fit();
}

// Record changes that were not saved are lost, since the tables are built again from scratch.
int CUcf::Reload() {
  Forget();
  return Load();
}

// ---- The field protocol ----

std::uint8_t* CUcf::Slot(bool papers, std::uint32_t index) {
  // There is no bounds check here, so callers validate the index first. The pointer goes stale
  // when a load or a merge replaces the tables.
  return papers ? papers_.data() + std::size_t{index} * kPaper : settings_.data() + std::size_t{index} * kSetting;
}

// Loads on demand, so the first access through a field method can read the file. Indexes of free
// slots are refused even though the memory exists.
int CUcf::IsValidIndexLoaded(bool papers, std::uint32_t index) {
  if (!EnsureLoaded() || !Loaded()) return 0;
  return index < (papers ? papers_in_use_ : settings_in_use_) ? 1 : 0;
}

int CUcf::IsValidIndex(bool papers, std::uint32_t index, const void* pointer) {
  return pointer != nullptr ? IsValidIndexLoaded(papers, index) : 0;
}

// T is the type stored in the record and Wide<T> the one callers use. When the index is invalid,
// *out is left as it was.
template <typename T>
int CUcf::Get(bool papers, std::size_t offset, std::uint32_t index, cfgdat::Wide<T>* out) {
  if (!IsValidIndex(papers, index, out)) return 0;
  *out = static_cast<cfgdat::Wide<T>>(ReadField<T>(Slot(papers, index), offset));
  return 1;
}

// Narrows the value to the stored type and changes memory only; the change reaches the file with
// the next save.
template <typename T>
int CUcf::Set(bool papers, std::size_t offset, std::uint32_t index, const cfgdat::Wide<T>* in) {
  if (!IsValidIndex(papers, index, in)) return 0;
  WriteField<T>(Slot(papers, index), offset, static_cast<T>(*in));
  return 1;
}

// Returns 1 when at least one bit of the mask is set. A 0 can also mean that the index is invalid.
template <typename T>
int CUcf::Test(bool papers, std::size_t offset, std::uint32_t index, std::uint32_t mask) {
  if (!IsValidIndexLoaded(papers, index)) return 0;
  const auto v = static_cast<std::uint32_t>(static_cast<cfgdat::Wide<T>>(ReadField<T>(Slot(papers, index), offset)));
  return (v & mask) != 0 ? 1 : 0;
}

int CUcf::TextGet(bool papers, std::size_t offset, std::size_t chars, std::uint32_t index, char16_t* out,
                  std::uint32_t capacity) {
  if (!IsValidIndex(papers, index, out)) return 0;
  // A full field may lack a NUL, so it is copied out and its length is passed along. The buffer
  // limits chars to 260.
  char16_t field[260] = {};
  std::memcpy(field, Slot(papers, index) + offset, 2 * chars);
  return zel::drv::SafeCopyNW(out, capacity, field, chars) == zel::drv::kSOk ? 1 : 0;
}

// A text that is too long is stored cut and reported as 0, so a 0 does not mean that the field is
// unchanged.
int CUcf::TextSet(bool papers, std::size_t offset, std::size_t chars, std::uint32_t index, const char16_t* in) {
  if (!IsValidIndex(papers, index, in)) return 0;
  return PutText(Slot(papers, index) + offset, chars, in) ? 1 : 0;
}

// The caller's size must equal the field's length exactly; a smaller or larger buffer is refused,
// not cut or padded. The two block methods below follow the same rule.
int CUcf::BlockGet(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, void* out,
                   std::uint32_t size) {
  if (size != length || !IsValidIndex(papers, index, out)) return 0;
  std::memcpy(out, Slot(papers, index) + offset, length);
  return 1;
}

int CUcf::BlockSet(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, const void* in,
                   std::uint32_t size) {
  if (size != length || !IsValidIndex(papers, index, in)) return 0;
  std::memcpy(Slot(papers, index) + offset, in, length);
  return 1;
}

// A 0 stands for different bytes as well as for a wrong size, an invalid index or a null pointer.
int CUcf::BlockEquals(bool papers, std::size_t offset, std::size_t length, std::uint32_t index, const void* in,
                      std::uint32_t size) {
  if (size != length || !IsValidIndex(papers, index, in)) return 0;
  return std::memcmp(Slot(papers, index) + offset, in, length) == 0 ? 1 : 0;
}

#define UCF_TABLE_Setting false
#define UCF_TABLE_Paper true
// Pastes the access tag and the table word into macro names: tag G with table Paper becomes
// UCF_DEFINE_G(name, true, offset, type), which defines a getter over Get<type>. A new kind of
// access needs its own UCF_DEFINE_ macro.
#define UCF_DEFINE(access, name, table, offset, arg) UCF_DEFINE_##access(name, UCF_TABLE_##table, offset, arg)
#define UCF_DEFINE_G(name, papers, offset, type) \
  int CUcf::name(std::uint32_t index, cfgdat::Wide<type>* out) { return Get<type>(papers, offset, index, out); }
#define UCF_DEFINE_S(name, papers, offset, type) \
  int CUcf::name(std::uint32_t index, const cfgdat::Wide<type>* in) { return Set<type>(papers, offset, index, in); }
#define UCF_DEFINE_T(name, papers, offset, type) \
  int CUcf::name(std::uint32_t index, std::uint32_t mask) { return Test<type>(papers, offset, index, mask); }
#define UCF_DEFINE_TG(name, papers, offset, chars)                                 \
  int CUcf::name(std::uint32_t index, char16_t* out, std::uint32_t capacity) {     \
    return TextGet(papers, offset, chars, index, out, capacity);                   \
  }
#define UCF_DEFINE_TS(name, papers, offset, chars) \
  int CUcf::name(std::uint32_t index, const char16_t* in) { return TextSet(papers, offset, chars, index, in); }
#define UCF_DEFINE_BG(name, papers, offset, length)                                \
  int CUcf::name(std::uint32_t index, void* out, std::uint32_t size) {             \
    return BlockGet(papers, offset, length, index, out, size);                     \
  }
#define UCF_DEFINE_BS(name, papers, offset, length)                                \
  int CUcf::name(std::uint32_t index, const void* in, std::uint32_t size) {        \
    return BlockSet(papers, offset, length, index, in, size);                      \
  }
#define UCF_DEFINE_BE(name, papers, offset, length)                                \
  int CUcf::name(std::uint32_t index, const void* in, std::uint32_t size) {        \
    return BlockEquals(papers, offset, length, index, in, size);                   \
  }
// Expands to nothing, so fields listed with this tag get no definition from the lists.
#define UCF_DEFINE_X(name, papers, offset, arg)

UCF_INTERFACE(UCF_DEFINE)
UCF_MORE_FIELDS(UCF_DEFINE)

int CUcf::HasRecordFlag256(std::uint32_t index) { return Test<std::uint32_t>(false, 468, index, 0x100); }

// ---- Counts ----

int CUcf::GetSettingCount(std::uint32_t* out) {
  if (out == nullptr) return 0;
  // A failed load also zeroes the result, so a caller that ignores the return value sees no
  // records.
  if (!EnsureLoaded()) {
    *out &= 0;
    return 0;
  }
  *out = settings_in_use_;
  return 1;
}

int CUcf::GetPaperCount(std::uint32_t* out) {
  if (out == nullptr) return 0;
  if (!EnsureLoaded()) {
    *out &= 0;
    return 0;
  }
  *out = papers_in_use_;
  return 1;
}

// A count beyond the table would let later accesses and saves run past it.
int CUcf::SetSettingCount(const std::uint16_t* count) {
  if (count == nullptr || !EnsureLoaded() || *count > setting_slots_) return 0;
  // Moves the index bound without touching the status fields. A load or a merge counts by status
  // again and can override the value set here.
  settings_in_use_ = *count;
  return 1;
}

int CUcf::SetPaperCount(const std::uint16_t* count) {
  if (count == nullptr || !EnsureLoaded() || *count > paper_slots_) return 0;
  papers_in_use_ = *count;
  return 1;
}

// ---- Named settings ----

std::uint32_t CUcf::FindRecordByName(const char16_t* name) {
  if (name == nullptr) return kNotFound;
  // The comparison respects case and looks at 255 characters, as many as PutText leaves in the
  // 256-character field beside the NUL. A longer name is therefore found again under its cut form.
  for (std::uint32_t j = 0; j < settings_in_use_; ++j)
    if (FieldEquals(Slot(false, j) + kSettingName, 255, name)) return j;
  return kNotFound;
}

int CUcf::SaveNamedRecord(const char16_t* name, const char16_t* comment, void* record, std::uint32_t* id_out,
                          int replace) {
  if (record == nullptr || id_out == nullptr || !EnsureLoaded() || !Loaded()) return 0;
  // Under the file's lock from the other savers' records on, so that the
  // new record's ID is free in the file too and no addition is lost.
  const std::unique_ptr<zel::LockFile> lock = LockAndMerge();
  // The caller's record is changed as well: name, comment, derived fields, status and ID are
  // written into it, even if the save to disk fails later.
  auto* r = static_cast<std::uint8_t*>(record);
  PutText(r + kSettingName, 256, name != nullptr ? name : u"");
  PutText(r + kSettingComment, 256, comment != nullptr ? comment : u"");
  // The search has to follow the merge, which may have brought in this name or moved its slot. A
  // full table refuses new names but still allows replacing.
  const std::uint32_t found = FindRecordByName(name != nullptr ? name : u"");
  if (found == kNotFound && settings_in_use_ >= setting_slots_) return kNoSlot;
  if (found != kNotFound && (replace & 1) == 0) return kNameExists;

  // Derived fields from the model: the sources the paper kind and the mode allow.
  const std::uint32_t kind = ReadField<std::uint32_t>(r, 336);
  const std::int32_t quality = ReadField<std::int16_t>(r, 334);
  std::uint32_t kinds = 0, modes = 0;
  if (!CCfgDat::GetPaperKindCount(&kinds)) kinds = 0;
  if (!GetModeCount(&modes)) modes = 0;
  // Both indexes stay 0 when nothing matches, so the first paper kind or the first mode then
  // supplies the values below.
  std::uint16_t k = 0, m = 0;
  for (std::uint32_t i = 0; i < kinds && i <= 0xFFFF; ++i) {
    std::uint32_t v = 0;
    if (GetPaperKindDword0(static_cast<std::uint16_t>(i), &v) && v == kind) {
      k = static_cast<std::uint16_t>(i);
      break;
    }
  }
  for (std::uint32_t i = 0; i < modes && i <= 0xFFFF; ++i) {
    const auto mi = static_cast<std::uint16_t>(i);
    std::uint32_t flags = 0, mode_kind = 0;
    std::int32_t mode_quality = 0;
    // A mode fits when its 0x80 flag is clear and both its quality and its paper kind equal the
    // record's; the first such mode is taken.
    if (GetMode320Dword24(mi, &flags) && (flags & 0x80) == 0 && GetMode320Word0(mi, &mode_quality) &&
        mode_quality == quality && GetMode320Dword12(mi, &mode_kind) && mode_kind == kind) {
      m = mi;
      break;
    }
  }
  std::uint32_t kind_sources = 0, mode_sources = 0, kind_flags = 0;
  GetPaperKindDword4(k, &kind_sources);
  GetMode320Dword16(m, &mode_sources);
  GetPaperKindDword8(k, &kind_flags);
  // A source remains if both allow it: kind bits 0111 and mode bits 0101 leave 0101. A getter that
  // fails without writing leaves its zero, and so no sources.
  WriteField<std::uint32_t>(r, 424, kind_sources & mode_sources);
  std::uint32_t flags436 = ReadField<std::uint32_t>(r, 436);
  // Bit 0x20000 of the record mirrors bit 0x400000 of the paper kind, in both directions, whatever
  // the caller had passed in.
  flags436 = (kind_flags & 0x400000) ? (flags436 | 0x20000) : (flags436 & ~0x20000u);
  WriteField<std::uint32_t>(r, 436, flags436);

  std::uint32_t slot = found;
  std::uint32_t id = 0;
  if (found == kNotFound) {
    // Starts at kFirstId plus the count and begins the scan again after each collision. With two
    // settings whose IDs are kFirstId + 1 and kFirstId + 2, the first try is taken and the new ID
    // is kFirstId + 3.
    id = kFirstId + settings_in_use_;
    for (std::uint32_t j = 0; j < settings_in_use_;) {
      if (ReadField<std::uint32_t>(Slot(false, j), kSettingId) == id) {
        ++id;
        j = 0;
      } else {
        ++j;
      }
    }
    // Frees slot 0 for the new setting. Copying runs from the back so that no record is
    // overwritten before it has moved; the last target slot exists because a full table was
    // refused above.
    for (std::uint32_t j = settings_in_use_; j > 0; --j) std::memcpy(Slot(false, j), Slot(false, j - 1), kSetting);
    slot = 0;
    ++settings_in_use_;
  } else {
    // A replaced setting keeps its ID and its slot.
    id = ReadField<std::uint32_t>(Slot(false, slot), kSettingId);
  }
  WriteField<std::int16_t>(r, kSettingStatus, kInUse);
  WriteField<std::uint32_t>(r, kSettingId, id);
  *id_out = id;
  std::memcpy(Slot(false, slot), r, kSetting);
  // The time goes into the table's copy alone; the caller's record keeps its old time field.
  StoreLocalTime(Slot(false, slot) + kSettingTime);
  // A save that fails is reported; memory keeps the change.
  return lock && WriteLocked() ? kSaved : 0;
}

// Positions count from the end of the table, the oldest setting being 0, because new settings are
// put in front. The survivors close up in their old order.
int CUcf::RemoveRecords(const std::uint32_t* positions, std::uint32_t n) {
  if (positions == nullptr || !EnsureLoaded() || !Loaded()) return 0;
  const std::uint32_t in_use = settings_in_use_;
  // Positions must name settings in use, each once, in ascending order.
  for (std::uint32_t i = 0; i < n; ++i)
    if (positions[i] >= in_use || (i > 0 && positions[i] <= positions[i - 1])) return 0;
  std::vector<std::uint8_t> old;
  try {
    old = settings_;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::uint32_t next = 0;
  std::int64_t take = static_cast<std::int64_t>(n) - 1;
  // With five settings and positions 0 and 3, slot 5 - 1 - 3 = 1 is skipped first and slot 4 last,
  // so slots 0, 2 and 3 remain. Walking positions from the largest down makes the skipped slots
  // come in rising order, which the single take index relies on.
  for (std::uint32_t k = 0; k < in_use; ++k) {
    if (take >= 0 && in_use - 1 - positions[take] == k) {
      --take;
      continue;
    }
    std::memcpy(Slot(false, next++), old.data() + std::size_t{k} * kSetting, kSetting);
  }
  // Exactly n slots became vacant behind the survivors, in the example slots 3 and 4. Left in use,
  // they would be saved as duplicates.
  for (std::uint32_t j = next; j < next + n; ++j) WriteField<std::int16_t>(Slot(false, j), kSettingStatus, kFree);
  settings_in_use_ = static_cast<std::uint16_t>(in_use - n);
  // The merge in this save recognises the removed IDs because they are in base_ but no longer
  // here, and so does not bring them back from the file.
  return Save(1);
}

// ---- User papers ----

std::uint32_t CUcf::PaperSourceBits(const std::uint8_t* paper) {
  // With a value other than 1 at offset 4, the source limits are converted before they are
  // compared with the paper's size.
  const bool convert = ReadField<std::int16_t>(paper, 4) != 1;
  const std::int64_t width = ReadField<std::int32_t>(paper, 8), length = ReadField<std::int32_t>(paper, 12);
  std::uint32_t sources = 0, bits = 0;
  if (!CCfgDat::GetSourceCount(&sources)) sources = 0;
  for (std::uint32_t i = 0; i < sources && i <= 0xFFFF; ++i) {
    std::int32_t largest[2] = {}, smallest[2] = {};
    if (!CopyTable72Block32(static_cast<std::uint16_t>(i), largest, 8) ||
        !CopyTable72Block40(static_cast<std::uint16_t>(i), smallest, 8))
      continue;
    std::int64_t max_w = largest[0], max_l = largest[1], min_w = smallest[0], min_l = smallest[1];
    if (convert) {
      max_w = Converted(max_w);
      max_l = Converted(max_l);
      min_w = Converted(min_w);
      min_l = Converted(min_l);
    }
    // The limits are inclusive. Each fitting source sets two neighbouring bits: source 3 sets bits
    // 6 and 7, and the remainder makes source 16 share bits 0 and 1 with source 0.
    if (min_w <= width && width <= max_w && min_l <= length && length <= max_l)
      bits |= (1u << ((2 * i) % 32)) | (1u << ((2 * i + 1) % 32));
  }
  std::uint8_t model[56];
  ModelPaper(model, true);
  // The model paper's own source mask has the last word; without a model paper it is zero and no
  // source remains.
  return bits & ReadField<std::uint32_t>(model, 16);
}

int CUcf::SaveUserPaper(const void* paper, int replace, int option, std::uint32_t extra_sources) {
  if (paper == nullptr || !EnsureLoaded() || !Loaded()) return 0;
  const std::unique_ptr<zel::LockFile> lock = LockAndMerge();
  const auto* in = static_cast<const std::uint8_t*>(paper);
  // One character more than the 64 of the field, so that a full name still ends in a NUL.
  char16_t name[65] = {};
  std::memcpy(name, in + kPaperName, 128);
  // Starts as the first slot behind the papers in use, which is where a paper with a new name is
  // appended.
  std::uint32_t slot = papers_in_use_;
  for (std::uint32_t j = 0; j < papers_in_use_; ++j) {
    if (FieldEquals(Slot(true, j) + kPaperName, 64, name)) {
      slot = j;
      break;
    }
  }
  const bool found = slot < papers_in_use_;
  std::uint8_t r[kPaper] = {};
  if (found) {
    if ((replace & 1) == 0) return kNameExists;
    // Replacing starts from the stored paper, so its ID and the fields not set below survive. A
    // new paper starts from the model's instead.
    std::memcpy(r, Slot(true, slot), kPaper);
  } else {
    if (papers_in_use_ >= paper_slots_) return kNoSlot;
    ModelPaper(r, true);
  }
  PutText(r + kPaperName, 64, name);
  WriteField<std::int16_t>(r, kPaperStatus, kInUse);
  WriteField<std::int16_t>(r, kPaperIndex, static_cast<std::int16_t>(slot));
  // This field and the two sizes below must be in r before PaperSourceBits reads them from it.
  WriteField<std::int16_t>(r, 4, ReadField<std::int16_t>(in, 4));
  if (!found) {
    std::int32_t id = kFirstId + papers_in_use_;
    for (std::uint32_t j = 0; j < papers_in_use_;) {
      // Compares in 16 bits, the width in which the ID is stored. As with settings, a collision
      // raises the ID and starts the scan again.
      if (ReadField<std::int16_t>(Slot(true, j), 0) == static_cast<std::int16_t>(id)) {
        ++id;
        j = 0;
      } else {
        ++j;
      }
    }
    WriteField<std::int16_t>(r, 0, static_cast<std::int16_t>(id));
  }
  const std::int32_t width = ReadField<std::int32_t>(in, 8), length = ReadField<std::int32_t>(in, 12);
  WriteField<std::int32_t>(r, 8, width);
  WriteField<std::int32_t>(r, 12, length);
  std::uint32_t sources = PaperSourceBits(r);
  std::uint32_t flags = ReadField<std::uint32_t>(r, kPaperFlags);
  // Bit 0 of option is kept as bit 0 of the paper's flags; with it, the extra sources are added
  // even where the size limits exclude them.
  if (option & 1) {
    flags |= 1;
    sources |= extra_sources;
  } else {
    flags &= ~1u;
  }
  WriteField<std::uint32_t>(r, 16, sources);
  WriteField<std::uint32_t>(r, kPaperFlags, flags);
  // Marks a paper that is wider than long with 1; equal sides give 0.
  WriteField<std::uint16_t>(r, 6, width > length ? 1 : 0);
  std::memcpy(Slot(true, slot), r, kPaper);
  if (!found) ++papers_in_use_;
  return lock && WriteLocked() ? kSaved : 0;
}

// Closes the gap in memory and does not save; that is left to the caller, as RemovePaperById does.
int CUcf::RemovePaperAt(std::uint32_t index) {
  if (!IsValidIndexLoaded(true, index)) return 0;
  for (std::uint32_t j = index; j + 1 < paper_slots_; ++j) std::memcpy(Slot(true, j), Slot(true, j + 1), kPaper);
  // After the shift the last slot still holds what was also copied one slot up, so it is freed;
  // otherwise a full table would keep its last paper twice.
  std::uint8_t* last = Slot(true, paper_slots_ - 1);
  WriteField<std::int16_t>(last, kPaperStatus, kFree);
  WriteField<std::int16_t>(last, kPaperIndex, -1);
  std::memset(last + kPaperName, 0, 128);
  --papers_in_use_;
  return 1;
}

int CUcf::RemovePaperById(std::int32_t id) {
  if (!EnsureLoaded() || !Loaded()) return 0;
  int found = 0;
  for (std::uint32_t j = 0; j < papers_in_use_; ++j) {
    if (ReadField<std::int16_t>(Slot(true, j), 0) == id) {
      found = RemovePaperAt(j);
      break;
    }
  }
  // Saves even when no paper had the ID. The return value tells whether one was removed, not
  // whether the write succeeded.
  Save(1);
  return found;
}

// ---- Profile names ----

bool CUcf::FindProfileKey(const char16_t* file_name, char16_t* key, std::uint32_t capacity) {
  for (std::uint32_t i = 0; i < profile_count_; ++i) {
    std::uint8_t* entry = profiles_.data() + std::size_t{i} * kProfileEntry;
    if (EqualsAZ(entry + 32, 260, file_name)) {
      // The stored key fills up to 16 characters, possibly without a NUL; the seventeenth supplies
      // it.
      char16_t stored[17] = {};
      std::memcpy(stored, entry, 32);
      zel::drv::SafeCopyW(key, capacity, stored);
      return true;
    }
  }
  return false;
}

int CUcf::GetProfileNameKey(const char16_t* file_name, char16_t* key, std::uint32_t capacity) {
  if (file_name == nullptr || key == nullptr) return 0;
  try {
    // Nothing here loads the file first, so the buffer may not have been allocated yet.
    if (profiles_.size() < std::size_t{profile_capacity_} * kProfileEntry)
      profiles_.resize(std::size_t{profile_capacity_} * kProfileEntry, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (FindProfileKey(file_name, key, capacity)) return 1;
  // A new key is made against the file's table and saved at once, so that
  // it names the same profile in every process; another process may have
  // made it meanwhile.
  const std::unique_ptr<zel::LockFile> lock = Loaded() ? LockAndMerge() : nullptr;
  // The merge may have brought in a key for this name; taking it avoids a second key for the same
  // profile.
  if (lock && FindProfileKey(file_name, key, capacity)) return 1;
  if (profile_count_ + 1 > profile_capacity_) {
    try {
      profiles_.resize(std::size_t{profile_capacity_ + kProfileGrowth} * kProfileEntry, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    profile_capacity_ += kProfileGrowth;
  }
  // Taken after the resize, which can move the buffer.
  std::uint8_t* entry = profiles_.data() + std::size_t{profile_count_} * kProfileEntry;
  char16_t made[16] = {};
  // The number is the count of entries in hexadecimal: with 26 entries the new key is ECFN001a.
  zel::drv::SafePrintfW(made, 16, u"%s%04x", u"ECFN", profile_count_);
  std::memset(entry, 0, kProfileEntry);
  std::memcpy(entry, made, sizeof made);
  PutText(entry + 32, 260, file_name);
  zel::drv::SafeCopyW(key, capacity, made);
  ++profile_count_;
  // A write that fails keeps the key in memory; the next save takes it along.
  if (lock) WriteLocked();
  return 1;
}

// The reverse of GetProfileNameKey. Keys match regardless of the case of A to Z, and name must
// have room for 260 characters including the NUL.
int CUcf::GetProfileName(const char16_t* key, char16_t* name) {
  if (key == nullptr || name == nullptr || !EnsureLoaded()) return 0;
  for (std::uint32_t i = 0; i < profile_count_; ++i) {
    const std::uint8_t* entry = profiles_.data() + std::size_t{i} * kProfileEntry;
    if (EqualsAZ(entry, 16, key)) {
      char16_t stored[261] = {};
      std::memcpy(stored, entry + 32, 520);
      zel::drv::SafeCopyW(name, 260, stored);
      return 1;
    }
  }
  return 0;
}
