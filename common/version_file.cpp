/*
 * Turns a version file in ini form into records held in memory and answers version queries from
 * them. Open comes first: it loads the bytes into one snapshot, then fills the three system
 * records, the firmware version and the two module lists in that order, stopping at the first
 * error. A missing key takes a default, so its absence alone is not an error. The getters copy
 * from the filled members and do not go back to the file. LogSystemVersions runs the whole path
 * for the operator side and traces two of the versions.
 */
#include "common/version_file.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/module_path.h"
#include "platform/number_text.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kTextChars = 256;
constexpr std::uint32_t kModuleIDSoftVersionFile = 100;
constexpr int kModulesPerSide = 1000;
// The ini reader's path field and its buffer for a number.
constexpr std::size_t kPathChars = 1024;
constexpr int kCountChars = 512;

// "major.minor.revision", each part 0 to 255.
int ParseVersionText(std::u16string_view text, SZELSystemVersionInfo& rec) {
  // The text is split at the dots before any part is converted. "2.10.3" gives the parts 2, 10 and
  // 3; "2.10" leaves the loop with two parts and an empty text with one, and both are refused
  // below.
  std::u16string_view parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find(u'.', start);
    std::u16string_view part =
        text.substr(start, dot == std::u16string_view::npos ? dot : dot - start);
    // A fourth part is refused before it is stored, which keeps the index inside parts. "1.2.3."
    // ends here too: its last dot starts an empty fourth part, at a start equal to the text's
    // length, which substr still accepts.
    if (count == 3) {
      ZEL_TRACE_CHECK("vecVersion.size() == 3", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    parts[count++] = part;
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  if (count != 3) {
    ZEL_TRACE_CHECK("vecVersion.size() == 3", ZELERROR_READ_FILE);
    return ZELERROR_READ_FILE;
  }
  // The fields are written one by one, so "7.300.1" fails at 300 with nMajor already 7. A caller
  // must drop rec when an error comes back.
  uint8_t* fields[3] = {&rec.nMajor, &rec.nMinor, &rec.nRevision};
  for (std::size_t i = 0; i < 3; ++i) {
    // The leading number of the part (text without one is 0); a part that
    // does not fit its byte is refused.
    if (!IntegerValue(ScanInteger(parts[i]), *fields[i])) {
      ZEL_TRACE_CHECK("0 <= nVersion && nVersion <= UCHAR_MAX", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
  }
  return ZELERROR_NO_ERROR;
}

// The record starts zeroed, so the reserved words and the three version bytes are 0 until
// ParseVersionText fills them in. The name must fit 63 characters and a terminator.
SZELSystemVersionInfo NewRecord(std::u16string_view name, uint8_t kind) {
  SZELSystemVersionInfo rec{};
  rec.nStructureVersion = 0x40000;
  U16Copy(rec.strName, 64, name);
  rec.nKind = kind;
  return rec;
}

std::u16string Decimal(int v) { return ToUtf16(std::to_string(v)); }

}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// ProfileSnapshot, and unique_ptr needs the complete type to delete it.
CZELVersionFile::CZELVersionFile() = default;

CZELVersionFile::~CZELVersionFile() = default;

int CZELVersionFile::Open(const char16_t* path) {
  return ZelGuard([&]() -> int {
    // file_ doubles as the "already opened" mark. It is set once the content has been read, so a
    // missing file leaves the object ready for another try, while a malformed version text does
    // not.
    ZEL_CHECK(!file_, ZELERROR_STATE);
    ZEL_CHECK(path != nullptr, ZELERROR_PARAMETER);
    std::error_code ec;
    bool bExists =
        std::filesystem::is_regular_file(PathFromU16(std::u16string_view(path, U16Len(path))), ec);
    ZEL_CHECK(bExists, ZELERROR_READ_FILE);
    // A path longer than the ini reader's field is refused rather than cut.
    ZEL_CHECK(U16Len(path, kPathChars) < kPathChars, ZELERROR_PARAMETER);
    // Read once: the keys below then come from one state of the file.
    std::string content;
    ZEL_CHECK(ReadWholeFile(PathFromU16(std::u16string_view(path, U16Len(path))), &content), ZELERROR_READ_FILE);
    // This must come before the first GetString, which reads through file_ without testing it.
    file_ = std::make_unique<ProfileSnapshot>();
    file_->LoadBytes(content);

    struct System {
      const char16_t* key;
      const char16_t* name;
      uint8_t kind;
    };
    // The names are the ones GetSystemVersion searches for, and the order here is the order in
    // systems_.
    const System systems[] = {{u"OpVersion", kZELOperatorSystemVersion, 1},
                              {u"CtVersion", kZELControllerSystemVersion, 0},
                              {u"Version", kZELWholeSystemVersion, 3}};
    char16_t text[kTextChars];
    for (const System& s : systems) {
      // A missing key reads as "0.0.0", which parses as version zero instead of failing.
      GetString(u"Version_Info", s.key, u"0.0.0", text, kTextChars);
      SZELSystemVersionInfo rec = NewRecord(s.name, s.kind);
      ZEL_CHECK_OK(ParseVersionText(std::u16string_view(text, U16Len(text)), rec));
      systems_.push_back(rec);
    }

    GetString(u"Version_Info", u"FrVersion", u"0000000000000000", text, kTextChars);
    char record[kZELVersionRecordSize] = {};
    // The terminator is converted along with the text when the record has room for it. The default
    // of 16 digits asks for 17 characters, or kZELVersionRecordSize if that is smaller.
    int chars = static_cast<int>(std::min<std::size_t>(U16Len(text) + 1, kZELVersionRecordSize));
    int bytes = ZELUtilWideToUtf8(record, kZELVersionRecordSize, text, chars);
    ZEL_CHECK(bytes > 0, ZELERROR_UNKNOWN);
    ZEL_CHECK_OK(ZELUtilParseVersionRecord(record, &firmware_));

    ZEL_CHECK_OK(ReadModules(u"CtCount", 0, 0, controller_));
    // Operator sections start where the controller's range ends: an OpCount of 3 reads the
    // sections 1000, 1001 and 1002, and a full controller side of 1000 modules stops at 999.
    ZEL_CHECK_OK(ReadModules(u"OpCount", 1000, 1, operator_));
    return ZELERROR_NO_ERROR;
  });
}

int CZELVersionFile::ReadModules(const char16_t* count_key, int first_section, uint8_t kind,
                                 std::vector<SZELSystemVersionInfo>& list) {
  char16_t count_text[kCountChars];
  GetString(u"File", count_key, u"0", count_text, kCountChars);
  const int count = LeadingInteger<int>(std::u16string_view(count_text, U16Len(count_text)));
  // A side's modules are numbered within 1000 sections; a larger count is
  // no version file (and would read on for as long as it says).
  ZEL_CHECK(count <= kModulesPerSide, ZELERROR_READ_FILE);
  char16_t name[64];
  char16_t text[kTextChars];
  // A negative count passes the check above and runs no round, which leaves the list empty. The
  // first bad version text ends the read, with the modules before it already in the list.
  for (int i = 0; i < count; ++i) {
    std::u16string section = Decimal(first_section + i);
    GetString(section.c_str(), u"ModuleName", u"", name, 64);
    GetString(section.c_str(), u"Version", u"0.0.0", text, kTextChars);
    SZELSystemVersionInfo rec = NewRecord(std::u16string_view(name, U16Len(name)), kind);
    ZEL_CHECK_OK(ParseVersionText(std::u16string_view(text, U16Len(text)), rec));
    list.push_back(rec);
  }
  return ZELERROR_NO_ERROR;
}

void CZELVersionFile::GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                                int chars) const {
  // The looked-up value stays in a local so that the view passed to U16Copy remains valid during
  // the copy.
  const auto v = file_->Get(std::u16string_view(section, U16Len(section)), std::u16string_view(key, U16Len(key)));
  U16Copy(out, static_cast<std::size_t>(chars), v ? std::u16string_view(*v) : std::u16string_view(def, U16Len(def)));
}

int CZELVersionFile::GetSystemVersion(const char16_t* name, SZELSystemVersionInfo& out) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(name != nullptr, ZELERROR_PARAMETER);
    std::u16string_view wanted(name, U16Len(name));
    // Before Open the list is empty, so any name gives ZELERROR_BAD_FRAME. On an error out keeps
    // what the caller had in it.
    for (const SZELSystemVersionInfo& rec : systems_) {
      if (U16Field(rec.strName, 64) == wanted) {
        out = rec;
        return ZELERROR_NO_ERROR;
      }
    }
    ZEL_TRACE_CHECK("itr != m_lstSystemVersion.end()", ZELERROR_BAD_FRAME);
    return ZELERROR_BAD_FRAME;
  });
}

int CZELVersionFile::GetWholeSystemVersion(SZELSystemVersionInfo& out) {
  return GetSystemVersion(kZELWholeSystemVersion, out);
}

int CZELVersionFile::GetControllerSystemVersion(SZELSystemVersionInfo& out) {
  return GetSystemVersion(kZELControllerSystemVersion, out);
}

// Reports no error even before Open; out is then the value-initialised firmware_.
int CZELVersionFile::GetFirmwareVersion(ZELFirmwareVersion& out) {
  out = firmware_;
  return ZELERROR_NO_ERROR;
}

int CompareSystemVersion(const SZELSystemVersionInfo& a, const SZELSystemVersionInfo& b) {
  const uint8_t left[3] = {a.nMajor, a.nMinor, a.nRevision};
  const uint8_t right[3] = {b.nMajor, b.nMinor, b.nRevision};
  // The first part that differs decides: 1.10.0 against 1.9.5 gives 1, because 10 is above 9 and
  // the revisions are never reached. Names and kinds play no part.
  for (int i = 0; i < 3; ++i) {
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}

int LogSystemVersions() {
  return ZelGuard([]() -> int {
    char16_t path[kZELPathChars];
    ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Operator, kModuleIDSoftVersionFile, 1, path));
    // The object is local, so each call reads the installed file afresh.
    CZELVersionFile file;
    ZEL_CHECK_OK(file.Open(path));
    SZELSystemVersionInfo whole{}, op{};
    ZEL_CHECK_OK(file.GetWholeSystemVersion(whole));
    ZEL_CHECK_OK(file.GetSystemVersion(kZELOperatorSystemVersion, op));
    ZEL_TRACE_MSG(
        "LogSystemVersions",
        "ClientService has started. SystemVersion : %d.%d.%d OperatorSoftVersion : %d.%d.%d",
        whole.nMajor, whole.nMinor, whole.nRevision, op.nMajor, op.nMinor, op.nRevision);
    return ZELERROR_NO_ERROR;
  });
}
