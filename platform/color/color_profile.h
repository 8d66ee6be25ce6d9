#pragma once
// Colour profiles (ICC) over LittleCMS 2: the colour directory, opening a
// profile by file name, validity, header fields, tag presence and raw tag
// reads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel::color {

// A four-character signature as the profile stores it (big-endian).
constexpr std::uint32_t Sig(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

inline constexpr std::uint32_t kSigAcsp = Sig("acsp");
inline constexpr std::uint32_t kClassPrinter = Sig("prtr");
inline constexpr std::uint32_t kClassMonitor = Sig("mntr");

// A profile's file name as records and lists give it: not empty, no
// folder part (no "/" or "\\") and not "." or "..". Names that fail are
// no profile: joined to the colour directory they would leave it.
bool IsPlainProfileName(std::u16string_view name);

// <root>/Windows/System32/spool/drivers/color (made when missing).
std::filesystem::path ColorDirectory();

struct ProfileDate {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct ProfileHeader {
  std::uint32_t size = 0;
  std::uint32_t version = 0;
  std::uint32_t device_class = 0;
  std::uint32_t color_space = 0;
  std::uint32_t connection_space = 0;
  ProfileDate date;
  std::uint32_t signature = 0;  // "acsp" in a profile
};

class ColorProfile {
 public:
  ~ColorProfile();
  ColorProfile(const ColorProfile&) = delete;
  ColorProfile& operator=(const ColorProfile&) = delete;

  // Opens a profile file for reading; null when the file cannot be read.
  // A file that LittleCMS does not take opens, but is not valid.
  static std::unique_ptr<ColorProfile> Open(const std::filesystem::path& file);
  // A name without a folder is looked up in the colour directory.
  static std::unique_ptr<ColorProfile> OpenByName(std::u16string_view name);

  // LittleCMS took the profile and its header signature is "acsp".
  bool Valid() const;
  const ProfileHeader& Header() const { return header_; }
  bool HasTag(std::uint32_t sig) const;
  // The tag's bytes as stored, its type signature and reserved word first.
  bool ReadTag(std::uint32_t sig, std::vector<std::uint8_t>* out) const;

  // The LittleCMS handle (cmsHPROFILE), null when it did not take the file.
  void* Native() const { return handle_; }

 private:
  ColorProfile() = default;
  void* handle_ = nullptr;
  ProfileHeader header_;
};

// Installed profiles and their devices, as the colour management calls keep
// them: an installed profile lies in ColorDirectory() and is registered by
// its file name under HKLM kRegisteredProfilesKey; a device (a queue) names
// its associated profiles in its printer data "ICMProfile", a multi-string
// of file names. A machine name other than none or empty is refused with
// kColorErrorServerUnavailable. Results are true or false, the reason of a
// failure in ColorLastError() (thread-local).
inline constexpr char16_t kRegisteredProfilesKey[] =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ICM\\RegisteredProfiles";
inline constexpr char16_t kDeviceProfilesValue[] = u"ICMProfile";
inline constexpr std::uint32_t kColorErrorFileNotFound = 2;
inline constexpr std::uint32_t kColorErrorAccessDenied = 5;
inline constexpr std::uint32_t kColorErrorInvalidParameter = 87;
inline constexpr std::uint32_t kColorErrorServerUnavailable = 1722;
inline constexpr std::uint32_t kColorErrorInvalidPrinterName = 1801;
std::uint32_t ColorLastError();

// Copies the profile file into the colour directory (unless it lies there)
// and registers it.
bool InstallColorProfile(const char16_t* machine, std::u16string_view profile_path);
// Unregisters the profile (a file name or a path; its file name counts);
// with delete_file also removes the file, refused with
// kColorErrorAccessDenied while a device names it.
bool UninstallColorProfile(const char16_t* machine, std::u16string_view profile, bool delete_file);
// The profile must be installed and the device a queue; a profile already
// associated stays once.
bool AssociateColorProfileWithDevice(const char16_t* machine, std::u16string_view profile,
                                     std::u16string_view device);
// kColorErrorFileNotFound when the device does not name the profile.
bool DisassociateColorProfileFromDevice(const char16_t* machine, std::u16string_view profile,
                                        std::u16string_view device);
// The file names a device names, in order; an empty list is no failure.
bool EnumDeviceColorProfiles(const char16_t* machine, std::u16string_view device, std::vector<std::u16string>* out);
// File names of the registered profiles.
std::vector<std::u16string> RegisteredColorProfiles();

}  // namespace zel::color
