#pragma once
// Pages and pictures of the scan simulator as BMP files.
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/scansim/scan_model.h"

namespace scansim {

// Reads an 8-bit or 24-bit BMP as a grey page of the given resolution
// (24-bit pixels by their luminance). False when the file is no such BMP.
bool LoadPage(const std::string& path, double dpi, GreyPage* page);

// Writes an 8-bit grey bottom-up BMP of width x height (rows from the top
// in pixels). False on failure (nothing is left at path).
bool SaveGrey(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint8_t>& pixels);

}  // namespace scansim
