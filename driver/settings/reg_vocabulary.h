#pragma once
// The stored values of the driver by number: the vocabulary of the
// table-driven operations, the first generation's own vocabulary and the
// system-value operations' numbers. Each number maps to a root, a key kind
// (the key path is built from it at each call), a value name, a type and a
// size.
#include <cstdint>

namespace regvocab {

enum class Root : std::uint8_t { LocalMachine, CurrentUser, Users };
// How the value name is given: a fixed text, the key's unnamed value, the
// caller's second text, or none (the operation only opens the key).
enum class Name : std::uint8_t { Fixed, Unnamed, Second, None };

inline constexpr std::uint32_t kCaller = 0xFFFFFFFFu;  // the caller's type or size
inline constexpr std::uint32_t kS = 1;                 // string
inline constexpr std::uint32_t kB = 3;                 // binary
inline constexpr std::uint32_t kD = 4;                 // 32-bit number
inline constexpr std::uint32_t kNone = 0;              // not read / not written

// Key kinds of the first generation only: the key-file and support-URL keys
// without the "PRINTER" level.
inline constexpr int kKindPsolverNoPrinter = 123;
inline constexpr int kKindTsUrlNoPrinter = 124;

struct Row {
  std::uint16_t number;
  Root root;
  int kind;
  Name name_kind;
  const char16_t* name;
  std::uint32_t type;
  std::uint32_t size;
};

// Table-driven operations (ReadNamedValue and its sisters); null for a
// number without meaning.
const Row* TableRow(std::uint32_t number);

// First-generation operations: read (size as stored before the read, or
// kCaller), write (type, kCaller for the caller's) and delete.
const Row* FirstReadRow(std::uint32_t number);
const Row* FirstWriteRow(std::uint32_t number);
const Row* FirstDeleteRow(std::uint32_t number);

// System-value operations: size is the read size (kNone: not read), type the
// write type (kNone: not written; kCaller the caller's); a second size for
// writes lives in write_size.
struct SystemRow {
  std::uint16_t number;
  Root root;
  int kind;
  Name name_kind;
  const char16_t* name;
  std::uint32_t read_size;
  std::uint32_t write_type;
  std::uint32_t write_size;
};
const SystemRow* SystemValueRow(std::uint32_t number);

// Every number that one of the tables knows, for tests that walk them.
const Row* TableRows(std::size_t* count);

}  // namespace regvocab
