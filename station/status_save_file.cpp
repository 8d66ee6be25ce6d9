#include "station/status_save_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/atomic_file.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_types.h"
#include "station/status_bytes.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

constexpr int kRecordSize = 496;
constexpr char16_t kListSection[] = u"PRN_LIST";
constexpr char16_t kCountKey[] = u"PrinterNum";
constexpr int kNewFileMissing = -1012;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using statusbytes::Get;

// A fixed UTF-16 field up to its first NUL.
std::u16string Field(const std::uint8_t* p, std::size_t at, std::size_t chars) {
  std::u16string out;
  for (std::size_t i = 0; i < chars; ++i) {
    const auto c = Get<char16_t>(p, at + i * 2);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::u16string Decimal(long long v) { return ToUtf16(std::to_string(v)); }

// A record's section as the keys a save writes, in file order; a text the
// file cannot hold (a line break) is refused before anything is written.
int SectionEntries(int index, const std::uint8_t* r, std::vector<ProfileEntry>* out) {
  const std::u16string section = Decimal(index);
  const bool has_pc = r[366] != 0;
  auto put = [&](std::u16string key, std::u16string value) {
    if (!ProfileCanHold(value)) return false;
    out->push_back({section, std::move(key), std::move(value)});
    return true;
  };
  bool ok = put(u"PrinterID", Decimal(Get<std::int32_t>(r, 0))) && put(u"PrinterName", Field(r, 36, 64)) &&
            put(u"ModelType", Decimal(Get<std::int32_t>(r, 164))) && put(u"ModelName", Field(r, 168, 64)) &&
            put(u"IPAddress", Field(r, 296, 32)) && put(u"SerialNo", Field(r, 4, 16)) &&
            put(u"HasControlPC", Decimal(has_pc ? 1 : 0));
  if (ok && !has_pc) ok = put(u"Port", Field(r, 368, 64));
  for (int i = 0; i < 6 && ok; ++i) ok = put(u"MACAddress" + Decimal(i), Decimal(r[360 + i]));
  return ok ? ZELERROR_NO_ERROR : ZELERROR_PARAMETER;
}

void PutText(std::uint8_t* r, std::size_t at, const char16_t* text, std::size_t chars) {
  const std::size_t n = std::min(U16Len(text, chars), chars - 1);
  std::memcpy(r + at, text, n * 2);
}

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

// The list file as one load reads it: read once, each key then taken from
// that text by the ini reader's rules (a missing key, or a file that cannot
// be read, gives the default), a text cut to its room as the file utility
// cuts it.
class ListText {
 public:
  explicit ListText(const std::u16string& path) { snapshot_.Load(PathFromU16(path)); }
  void GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                 std::size_t size) const {
    const auto v = snapshot_.Find(View(section), View(key));
    U16Copy(out, size, v ? *v : View(def));
  }
  // The number of the text as a 512-character field holds it (cut, and up
  // to its first NUL).
  int GetInt(const char16_t* section, const char16_t* key, int def) const {
    const auto v = snapshot_.Find(View(section), View(key));
    if (!v) return def;
    std::u16string_view text = v->substr(0, 511);
    text = text.substr(0, text.find(u'\0'));
    return LeadingInteger<int>(text);
  }

 private:
  ProfileSnapshot snapshot_;
};

int ReadSection(const ListText& file, int index, std::uint8_t* r) {
  const std::u16string section = Decimal(index);
  const char16_t* s = section.c_str();
  std::memset(r, 0, kRecordSize);
  const int id = file.GetInt(s, u"PrinterID", 0);
  if (id == 0) return Fail("out_stInfo.nPrinterID != 0", ZELERROR_READ_FILE);
  std::memcpy(r, &id, 4);
  char16_t text[64] = {};
  file.GetString(s, u"PrinterName", u"", text, 64);
  PutText(r, 36, text, 64);
  const int model = file.GetInt(s, u"ModelType", INT_MAX);
  if (model == INT_MAX) return Fail("out_stInfo.nModelType != INT_MAX", ZELERROR_READ_FILE);
  std::memcpy(r + 164, &model, 4);
  file.GetString(s, u"ModelName", u"", text, 64);
  PutText(r, 168, text, 64);
  file.GetString(s, u"IPAddress", u"", text, 32);
  PutText(r, 296, text, 32);
  file.GetString(s, u"SerialNo", u"", text, 16);
  PutText(r, 4, text, 16);
  const int has_pc = file.GetInt(s, u"HasControlPC", 0);
  r[366] = has_pc != 0 ? 1 : 0;
  if (!has_pc) {
    file.GetString(s, u"Port", u"", text, 64);
    PutText(r, 368, text, 64);
  }
  static constexpr const char16_t* kMacKeys[6] = {u"MACAddress0", u"MACAddress1", u"MACAddress2",
                                                  u"MACAddress3", u"MACAddress4", u"MACAddress5"};
  for (int i = 0; i < 6; ++i) r[360 + i] = static_cast<std::uint8_t>(file.GetInt(s, kMacKeys[i], 0));
  return ZELERROR_NO_ERROR;
}

}  // namespace

CZELStatusSerializationWin::CZELStatusSerializationWin(const char16_t* path) : path_(path ? path : u"") {}

std::unique_ptr<CZELStatusSerializationIF> CreateStatusSerializer(const char16_t* path) {
  try {
    return std::make_unique<CZELStatusSerializationWin>(path);
  } catch (...) {
    return nullptr;
  }
}

int CZELStatusSerializationWin::Save(const CZELVariant* list) {
  return ZelGuard([&]() -> int {
    if (!list || list->GetTag() != ZELTag_StatusModule_SerializedPrinterInfo ||
        (list->GetDataCount() > 0 && list->GetDataSize() != kRecordSize))
      return Fail("eTag == ZELTag_StatusModule_SerializedPrinterInfo", ZELERROR_PARAMETER);
    const int n = list->GetDataCount();
    if (n < 0) return Fail("0 <= nCount", ZELERROR_PRINTER_UNREGISTERED);
    // The whole list in one write of the file beside it, every text checked
    // before that file is made.
    const auto* data = static_cast<const std::uint8_t*>(list->GetData());
    std::vector<ProfileEntry> entries;
    int rc = ZELERROR_NO_ERROR;
    for (int i = 0; i < n; ++i) {
      rc = SectionEntries(i + 1, data + static_cast<std::size_t>(i) * kRecordSize, &entries);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    entries.push_back({kListSection, kCountKey, Decimal(n)});
    const std::u16string saved = path_ + u".save";
    CZELFileUtility file;
    rc = file.ZEL_SetFilePath(saved.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    if (!ProfileWriteEntries(PathFromU16(saved), entries, true))
      return Fail("errCode == ZELERROR_NO_ERROR", ZELERROR_SYSTEM);
    return ReplaceWithSavedFile(path_);
  });
}

int CZELStatusSerializationWin::Load(CZELVariant* out) {
  if (!out) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    CZELFileUtility check;
    int rc = check.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // The file read once for the whole list.
    const ListText file(path_);
    const int n = file.GetInt(kListSection, kCountKey, 0);
    if (n < 0) return Fail("0 <= nCount", ZELERROR_READ_FILE);
    if (n == 0) {
      out->Clear();
      return ZELERROR_NO_ERROR;
    }
    // Room grows with the sections read: a count beyond the file's sections
    // fails at the first missing one, before it costs memory.
    std::vector<std::uint8_t> all;
    for (int i = 0; i < n; ++i) {
      all.resize(all.size() + kRecordSize);
      rc = ReadSection(file, i + 1, all.data() + all.size() - kRecordSize);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    out->Clear();
    return out->Set(ZELTag_StatusModule_SerializedPrinterInfo, kRecordSize, n, all.data());
  });
}

int CZELStatusSerializationWin::Append(const std::uint8_t* record) {
  if (!record) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    std::error_code ec;
    CZELFileUtility file;
    int rc = ZELERROR_NO_ERROR;
    if (!fs::exists(PathFromU16(path_), ec)) {
      rc = file.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    rc = file.ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return rc;
    int n = 0;
    if ((rc = file.GetInt(kListSection, kCountKey, 0, n)) != ZELERROR_NO_ERROR) return rc;
    if (n < 0) return Fail("0 <= nCount", ZELERROR_READ_FILE);
    // The section and the new count in one write of the file.
    std::vector<ProfileEntry> entries;
    if ((rc = SectionEntries(n + 1, record, &entries)) != ZELERROR_NO_ERROR) return rc;
    entries.push_back({kListSection, kCountKey, Decimal(n + 1)});
    return ProfileWriteEntries(PathFromU16(path_), entries, false) ? ZELERROR_NO_ERROR : ZELERROR_SYSTEM;
  });
}

int ReplaceWithSavedFile(const std::u16string& path) {
  const fs::path target = PathFromU16(path);
  fs::path source = target;
  source += ".save";
  try {
    if (!fs::exists(source)) {
      ZEL_TRACE_WORD("boost::filesystem::exists(oSrcPath)", "bail");
      TraceFormatW(1024, L"New \"%s\" not exist", ToUtf8(std::u16string_view(path)).c_str());
      return kNewFileMissing;
    }
    // One rename over the old file: a crash leaves the old list or the new
    // one, never neither.
    if (!ReplaceFileAtomic(source, target)) {
      const std::error_code ec(errno, std::generic_category());
      throw fs::filesystem_error("cannot replace the printer list", source, target, ec);
    }
  } catch (const fs::filesystem_error& e) {
    TraceFormatA(1024, "%s ZELStatusUtilityCommon: %s\n", "[ZEL]", e.what());
    return ZELERROR_UNKNOWN;
  } catch (...) {
    TraceFormatW(512, L"Fatal error occured.");
    return ZELERROR_UNKNOWN;
  }
  return ZELERROR_NO_ERROR;
}
