#pragma once
// What the factory and adjustment handlers share: reading a record from an
// in variant, filling an out variant, creating commands and setting their
// parameters, reading reply fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/prt_ctrl_cmd.h"
#include "mechdriver/zel_byte.h"

namespace fa {

// Reply and send timeouts of the family, in ms.
inline constexpr std::uint32_t kLongTimeoutMs = 60000;
inline constexpr std::uint32_t kShortTimeoutMs = 4000;
inline constexpr int kWait = 1;
inline constexpr int kNoWait = 0;
// The PS reply header and the three characters that announce a data reply.
inline constexpr std::uint32_t kFixedReplyLead = 12;

// Bytes the variant's data block holds (0 without data).
std::size_t DataBytes(const CZELVariant* v);

// The in variant's record: its tag must be tag and its data hold at least
// size bytes; else the trace names the expected tag and -1004.
int TakeBytes(const CZELVariant* in, std::uint32_t tag, const char* tag_text, void* record, std::size_t size);

template <typename T>
int TakeRecord(const CZELVariant* in, std::uint32_t tag, const char* tag_text, T& record) {
  record = T{};
  return TakeBytes(in, tag, tag_text, &record, sizeof record);
}

// The int of a 1000001 variant.
int TakeInt(const CZELVariant* in, std::int32_t& value);
// The same, a switch: 0 or 1, else -1004.
int TakeSwitch(const CZELVariant* in, std::int32_t& value);

// Fills out: element size, count and data, the tag last. Null out or an
// allocation failure: -1004, -1003.
int SetOut(CZELVariant* out, std::uint32_t tag, int size, int count, const void* data);
inline int SetOutInt(CZELVariant* out, std::uint32_t tag, std::int32_t value) {
  return SetOut(out, tag, sizeof value, 1, &value);
}

// The command of the table with that id; null (after the trace) when the
// table lacks it.
std::unique_ptr<IPrtCtrlCmdIF> CreateCommand(std::int32_t id);

// Sets a parameter to value, little-endian, in the parameter's own width
// (1, 2 or 4 bytes); false when the command has no such parameter.
bool SetValue(IPrtCtrlCmdIF* command, std::u16string_view key, std::uint32_t value);
// Sets a parameter's bytes, whatever their length.
bool SetBytes(IPrtCtrlCmdIF* command, std::u16string_view key, const void* data, std::uint32_t size);
// Sets the parameters m1, m2, ... to the values in order.
bool SetValues(IPrtCtrlCmdIF* command, std::initializer_list<std::uint32_t> values);

// The bytes of a reply field; empty when the reply lacks it.
CZELByte FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view key);

// How many bytes of a data reply's fixed-width fields arrived: those after
// its lead (reply header and announcing text, lead bytes) and before its
// closing ";" FF. A field beyond them is missing, whatever the parser kept.
std::uint32_t FixedFieldBytes(const CZELByte& reply, std::uint32_t lead);

// The result text of a result reply as a code ("OK" 0); -9004 without one.
int ReplyResultCode(IPrtCtrlCmdIF* reply);

// Two hexadecimal digits as a byte; false for any other character.
bool HexByte(char high, char low, std::uint8_t& value);
// Whether every character is a hexadecimal digit.
bool AllHex(std::string_view text);

// Writes the line "Error (%d)" for a failed handler and gives rc back.
int Failed(const char* method, int rc);

}  // namespace fa
