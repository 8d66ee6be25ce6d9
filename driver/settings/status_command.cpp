// The status-monitor programs of a printer: the command line (and argument
// vector) that starts one, with its parameter file, the program's path, and
// its registration in the browser's low-rights elevation policy.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/settings/nv_file.h"
#include "driver/settings/status_command.h"
#include "driver/settings/status_info.h"
#include "driver/support/debug_break.h"
#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "driver/support/status_monitor_abi.h"
#include "platform/temp_files.h"
#include "platform/text.h"
#include "platform/uuid.h"

namespace {

constexpr std::uint32_t kPathChars = 260;
constexpr std::size_t kFileTextChars = 260;
constexpr std::uint32_t kPolicyKey = 33;     // the elevation policy key, or a key given
constexpr std::uint32_t kProgramIdValue = 278;  // "APP1"/"APP2" of the model key
constexpr std::uint32_t kPolicyText = 279;
constexpr std::uint32_t kPolicyNumber = 280;
constexpr char16_t kPolicyRoot[] = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
constexpr int kPrePrintProgramKey = 18;  // "PrePrnI"
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kCreateFullAccess = 0xF003F;

std::u16string TextOr(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Copies the text into the caller's buffer; a cut runs the failure hook.
void Put(char16_t* buffer, std::uint32_t capacity, const std::u16string& text) {
  zel::drv::SafeCopyW(buffer, capacity, text.c_str());
}

// Makes "nvi????.tmp" in the user's temporary folder and writes the text
// into it (UTF-16, no byte-order mark, no terminator): false on failure.
bool WriteParameterFile(const std::u16string& text, std::u16string* path) {
  std::filesystem::path made;
  if (!zel::MakeTempFileName(zel::UserTempFolder(), u"nvi", 0, &made)) return false;
  *path = zel::ToUtf16(made.string());
  if (path->size() >= kPathChars) return false;
  CNVFile file(path->c_str());
  if (!file.Open(CNVFile::kReadWrite)) return false;
  std::u16string bounded = text;
  if (bounded.size() > kFileTextChars) {
    bounded.resize(kFileTextChars);
    zel::drv::DebugBreakIfEnabled();
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(bounded.size() * 2);
  for (const char16_t c : bounded) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  const bool ok = bytes.empty() || file.Write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  file.Close();
  return ok;
}

}  // namespace

int CData::BuildStatusCommandLine(char16_t* buffer, std::uint32_t capacity, std::uint16_t type,
                                  const std::uint32_t* job_id, std::vector<std::u16string>* arguments) {
  return BuildStatusCommandLineFor(GetPrinterName(), GetDmModelName(), buffer, capacity, type, job_id, arguments);
}

int CData::BuildStatusCommandLineFor(const char16_t* printer_name, const char16_t* driver_name, char16_t* buffer,
                                     std::uint32_t capacity, std::uint16_t type, const std::uint32_t* job_id,
                                     std::vector<std::u16string>* arguments) {
  try {
    if (arguments) arguments->clear();
    char16_t module[kPathChars] = {};
    if (!GetStatusMonitorModulePath(module, kPathChars)) return -1;
    StatusMonitorInfo info;
    if (info.Query(module, printer_name, driver_name, true, nsm::kInfoKind) != StatusMonitorInfo::kAsked) return -1;
    const std::int32_t r = info.Result();
    if (r == -1) return -1;
    if (r == 0 || r == 3) return 1;
    const std::uint32_t mode = info.Mode();
    const int result = r == 2 ? 2 : (mode == 1 ? 3 : 4);

    char16_t folder[kPathChars] = {};
    Flnx().GetDriverFolder(folder);
    const std::u16string dir(folder);
    std::vector<std::u16string> argv;
    std::u16string line;
    switch (type) {
      case 0:
      case 1: {
        const std::u16string program = dir + TextOr(info.Text(nsm::kInstaller));
        const std::u16string install = TextOr(info.Text(nsm::kInstallArgument));
        line = program + u" /I:\"" + install + u"\"";
        argv = {program, u"/I:" + install};
        if (type == 1) {
          line += u" /NP";
          argv.push_back(u"/NP");
        }
        break;
      }
      case 5:
        return result;
      case 6: {
        line = dir + TextOr(info.Text(nsm::kStatusLibrary));
        argv = {line};
        break;
      }
      case 2:
      case 3:
      case 7:
      case 8: {
        if (type == 8 && mode == 1) return r == 2 ? 2 : 3;
        const std::u16string printer_line = u"/P \"" + TextOr(printer_name) + u"\"";
        std::u16string text = printer_line;
        if (type == 3 && mode == 2) text += u"\r\n/E";
        if (type == 7 || type == 8) {
          text += u"\r\n";
          if (job_id) text += u"/J \"" + zel::ToUtf16(std::to_string(*job_id)) + u"\"";
          if (mode == 2) text += u"\r\n/NVM \"" + std::u16string(type == 7 ? u"1" : u"0") + u"\"";
        }
        std::u16string file;
        if (!WriteParameterFile(text, &file)) return -1;
        const std::size_t offset = type == 2 ? nsm::kProgram2 : type == 3 ? nsm::kProgram3 : nsm::kMonitorProgram;
        const std::u16string program = dir + TextOr(info.Text(offset));
        line = program + u" /FU \"" + file + u"\"";
        argv = {program, u"/FU", file};
        break;
      }
      default: {
        std::u16string file;
        if (!WriteParameterFile(std::u16string(), &file)) return -1;
        return result;
      }
    }
    if (buffer && capacity) Put(buffer, capacity, line);
    if (arguments) *arguments = std::move(argv);
    return result;
  } catch (...) {
    return -1;
  }
}

int CData::GetStatusProgramPath(char16_t* path260) {
  if (!path260) return 0;
  char16_t module[kPathChars] = {};
  if (!GetStatusMonitorModulePath(module, kPathChars)) return 0;
  StatusMonitorInfo info;
  if (info.Query(module, GetPrinterName(), GetDmModelName(), false, nsm::kInfoKind) != StatusMonitorInfo::kAsked) return 0;
  if (info.Result() == -1) return 0;
  zel::drv::SafeCopyW(path260, kPathChars, info.Text(nsm::kMonitorProgram) ? info.Text(nsm::kMonitorProgram) : u"");
  return 1;
}

std::int32_t CData::QueryPrinterInfo(void* buffer, std::uint32_t size, std::uint16_t kind, int) {
  char16_t module[kPathChars] = {};
  if (!GetStatusMonitorModulePath(module, kPathChars)) return -1;
  StatusMonitorInfo info;
  if (info.Query(module, GetPrinterName(), GetDmModelName(), false, kind) != StatusMonitorInfo::kAsked) return -1;
  const auto& record = info.Record();
  if (buffer && size) {
    std::memset(buffer, 0, size);
    std::memcpy(buffer, record.data(), std::min<std::size_t>(size, record.size()));
  }
  return info.Result();
}

int DrvPrinterEventRegisterElevation(CData* settings, int kind) {
  if (!settings) return 0;
  try {
    if (settings->ReadSystemValue(nullptr, nullptr, kPolicyKey, nullptr, nullptr, 0) != 0) return 1;
    char16_t data_file[kPathChars] = {};
    if (!settings->GetDataFilePath(data_file, kPathChars)) return 0;
    char16_t program[kPathChars] = {};
    const char16_t* value_name = nullptr;
    if (kind == 1) {
      if (!GetDriverIniKey(kPrePrintProgramKey, program, kPathChars, data_file)) return 0;
      value_name = u"APP1";
    } else if (kind == 2) {
      if (!settings->GetStatusProgramPath(program)) return 0;
      value_name = u"APP2";
    } else {
      return 0;
    }
    if (!program[0]) return 0;
    std::u16string app_path = zel::drv::DriveAndFolder(data_file);
    while (!app_path.empty() && (app_path.back() == u'\\' || app_path.back() == u'/')) app_path.pop_back();
    if (app_path.empty()) return 0;

    char16_t known[37] = {};
    std::uint32_t size = sizeof known;
    if (settings->ReadNamedValue(nullptr, value_name, kProgramIdValue, known, &size, 0) == 0) return 1;

    const std::u16string id = zel::ToUtf16(zel::NewUuidString());
    if (id.size() != 36) return 0;
    char16_t key[kPathChars] = {};
    zel::drv::SafePrintfW(key, kPathChars, u"%s{%s}", kPolicyRoot, id.c_str());
    std::uint32_t disposition = 0;
    bool plain = true;
    if (settings->CreateStoreKey(key, static_cast<int>(kPolicyKey), 0, kCreateFullAccess, nullptr, &disposition,
                                 &plain) != 0)
      return 0;
    const std::uint32_t policy = 3;
    if (settings->WriteNamedValue(key, u"AppName", kPolicyText, kRegSz, program,
                                  static_cast<std::uint32_t>((std::char_traits<char16_t>::length(program) + 1) * 2),
                                  0) != 0 ||
        settings->WriteNamedValue(key, u"AppPath", kPolicyText, kRegSz, app_path.c_str(),
                                  static_cast<std::uint32_t>((app_path.size() + 1) * 2), 0) != 0 ||
        settings->WriteNamedValue(key, u"Policy", kPolicyNumber, kRegDword, &policy, sizeof policy, 0) != 0)
      return 0;
    return settings->WriteNamedValue(nullptr, value_name, kProgramIdValue, kRegSz, id.c_str(),
                                     static_cast<std::uint32_t>((id.size() + 1) * 2), 0) == 0
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}
