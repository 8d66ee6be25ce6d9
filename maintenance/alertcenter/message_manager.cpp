/*
 * Keeps the list of events behind one alert window and the position being shown. Add turns an
 * event into a finished record, by table lookup and then placeholder filling, and appends it only
 * when both succeed. Last, Next and Previous move the shared position index_ and copy a record
 * out, so callers never hold a pointer into the list. Remove leaves index_ as it was, and
 * PickAfterRemoval must follow to bring it back in line. Every public method that touches the list
 * takes the same recursive lock, as notices and the window may come from different threads.
 */
#include "maintenance/alertcenter/message_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/common_strings.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/xml_access.h"
#include "common/registry_string.h"
#include "platform/text.h"

namespace alertcenter {

using namespace zel;

namespace {

constexpr std::uint32_t kMaxCode = 9999;
constexpr std::u16string_view kNotRead = u"ERR_GET";
constexpr std::size_t kLineChars = 256;

std::u16string Line(const char16_t* field) { return U16Field(field, kLineChars); }

bool ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
  bool replaced = false;
  // The search resumes behind the inserted text, so a replacement that contains the placeholder
  // cannot loop for ever.
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
    replaced = true;
  }
  return replaced;
}

// The installer's "NORVO" value selects the shared message table.
bool UsesMessageTable() {
  char16_t value[kZELRegistryStringChars] = {};
  return ZELUtilReadRegistryString(kZELInstallerKey, u"NORVO", value, 0) == 0 && value[0] != 0;
}

}  // namespace

std::uint32_t ReadLanguageWord() {
  // This runs while a manager is being constructed, so any exception ends in the default instead
  // of stopping the construction.
  try {
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetAppDataPath(7, path) != ZELERROR_NO_ERROR || !path[0]) return kDefaultLanguageWord;
    CXMLAccess xml;
    if (!xml.LoadDocument(U16Field(path, kZELPathChars))) return kDefaultLanguageWord;
    const XmlNode word = xml.SelectNode(u"/Root/Word");
    if (!word) return kDefaultLanguageWord;
    const std::string text = ToUtf8(xml.GetNodeValueText(word));
    if (text.empty()) return kDefaultLanguageWord;
    char* end = nullptr;
    // Base 0 accepts both "65536" and "0x10000", and reads a leading 0 as octal. Text after the
    // number, as in "12abc", makes the whole value invalid and gives the default.
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != 0) return kDefaultLanguageWord;
    return static_cast<std::uint32_t>(value);
  } catch (...) {
    return kDefaultLanguageWord;
  }
}

CMessageManager::CMessageManager() : language_(ReadLanguageWord()) {}

int CMessageManager::FillPlaceholders(CRefTable& table, const SZELEventInfo& event, ErrorRefInfo* record) {
  std::unique_ptr<CZELCommonStrings> strings;
  for (int i = 0; i < record->nMessageCount && i < 3; ++i) {
    std::u16string line = Line(record->szMessage[i]);
    if (line == kNotRead) break;
    bool changed = false;
    if (line.find(u"%NUM%") != std::u16string::npos)
      changed |= ReplaceAll(line, u"%NUM%", ToUtf16(std::to_string(static_cast<std::int32_t>(event.dwNumber))));
    if (line.find(u"%PTYPE%") != std::u16string::npos) {
      char16_t text[kLineChars] = {};
      const int rc = table.GetSectionString(u"PTYPE", static_cast<std::int32_t>(event.dwPaperType), text);
      // A paper type without a table text fails the whole record. Lines already rewritten do not
      // matter, because Add then drops the entry.
      if (rc != ZELERROR_NO_ERROR) return ZELERROR_READ_FILE;
      changed |= ReplaceAll(line, u"%PTYPE%", Line(text));
    }
    if (line.find(u"%PAPERTYPE%") != std::u16string::npos) {
      // The common strings are read only when a line asks for them, and at most once per record.
      if (!strings) {
        strings = std::make_unique<CZELCommonStrings>();
        strings->Read();
      }
      changed |= ReplaceAll(line, u"%PAPERTYPE%",
                            strings->GetPaperSurfaceTypeString(static_cast<std::int32_t>(event.dwPaperType),
                                                               static_cast<std::int32_t>(language_)));
    }
    // The cut to 255 characters leaves room for the terminator when a replacement makes the line
    // longer.
    if (changed) U16Copy(record->szMessage[i], kLineChars, line.substr(0, kLineChars - 1));
  }
  return ZELERROR_NO_ERROR;
}

int CMessageManager::Add(const SZELEventInfo* event) {
  std::lock_guard lk(lock_);
  if (!event || event->dwEventCode > kMaxCode) return ZELERROR_PARAMETER;
  CRefTable table;
  int rc = table.CheckFile();
  if (rc != ZELERROR_NO_ERROR) return rc;
  // Only the code is compared, so a second event with the same code but another time is accepted
  // and ignored, and the first one stays. Contains takes the lock again, which needs the recursive
  // mutex.
  if (Contains(event->dwEventCode)) return ZELERROR_NO_ERROR;
  SZELErrorMessageInfo entry{};
  const auto code = static_cast<std::int32_t>(event->dwEventCode);
  rc = UsesMessageTable() ? table.GetErrorMessage(&entry.info, code) : table.GetErrorInfo(&entry.info, code);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if ((rc = FillPlaceholders(table, *event, &entry.info)) != ZELERROR_NO_ERROR) return rc;
  entry.event = *event;
  list_.push_back(entry);
  return ZELERROR_NO_ERROR;
}

int CMessageManager::Remove(const SZELEventInfo* event) {
  std::lock_guard lk(lock_);
  if (!event) return ZELERROR_PARAMETER;
  if (list_.empty()) return ZELERROR_UNKNOWN;
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    // Code and both time halves must match, so a notice for another occurrence of the same code
    // removes nothing.
    if (it->event.dwEventCode == event->dwEventCode && it->event.dwTimeLow == event->dwTimeLow &&
        it->event.dwTimeHigh == event->dwTimeHigh) {
      list_.erase(it);
      break;
    }
  }
  return ZELERROR_NO_ERROR;
}

bool CMessageManager::Contains(std::uint32_t code) {
  std::lock_guard lk(lock_);
  for (const auto& e : list_)
    if (e.event.dwEventCode == code) return true;
  return false;
}

int CMessageManager::FindByCode(std::uint32_t code, SZELErrorMessageInfo* entry) {
  std::lock_guard lk(lock_);
  if (!entry) return ZELERROR_PARAMETER;
  std::memset(entry, 0, sizeof *entry);
  if (code > kMaxCode) return ZELERROR_PARAMETER;
  for (const auto& e : list_) {
    if (e.event.dwEventCode == code) {
      *entry = e;
      break;
    }
  }
  return ZELERROR_NO_ERROR;
}

int CMessageManager::Count() {
  std::lock_guard lk(lock_);
  return static_cast<int>(list_.size());
}

int CMessageManager::Last(ErrorRefInfo* record, int* index) {
  std::lock_guard lk(lock_);
  if (list_.empty() || !record || !index) return ZELERROR_UNKNOWN;
  index_ = static_cast<int>(list_.size()) - 1;
  *record = list_.back().info;
  *index = index_;
  return ZELERROR_NO_ERROR;
}

int CMessageManager::Step(int delta, ErrorRefInfo* record, int* index) {
  std::lock_guard lk(lock_);
  // index_ changes only when the step succeeds. With three entries and index_ at 2, Next computes
  // 3 and is refused, and the position stays at 2.
  const int to = index_ + delta;
  if (!record || !index || to < 0 || to >= static_cast<int>(list_.size())) return ZELERROR_UNKNOWN;
  index_ = to;
  *record = std::next(list_.begin(), to)->info;
  *index = to;
  return ZELERROR_NO_ERROR;
}

int CMessageManager::Next(ErrorRefInfo* record, int* index) { return Step(1, record, index); }
int CMessageManager::Previous(ErrorRefInfo* record, int* index) { return Step(-1, record, index); }

int CMessageManager::PickAfterRemoval(std::uint32_t code, ErrorRefInfo* record, int* index, bool* empty) {
  std::lock_guard lk(lock_);
  if (!record || !index || !empty) return ZELERROR_PARAMETER;
  *empty = list_.empty();
  if (*empty) return ZELERROR_NO_ERROR;
  int position = 0;
  for (const auto& e : list_) {
    if (e.event.dwEventCode == code) {
      // The entry may have moved up. With codes 10, 20 and 30 and 30 on screen at position 2,
      // removing 10 puts it at position 1.
      index_ = position;
      *record = e.info;
      *index = position;
      return ZELERROR_NO_ERROR;
    }
    ++position;
  }
  // The shown entry is gone, so the old position now names its successor: removing 20 at position
  // 1 from 10, 20, 30 picks 30. If the last entry was removed, the position is past the end and
  // falls back to the new last one.
  if (index_ < 0 || index_ >= static_cast<int>(list_.size())) index_ = static_cast<int>(list_.size()) - 1;
  *record = std::next(list_.begin(), index_)->info;
  *index = index_;
  return ZELERROR_NO_ERROR;
}

}  // namespace alertcenter
