#pragma once
// ChartScanner's own parameter set: the initial file "QSCNINITLRS" and the
// scanner, correction, check-effect and printer-ID files of configurations
// 1 to 7, as keyed items that can be written in profile text or store form,
// plain or encrypted. The chart definition keys of the correction files
// describe the test chart that the chart simulator draws.
#include <cstdint>
#include <string>
#include <vector>

namespace scanparams {

enum class ItemKind {
  kNumber,       // values[0]
  kList,         // values
  kText,         // texts[0]
  kNumberFamily,  // "%d" key: values[n - 1]
  kTextFamily,    // "%d" key: texts[n - 1]
  kListFamily,    // "%d" key: rows[n - 1]
  kListFamily2,   // "%d_%d" key: cube[n - 1][m - 1]
};

struct ParamItem {
  std::uint32_t section_id = 0;
  std::string section;
  std::uint32_t key_id = 0;
  std::string key;
  ItemKind kind = ItemKind::kNumber;
  std::vector<std::uint32_t> values;
  std::vector<std::vector<std::uint32_t>> rows;
  std::vector<std::vector<std::vector<std::uint32_t>>> cube;
  std::vector<std::string> texts;
};

class ParamSetFile {
 public:
  ParamSetFile() = default;
  explicit ParamSetFile(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  std::vector<ParamItem>& Items() { return items_; }
  const std::vector<ParamItem>& Items() const { return items_; }

  void Number(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::uint32_t v);
  void List(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
            std::vector<std::uint32_t> v);
  void Text(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::string v);
  void NumberFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                    std::vector<std::uint32_t> v);
  void TextFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                  std::vector<std::string> v);
  void ListFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                  std::vector<std::vector<std::uint32_t>> v);
  void ListFamily2(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                   std::vector<std::vector<std::vector<std::uint32_t>>> v);

  // The item of a section and key name; null when there is none.
  ParamItem* Find(const std::string& section, const std::string& key);
  // Removes the item; false when there is none.
  bool Remove(const std::string& section, const std::string& key);

  // Profile text: sections in the order of their first item, one line per
  // key ("KEY=1,2"), families expanded to their members.
  std::string ProfileText() const;
  // Binary store: groups by section ID, items by key ID.
  std::string StoreBytes() const;

 private:
  std::string name_;
  std::vector<ParamItem> items_;
};

struct ParamSet {
  std::vector<ParamSetFile> files;
  ParamSetFile* Find(const std::string& name);
};

inline constexpr int kConfigCount = 7;

// What distinguishes the configurations.
struct ConfigSpec {
  std::uint32_t scan_resolution;  // dpi, both directions
  std::uint32_t pattern_version;
  std::uint32_t inks;
};
ConfigSpec Configuration(int n);

// The file names of configuration n (1 to kConfigCount).
std::string InfFileName(int n);
std::string DefFileName(int n);
std::string ChkFileName(int n);
std::string RidFileName(int n);

// The whole set: "QSCNINITLRS" first, then per configuration its four
// files.
ParamSet AuthoredParamSet();

enum class ParamForm { kProfile, kStore };

// Writes every file of the set into folder (which must exist), each
// replaced whole; encrypted with phrase when it is not empty. False with a
// message on the first failure.
bool WriteParamSet(const ParamSet& set, const std::string& folder, ParamForm form, const std::string& phrase,
                   std::string* error);

}  // namespace scanparams

// ShadeMapper's own parameter set: "SHMINITLRS" and the scanner,
// correction and printer-ID files of configurations 1 (720 dpi, two base
// scales) and 2 (600 dpi, one). The correction files describe the chart
// that the chart simulator draws.
namespace scanparams {

inline constexpr int kShmConfigCount = 2;
std::string ShmInfFileName(int n);
std::string ShmDefFileName(int n);
std::string ShmRidFileName(int n);
ParamSet ShmAuthoredParamSet();

}  // namespace scanparams
