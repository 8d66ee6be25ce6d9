/*
 * Keeps a model's watermark list as one block of fixed-size records in memory, predefined ones
 * first and user ones after them, with a file header whose presence marks the list as loaded.
 * Accessors load on demand: OpenRecordFile works out the two file paths, creates what is missing,
 * and LoadImages merges both files into the block. Setters change memory only, and Save writes the
 * merged list to the record file and the user records, renumbered from 0, to the user file. The
 * total, predefined and user counts are held separately, so a change to the number of records has
 * to keep them in step.
 */
#include "driver/settings/wat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "driver/support/preview_module_abi.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/safe_text.h"
#include "platform/atomic_file.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

namespace {

using namespace wat;

// Record fields.
constexpr std::size_t kNumber = 0;
constexpr std::size_t kTextId = 2;
constexpr std::size_t kKind = 6;
// A name takes 64 bytes, 10 to 73. The bytes from there to kPosition have no field here but
// survive, since records are loaded and saved whole.
constexpr std::size_t kNameAt = 10;
constexpr std::size_t kPosition = 122;
constexpr std::size_t kEnable = 124;
constexpr std::size_t kRectangle = 126;
constexpr std::size_t kSize = 426;
constexpr std::size_t kColour = 436;
constexpr std::size_t kExtra = 440;
constexpr std::size_t kBitmap = 442;
// Each path takes 520 bytes, so this one ends exactly where kAspect begins (970 + 520 = 1490). A
// larger kPathChars would run into the aspect.
constexpr std::size_t kSwb = 970;
constexpr std::size_t kAspect = 1490;
// Predefined records' kind and values.
constexpr std::uint32_t kPredefinedKind = 3;
constexpr std::uint16_t kPredefinedSize = 50;
constexpr std::uint16_t kPredefinedExtra = 20;
constexpr std::uint16_t kDefaultLanguage = 1033;
// The model keeps the user capacity in 16 bits.
constexpr std::uint32_t kCapacityMax = 0xFFFF;

using zel::drv::ReadField;
using zel::drv::WriteField;

// Stops at the first zero or after chars characters, so a field filled to its end without a
// terminator still reads within its bounds.
std::u16string Field(const std::uint8_t* p, std::size_t offset, std::size_t chars) {
  std::u16string s;
  for (std::size_t i = 0; i < chars; ++i) {
    const char16_t c = ReadField<char16_t>(p, offset + 2 * i);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Clears the whole field first so that no tail of a longer old text stays in the file. The copy
// keeps one character free for the terminator: a 40-character name in a 32-character field is cut
// to 31.
void PutField(std::uint8_t* p, std::size_t offset, std::size_t chars, const std::u16string& text) {
  std::memset(p + offset, 0, 2 * chars);
  std::memcpy(p + offset, text.data(), 2 * std::min(text.size(), chars - 1));
}

std::size_t LastSeparator(const std::u16string& path) {
  const std::size_t a = path.rfind(u'\\'), b = path.rfind(u'/');
  // npos is the largest size_t, so std::max would pick it whenever one kind of separator is
  // absent; both cases are settled before the comparison.
  if (a == std::u16string::npos) return b;
  if (b == std::u16string::npos) return a;
  return std::max(a, b);
}

// Tests by opening for reading, so a file that is there but cannot be opened counts as missing.
bool Exists(const std::u16string& path) {
  std::ifstream in(zel::PathFromU16(path), std::ios::binary);
  return static_cast<bool>(in);
}

bool ReadBytes(const std::u16string& path, std::string* out) {
  return zel::ReadWholeFile(zel::PathFromU16(path), out);
}

void WriteBytes(const std::u16string& path, const std::string& bytes) {
  // Write errors are not reported; a failed write leaves the old file whole.
  if (path.empty()) return;
  zel::WriteFileAtomic(zel::PathFromU16(path), bytes);
}

// Gives an empty string when the load returns 0 or less; callers take that as "no such text".
std::u16string LoadText(void* module, unsigned id) {
  char16_t buffer[261] = {};
  const int n = zel::ui::LoadStringW(module, id, buffer, 261);
  return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}


// Layout: language at 0 (2 bytes), then version at 2, predefined count at 6, user count at 10 and
// capacity at 14 (4 bytes each), 18 bytes in all. LoadImages and Save use the same offsets as
// plain numbers, so they must change together.
std::string Header(std::uint16_t language, std::uint32_t predefined, std::uint32_t user, std::uint32_t capacity) {
  std::uint8_t h[kHeader] = {};
  WriteField<std::uint16_t>(h, 0, language);
  WriteField<std::uint32_t>(h, 2, kVersion);
  WriteField<std::uint32_t>(h, 6, predefined);
  WriteField<std::uint32_t>(h, 10, user);
  WriteField<std::uint32_t>(h, 14, capacity);
  return std::string(reinterpret_cast<const char*>(h), kHeader);
}

}  // namespace

CWat::CWat() = default;
// The resource module stays loaded with the process (one instance per path).
CWat::~CWat() = default;

// The paths are wrapped in strings to compare their text; comparing the arrays directly would
// compare addresses.
bool CWat::OneFile() const { return std::u16string(user_path_) == std::u16string(record_path_); }

// The module handle is kept once loaded. A failed path lookup is remembered until the next
// OpenRecordFile, while a failed load is tried again on each call.
bool CWat::LoadResources() {
  if (resources_ != nullptr) return true;
  if (!resource_path_known_) {
    resource_path_[0] = 0;
    if (!Flnx().GetUiResourceModule(resource_path_, kPathChars)) resource_path_[0] = 0;
    resource_path_known_ = true;
  }
  resources_ = zel::ui::LoadResourceModule(zel::PathFromU16(resource_path_));
  return resources_ != nullptr;
}

// ---- Opening, building, loading and saving ----

int CWat::OpenRecordFile() {
  // With this flag set nothing is opened, so each operation that would have to load the list first
  // fails with its empty result.
  if (TestModelFlags('A', 0x80)) return 0;
  resource_path_known_ = false;
  record_path_[0] = 0;
  if (!Flnx().GetWatermarkFilePath(record_path_, kPathChars, 0) || record_path_[0] == 0) return 0;

  // A record file A.B.X has the user file B.X beside it; without a "." in
  // its base name the record file holds the user records too.
  const std::u16string record = record_path_;
  const std::size_t sep = LastSeparator(record);
  const std::size_t name_at = sep == std::u16string::npos ? 0 : sep + 1;
  std::u16string file = record.substr(name_at);
  const std::size_t ext_at = file.rfind(u'.');
  const std::u16string ext = ext_at == std::u16string::npos ? u"" : file.substr(ext_at);
  const std::u16string base = file.substr(0, ext_at == std::u16string::npos ? file.size() : ext_at);
  // Searches from the front, so only the part before the first dot is dropped: M1.A.B.DAT has the
  // base M1.A.B and the user file A.B.DAT. LIST.DAT has no dot in its base, both paths stay equal
  // and OneFile() holds.
  const std::size_t dot = base.find(u'.');
  std::u16string user = record;
  if (dot != std::u16string::npos) user = record.substr(0, name_at) + base.substr(dot + 1) + ext;
  zel::drv::SafeCopyW(user_path_, kPathChars, user.c_str());

  // The user file has to come before the record file, because BuildRecordFile ends by loading the
  // list, which reads both.
  if (!OneFile() && !Exists(user_path_)) CreateUserFile();
  if (!Exists(record_path_)) BuildRecordFile();
  // BuildRecordFile may have loaded the list already. If loading fails here, the record file is
  // rebuilt only when it can be read and is too short or of another version; trouble with the user
  // file does not replace it.
  if (!Loaded() && !LoadList()) {
    std::string bytes;
    if (ReadBytes(record_path_, &bytes) &&
        (bytes.size() < kHeader || ReadField<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), 2) != kVersion))
      BuildRecordFile();
  }
  if (!Loaded()) return 0;
  // Must follow the Loaded() test: CreateBitmap goes through At, which would call this method
  // again for a list that is not loaded.
  CreateAllBitmaps();
  return 1;
}

int CWat::BuildRecordFile() {
  if (!LoadResources()) return 0;
  std::uint32_t n = 0;
  // Reads leading digits only: "12" and "12 items" both give 12, an empty text gives 0. The bound
  // on n stops long digit strings before the multiplication could overflow.
  for (char16_t c : LoadText(resources_, kCount)) {
    if (c < u'0' || c > u'9' || n > 100000) break;
    n = n * 10 + (c - u'0');
  }
  std::uint16_t language = 0, code_page = 0;
  if (!zel::ui::GetVersionTranslation(resources_, &language, &code_page) || language == 0)
    language = kDefaultLanguage;
  // Without a capacity from the model the file records 0, and the block then has room for the
  // predefined records alone.
  std::uint32_t capacity = 0;
  if (!GetModelWord62(&capacity)) capacity = 0;
  const std::u16string letters = LoadText(resources_, kColours);
  const std::u16string record = record_path_;
  const std::size_t sep = LastSeparator(record);
  const std::u16string folder = sep == std::u16string::npos ? u"" : record.substr(0, sep + 1);

  std::string bytes = Header(language, n, 0, capacity & 0xFFFF);
  std::vector<std::uint8_t> r(kRecord);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::fill(r.begin(), r.end(), 0);
    WriteField<std::uint16_t>(r.data(), kNumber, static_cast<std::uint16_t>(i));
    // Texts are found by base plus index: record 3 uses strings 16023, 16103 and 16123. Names
    // start at 16100 and bitmap files at 16120, so this numbering has room for 20 predefined
    // records.
    WriteField<std::uint32_t>(r.data(), kTextId, kCreationText + i);
    WriteField<std::uint32_t>(r.data(), kKind, kPredefinedKind);
    PutField(r.data(), kNameAt, kNameChars, LoadText(resources_, kName + i));
    WriteField<std::uint16_t>(r.data(), kEnable, 1);
    WriteField<std::uint16_t>(r.data(), kSize, kPredefinedSize);
    WriteField<std::uint32_t>(r.data(), kColour, wat::ColourOfLetter(i < letters.size() ? letters[i] : u'\0'));
    WriteField<std::uint16_t>(r.data(), kExtra, kPredefinedExtra);
    const std::u16string bitmap = folder + LoadText(resources_, kBitmapFile + i);
    PutField(r.data(), kBitmap, kPathChars, bitmap);
    const std::size_t dot = bitmap.rfind(u'.');
    // Same path with another extension: Draft.bmp gives Draft.SWB.
    PutField(r.data(), kSwb, kPathChars, dot == std::u16string::npos ? bitmap : bitmap.substr(0, dot + 1) + u"SWB");
    // Needs the text ID and bitmap path already in the record, since it reads both and may create
    // the bitmap. The last argument must be 0: the list is not loaded during a first build, and
    // asking for a load would lead back into this method.
    WriteField<std::uint16_t>(r.data(), kAspect, static_cast<std::uint16_t>(GetBitmapAspect(r.data(), i, 0)));
    bytes.append(reinterpret_cast<const char*>(r.data()), kRecord);
  }
  WriteBytes(record_path_, bytes);
  // Marks the list as not loaded, so that if the new file cannot be read back the old header does
  // not pass for a valid one.
  header_.clear();
  return LoadList();
}

// Writes a header with no records. The result does not tell whether the write worked; a file still
// missing shows up in LoadList.
int CWat::CreateUserFile() {
  std::uint32_t capacity = 0;
  if (!GetModelWord62(&capacity)) capacity = 0;
  WriteBytes(user_path_, Header(0, 0, 0, capacity & 0xFFFF));
  return 1;
}

// A result of 0 does not by itself mean "not loaded": with a good record file and an unreadable
// user file, header_ is set and the list is empty. OpenRecordFile therefore checks Loaded()
// afterwards.
int CWat::LoadList() {
  std::string rec;
  if (!ReadBytes(record_path_, &rec)) return 0;
  if (OneFile()) return LoadImages(rec, nullptr);
  std::string usr;
  if (!ReadBytes(user_path_, &usr)) {
    // Only a header missing: the list reads as empty.
    if (rec.size() >= kHeader &&
        ReadField<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(rec.data()), 2) == kVersion) {
      header_.assign(rec.begin(), rec.begin() + kHeader);
      total_ = predefined_ = user_ = 0;
    }
    return 0;
  }
  return LoadImages(rec, &usr);
}

int CWat::LoadImages(const std::string& rec, const std::string* usr) {
  const auto* rb = reinterpret_cast<const std::uint8_t*>(rec.data());
  if (rec.size() < kHeader || ReadField<std::uint32_t>(rb, 2) != kVersion) {
    header_.clear();
    return 0;
  }
  header_.assign(rb, rb + kHeader);
  const bool one_file = usr == nullptr;
  if (!one_file && usr->size() < kHeader) {
    total_ = predefined_ = user_ = 0;
    return 0;
  }
  // Division drops an incomplete last record. Example: a 17970-byte file holds (17970 - 18) / 1496
  // = 12 records, and a header that claims 15 is cut to 12.
  const std::size_t in_record_file = (rec.size() - kHeader) / kRecord;
  const auto* ub = one_file ? rb : reinterpret_cast<const std::uint8_t*>(usr->data());
  std::uint32_t user = ReadField<std::uint32_t>(ub, 10);
  // Counts stay within the records each file holds and the room of the
  // record block, which keeps the size of its first load.
  std::uint32_t predefined =
      static_cast<std::uint32_t>(std::min<std::size_t>(ReadField<std::uint32_t>(rb, 6), in_record_file));
  // The file's capacity was written from the model's; a file that claims
  // more room than the model gives does not size the block.
  std::uint32_t model_capacity = kCapacityMax;
  if (!GetModelWord62(&model_capacity)) model_capacity = kCapacityMax;
  // The smallest of the three wins: a file that says 50 under a model that gives 20 yields 20.
  const std::uint32_t capacity =
      std::min({ReadField<std::uint32_t>(rb, 14), kCapacityMax, model_capacity & kCapacityMax});
  // The block is sized once and never reallocated, which keeps pointers from GetRecords and At
  // valid over later loads. With 12 predefined records and a capacity of 50 it has 62 places,
  // 92752 bytes.
  if (!block_made_) {
    try {
      records_.assign((std::size_t{predefined} + capacity) * kRecord, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    block_made_ = true;
  }
  // On a later load the file may hold more predefined records than the block has places. This cut
  // also keeps Room() - predefined below from wrapping under zero.
  predefined = std::min(predefined, Room());
  const std::size_t user_at = one_file ? kHeader + std::size_t{predefined} * kRecord : kHeader;
  const std::size_t in_user_file = one_file ? in_record_file - predefined : (usr->size() - kHeader) / kRecord;
  // Example: the user file claims 5 records but holds 3, and 50 places are free, so 3 are taken.
  user = static_cast<std::uint32_t>(std::min<std::size_t>({user, in_user_file, std::size_t{Room() - predefined}}));

  predefined_ = static_cast<std::int32_t>(predefined);
  user_ = static_cast<std::int32_t>(user);
  capacity_ = static_cast<std::int32_t>(capacity);
  total_ = predefined_ + user_;
  // The header takes the reduced counts, so the file written at the end agrees with the records
  // that follow its header.
  WriteField<std::uint32_t>(header_.data(), 6, predefined);
  WriteField<std::uint32_t>(header_.data(), 10, user);
  WriteField<std::uint32_t>(header_.data(), 14, capacity);

  // An empty block may have a null data pointer, which memcpy must not be given even for a length
  // of 0.
  if (predefined > 0) std::memcpy(records_.data(), rb + kHeader, std::size_t{predefined} * kRecord);
  for (std::uint32_t j = 0; j < user; ++j) {
    std::uint8_t* r = records_.data() + (std::size_t{predefined} + j) * kRecord;
    std::memcpy(r, ub + user_at + std::size_t{j} * kRecord, kRecord);
    // User records are numbered from 0 in their own file and continue after the predefined ones
    // here: with 12 predefined, user record 2 becomes 14. Save reverses this.
    WriteField<std::uint16_t>(r, kNumber, static_cast<std::uint16_t>(predefined + j));
  }
  // Every successful load writes the merged list back, so the record file carries a copy of the
  // user records even when a separate user file exists.
  WriteRecordFile();
  return 1;
}

void CWat::WriteRecordFile() {
  // A list that read as empty because its user file failed has no block;
  // writing it would drop the predefined records from the record file.
  if (!block_made_) return;
  std::string bytes(reinterpret_cast<const char*>(header_.data()), kHeader);
  // Relies on total_ never exceeding Room(); LoadImages and SetCount both keep to that.
  bytes.append(reinterpret_cast<const char*>(records_.data()), std::size_t(total_) * kRecord);
  WriteBytes(record_path_, bytes);
}

int CWat::Save() {
  if (!Loaded() && !OpenRecordFile()) return 0;
  // A list that reads as empty because its user file failed has a header but no block; saving it
  // would replace the user file with an empty one.
  if (!block_made_) return 0;
  WriteRecordFile();
  if (OneFile()) return 1;
  // Works on a copy because the user file's header has language and predefined count 0, while
  // header_ must keep the values of the record file.
  std::vector<std::uint8_t> h = header_;
  WriteField<std::uint16_t>(h.data(), 0, 0);
  WriteField<std::uint32_t>(h.data(), 6, 0);
  std::string bytes(reinterpret_cast<const char*>(h.data()), kHeader);
  std::vector<std::uint8_t> r(kRecord);
  for (std::int32_t i = 0; i < user_; ++i) {
    std::memcpy(r.data(), records_.data() + std::size_t(predefined_ + i) * kRecord, kRecord);
    // The number is changed in the scratch record only; the block keeps its list-wide numbering.
    WriteField<std::uint16_t>(r.data(), kNumber, static_cast<std::uint16_t>(i));
    bytes.append(reinterpret_cast<const char*>(r.data()), kRecord);
  }
  WriteBytes(user_path_, bytes);
  return 1;
}

// ---- Bitmaps ----

int CWat::MakeBitmap(std::uint32_t index, const char16_t* bitmap_path) {
  if (!LoadResources()) return 0;
  const std::u16string text = LoadText(resources_, kCreationText + index);
  // An index without a creation text has nothing to draw, so this gives up before the preview
  // module is loaded.
  if (text.empty()) return 0;
  std::vector<std::uint8_t> block(zel::drv::kWatermarkInfoBlock, 0);
  char16_t module_path[kPathChars] = {};
  if (!Flnx().GetPreviewModule(module_path, kPathChars)) return 0;
  zel::LoadedModule module(zel::PathFromU16(module_path));
  if (!module.Loaded()) return 0;
  auto parse = module.Function<zel::drv::PreParseWBFCreateInfoFn>(zel::drv::kPreParseWBFCreateInfo);
  auto create = module.Function<zel::drv::PreCreateTextWBFFn>(zel::drv::kPreCreateTextWBF);
  // The first function turns the text into the block, the second draws from that block into the
  // file, so their order matters. Each is called only if the module has it; the result is that of
  // the last one called, or 0 if neither was found.
  int result = 0;
  if (parse) result = parse(text.c_str(), block.data());
  if (create) result = create(resources_, block.data(), bitmap_path);
  return result;
}

// A bitmap already on disk is left as it is and counts as success; only a missing one is drawn.
int CWat::CreateBitmap(std::uint32_t index) {
  std::uint8_t* r = At(index, this);
  if (r == nullptr) return 0;
  const std::u16string path = Field(r, kBitmap, kPathChars);
  if (Exists(path)) return 1;
  return MakeBitmap(index, path.c_str());
}

// Covers the predefined records only, and gives 1 even if single bitmaps could not be made.
int CWat::CreateAllBitmaps() {
  for (std::int32_t i = 0; i < predefined_; ++i) CreateBitmap(static_cast<std::uint32_t>(i));
  return 1;
}

std::uint32_t CWat::GetBitmapAspect(const void* record, std::uint32_t index, int check_loaded) {
  if (check_loaded && !Loaded() && !OpenRecordFile()) return 0;
  if (record == nullptr) return 0;
  const auto* r = static_cast<const std::uint8_t*>(record);
  const std::u16string path = Field(r, kBitmap, kPathChars);
  std::ifstream in(zel::PathFromU16(path), std::ios::binary);
  if (!in) {
    // A text ID of 0 marks a record with no text to draw from, so its missing bitmap is not made.
    if (ReadField<std::uint32_t>(r, kTextId) == 0) return 0;
    MakeBitmap(index, path.c_str());
    // A successful open clears the error state left by the failed first attempt, so the same
    // stream can be used again.
    in.open(zel::PathFromU16(path), std::ios::binary);
    if (!in) return 0;
  }
  // Room for the 14-byte file header and a 40-byte info header of a BMP file. Fewer than 54 bytes
  // give 0.
  std::uint8_t head[54];
  in.read(reinterpret_cast<char*>(head), 14);
  if (in.gcount() != 14 || ReadField<std::uint16_t>(head, 0) != 0x4D42) return 0;
  in.read(reinterpret_cast<char*>(head + 14), 40);
  if (in.gcount() != 40) return 0;
  std::int64_t width, height;
  // The old 12-byte header stores width and height in 16 bits each, at 18 and 20; the later ones
  // use signed 32-bit values at 18 and 22.
  if (ReadField<std::uint32_t>(head, 14) == 12) {
    width = ReadField<std::uint16_t>(head, 18);
    height = ReadField<std::uint16_t>(head, 20);
  } else {
    width = ReadField<std::int32_t>(head, 18);
    height = ReadField<std::int32_t>(head, 22);
  }
  // A bitmap without height has no ratio.
  if (height == 0) return 0;
  // Height is negative in bitmaps stored top row first, hence the absolute values. 640 by -480
  // gives 64000 / 480 = 133. The 64-bit type keeps the product from overflowing, and the result is
  // held to the 16 bits of the record's field.
  return static_cast<std::uint32_t>((std::llabs(width) * 100 / std::llabs(height)) & 0xFFFF);
}

// ---- Records and fields ----

std::uint8_t* CWat::At(std::uint32_t index, const void* pointer) {
  // Callers pass the pointer they are about to use, or this when they have none, so a null
  // argument is refused in one place and before any load.
  if (pointer == nullptr) return nullptr;
  if (!Loaded() && !OpenRecordFile()) return nullptr;
  // Only the low 16 bits of an index count: 65538 reaches record 2.
  const std::uint16_t i = static_cast<std::uint16_t>(index);
  // Tests the list's length and the block's size, since a loaded list may have no block at all.
  if (static_cast<std::int32_t>(i) >= total_ || i >= Room()) return nullptr;
  return records_.data() + std::size_t{i} * kRecord;
}

namespace {
int Count(bool loaded, std::int32_t value, std::uint32_t* out) {
  if (!loaded) return 0;
  *out = static_cast<std::uint32_t>(value);
  return 1;
}
}  // namespace

// The pointer is tested first, so a null argument causes no load. The same holds for the three
// counts below.
int CWat::GetCount(std::uint32_t* out) { return out && (Loaded() || OpenRecordFile()) ? Count(true, total_, out) : 0; }
int CWat::GetSystemCount(std::uint32_t* out) {
  return out && (Loaded() || OpenRecordFile()) ? Count(true, predefined_, out) : 0;
}
int CWat::GetUserCount(std::uint32_t* out) { return out && (Loaded() || OpenRecordFile()) ? Count(true, user_, out) : 0; }
int CWat::GetUserCapacity(std::uint32_t* out) {
  return out && (Loaded() || OpenRecordFile()) ? Count(true, capacity_, out) : 0;
}

int CWat::GetName(std::uint32_t index, char16_t* buffer, std::uint32_t capacity) {
  std::uint8_t* r = At(index, buffer);
  if (r == nullptr) return 0;
  zel::drv::SafeCopyW(buffer, capacity, Field(r, kNameAt, kNameChars).c_str());
  return 1;
}

int CWat::GetBitmapPath(std::uint32_t index, char16_t* buffer, std::uint32_t capacity) {
  std::uint8_t* r = At(index, buffer);
  if (r == nullptr) return 0;
  zel::drv::SafeCopyW(buffer, capacity, Field(r, kBitmap, kPathChars).c_str());
  return 1;
}

int CWat::GetSwbPath(std::uint32_t index, char16_t* buffer, std::uint32_t capacity) {
  std::uint8_t* r = At(index, buffer);
  if (r == nullptr) return 0;
  zel::drv::SafeCopyW(buffer, capacity, Field(r, kSwb, kPathChars).c_str());
  return 1;
}

int CWat::GetKind(std::uint32_t index, std::uint32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::uint32_t>(r, kKind);
  return 1;
}

int CWat::GetTextId(std::uint32_t index, std::uint32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::uint32_t>(r, kTextId);
  return 1;
}

// The size must be exactly 4 bytes; nothing is written otherwise.
int CWat::GetColor(std::uint32_t index, std::uint32_t* out, std::uint32_t size) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr || size != 4) return 0;
  *out = ReadField<std::uint32_t>(r, kColour);
  return 1;
}

// The stored 16 bits are read as signed and widened: 0xFFFE gives -2. Position, size and aspect
// are read the same way, the enable value as unsigned.
int CWat::GetExtraValue(std::uint32_t index, std::int32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::int16_t>(r, kExtra);
  return 1;
}

int CWat::GetPosition(std::uint32_t index, std::int32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::int16_t>(r, kPosition);
  return 1;
}

int CWat::GetRectangle(std::uint32_t index, void* out, std::uint32_t size) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr || size != 16) return 0;
  std::memcpy(out, r + kRectangle, 16);
  return 1;
}

int CWat::GetSize(std::uint32_t index, std::int32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::int16_t>(r, kSize);
  return 1;
}

int CWat::GetEnableValue(std::uint32_t index, std::uint32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::uint16_t>(r, kEnable);
  return 1;
}

// Hands out the raw record, including bytes without a named field, and takes only a size of
// exactly 1496.
int CWat::GetRecord(std::uint32_t index, void* out, std::uint32_t size) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr || size != kRecord) return 0;
  std::memcpy(out, r, kRecord);
  return 1;
}

int CWat::GetAspect(std::uint32_t index, std::int32_t* out) {
  std::uint8_t* r = At(index, out);
  if (r == nullptr) return 0;
  *out = ReadField<std::int16_t>(r, kAspect);
  return 1;
}

// Counts beyond the record block would let later accesses and saves run
// past it.
int CWat::SetUserCount(std::uint32_t count) {
  if (!Loaded() && !OpenRecordFile()) return 0;
  // The sum is taken in 64 bits: in 32 bits a count of 0xFFFFFFFF plus 12 predefined records would
  // wrap to 11 and pass.
  if (std::uint64_t{count} + static_cast<std::uint32_t>(predefined_) > Room()) return 0;
  user_ = static_cast<std::int32_t>(count);
  // Both files take their user count from this header field. total_ is not touched, and At goes by
  // total_, so growing 12 predefined records by 4 users takes SetUserCount(4) and SetCount(16).
  WriteField<std::uint32_t>(header_.data(), 10, count);
  return 1;
}

int CWat::SetCount(std::uint32_t count) {
  if (!Loaded() && !OpenRecordFile()) return 0;
  if (count > Room()) return 0;
  // Changes only the length that At and WriteRecordFile go by; user_ and the header stay. Places
  // newly within the length show whatever the block holds there, zeros if never filled.
  total_ = static_cast<std::int32_t>(count);
  return 1;
}

// Like the other setters, changes the block only; the value reaches the files with Save. The 16
// bits come back signed, so 65531 reads as -5 from GetPosition.
int CWat::SetPosition(std::uint32_t index, std::uint16_t value) {
  std::uint8_t* r = At(index, this);
  if (r == nullptr) return 0;
  WriteField<std::uint16_t>(r, kPosition, value);
  return 1;
}

int CWat::SetRectangle(std::uint32_t index, const void* in, std::uint32_t size) {
  std::uint8_t* r = At(index, in);
  if (r == nullptr || size != 16) return 0;
  std::memcpy(r + kRectangle, in, 16);
  return 1;
}

int CWat::SetSize(std::uint32_t index, std::uint16_t value) {
  std::uint8_t* r = At(index, this);
  if (r == nullptr) return 0;
  WriteField<std::uint16_t>(r, kSize, value);
  return 1;
}

int CWat::SetEnableValue(std::uint32_t index, std::uint16_t value) {
  std::uint8_t* r = At(index, this);
  if (r == nullptr) return 0;
  WriteField<std::uint16_t>(r, kEnable, value);
  return 1;
}

// Replaces every field at once, the number and both paths included, without checking them.
int CWat::SetRecord(std::uint32_t index, const void* record, std::uint32_t size) {
  std::uint8_t* r = At(index, record);
  if (r == nullptr || size != kRecord) return 0;
  std::memcpy(r, record, kRecord);
  return 1;
}

int CWat::SetAspect(std::uint32_t index, std::uint16_t value) {
  std::uint8_t* r = At(index, this);
  if (r == nullptr) return 0;
  WriteField<std::uint16_t>(r, kAspect, value);
  return 1;
}

// Points into the live block, which has Room() places, not just total_. Writing through it
// bypasses the index tests of At.
std::uint8_t* CWat::GetRecords() {
  if (!Loaded() && !OpenRecordFile()) return nullptr;
  return records_.data();
}

// Length is in bytes and may cover only the first part of the block; the rest and all counts stay
// as they were.
int CWat::SetRecords(const void* data, std::uint32_t length) {
  if (data == nullptr || (!Loaded() && !OpenRecordFile())) return 0;
  if (length > records_.size()) return 0;
  if (length > 0) std::memcpy(records_.data(), data, length);
  return 1;
}

// Blue is the low byte and red the third: A gives 0x00FFFF and Y gives 0xFFFF00. BuildRecordFile
// takes one letter per record, so with "RB" record 0 is red, record 1 blue and the rest 0.
// Lower-case letters give 0 too.
std::uint32_t wat::ColourOfLetter(char16_t letter) {
  const std::uint32_t blue = 0xFF, green = 0xFF00, red = 0xFF0000;
  switch (letter) {
    case u'A': return blue | green;
    case u'B': return blue;
    case u'F': return blue | red;
    case u'L': return green;
    case u'R': return red;
    case u'Y': return green | red;
    default: return 0;
  }
}
