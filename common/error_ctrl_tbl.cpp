#include "common/error_ctrl_tbl.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/number_text.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::size_t kHelpFileMax = 63;

int Number(std::string_view text) {
  int v = 0;
  if (!ParseInteger(text, v)) {
    ZEL_TRACE_CHECK("ZELUtilStringToInt(strValue) == ZELERROR_NO_ERROR", ZELERROR_READ_FILE);
    throw ZelError{ZELERROR_READ_FILE};
  }
  return v;
}

// Empty value: 0; otherwise a whole decimal number.
int Value(std::string_view text) { return text.empty() ? 0 : Number(text); }

// Sets the field the key names; true when the key is HelpFile.
bool SetField(SZELErrorControlInfo& rec, std::string_view key, std::string_view value) {
  bool* flags[] = {&rec.bReplyNotice,  &rec.bAutoRecovery, &rec.bInvalidAutoRetry, &rec.bSorterUp,
                   &rec.bForRequester, &rec.bKeepOn,       &rec.bSelfEventOff};
  const char* flag_keys[] = {"ReplyNotice",  "AutoRecovery", "InvalidAutoRetry", "SorterUp",
                             "ForRequester", "KeepOn",       "SelfEventOff"};
  for (std::size_t i = 0; i < std::size(flag_keys); ++i) {
    if (key == flag_keys[i]) {
      *flags[i] = Value(value) != 0;
      return false;
    }
  }
  int32_t* buttons[] = {&rec.nButtonCode1, &rec.nButtonCode2, &rec.nButtonCode3, &rec.nButtonCode4};
  const char* button_keys[] = {"ButtonCode1", "ButtonCode2", "ButtonCode3", "ButtonCode4"};
  for (std::size_t i = 0; i < std::size(button_keys); ++i) {
    if (key == button_keys[i]) {
      *buttons[i] = Value(value);
      return false;
    }
  }
  if (key != "HelpFile") return false;
  // Each byte is one character; longer names are cut to the field.
  std::size_t n = std::min(value.size(), kHelpFileMax);
  for (std::size_t i = 0; i < 64; ++i)
    rec.strHelpFile[i] = i < n ? static_cast<char16_t>(static_cast<unsigned char>(value[i])) : 0;
  return true;
}

}  // namespace

CZELErrorCtrlTbl* CZELErrorCtrlTbl::GetInstance() {
  static CZELErrorCtrlTbl instance;
  return &instance;
}

CZELErrorCtrlTbl::~CZELErrorCtrlTbl() = default;

int CZELErrorCtrlTbl::Load(const char16_t* path) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!table_.empty()) {
    ZEL_TRACE_CHECK("m_mapErrorCtrl.empty()", ZELERROR_STATE);
    return ZELERROR_STATE;
  }
  return ZelGuard([&] { return LoadLocked(path); }, ZELERROR_READ_FILE);
}

int CZELErrorCtrlTbl::LoadLocked(const char16_t* path) {
  // An unreadable file reads like an empty one.
  std::ifstream in;
  if (path) in.open(PathFromU16(std::u16string_view(path, U16Len(path))), std::ios::binary);
  SZELErrorControlInfo work{};
  bool in_section = false;
  bool error_control = false;
  int current = 0;
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string_view text(line);
    std::size_t key_start = 0;
    if (!in_section) {
      std::size_t open = text.find('[');
      std::size_t close = text.rfind(']');
      if (open == std::string_view::npos || close == std::string_view::npos) continue;
      // The name is counted from the line start: a header that does not begin
      // with "[" keeps its "]" and does not convert.
      std::string_view name = text.substr(open + 1, close - 1);
      in_section = true;
      work = SZELErrorControlInfo{};
      if (name == "ErrorControl") {
        error_control = true;
      } else {
        current = Number(name);
      }
      continue;
    }
    if (error_control) {
      std::size_t dot = text.find('.');
      if (dot == std::string_view::npos) continue;
      current = Number(text.substr(0, dot));
      if (work.nErrorCode == 0) {
        work.nErrorCode = current;
      } else if (work.nErrorCode != current) {
        ZEL_TRACE_CHECK("nErrorCode == stErrorCtrl.nErrorCode", ZELERROR_READ_FILE);
        return ZELERROR_READ_FILE;
      }
      key_start = dot + 1;
    }
    std::size_t eq = text.find('=', key_start);
    if (eq == std::string_view::npos) continue;
    if (!SetField(work, text.substr(key_start, eq - key_start), text.substr(eq + 1))) continue;
    work.nErrorCode = current;
    table_[current] = work;
    if (error_control) {
      work = SZELErrorControlInfo{};
    } else {
      in_section = false;
    }
  }
  if (table_.empty()) {
    ZEL_TRACE_CHECK("!m_mapErrorCtrl.empty()", ZELERROR_READ_FILE);
    return ZELERROR_READ_FILE;
  }
  return ZELERROR_NO_ERROR;
}

int CZELErrorCtrlTbl::Get(int code, SZELErrorControlInfo& out) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = table_.find(code);
  if (it == table_.end()) return ZELERROR_PARAMETER;
  out = it->second;
  return ZELERROR_NO_ERROR;
}

bool CZELErrorCtrlTbl::HasButton90(int code) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = table_.find(code);
  if (it == table_.end()) return false;
  const SZELErrorControlInfo& r = it->second;
  return r.nButtonCode1 == 90 || r.nButtonCode2 == 90 || r.nButtonCode3 == 90 ||
         r.nButtonCode4 == 90;
}

void CZELErrorCtrlTbl::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  table_.clear();
}
