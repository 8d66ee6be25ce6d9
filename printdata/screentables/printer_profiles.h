#pragma once
// The ICC profiles the printer driver ships, made from the printer model
// with LittleCMS: one output profile per paper, and the input profiles of
// the colour spaces the driver names (sRGB, Adobe RGB (1998)).
//
// An output profile describes the printer as the colour tables drive it:
// device RGB is the value the tables take (an sRGB colour), the colour is
// what the tables' inks print on the paper through the model.
//  - AToB1 (colorimetric): device RGB to the printed colour, media-relative
//    (the paper is the PCS white), on the tables' 17-node grid.
//  - BToA1: its inverse: the device value whose print is nearest the colour
//    (colours outside the printer's gamut go to the nearest it prints).
//  - AToB0/BToA0 and AToB2/BToA2 (perceptual, saturation): the printer's own
//    rendering of sRGB, the one the tables make (black point compensation
//    and tone-keeping gamut mapping): a colour goes to the device value of
//    its sRGB encoding, and back. Through these an sRGB photo prints as it
//    prints without colour management.
//  - wtpt: the bare paper (D50); desc, cprt.
// Profiles are version 2.4 (lut16 tables), input profiles 2.1. Every byte
// is fixed by the model: the header date is the model's date, not the time
// of the build.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::screentables {

struct ShippedProfile {
  std::string file;  // file name as the driver's data file names it
  std::vector<std::uint8_t> bytes;
};

// The output profile of the colour table `colour_table` (kColourGlossy,
// kColourLuster, kColourMatte); empty on a LittleCMS failure.
std::vector<std::uint8_t> PrinterProfile(std::uint32_t colour_table, const std::string& description);
// sRGB (IEC 61966-2-1) and Adobe RGB (1998) input profiles.
std::vector<std::uint8_t> SrgbProfile(const std::string& description);
std::vector<std::uint8_t> AdobeRgbProfile();

// Every profile the driver ships, by file name.
std::vector<ShippedProfile> ShippedProfiles();

}  // namespace zel::screentables
