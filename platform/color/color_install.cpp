// Installed colour profiles and their device associations.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/color/color_profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::color {

namespace fs = std::filesystem;

namespace {

// The reason of this thread's last failure. The calls below that return true set it back to 0, so
// it must be read before the next such call on the same thread.
thread_local std::uint32_t g_error = 0;

// Stores the code and gives back false, so a refusing path can record its reason and leave in one
// return statement.
bool Fail(std::uint32_t e) {
  g_error = e;
  return false;
}

// Null is tested before the first character is read; both null and an empty string mean this
// machine.
bool LocalMachine(const char16_t* machine) { return machine == nullptr || machine[0] == 0; }

// The file name part of a name or path ("\\" and "/" both separate).
std::u16string FileNameOf(std::u16string_view path) {
  // For dir\a.icc the last separator is at index 3, so the result starts at index 4 and is a.icc.
  // A path that ends in a separator gives an empty name, which IsPlainProfileName refuses.
  const std::size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

fs::path HostPath(std::u16string_view path) {
  std::u16string p(path);
  std::replace(p.begin(), p.end(), u'\\', u'/');
  return fs::path(ToUtf8(p));
}

// The registered spelling of the name (file names on disk keep their case).
std::optional<std::u16string> Registered(const std::u16string& name) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, kRegisteredProfilesKey, name, &v) != RegResult::Ok) return std::nullopt;
  // The value's presence alone counts as registered. When its data does not read as a string, the
  // name asked for stands in for the stored spelling.
  return v.AsString().value_or(name);
}

// The device's list; false when the device is no queue.
bool ReadDeviceList(std::u16string_view device, std::vector<std::u16string>* out) {
  spooler::PrinterHandle h = 0;
  // The empty name is refused before the spooler is asked. On this return out is still as the
  // caller passed it, since it is cleared only once the queue is open.
  if (device.empty() || !spooler::OpenPrinter(std::u16string(device), &h)) return false;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  out->clear();
  // A status other than 0 leaves the list empty and the result still true, so a queue without
  // associations is told apart from a name that is no queue.
  if (spooler::GetPrinterData(h, kDeviceProfilesValue, &type, &data) == 0) {
    RegValue v{RegType::MultiString, data};
    if (auto list = v.AsMultiString()) *out = std::move(*list);
  }
  spooler::ClosePrinter(h);
  return true;
}

// Replaces the whole list of the queue, so callers read it, change it and write it back. It
// records the reason of a failure itself; callers just return false.
bool WriteDeviceList(std::u16string_view device, const std::vector<std::u16string>& list) {
  spooler::PrinterHandle h = 0;
  if (!spooler::OpenPrinter(std::u16string(device), &h)) return Fail(kColorErrorInvalidPrinterName);
  // An empty list is kept as no value at all, which ReadDeviceList reads back as an empty list.
  const std::uint32_t r = list.empty() ? spooler::DeletePrinterData(h, kDeviceProfilesValue)
                                       : spooler::SetPrinterData(h, kDeviceProfilesValue, 7,
                                                                 RegValue::MultiString(list).data);
  spooler::ClosePrinter(h);
  // Deleting a value that is not there already gives the wanted state, so that one status passes
  // for an empty list; other statuses are failures.
  if (r != 0 && !(list.empty() && r == spooler::kErrorFileNotFound)) return Fail(kColorErrorAccessDenied);
  return true;
}

// Makes the predicate for the list searches. It ignores case, so A.icc and a.icc are one profile,
// and it holds its own copy of the name.
auto Named(const std::u16string& name) {
  return [name](const std::u16string& item) { return EqualsNoCase(item, name); };
}

}  // namespace

std::uint32_t ColorLastError() { return g_error; }

bool InstallColorProfile(const char16_t* machine, std::u16string_view profile_path) {
  if (!LocalMachine(machine)) return Fail(kColorErrorServerUnavailable);
  const std::u16string name = FileNameOf(profile_path);
  if (!IsPlainProfileName(name)) return Fail(kColorErrorInvalidParameter);
  // A bare name means a file already in the colour directory, so source and target are then the
  // same and only the registration is left to do.
  const fs::path source = profile_path.find_first_of(u"\\/") == std::u16string_view::npos
                              ? ColorDirectory() / ToUtf8(name)
                              : HostPath(profile_path);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return Fail(kColorErrorFileNotFound);
  const fs::path target = ColorDirectory() / ToUtf8(name);
  // Compares the files themselves, not the spelling of their paths, so a full path into the colour
  // directory does not copy a file onto itself. When the target does not exist yet the test is
  // false and the copy runs; the copy sets ec anew.
  if (!fs::equivalent(source, target, ec)) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail(kColorErrorAccessDenied);
  }
  // Registration comes after the copy, so a failed copy adds no registry value. The file name is
  // both the value's name and its data; Registered looks it up by the first and returns the
  // second.
  if (RegCreateKey(RegHive::LocalMachine, kRegisteredProfilesKey) != RegResult::Ok ||
      RegSetValue(RegHive::LocalMachine, kRegisteredProfilesKey, name, RegValue::String(name)) != RegResult::Ok)
    return Fail(kColorErrorAccessDenied);
  g_error = 0;
  return true;
}

bool UninstallColorProfile(const char16_t* machine, std::u16string_view profile, bool delete_file) {
  if (!LocalMachine(machine)) return Fail(kColorErrorServerUnavailable);
  const std::u16string name = FileNameOf(profile);
  if (!IsPlainProfileName(name)) return Fail(kColorErrorInvalidParameter);
  const auto stored = Registered(name);
  if (!stored) return Fail(kColorErrorFileNotFound);
  // The queues are searched before anything is changed, so a refusal here leaves both the
  // registration and the file in place. Without delete_file the associations are not looked at.
  if (delete_file) {
    for (const auto& queue : spooler::EnumPrinters()) {
      // Queues with the network attribute do not hold back the deletion.
      if (queue.attributes & spooler::kAttributeNetwork) continue;
      std::vector<std::u16string> list;
      if (ReadDeviceList(queue.name, &list) && std::any_of(list.begin(), list.end(), Named(name)))
        return Fail(kColorErrorAccessDenied);
    }
  }
  if (RegDeleteValue(RegHive::LocalMachine, kRegisteredProfilesKey, name) != RegResult::Ok)
    return Fail(kColorErrorAccessDenied);
  if (delete_file) {
    std::error_code ec;
    // Uses the stored spelling, as the caller's may differ in case from the file on disk. A file
    // that is already gone sets no error, so the call still succeeds.
    fs::remove(ColorDirectory() / ToUtf8(*stored), ec);
    if (ec) return Fail(kColorErrorAccessDenied);
  }
  g_error = 0;
  return true;
}

bool AssociateColorProfileWithDevice(const char16_t* machine, std::u16string_view profile,
                                     std::u16string_view device) {
  if (!LocalMachine(machine)) return Fail(kColorErrorServerUnavailable);
  const std::u16string name = FileNameOf(profile);
  if (!IsPlainProfileName(name)) return Fail(kColorErrorInvalidParameter);
  if (!Registered(name)) return Fail(kColorErrorFileNotFound);
  std::vector<std::u16string> list;
  if (!ReadDeviceList(device, &list)) return Fail(kColorErrorInvalidPrinterName);
  // The queue is written only when the name is new to it; a repeated association succeeds and
  // leaves the list and its order as they were.
  if (std::none_of(list.begin(), list.end(), Named(name))) {
    list.push_back(name);
    if (!WriteDeviceList(device, list)) return false;
  }
  g_error = 0;
  return true;
}

bool DisassociateColorProfileFromDevice(const char16_t* machine, std::u16string_view profile,
                                        std::u16string_view device) {
  if (!LocalMachine(machine)) return Fail(kColorErrorServerUnavailable);
  // The registration is not asked for here, so an association can still be taken off after its
  // profile was uninstalled.
  const std::u16string name = FileNameOf(profile);
  std::vector<std::u16string> list;
  if (!ReadDeviceList(device, &list)) return Fail(kColorErrorInvalidPrinterName);
  // Drops every entry that matches, whatever its case, and keeps the order of the others. An end
  // iterator means nothing matched, and the list is then not written.
  auto it = std::remove_if(list.begin(), list.end(), Named(name));
  if (it == list.end()) return Fail(kColorErrorFileNotFound);
  list.erase(it, list.end());
  if (!WriteDeviceList(device, list)) return false;
  g_error = 0;
  return true;
}

bool EnumDeviceColorProfiles(const char16_t* machine, std::u16string_view device, std::vector<std::u16string>* out) {
  if (!LocalMachine(machine)) return Fail(kColorErrorServerUnavailable);
  if (out == nullptr) return Fail(kColorErrorInvalidParameter);
  // An unknown queue leaves out unchanged; a queue without associations empties it and succeeds.
  if (!ReadDeviceList(device, out)) return Fail(kColorErrorInvalidPrinterName);
  g_error = 0;
  return true;
}

// Returns the value names under the key, which InstallColorProfile sets to the file names. It does
// not touch the error of ColorLastError.
std::vector<std::u16string> RegisteredColorProfiles() {
  std::vector<std::u16string> names;
  RegListValues(RegHive::LocalMachine, kRegisteredProfilesKey, &names);
  return names;
}

}  // namespace zel::color
