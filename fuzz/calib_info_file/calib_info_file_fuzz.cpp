// The maintenance settings file as the calibration information reads and
// changes it: every part reads without failing; a change either fails and
// leaves the file's bytes as they were, or saves a file that reads back
// with the new entry. The file's path is formed once (the module directory
// file does not change); the accessor then reads and writes that file.
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "maintenance/calibration/info/extend_xml_access.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/root.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

const std::u16string& SettingsPath() {
  static const std::u16string file = [] {
    zel::fuzz::Root();
    const std::filesystem::path modules = zel::InstallFolder() / "Operator" / "ZELModules.ini";
    std::filesystem::create_directories(modules.parent_path());
    zel::ProfileWriteEntries(modules, {{u"Maintenance", u"ZELMaintenanceIniFile", u"MaintenanceSettings.xml"}}, true);
    const std::u16string f = zel::calib::CExtendXMLAccess::FilePath();
    std::filesystem::create_directories(zel::PathFromU16(f).parent_path());
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  static const std::filesystem::path file = zel::PathFromU16(SettingsPath());
  const std::string input(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(zel::WriteFileAtomic(file, input, false));
  zel::calib::XMLAccesser x(SettingsPath());
  for (int part = 0; part < 4; ++part) x.Read(part);
  x.GetSelectedTarget(u"i1", 16);
  const int rc = x.AddBasefile(u"i1Pro2", zel::calib::BasefileInfo{7, 16, u"Fuzz"});
  std::string after;
  FUZZ_CHECK(zel::ReadWholeFile(file, &after));
  if (rc != 0) {
    FUZZ_CHECK(after == input);
    return 0;
  }
  x.Read(zel::calib::XMLAccesser::kTarget);
  bool found = false;
  for (const auto& s : x.Targets())
    if (s.instrument == u"i1Pro2")
      for (const auto& f : s.files) found = found || (f.number == 7 && f.media == 16 && f.name == u"Fuzz");
  FUZZ_CHECK(found);
  return 0;
}
