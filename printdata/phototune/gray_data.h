#pragma once
// The gray data block: the first 26 bytes of a colour information file, and
// the parameter values it carries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace phototune {

inline constexpr char kGrayMark = 'G';

struct GrayDataBlock {
  char mark;                  // "G"
  std::int8_t paper_kind;
  std::uint8_t reserved[2];   // 0
  std::int8_t balance[3];     // per component
  std::int8_t density;
  std::uint8_t input[3][3];   // x1, x2, x3 of components 1, 2, 3
  std::uint8_t output[3][3];  // y1, y2, y3 of components 1, 2, 3
};
static_assert(sizeof(GrayDataBlock) == 26);
static_assert(offsetof(GrayDataBlock, paper_kind) == 1);
static_assert(offsetof(GrayDataBlock, reserved) == 2);
static_assert(offsetof(GrayDataBlock, balance) == 4);
static_assert(offsetof(GrayDataBlock, density) == 7);
static_assert(offsetof(GrayDataBlock, input) == 8);
static_assert(offsetof(GrayDataBlock, output) == 17);

// Balance, density and gradation as the exported functions pass them; the
// gradation holds x1, x2, x3, y1, y2, y3 of component c at index 6c.
struct GrayParameters {
  std::array<std::int32_t, 3> balance{};
  std::int32_t density = 0;
  std::array<std::int32_t, 18> gradation{};

  // Balance and density 0, every point at 64, 128, 191 (no change).
  static GrayParameters Defaults();
};

GrayDataBlock ToBlock(const GrayParameters& values, char paper_kind);
GrayParameters FromBlock(const GrayDataBlock& block);

enum class FileStatus { kOk, kNotOpened, kFailed };

// Reads the file's first bytes, at most the block's size; *length tells how
// many there were.
FileStatus ReadGrayHead(const std::filesystem::path& file, unsigned char (&head)[sizeof(GrayDataBlock)],
                        std::size_t* length);

// Overwrites the first 26 bytes of an existing file and keeps the rest;
// kFailed (file untouched) when it is shorter than that or cannot be written.
FileStatus WriteGrayHead(const std::filesystem::path& file, const GrayDataBlock& block);

}  // namespace phototune
