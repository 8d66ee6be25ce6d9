// The archive engine's technical listing of an update or restore archive, as
// the unpacking reads it before anything is written: the entry names it
// gives, and the check that refuses the names that would land outside the
// extract folder. Every name is one listed after the dashes, and a name the
// check lets through stays inside the folder however its steps resolve.
//
// Input: the engine's output.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/archive_listing.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

// Where the name lands below the folder "/extract", with both separators
// the engine may write.
bool StaysInside(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::string landed = std::filesystem::path("/extract/" + name).lexically_normal().string();
  return landed == "/extract" || landed.rfind("/extract/", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  const auto names = zel::ArchiveEntryNames(listing);
  const std::size_t dashes = listing.find("----------");
  FUZZ_CHECK(names.empty() || dashes != std::string_view::npos);
  for (const std::string& name : names) {
    FUZZ_CHECK(name.find('\n') == std::string::npos);
    FUZZ_CHECK(listing.find("Path = " + name, dashes) != std::string_view::npos);
    if (!zel::ArchiveEntryLeavesFolder(name)) FUZZ_CHECK(StaysInside(name));
  }
  return 0;
}
