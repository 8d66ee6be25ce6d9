#include "common/system_utility.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/unit_conversion.h"
#include "platform/command_line.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/uuid.h"

using namespace zel;

namespace {

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

// The data area's temporary folders: maintenance, controller, common and the
// board-restore tool's.
constexpr int kTemporaryDataIds[] = {ZELAppDataID_Maintenance, 3, ZELAppDataID_Temporary, 31};

}  // namespace

int ZELUtilRunCommand(const char16_t* command_line) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(command_line != nullptr, ZELERROR_PARAMETER);
    std::vector<std::string> argv = SplitCommandLine(ToUtf8(View(command_line)));
    pid_t pid = argv.empty() || argv[0].empty() ? -1 : SpawnProcess(argv);
    bool bChk = pid > 0;
    ZEL_CHECK(bChk, kErrProcessStart);
    ZEL_CHECK(WaitProcess(pid).has_value(), ZELERROR_UNKNOWN);
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilCreateUuidString(char16_t* output, int size) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((output != nullptr) && (size >= 0), ZELERROR_PARAMETER);
    if (size == 0) return ZELERROR_NO_ERROR;
    U16Copy(output, static_cast<std::size_t>(size), ToUtf16(NewUuidString()));
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilWideToUtf8(char* output, int output_bytes, const char16_t* text, int count) {
  if (!output || output_bytes <= 0 || !text) return 0;
  std::size_t n = count < 0 ? U16Len(text) + 1 : static_cast<std::size_t>(count);
  std::string u;
  try {
    u = ToUtf8(std::u16string_view(text, n));
  } catch (...) {
    return 0;
  }
  if (u.size() > static_cast<std::size_t>(output_bytes)) return 0;
  std::memcpy(output, u.data(), u.size());
  return static_cast<int>(u.size());
}

int ZELUtilToWide(char16_t* output, int size, const char* text) {
  if (!output || !text || size <= 0) return 0;
  std::u16string w;
  try {
    w = ToUtf16(text);
  } catch (...) {
    return 0;
  }
  w.push_back(u'\0');
  if (w.size() > static_cast<std::size_t>(size)) return 0;
  std::memcpy(output, w.data(), w.size() * sizeof(char16_t));
  return static_cast<int>(w.size());
}

int ZELUtilIsTemporaryPath(const char16_t* path, bool* output) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((path != nullptr) && (output != nullptr), ZELERROR_PARAMETER);
    *output = false;
    std::u16string_view text = View(path);
    if (text.empty()) return ZELERROR_NO_ERROR;
    std::filesystem::path p = PathFromU16(text);
    for (int id : kTemporaryDataIds) {
      char16_t folder[1024];
      if (ZELUtilGetAppDataPath(id, folder) != ZELERROR_NO_ERROR) continue;
      if (IsStrictlyInside(p, PathFromU16(View(folder)))) {
        *output = true;
        break;
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilRemoveTemporaryFile(const char16_t* path) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(path != nullptr, ZELERROR_PARAMETER);
    std::string narrow = ToUtf8(View(path));
    bool temporary = false;
    if (ZELUtilIsTemporaryPath(path, &temporary) != ZELERROR_NO_ERROR || !temporary) {
      ZEL_TRACE_MSG("ZELUtilRemoveTemporaryFile", "Not Temporary file.[%s]", narrow.c_str());
      return ZELERROR_NO_ERROR;
    }
    int bRet = ::unlink(PathFromU16(View(path)).c_str()) == 0 ? 1 : 0;
    int err = bRet ? 0 : errno;
    ZEL_TRACE_MSG("ZELUtilRemoveTemporaryFile", "Remove Temporary file.[%s] bRet[%d] GetLastErr[%d]",
                  narrow.c_str(), bRet, err);
    ZEL_CHECK(bRet != 0, kErrDeleteFile);
    return ZELERROR_NO_ERROR;
  });
}

int AllFlagsClear(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a == 0 && b == 0 && c == 0 && d == 0) ? 1 : 0;
}

bool ZELUtilIsNear(int value, int reference, int tolerance) {
  long long v = value, r = reference, t = tolerance;
  return r - t <= v && v <= r + t;
}

std::uint64_t ZELUtilPackPair64(int first_dots, int second_dots, int resolution) {
  auto low = static_cast<std::uint32_t>(DotsToTenthMm(first_dots, resolution));
  auto high = static_cast<std::uint32_t>(DotsToTenthMm(second_dots, resolution));
  return (static_cast<std::uint64_t>(high) << 32) | low;
}
