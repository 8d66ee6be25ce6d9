#pragma once
// The command table and the request message: request text for a command
// number and back, the transport class of a command, the message that
// carries one serialised variant, and the checks every handler makes on a
// received message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/common/zel_com_command.h"

class CZELVariant;

// One row of the command table.
struct ZELComCommandInfo {
  std::int32_t id;
  const char* name;        // the word in the request text
  int transport_class;     // ZELCOM_PROTOCOL_TCP or ZELCOM_PROTOCOL_UDP
  std::uint32_t tag;       // payload tag; 0 for command 5 (a raw packet)
  std::uint32_t record;    // payload record size; 0 when it varies
  std::uint32_t reply_tag; // 0 without a reply
};

// The row of a command number from 1 to 28, else null.
const ZELComCommandInfo* ZELComFindCommand(std::int32_t command);

// Request text of a command number. 0, or -1004 for a number without one.
int ZELComBuildRequestText(std::int32_t command, std::string* text);

// 6, 17, or kZELComNoClass for a number outside the table without a user bit.
int ZELComTransportClass(std::int32_t command);

// Command number of a name from a request path: a table name (compared
// without case) or the decimal number of a user command; 0 otherwise.
std::int32_t ZELComCommandFromName(std::string_view name);

// Builds what a sender transmits: for the TCP class the message alone, for
// the UDP class the request text and its NUL followed by the message. The
// variant's block header is refreshed from its tag, size and count.
// 0, -1004 (no class), -1003 (no memory).
int ZELComBuildMessage(int transport_class, std::string_view text, std::uint32_t version, CZELVariant& payload,
                       std::vector<std::uint8_t>* out);

// A received request, parsed. Does not own the bytes.
class CParseRequest {
 public:
  // text: the request text a TCP transport delivers apart from the message;
  // null for a UDP datagram, whose text precedes the message.
  CParseRequest(const char* text, const std::uint8_t* buffer, std::uint32_t length);

  // 0 when the text names no command, -1004 when its method word is wrong.
  std::int32_t Command() const { return command_; }
  // First byte of the total field, and the message length.
  const std::uint8_t* Message() const { return message_; }
  std::uint32_t MessageLength() const { return length_; }

 private:
  std::int32_t command_ = 0;
  const std::uint8_t* message_ = nullptr;
  std::uint32_t length_ = 0;
};

// How much of a received message a handler checks.
enum class ZELComCheck {
  kSize,     // presence and sizes; the variant loaded
  kVersion,  // and the structure version
  kTag,      // and the payload tag of the command
};

// Checks a received message and loads its variant (left empty, tag 0, when
// the block does not describe a valid variant). 0, -1004 (missing, sizes or
// tag), -7013 (version). version receives the structure version when the
// sizes are right.
int ZELComCheckMessage(const std::uint8_t* message, std::uint32_t length, ZELComCheck level, std::uint32_t tag,
                       CZELVariant* variant, std::uint32_t* version = nullptr);

// Size of the fixed part of a message around the variant block.
inline constexpr std::uint32_t kZELComMessageOverhead = 16;
