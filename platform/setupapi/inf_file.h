#pragma once
// The device-installation INF files as the setup functions read them, for
// the part printer packages use: [Version], [Manufacturer] with decorated
// models sections, model lines "description" = install section, hardware ID
// [, compatible IDs], and the file keys and CopyFiles of an install
// section. Text is UTF-16LE with its mark, UTF-8 (mark or none) or ASCII;
// %name% is filled from [Strings].
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::setupapi {

// Names hashed and compared without regard to ASCII case, looked up
// without a copy.
struct InfNameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view s) const noexcept;
};
struct InfNameEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
};

struct InfLine {
  std::u16string key;                // empty for a line without "="
  std::vector<std::u16string> fields;  // after "=", or the whole line's fields
};

class InfFile {
 public:
  // nullopt when the file cannot be read.
  static std::optional<InfFile> Load(const std::filesystem::path& file);
  static InfFile Parse(std::string_view bytes);

  // The lines of every occurrence of the section (names without regard to
  // case), strings filled; null when there is none.
  const std::vector<InfLine>* Section(std::u16string_view name) const;
  // The first field of the first line of the key, empty when absent.
  std::u16string Value(std::u16string_view section, std::u16string_view key) const;
  std::vector<std::u16string> SectionNames() const;

 private:
  using Index = std::unordered_map<std::u16string, std::size_t, InfNameHash, InfNameEqual>;
  struct SectionLines {
    std::u16string name;  // as its first line's header spells it
    std::vector<InfLine> lines;
    Index first_of_key;  // the first line of each key
  };
  std::vector<SectionLines> sections_;  // in the order their lines came
  Index by_name_;                       // position in sections_
};

struct InfVersion {
  std::u16string class_name;
  std::u16string class_guid;
  std::u16string provider;
  std::u16string driver_ver;  // "mm/dd/yyyy,a.b.c.d"
  std::u16string catalog_file;
  std::uint64_t version = 0;  // a.b.c.d as four 16-bit words, a highest
  std::uint16_t year = 0, month = 0, day = 0;
};

struct InfModel {
  std::u16string manufacturer;
  std::u16string description;
  std::u16string install_section;
  std::u16string hardware_id;
  std::vector<std::u16string> compatible_ids;
};

struct InfInstall {
  std::u16string driver_file, data_file, config_file, help_file, language_monitor;
  std::vector<std::u16string> copy_files;  // every file the section copies, main files included
};

InfVersion ReadVersion(const InfFile& inf);
// Models of every manufacturer in file order. A manufacturer's decorations
// choose its section: the first that is "NTamd64" (with or without further
// parts) names "<section>.<decoration>"; without one the plain section.
std::vector<InfModel> ReadModels(const InfFile& inf);
// The install section (its ".NTamd64" form when present); false when absent.
bool ReadInstall(const InfFile& inf, std::u16string_view section, InfInstall* out);

// The published class GUIDs, as the INF gives them ("{...}"); empty for a
// class name it does not know.
std::u16string ClassGuidOfName(std::u16string_view class_name);
inline constexpr char16_t kPrinterClassGuid[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";

}  // namespace zel::setupapi
