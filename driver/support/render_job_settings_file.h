#pragma once
// The settings-file step before a job description or image-processing
// parameters are built: the printer's settings file converted through the
// maker's utility and conversion modules, the settings copied into a
// private object, and the clean-up after the fill. Its outcome is in the
// context's job flags; it never fails the call.
#include <cstdint>
#include <string>

class CData;
struct BuildContext;
struct JobSource;

namespace zel::drv {

// Job flags set by the caller and by the step.
inline constexpr std::uint32_t kJobConverted = 0x2;         // also the caller's reselect request
inline constexpr std::uint32_t kJobCannotConvert = 0x10;
inline constexpr std::uint32_t kJobModeNoConversion = 0x20;
inline constexpr std::uint32_t kJobIdentification = 0x40;   // also the caller's response request
inline constexpr std::uint32_t kJobNoSettingsFile = 0x80;   // also the caller's response request
inline constexpr std::uint32_t kJobNotConverted = 0x100;
inline constexpr std::uint32_t kJobResponseFailed = 0x200;
inline constexpr std::uint32_t kJobReadFailed = 0x400;
inline constexpr std::uint32_t kJobWriteFailed = 0x800;
inline constexpr std::uint32_t kJobReselected = 0x1000;
inline constexpr std::uint32_t kJobPathsFilled = 0x40000000;
inline constexpr std::uint32_t kJobNoStep = 0x80000000u;

// The converted file's name: the fourth character of the extension (the
// dot counted) replaced by "2"; empty when the extension has fewer than
// three characters after the dot.
std::u16string ConvertedFileName(const std::u16string& path);

// Runs the step for a structure kind (0 job description, 2 image
// parameters) and answers the settings object the fill must use (the
// private copy, or the caller's).
CData* RunSettingsFileStep(const JobSource& source, BuildContext& context, int kind);
// After the fill: the job flags stored (value 259) where the model
// converts, the private object destroyed and the copy and paths freed.
void EndSettingsFileStep(const JobSource& source, BuildContext& context, CData* used);

}  // namespace zel::drv
