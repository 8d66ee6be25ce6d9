/*
 * Loads a profile file whole into memory, decodes its fixed header by hand and passes the same
 * bytes to LittleCMS, whose handle then serves the tag queries. The two results are kept side by
 * side: header fields stay readable even when LittleCMS refuses the data, and Valid asks for both
 * a handle and the right signature. A null object therefore means the file could not be read,
 * while a bad profile is an object that is not valid.
 */
#include "platform/color/color_profile.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace zel::color {

namespace fs = std::filesystem;

namespace {

// 64 MiB, or 67108864 bytes. A file of just this size still opens; one byte more is refused before
// its content is read.
constexpr std::uintmax_t kMaxProfileBytes = 64u << 20;
constexpr std::size_t kHeaderBytes = 128;

// The bytes 00 00 02 0C give 524. Each byte is widened before its shift, so a high first byte does
// not run into the sign bit of an int.
std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

fs::path ColorDirectory() {
  fs::path dir = MachineRoot() / "Windows" / "System32" / "spool" / "drivers" / "color";
  CreateSuiteFolders(dir);
  return dir;
}

ColorProfile::~ColorProfile() {
  if (handle_) cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
}

std::unique_ptr<ColorProfile> ColorProfile::Open(const fs::path& file) {
  try {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    auto size = fs::file_size(file, ec);
    if (ec || size > kMaxProfileBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<ColorProfile> p(new ColorProfile());
    // A shorter file skips the decoding, which would read past its end. The object is still
    // returned, with a zero header and no handle.
    if (bytes.size() >= kHeaderBytes) {
      const std::uint8_t* h = bytes.data();
      p->header_.size = Be32(h);
      p->header_.version = Be32(h + 8);
      p->header_.device_class = Be32(h + 12);
      p->header_.color_space = Be32(h + 16);
      p->header_.connection_space = Be32(h + 20);
      p->header_.date = ProfileDate{Be16(h + 24), Be16(h + 26), Be16(h + 28),
                                    Be16(h + 30), Be16(h + 32), Be16(h + 34)};
      p->header_.signature = Be32(h + 36);
      // LittleCMS copies a memory block opened for reading, so the handle outlives the local
      // vector.
      p->handle_ = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    }
    return p;
  } catch (...) {
    return nullptr;
  }
}

bool IsPlainProfileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"/\\") == std::u16string_view::npos;
}

std::unique_ptr<ColorProfile> ColorProfile::OpenByName(std::u16string_view name) {
  if (name.empty()) return nullptr;
  fs::path p = PathFromU16(name);
  // Only a name without a folder part is joined to the colour directory; others are opened as
  // given.
  if (!p.has_parent_path()) p = ColorDirectory() / p;
  return Open(p);
}

bool ColorProfile::Valid() const { return handle_ && header_.signature == kSigAcsp; }

bool ColorProfile::HasTag(std::uint32_t sig) const {
  return handle_ && cmsIsTag(static_cast<cmsHPROFILE>(handle_), static_cast<cmsTagSignature>(sig));
}

// Asks for the size with a null buffer first, then reads into a buffer of that size. A false
// result leaves out empty, also when the second read gives another length than the first.
bool ColorProfile::ReadTag(std::uint32_t sig, std::vector<std::uint8_t>* out) const {
  out->clear();
  if (!HasTag(sig)) return false;
  auto h = static_cast<cmsHPROFILE>(handle_);
  auto s = static_cast<cmsTagSignature>(sig);
  cmsUInt32Number n = cmsReadRawTag(h, s, nullptr, 0);
  if (n == 0) return false;
  out->resize(n);
  if (cmsReadRawTag(h, s, out->data(), n) != n) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace zel::color
