#pragma once
// Where a raster mode puts its dots, for reading a job stream back: the
// mode's print set-up (the print server's job kind 3) loaded from the set-up
// resources of a tables library, and the dot layout of it.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "printdata/rasterwriter/dot_layout.h"
#include "printdata/rasterwriter/print_setup.h"

namespace zel::rstr {

struct ModeLayout {
  std::int32_t mode = 0;
  DotLayout layout;
  std::int32_t horizontal_resolution = 0;
  std::int32_t pass_resolution = 0;
  std::int32_t top_margin = 0;  // decoded line n is raster line n + top_margin
};

// The print set-up of `mode` from the type-4000 resources of the library at
// `tables`: 0, or -1 when the library, the mode or its first pattern is
// missing.
int LoadModeSetup(const std::filesystem::path& tables, std::int32_t mode, PrintSetup* setup);

// The layout of a loaded set-up: -1 when it has no pattern, pass resolution
// or colours.
int LayoutOfSetup(const PrintSetup& setup, ModeLayout* out);

// Both in one: 0 or -1 as above.
int LoadModeLayout(const std::filesystem::path& tables, std::int32_t mode, ModeLayout* out);

// Every mode of the tables library whose page-start commands are the ones a
// stream gave (units, and the print method, dot size and initialisation
// block where the stream has them), in mode number order; 0, or -1 when the
// library does not open.
int ModeLayoutsOfStream(const std::filesystem::path& tables, const StreamModeUnits& units,
                        std::vector<ModeLayout>* out);

}  // namespace zel::rstr
