#pragma once
// The printer's view of the shared command table: every command it
// understands and every reply it can give, read from the table's XML. The
// printer finds commands in the bytes it receives by their leading bytes
// and selector, takes their parameters by position, and builds its replies
// from the reply definitions (reply_frame.h).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulator_files.h"

namespace qm_emu {

// Kind words of the table's type attribute.
enum class PartKind : std::uint8_t {
  kNone = 0,
  kNscp = 1,
  kRemote = 2,
  kD4 = 3,
  kByte = 17,
  kWord = 18,
  kString = 19,
  kStatic = 33,
  kDynamic = 34,
  kArray = 35,
};

// One part of a definition, with its nested parts.
struct Part {
  std::string key;  // the name attribute, else the tag
  PartKind kind = PartKind::kNone;
  Bytes value;      // default bytes
  std::size_t max_size = 0;  // maxsize, else the default's length
  Bytes terminator;
  std::vector<Part> parts;

  const Part* Find(std::string_view k) const;
};

// Keys with a meaning of their own.
inline constexpr std::string_view kKeyCommand = "Command";
inline constexpr std::string_view kKeySize = "SizeData";
inline constexpr std::string_view kKeySelector = "AddData";
inline constexpr std::string_view kKeyFields = "FieldDef";
inline constexpr std::string_view kKeyHeader = "Header";
inline constexpr std::string_view kKeyTerminate = "Terminate";
inline constexpr std::string_view kKeyReply = "Reply";

struct Definition {
  std::int32_t id = 0;
  std::string name;
  PartKind kind = PartKind::kNone;  // nsc/p, remote or d4
  std::vector<Part> parts;          // in wire order

  // Derived from the parts.
  Bytes header;                 // the Command part
  std::size_t size_width = 0;   // 0, 1 or 2 bytes of a top-level SizeData
  Bytes selector;               // the top-level AddData
  std::size_t trailer = 0;      // bytes of a top-level Terminate (not counted in the size)

  const Part* Find(std::string_view key) const;
};

// A command found in received bytes.
struct CommandMatch {
  const Definition* def = nullptr;
  std::size_t length = 0;  // whole frame, trailer included
};

class CommandTable {
 public:
  // The table compiled into the emulator (loaded on first use; throws
  // std::runtime_error when it does not load).
  static const CommandTable& Embedded();

  // False with a reason when the text is not a command table.
  bool Load(std::string_view xml, std::string* error);

  const Definition* Command(std::int32_t id) const;
  const Definition* Reply(std::int32_t id) const;
  // Ascending ids.
  const std::vector<const Definition*>& Commands() const { return commands_; }
  const std::vector<const Definition*>& Replies() const { return replies_; }

  // The command whose leading bytes and selector stand at data, the longest
  // such match (ties: the smallest id). Length counts the size field's
  // promise; a frame cut short still matches (length beyond size).
  std::optional<CommandMatch> MatchCommand(const std::uint8_t* data, std::size_t size) const;

 private:
  std::vector<std::unique_ptr<Definition>> owned_;
  std::map<std::int32_t, const Definition*> command_ids_;
  std::map<std::int32_t, const Definition*> reply_ids_;
  std::vector<const Definition*> commands_;
  std::vector<const Definition*> replies_;
};

// The parameters of one received command, by key, in wire order. Bytes of
// a FieldDef part (array items) come under the key "FieldDef".
struct CommandParams {
  std::vector<std::pair<std::string, Bytes>> values;
  bool guards_ok = true;  // the write guard (FixData or Terminate part) was as the table has it

  const Bytes* Get(std::string_view key) const;
  // Little-endian value of up to four bytes; def when absent or empty.
  std::uint32_t Number(std::string_view key, std::uint32_t def = 0) const;
};

// Takes the parameters of a matched command from its frame.
CommandParams ParseParams(const Definition& def, const std::uint8_t* frame, std::size_t length);

}  // namespace qm_emu
