#pragma once
// The one command helper of the request families: commands made by id,
// their parameters set by name, one exchange with a parsed reply, reply
// fields read, and the failure line a handler ends with.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "mechdriver/prt_ctrl_cmd.h"
#include "mechdriver/zel_byte.h"

class CMachineRequest;

namespace mccommand {

// A handler's result; a failure is traced "Error (%d)" first.
int Result(const char* method, int rc);

// The command of the table with that id; null (after the trace) when the
// table lacks it, with -1006 in rc when rc is given.
std::unique_ptr<IPrtCtrlCmdIF> MakeCommand(std::int32_t id, int* rc = nullptr);

// Sets a parameter to value, little-endian, in the parameter's own width
// (1, 2 or 4 bytes); false when the command has no such parameter.
bool SetValue(IPrtCtrlCmdIF* command, std::u16string_view key, std::uint32_t value);
// Sets a parameter's bytes, whatever their length.
bool SetBytes(IPrtCtrlCmdIF* command, std::u16string_view key, const void* data, std::uint32_t size);
// Sets the parameters m1, m2, ... to the values in order.
bool SetValues(IPrtCtrlCmdIF* command, std::initializer_list<std::uint32_t> values);

// Builds and sends the command, then parses the reply: reply_id gets its
// definition, raw (when given) the reply's bytes. No reply that a
// definition matches: -9004.
int Exchange(CMachineRequest& request, IPrtCtrlCmdIF* command, std::uint32_t timeout_ms, int wait,
             std::unique_ptr<IPrtCtrlCmdIF>& parsed, std::int32_t& reply_id, CZELByte* raw = nullptr);

// A field of a parsed reply, or null when the reply has none.
CmdNode* FieldOf(IPrtCtrlCmdIF* reply, std::u16string_view name);
// The bytes of a reply parameter; empty when the reply lacks it.
CZELByte FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view key);
// The bytes of a parameter of a reply's field; false when absent or empty.
bool FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view field, std::u16string_view key, CZELByte& out);

// How many bytes of a data reply's fixed-width fields arrived: those after
// its lead (reply header and announcing text, lead bytes) and before its
// closing ";" FF. A field beyond them is missing, whatever the parser kept.
std::uint32_t FixedFieldBytes(const CZELByte& reply, std::uint32_t lead);

// The result text of a result reply as a code ("OK" 0); -9004 without one.
int ReplyResultCode(IPrtCtrlCmdIF* reply);

}  // namespace mccommand
