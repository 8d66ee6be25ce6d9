#pragma once
// Where a raster mode puts its dots, for reading a job stream back: the
// mode's print set-up (the print server's job kind 3) loaded from the set-up
// resources of a tables library, and the job decoder's layout of it.
#include <cstdint>
#include <filesystem>

#include "emulator/job_decoder.h"
#include "printdata/rasterwriter/print_setup.h"

namespace zel::rstr {

struct ModeLayout {
  qm_emu::DecodeLayout layout;
  std::int32_t horizontal_resolution = 0;
  std::int32_t pass_resolution = 0;
  std::int32_t top_margin = 0;  // decoded line n is raster line n + top_margin
};

// The print set-up of `mode` from the type-4000 resources of the library at
// `tables`: 0, or -1 when the library, the mode or its first pattern is
// missing.
int LoadModeSetup(const std::filesystem::path& tables, std::int32_t mode, PrintSetup* setup);

// The decoder's layout of a loaded set-up: -1 when it has no pattern, pass
// resolution or colours.
int LayoutOfSetup(const PrintSetup& setup, ModeLayout* out);

// Both in one: 0 or -1 as above.
int LoadModeLayout(const std::filesystem::path& tables, std::int32_t mode, ModeLayout* out);

}  // namespace zel::rstr
