#pragma once
// Target boards of an update stream: each board gives the command prefix that
// opens the stream and the board name written into its header.
#include <array>
#include <cstdint>

inline constexpr std::size_t kFWUpdateCommandPrefixSize = 10;
inline constexpr std::size_t kFWUpdateBoardNameSize = 16;

class IFWUpdatePrinter {
 public:
  virtual ~IFWUpdatePrinter() = default;
  // kFWUpdateCommandPrefixSize bytes.
  virtual const std::uint8_t* GetCommandPrefix() const = 0;
  // kFWUpdateBoardNameSize bytes: the name, padded with zero bytes.
  virtual const char* GetBoardName() const = 0;
};

// Command prefix of the R43KX7209 board. ESC '|' opens a board command, 01 is
// the update command and 05 00 the length (little-endian) of its parameter.
// The five parameter bytes are what the board's loader checks before it
// accepts a stream: "UPD" (55 50 44), the stream format version 01 and a
// reserved 00. A printer (or the emulator) refuses a stream whose first ten
// bytes differ from these.
inline constexpr std::array<std::uint8_t, kFWUpdateCommandPrefixSize> kR43KX7209CommandPrefix = {
    0x1B, 0x7C, 0x01, 0x05, 0x00, 0x55, 0x50, 0x44, 0x01, 0x00};

// The board name as it stands in the header: nine characters and seven zero
// bytes.
inline constexpr char kR43KX7209BoardName[kFWUpdateBoardNameSize] = "R43KX7209";
static_assert(sizeof(kR43KX7209BoardName) == 16);

class CFWUpdateR43KX7209 : public IFWUpdatePrinter {
 public:
  ~CFWUpdateR43KX7209() override = default;
  const std::uint8_t* GetCommandPrefix() const override { return kR43KX7209CommandPrefix.data(); }
  const char* GetBoardName() const override { return kR43KX7209BoardName; }
  // The board's kind number.
  virtual int GetKind() const { return 6; }
};
