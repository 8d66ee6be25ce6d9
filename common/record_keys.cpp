#include "common/record_keys.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/file_utility.h"
#include "platform/number_text.h"
#include "common/product.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel {

namespace {
constexpr std::size_t kReadChars = 1024;

int32_t LoadInt(const void* record, std::size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
  return v;
}

void StoreInt(void* record, std::size_t offset, int32_t v) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

char16_t* TextField(void* record, std::size_t offset) {
  return reinterpret_cast<char16_t*>(static_cast<unsigned char*>(record) + offset);
}

// The field may come from a caller's record: never read past it.
std::u16string TextOf(const void* record, const RecordKey& k) {
  return U16Field(reinterpret_cast<const char16_t*>(static_cast<const unsigned char*>(record) + k.offset),
                  k.chars);
}

// -1004 when a text of the record cannot be stored (a line break), so that
// nothing of such a record is written.
int CheckTexts(std::span<const RecordKey> keys, const void* record) {
  for (const RecordKey& k : keys)
    if ((k.kind == RecordKeyKind::Text || k.kind == RecordKeyKind::ProductID) &&
        !ProfileCanHold(TextOf(record, k))) {
      ZEL_TRACE_CHECK("text without line breaks", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
  return ZELERROR_NO_ERROR;
}
}  // namespace

int ReadRecordKeys(const ProfileSnapshot& file, const char16_t* section,
                   std::span<const RecordKey> keys, void* record) {
  return ZelGuard([&]() -> int {
    auto* bytes = static_cast<unsigned char*>(record);
    // Values as the key-by-key reads give them: integers are the leading
    // number (the default when missing), texts are cut to the read buffer.
    auto number = [&](const RecordKey& k) {
      const std::optional<std::u16string> v = file.Get(section, k.name);
      return v ? LeadingInteger<int>(*v) : k.def;
    };
    for (const RecordKey& k : keys) {
      switch (k.kind) {
        case RecordKeyKind::Int:
          StoreInt(record, k.offset, number(k));
          break;
        case RecordKeyKind::Bool:
          bytes[k.offset] = number(k) != 0 ? 1 : 0;
          break;
        case RecordKeyKind::Text:
        case RecordKeyKind::ProductID: {
          const std::u16string text = file.Get(section, k.name).value_or(u"");
          std::u16string_view value(text);
          value = value.substr(0, std::min(value.find(u'\0'), kReadChars - 1));
          if (k.kind == RecordKeyKind::ProductID)
            ZEL_CHECK(IsValidProductID(value), ZELERROR_PARAMETER);
          // A lone carriage return ends a text as it would end a line, so
          // that a record read is one that can be written back.
          value = value.substr(0, value.find(u'\r'));
          U16Copy(TextField(record, k.offset), k.chars, value);
          break;
        }
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

namespace {
// The lines of the record's keys in order, and the completion mark last:
// the values key-by-key writes give them.
std::vector<ProfileEntry> RecordEntries(const char16_t* section, std::span<const RecordKey> keys,
                                        const void* record) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  std::vector<ProfileEntry> entries;
  entries.reserve(keys.size() + 1);
  for (const RecordKey& k : keys) {
    std::u16string value;
    switch (k.kind) {
      case RecordKeyKind::Int:
        value = ToUtf16(std::to_string(LoadInt(record, k.offset)));
        break;
      case RecordKeyKind::Bool:
        value = bytes[k.offset] != 0 ? u"1" : u"0";
        break;
      case RecordKeyKind::Text:
      case RecordKeyKind::ProductID:
        value = TextOf(record, k);
        break;
    }
    entries.push_back({section, k.name, std::move(value)});
  }
  entries.push_back({u"FileInfo", u"End", u"1"});
  return entries;
}
}  // namespace

int LoadRecordFile(const std::u16string& path, const char16_t* section,
                   std::span<const RecordKey> keys, void* record, std::size_t size) {
  return ZelGuard([&]() -> int {
    CZELFileUtility file;
    ZEL_CHECK_OK(file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE));
    // The file is read whole: one parse for all keys, and the keys come from
    // the same completed state as the mark.
    ProfileSnapshot snapshot;
    bool complete = false;
    const int polls = CZELFileUtility::EndPolls();
    for (int i = 0; i < polls && !complete; ++i) {
      if (i > 0) std::this_thread::sleep_for(CZELFileUtility::kEndPollInterval);
      if (!snapshot.Load(PathFromU16(file.GetPath()))) continue;
      const std::optional<std::u16string> end = snapshot.Get(u"FileInfo", u"End");
      complete = end && LeadingInteger<int>(*end) != 0;
    }
    if (!complete) {
      ZEL_TRACE_CHECK("bEnd == true", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    std::vector<unsigned char> next(static_cast<unsigned char*>(record),
                                    static_cast<unsigned char*>(record) + size);
    ZEL_CHECK_OK(ReadRecordKeys(snapshot, section, keys, next.data()));
    std::memcpy(record, next.data(), size);
    return ZELERROR_NO_ERROR;
  });
}

int SaveRecordFile(const std::u16string& path, const char16_t* section,
                   std::span<const RecordKey> keys, const void* record) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK_OK(CheckTexts(keys, record));  // before the file is made
    CZELFileUtility file;
    ZEL_CHECK_OK(file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE));
    // All keys and the mark in one replacement of the file: the lines of
    // key-by-key writes, and a reader sees the old record or the new one.
    ZEL_CHECK(ProfileWriteEntries(PathFromU16(file.GetPath()), RecordEntries(section, keys, record), false),
              ZELERROR_SYSTEM);
    CZELFileUtility check;
    if (check.ZEL_SetFilePath(file.GetPath(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END) != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRetSub == ZELERROR_NO_ERROR", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    return ZELERROR_NO_ERROR;
  });
}

}  // namespace zel
