#include "maintenance/core/ref_table.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/atomic_file.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kModuleErrorTable = 21;
constexpr const char16_t* kNotRead = u"ERR_GET";
constexpr int kMissingInt = -1;

std::u16string Number(std::int32_t n) { return ToUtf16(std::to_string(n)); }

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

bool IsNotRead(const char16_t* text) { return std::u16string_view(text, U16Len(text)) == kNotRead; }

void Clear(ErrorRefInfo* record) { std::memset(record, 0, sizeof *record); }

// A failed read: traced, record cleared, code handed on.
int Bail(ErrorRefInfo* record, int code) {
  ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "bail");
  Clear(record);
  return code;
}

// The table file as one lookup reads it: read once, each key then taken from
// that text by the ini reader's rules, a missing key giving the default.
class TableText {
 public:
  explicit TableText(const std::u16string& path) {
    std::string raw;
    if (!path.empty() && ReadWholeFile(PathFromU16(path), &raw)) text_.emplace(raw);
  }
  bool HasSection(std::u16string_view section) const { return text_ && !text_->Keys(section).empty(); }
  int GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out, int size) const {
    const auto v = text_ ? text_->Get(View(section), View(key)) : std::optional<std::u16string>();
    U16Copy(out, static_cast<std::size_t>(size), v ? std::u16string_view(*v) : View(def));
    return ZELERROR_NO_ERROR;
  }
  // As the file utility reads a number: the text of at most 511 characters.
  int GetInt(const char16_t* section, const char16_t* key, int def, int& out) const {
    const std::u16string fallback = Number(def);
    char16_t text[512];
    GetString(section, key, fallback.c_str(), text, 512);
    out = LeadingInteger<int>(View(text));
    return ZELERROR_NO_ERROR;
  }

 private:
  std::optional<ProfileText> text_;
};

}  // namespace

CRefTable::CRefTable(std::u16string path) : path_(std::move(path)) {}

CRefTable::~CRefTable() = default;

int CRefTable::ResolvePath() {
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleErrorTable, 1, path);
  if (rc != ZELERROR_NO_ERROR) return rc;
  path_ = U16Field(path, kZELPathChars);
  return ZELERROR_NO_ERROR;
}

int CRefTable::CheckFile() {
  try {
    if (path_.empty()) {
      const int rc = ResolvePath();
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    std::ifstream file(PathFromU16(path_), std::ios::binary);
    return file.is_open() ? ZELERROR_NO_ERROR : ZELERROR_READ_FILE;
  } catch (...) {
    return ZELERROR_READ_FILE;
  }
}

int CRefTable::GetErrorInfo(ErrorRefInfo* record, std::int32_t code) {
  if (!record) return ZELERROR_PARAMETER;
  try {
    const std::u16string section = Number(code);
    Clear(record);
    const TableText file(path_);
    if (!file.HasSection(section)) return ZELERROR_READ_FILE;
    int rc = CZELFileUtility().ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return Bail(record, rc);
    record->nErrorCode = code;
    const char16_t* s = section.c_str();
    if ((rc = file.GetInt(s, u"Level", kMissingInt, record->nLevel)) != 0) return Bail(record, rc);
    if ((rc = file.GetString(s, u"ErrorID", kNotRead, record->szErrorID, 16)) != 0) return Bail(record, rc);
    if ((rc = file.GetInt(s, u"DialogType", kMissingInt, record->nDialogType)) != 0) return Bail(record, rc);
    if ((rc = file.GetInt(s, u"Beep", kMissingInt, record->nBeep)) != 0) return Bail(record, rc);
    if ((rc = file.GetInt(s, u"LogSave", kMissingInt, record->nLogSave)) != 0) return Bail(record, rc);
    if ((rc = file.GetInt(s, u"Display", kMissingInt, record->nDisplay)) != 0) return Bail(record, rc);
    for (int n = 1; n <= 3; ++n) {
      const std::u16string key = u"Message" + Number(n);
      if ((rc = file.GetString(s, key.c_str(), kNotRead, record->szMessage[n - 1], 256)) != 0)
        return Bail(record, rc);
      if (IsNotRead(record->szMessage[n - 1])) break;
      record->nMessageCount = n;
    }
    int buttons = 0;
    if ((rc = file.GetInt(s, u"Buttons", kMissingInt, buttons)) != 0) return Bail(record, rc);
    if (buttons < 0 || buttons > 4) {
      Clear(record);
      return ZELERROR_NO_ERROR;
    }
    record->nButtonCount = buttons;
    for (int n = 1; n <= buttons; ++n) {
      const std::u16string key = u"ButtonString" + Number(n);
      if ((rc = file.GetString(s, key.c_str(), kNotRead, record->szButtonString[n - 1], 256)) != 0)
        return Bail(record, rc);
    }
    if ((rc = file.GetInt(s, u"DefaultButton", kMissingInt, record->nDefaultButton)) != 0) return Bail(record, rc);
    for (int n = 1; n <= buttons; ++n) {
      const std::u16string key = u"ButtonCode" + Number(n);
      int value = 0;
      if ((rc = file.GetInt(s, key.c_str(), kMissingInt, value)) != 0) return Bail(record, rc);
      record->byButtonCode[n - 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
    if ((rc = file.GetInt(s, u"ReplyNotice", kMissingInt, record->nReplyNotice)) != 0) return Bail(record, rc);
    if ((rc = file.GetString(s, u"ImagePath", kNotRead, record->szImagePath, 260)) != 0) return Bail(record, rc);
    if ((rc = file.GetString(s, u"Factor", kNotRead, record->szFactor, 256)) != 0) return Bail(record, rc);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return Bail(record, ZELERROR_UNKNOWN);
  }
}

int CRefTable::GetErrorMessage(ErrorRefInfo* record, std::int32_t code) {
  if (!record) return ZELERROR_PARAMETER;
  try {
    const std::u16string prefix = Number(code) + u".";
    Clear(record);
    const TableText file(path_);
    if (!file.HasSection(u"ErrorMessage")) return ZELERROR_READ_FILE;
    int rc = CZELFileUtility().ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return Bail(record, rc);
    // The default button texts always come from the module-21 file.
    auto buttons_table = std::make_unique<CRefTable>();
    if ((rc = buttons_table->CheckFile()) != ZELERROR_NO_ERROR) return Bail(record, rc);
    record->nErrorCode = code;
    U16Copy(record->szErrorID, 16, Number(code));
    const char16_t* s = u"ErrorMessage";
    for (int n = 1; n <= 3; ++n) {
      const std::u16string key = prefix + u"Message" + Number(n);
      if ((rc = file.GetString(s, key.c_str(), kNotRead, record->szMessage[n - 1], 256)) != 0)
        return Bail(record, rc);
      if (IsNotRead(record->szMessage[n - 1])) break;
      record->nMessageCount = n;
    }
    int buttons = 0;
    if ((rc = file.GetInt(s, (prefix + u"ButtonNum").c_str(), kMissingInt, buttons)) != 0) return Bail(record, rc);
    if (buttons < 0 || buttons > 4) {
      Clear(record);
      return ZELERROR_NO_ERROR;
    }
    record->nButtonCount = buttons;
    if ((rc = file.GetInt(s, (prefix + u"Default").c_str(), kMissingInt, record->nDefaultButton)) != 0)
      return Bail(record, rc);
    for (int n = 1; n <= buttons; ++n) {
      int value = 0;
      if ((rc = file.GetInt(s, (prefix + u"Button" + Number(n)).c_str(), kMissingInt, value)) != 0)
        return Bail(record, rc);
      record->byButtonCode[n - 1] = static_cast<std::uint8_t>(value & 0xFF);
      char16_t* text = record->szButtonString[n - 1];
      if ((rc = file.GetString(s, (prefix + u"ButtonString" + Number(n)).c_str(), kNotRead, text, 256)) != 0)
        return Bail(record, rc);
      if (IsNotRead(text) && (rc = buttons_table->GetButtonString(record->byButtonCode[n - 1], text)) != 0)
        return Bail(record, rc);
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return Bail(record, ZELERROR_UNKNOWN);
  }
}

int CRefTable::GetButtonString(std::int32_t button_code, char16_t* out) {
  return GetSectionString(u"BUTTON", button_code, out);
}

int CRefTable::GetSectionString(const char16_t* section, std::int32_t key, char16_t* out) {
  if (!out || !section) return ZELERROR_PARAMETER;
  try {
    const TableText file(path_);
    if (!file.HasSection(section)) return ZELERROR_READ_FILE;
    int rc = CZELFileUtility().ZEL_SetFilePath(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    if (rc != ZELERROR_NO_ERROR) return rc;
    rc = file.GetString(section, Number(key).c_str(), kNotRead, out, 256);
    return rc == ZELERROR_NO_ERROR ? ZELERROR_NO_ERROR : ZELERROR_READ_FILE;
  } catch (...) {
    return ZELERROR_READ_FILE;
  }
}
