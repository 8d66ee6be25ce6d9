#pragma once
// Failures inside BandFeeder travel as BandFailure up to the exported call,
// which returns the code and keeps it as the job's last result.
#include <cstdint>
#include <string>

namespace zel::bandfeeder {

struct BandFailure {
  std::int32_t code;
};

inline constexpr std::int32_t kBadRecord = -1;
inline constexpr std::int32_t kWrongState = -2;
inline constexpr std::int32_t kNoJobMemory = -4;
inline constexpr std::int32_t kNullJob = -5;
inline constexpr std::int32_t kRaised = -10;   // set-up failure raised as text
inline constexpr std::int32_t kSpooler = -15;  // the output callback refused a block
inline constexpr std::int32_t kNameTooLong = -40;
inline constexpr std::int32_t kResourceNameTooLong = -41;
inline constexpr std::int32_t kBadHeadOption = -400;
inline constexpr std::int32_t kNoRasterLibrary = -401;

// Traces the text and throws -10 (or -15 for "Spooler Exception").
[[noreturn]] void Raise(const char* text);

// A library that does not load: traces "LoadLibrary Exception" with the
// library's part in the job, the name given, the path tried and why it
// failed, and throws -10.
[[noreturn]] void RaiseLibrary(const char* role, const char* name, const std::string& path, const std::string& why);

inline constexpr const char* kMemoryException = "Memory Allocation Exception";
inline constexpr const char* kParameterException = "Illegal Parameter Exception";
inline constexpr const char* kResourceException = "Load Resource Exception";
inline constexpr const char* kLibraryException = "LoadLibrary Exception";
inline constexpr const char* kSpoolerException = "Spooler Exception";

}  // namespace zel::bandfeeder
