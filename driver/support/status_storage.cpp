/*
 * Copies the fields a status reader holds into numbered stored values, and wraps stored-value,
 * text and registry calls for other callers. StoreStatusInSettings works through the model's
 * feature bits group by group, taking old state from GetStoredValue and writing through
 * SetStoredValue. ApplyStatusFallback is its counterpart for a failed status query and touches
 * just the state values 259 and 281. The number and text writes of both go to both registry views,
 * while reads use the default view. The wrappers turn the lower layer's 0 for success into 1.
 */
#include "driver/support/status_storage.h"

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/reg_vocabulary.h"
#include "driver/settings/status_reader.h"
#include "platform/code_page.h"

namespace {

constexpr std::uint32_t kHpiInfo = 156;    // "HPIInfo"
constexpr std::uint32_t kHighPrecisionId = 157;
constexpr std::uint32_t kCriInfo = 158;    // "CRIInfo"
constexpr std::uint32_t kSerialNo = 159;
constexpr std::uint32_t kPaperRemain = 162;
constexpr std::uint32_t kBrsInfo = 259;
constexpr std::uint32_t kPaperCheck = 263;  // "PPCK"
constexpr std::uint32_t kInkInfo = 281;     // "IKInfo"
constexpr std::uint32_t kRegSz = 1, kRegBinary = 3, kRegDword = 4;
// The agent wrappers pass this straight to the registry object; SetStoredValue also falls back to
// it for an unknown kind.
constexpr int kBothViews = 4;
constexpr std::uint32_t kKeyAllAccess = 0xF003F;
// The two Windows view flags exclude each other in one call, so a key wanted in both views takes
// two calls.
constexpr std::uint32_t kWow64_64 = 0x100, kWow64_32 = 0x200;

// The id alone names the value here. On false the caller must not use *value, which is why
// ReadOrZero answers a plain 0 instead.
bool ReadNumber(CData* settings, std::uint32_t id, std::uint32_t* value) {
  std::uint32_t size = sizeof *value;
  return GetStoredValue(settings, nullptr, nullptr, id, nullptr, value, &size, 0) == 1;
}

void WriteNumber(CData* settings, std::uint32_t id, std::uint32_t value) {
  SetStoredValue(settings, nullptr, nullptr, id, kRegDword, &value, sizeof value, kBothViews);
}

std::uint32_t ReadOrZero(CData* settings, std::uint32_t id) {
  std::uint32_t value = 0;
  return ReadNumber(settings, id, &value) ? value : 0;
}

}  // namespace

// Answers 1 on every path, so a caller learns nothing from the result. An exception ends the work
// quietly, and the groups stored before it stay stored.
int StoreStatusInSettings(CStatusReader* status, CData* settings) {
  if (!status || !settings) return 1;
  try {
    if (settings->TestModelFeature(2, 0x10000)) {
      const std::uint32_t a = ReadOrZero(settings, kHpiInfo);
      const std::vector<std::uint8_t>* block = status->GetBlockField(StatusItemField(StatusItem::FirstBlock));
      // Two bytes are the least that will do, because the second byte is read as a length below.
      if (block && block->size() >= 2) {
        // Bit 0 of the old state is kept and bit 1 set to tell that a block is there: 0 becomes 2,
        // 1 becomes 3. Without a block bit 1 is dropped again, so 3 goes back to 1.
        WriteNumber(settings, kHpiInfo, (a & 3) | 2);
        // The second byte counts the bytes after the two-byte head, and the block's real size is
        // the upper limit. A block of 10 bytes with a count of 4 stores 6 bytes; with a count of
        // 20 it stores all 10.
        SetStoredValue(settings, nullptr, nullptr, kHighPrecisionId, kRegBinary, block->data(),
                       static_cast<std::uint32_t>(std::min<std::size_t>(block->size(), (*block)[1] + 2u)), kBothViews);
      } else {
        WriteNumber(settings, kHpiInfo, a & 1);
      }
    }

    const std::string* serial = status->GetSerialNumber();
    if (settings->TestModelFeature(2, 0x20000)) {
      const std::uint32_t a = ReadOrZero(settings, kCriInfo);
      if (serial) {
        // The same scheme as value 156: bit 1 tells that a serial number is stored, bit 0 is
        // carried over.
        WriteNumber(settings, kCriInfo, (a & 3) | 2);
        const std::u16string text = zel::AnsiToWide(*serial);
        // The size is in bytes and takes in the closing zero: a text of 5 units is stored as 12
        // bytes.
        SetStoredValue(settings, nullptr, nullptr, kSerialNo, kRegSz, text.c_str(),
                       static_cast<std::uint32_t>((text.size() + 1) * 2), kBothViews);
      } else {
        WriteNumber(settings, kCriInfo, a & 1);
      }
    }

    const std::vector<std::uint8_t>& inks = status->GetInkRemaining();
    const bool has_inks = status->HasItem(StatusItem::InkBytes) != 0;
    if (settings->TestModelFeature(2, 0x80000) == 1) {
      bool empty = false;
      for (const std::uint8_t v : inks) empty = empty || v == 0;
      // Written in both cases, so an earlier 1 goes away once no ink is at 0. Inks of 40, 0, 10
      // give 1; 40, 10 give 0; a reader without ink bytes gives 0.
      WriteNumber(settings, kPaperRemain, has_inks && empty ? 1 : 0);
    }

    // Collects the bits of the next three groups, which are written together as value 263. With no
    // bit set, the stored value is left as it is.
    std::uint32_t f = 0;
    std::uint8_t tray = 0;
    if (settings->TestModelFeature(2, 0x4000000) &&
        status->GetByteField(StatusItemField(StatusItem::TrayStatus), &tray)) {
      const std::int32_t source = settings->GetDmDefaultSource();
      int a = 0;
      // Marks a tray status that does not fit the paper source. Tray 2 with a source of flag 2 or
      // 4 fits and gives 0, another tray status there gives 2; for other sources tray 2 gives 1
      // and the rest 0.
      if (settings->SourceHasFlag2(source) || settings->SourceHasFlag4(source))
        a = tray != 2 ? 2 : 0;
      else
        a = tray == 2 ? 1 : 0;
      if (a == 1) f |= 0x10000;
      if (a == 2) f |= 0x20000;
    }
    if (settings->TestModelFeature(3, 0x1000) && settings->TestCurrentModeFlags(0x4000) &&
        settings->GetDmColor() != 1) {
      const std::uint32_t masks = status->GetInkStateFlags();
      // The upper and the lower 16 bits are judged apart, and at most one of the two marks is set:
      // 0x00000003 has an empty upper half and gives 0x100000, 0x00010000 gives 0x80000, and
      // 0x00010002 gives neither.
      if (masks < 0x10000) f |= 0x100000;
      if ((masks & 0xFFFF) == 0 && (masks >> 16) == 1) f |= 0x80000;
    }
    if (settings->TestModelFeature(3, 0x8000)) {
      std::uint8_t state = 0;
      // The state byte counts only if the reader has it. Failing that, a single ink byte of 68 is
      // enough to set the mark.
      bool mark = status->GetByteField(StatusItemField(StatusItem::StatusByte), &state) &&
                  (state == 128 || state == 160);
      if (has_inks)
        for (const std::uint8_t v : inks) mark = mark || v == 68;
      if (mark) f |= 0x800000;
      if (settings->TestCurrentModeFlags(0x8000) && settings->SourceHasFlag8000(settings->GetDmDefaultSource()))
        f |= 0x1000000;
    }
    if (f != 0) WriteNumber(settings, kPaperCheck, f);

    if (settings->TestModelFeature(2, 0x200000) == 1) {
      // Read as signed so that a value with its top bit set turns negative; the whole group is
      // then skipped and the value stays untouched.
      const std::int32_t b = static_cast<std::int32_t>(ReadOrZero(settings, kBrsInfo));
      if (b >= 0) {
        if (serial) {
          // The first ten bytes (zeros past a shorter text) as 20 digits.
          static const char16_t kHex[] = u"0123456789ABCDEF";
          char16_t digits[21] = {};
          for (std::size_t i = 0; i < 10; ++i) {
            // Held as an unsigned byte so that both halves index the digit table with 0 to 15,
            // also for characters above 0x7F. A serial of "AB1" becomes 414231 followed by
            // fourteen zeros.
            const std::uint8_t byte = i < serial->size() ? static_cast<std::uint8_t>((*serial)[i]) : 0;
            digits[2 * i] = kHex[byte >> 4];
            digits[2 * i + 1] = kHex[byte & 0x0F];
          }
          // Goes to the same value 159 as the plain serial text above, so on a model with both
          // features the digits replace that text. The 42 bytes include the closing zero.
          SetStoredValue(settings, nullptr, nullptr, kSerialNo, kRegSz, digits, sizeof digits, kBothViews);
          WriteNumber(settings, kBrsInfo, 8);
        } else {
          // Without a serial bit 0 survives, so 9 becomes 5; with one the state is a plain 8.
          WriteNumber(settings, kBrsInfo, (static_cast<std::uint32_t>(b) & 1) | 4);
        }
      }
    }

    if (!settings->TestModelFeature(3, 0x200)) return 1;
    const std::vector<std::uint8_t>* extended = status->GetBlockField(StatusItemField(StatusItem::ExtendedBlock));
    // A missing block, an empty one and a failed write all end in the reset, which may still keep
    // an earlier valid mark.
    if (!extended || extended->empty() ||
        SetStoredValue(settings, nullptr, nullptr, kInkInfo, kRegBinary, extended->data(),
                       static_cast<std::uint32_t>(extended->size()), kBothViews) != 1)
      ResetStoredValue281(settings);
  } catch (...) {
  }
  return 1;
}

// Decides in stages: the library's flag settles it at once, then the ink bytes are weighed by the
// MKIWT setting, and ink tables, if the reader has them, overrule that answer.
bool IsInkInfoAvailable(CStatusReader* status, CData* settings) {
  if (!status || !settings || !settings->TestModelFeature(4, 0x1000)) return false;
  if (status->GetLibraryFlag() == 1) return true;
  const std::int32_t mkiwt =
      settings->ReadIniInt(u"User Mode Printer Driver Information", u"MKIWT", 0, nullptr);
  bool answer = false;
  const bool has_inks = status->HasItem(StatusItem::InkBytes) != 0;
  if (mkiwt != 1) {
    answer = has_inks;
  } else {
    // With MKIWT at 1, missing ink bytes count as available, while present ones need at least one
    // that is not 0: 0, 0, 0 answers false and 0, 30, 0 true.
    answer = !has_inks;
    if (has_inks)
      for (const std::uint8_t v : status->GetInkRemaining()) answer = answer || v != 0;
  }
  if (status->HasItem(StatusItem::InkTables)) {
    const std::vector<std::uint32_t>* kinds = status->GetInkKinds();
    answer = false;
    // Entry 0 is passed over, and one later entry with bit 0x10 is enough. Kinds of 0x10, 0x01
    // answer false, 0x00, 0x12 answer true; no list at all leaves false.
    for (std::size_t i = 1; kinds && i < kinds->size(); ++i) answer = answer || ((*kinds)[i] & 0x10) != 0;
  }
  return answer;
}

void ResetStoredValue281(CData* settings) {
  if (!settings) return;
  std::uint8_t value[256] = {};
  std::uint32_t size = sizeof value;
  const bool read = GetStoredValue(settings, nullptr, nullptr, kInkInfo, nullptr, value, &size, 0) == 1;
  // A valid mark has a first byte of 0 and a second that is not 0. So 0, 5 stays, while 0, 0 or 1,
  // 5 or an unreadable value is replaced.
  if (read && size >= 2 && value[0] == 0 && value[1] != 0) return;
  const std::uint8_t zero[2] = {0, 0};
  SetStoredValue(settings, nullptr, nullptr, kInkInfo, kRegBinary, zero, sizeof zero, kBothViews);
}

void ApplyStatusFallback(CData* settings) {
  if (!settings) return;
  if (settings->TestModelFeature(2, 0x200000) == 1) {
    std::uint32_t b = 0;
    // Bit 0 alone survives, so 5 becomes 1. A value that cannot be read is not created, and one
    // with its top bit set is left alone.
    if (ReadNumber(settings, kBrsInfo, &b) && static_cast<std::int32_t>(b) >= 0) WriteNumber(settings, kBrsInfo, b & 1);
  }
  if (settings->TestModelFeature(3, 0x200)) ResetStoredValue281(settings);
}

int SetStoredValue(CData* settings, const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                   std::uint32_t type, const void* data, std::uint32_t size, int kind) {
  if (!settings) return 0;
  if (kind != 1 && kind != 2) kind = 4;
  return settings->WriteNamedValue(key_part, value_name, id, type, data, size, kind) == 0 ? 1 : 0;
}

int GetStoredValue(CData* settings, const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                   std::uint32_t* type, void* data, std::uint32_t* size, int kind) {
  if (!settings) return 0;
  if (kind != 1 && kind != 2) kind = 0;
  if (settings->ReadNamedValue(key_part, value_name, id, data, size, kind) != 0) return 0;
  if (type) {
    const regvocab::Row* row = regvocab::TableRow(id);
    // The type comes from the vocabulary table, not from the stored data. For an id without a row,
    // or one whose type the caller chooses, *type keeps what the caller put there.
    if (row && row->type != regvocab::kCaller) *type = row->type;
  }
  return 1;
}

int TrimStringToLength(char16_t* text, std::uint32_t capacity, std::uint32_t max_length) {
  if (!text || capacity == 0) return 0;
  std::uint32_t length = 0;
  while (length < capacity && text[length]) ++length;
  // No zero within the capacity: the last unit is given up for one, so four units "ABCD" in a
  // buffer of 4 become "ABC".
  if (length == capacity) {
    text[capacity - 1] = 0;
    length = capacity - 1;
  }
  // Cutting half a surrogate pair would leave an invalid text, so the result can be shorter than
  // asked: one letter and one pair, 3 units, cut to 2 leaves the letter alone.
  while (length > max_length) {
    std::uint32_t step = 1;
    if (length >= 2 && text[length - 1] >= 0xDC00 && text[length - 1] <= 0xDFFF && text[length - 2] >= 0xD800 &&
        text[length - 2] <= 0xDBFF)
      step = 2;
    length -= step;
    text[length] = 0;
  }
  return 0;
}

int CreateAgentKeyBothViews(CData* settings, const char16_t* key_part, std::uint32_t id) {
  if (!settings) return 0;
  CReg& reg = settings->Reg();
  std::uint32_t disposition = 0;
  const bool first = reg.CreateAgentKey(key_part, id, 0, kKeyAllAccess | kWow64_64, nullptr, &disposition) == 0;
  // Tried even if the first view failed, and a key made in one view is not taken back when the
  // other fails.
  const bool second = reg.CreateAgentKey(key_part, id, 0, kKeyAllAccess | kWow64_32, nullptr, &disposition) == 0;
  return first && second ? 1 : 0;
}

int WriteAgentValue(CData* settings, const char16_t* key_part, std::uint32_t id, std::uint32_t type,
                    const void* data, std::uint32_t size) {
  if (!settings) return 0;
  return settings->Reg().WriteAgentPortValue(key_part, nullptr, id, type, data, size, kBothViews) == 0 ? 1 : 0;
}

int RemoveAgentValue(CData* settings, const char16_t* key_part, std::uint32_t id) {
  if (!settings) return 0;
  return settings->Reg().DeleteAgentValue(key_part, nullptr, id, kBothViews) == 0 ? 1 : 0;
}

int DeleteEmptyMachineKey(CData* settings, const char16_t* path) {
  if (!settings) return 0;
  return settings->Reg().DeleteEmptyKeyPlain(path, kBothViews) == 0 ? 1 : 0;
}
