#include "common/file_utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "common/errors.h"
#include "platform/number_text.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

std::atomic<int> end_polls{CZELFileUtility::kEndPolls};

std::u16string Ascii(const char* s) {
  std::u16string out;
  for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return out;
}

std::u16string_view View(const char16_t* s) {
  return s ? std::u16string_view(s, U16Len(s)) : std::u16string_view();
}

// A 64-bit value as stored: decimal text is the signed value; hexadecimal
// (as WriteInt64 writes it) and octal text is the 64-bit pattern.
long long Int64Value(std::u16string_view text) {
  const IntegerText n = ScanInteger(text, 0);
  if (n.base == 10 || n.negative || n.too_big) return LeadingInteger<long long>(text, 0);
  return static_cast<long long>(n.magnitude);
}

}  // namespace

CZELFileUtility::CZELFileUtility() = default;

CZELFileUtility::CZELFileUtility(const char16_t* path, int mode, unsigned char options) {
  ZEL_SetFilePath(path, mode, options);
}

CZELFileUtility::~CZELFileUtility() = default;

bool CZELFileUtility::CanWrite() const {
  return path_[0] != 0 && (mode_ == ZEL_FILE_WRITEMODE || mode_ == ZEL_FILE_READWRITEMODE);
}

bool CZELFileUtility::CanRead() const {
  return path_[0] != 0 && (mode_ == ZEL_FILE_READMODE || mode_ == ZEL_FILE_READWRITEMODE);
}

int CZELFileUtility::ZEL_SetFilePath(const char16_t* path, int mode, unsigned char options) {
  return ZelGuard(
      [&]() -> int {
        ZEL_CHECK(path != nullptr, ZELERROR_PARAMETER);
        // A path longer than the field is refused rather than cut to another file.
        ZEL_CHECK(U16Len(path, kPathCapacity) < kPathCapacity, ZELERROR_PARAMETER);
        U16Copy(path_, kPathCapacity, View(path));
        mode_ = mode;
        fs::path file = PathFromU16(View(path_));
        switch (mode) {
          case ZEL_FILE_WRITEMODE: {
            std::error_code ec;
            if ((options & ZEL_FILE_OPTION_CREATE_NEW) || !fs::exists(file, ec)) {
              ZEL_CHECK_OK(CreateFolders(path_));
              // Written whole under a temporary name, so a reader never sees a
              // half-made file.
              fs::path tmp = file;
              tmp += ".~new" + std::to_string(getpid());
              int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
              ZEL_CHECK(fd >= 0, ZELERROR_SYSTEM);
              const unsigned char bom[2] = {0xFF, 0xFE};
              bool ok = ::write(fd, bom, 2) == 2;
              ok = (::close(fd) == 0) && ok;
              ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
              if (!ok) ::unlink(tmp.c_str());
              ZEL_CHECK(ok, ZELERROR_SYSTEM);
            }
            return ZELERROR_NO_ERROR;
          }
          case ZEL_FILE_READMODE: {
            if (!(options & ZEL_FILE_OPTION_WAIT_END)) return ZELERROR_NO_ERROR;
            const int polls = EndPolls();
            for (int i = 0; i < polls; ++i) {
              bool end = false;
              GetBool(u"FileInfo", u"End", false, end);
              if (end) return ZELERROR_NO_ERROR;
              std::this_thread::sleep_for(kEndPollInterval);
            }
            ZEL_TRACE_CHECK("bEnd == true", ZELERROR_READ_FILE);
            return ZELERROR_READ_FILE;
          }
          case ZEL_FILE_READWRITEMODE:
            return ZELERROR_NO_ERROR;
          default:
            ZEL_TRACE_CHECK("nMode is valid", ZELERROR_PARAMETER);
            return ZELERROR_PARAMETER;
        }
      },
      ZELERROR_MEMORY);
}

int CZELFileUtility::WriteString(const char16_t* section, const char16_t* key,
                                 const char16_t* value, int close_after) {
  return ZelGuard(
      [&]() -> int {
        ZEL_CHECK(CanWrite(), ZELERROR_STATE);
        ZEL_CHECK(section != nullptr && key != nullptr, ZELERROR_PARAMETER);
        std::u16string k(View(key));
        std::u16string v(View(value));
        // A line break would end the line early and could even make keys
        // (the completion mark) of its own: refused before the file is touched.
        ZEL_CHECK(ProfileCanHold(View(section)) && ProfileCanHold(k) && ProfileCanHold(v),
                  ZELERROR_PARAMETER);
        bool ok = ProfileWrite(PathFromU16(View(path_)), View(section), &k, value ? &v : nullptr);
        ZEL_CHECK(ok, ZELERROR_SYSTEM);
        if (close_after == 1) return Close();
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_MEMORY);
}

int CZELFileUtility::WriteInt(const char16_t* section, const char16_t* key, int value,
                              int close_after) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", value);
  return WriteString(section, key, Ascii(buf).c_str(), close_after);
}

int CZELFileUtility::WriteBool(const char16_t* section, const char16_t* key, bool value,
                               int close_after) {
  return WriteInt(section, key, value ? 1 : 0, close_after);
}

int CZELFileUtility::WriteInt64(const char16_t* section, const char16_t* key, long long value,
                                int close_after) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(value));
  return WriteString(section, key, Ascii(buf).c_str(), close_after);
}

int CZELFileUtility::GetString(const char16_t* section, const char16_t* key, const char16_t* def,
                               char16_t* out, int size) {
  return ZelGuard(
      [&]() -> int {
        ZEL_CHECK(CanRead(), ZELERROR_STATE);
        ZEL_CHECK(out != nullptr, ZELERROR_PARAMETER);
        ZEL_CHECK(size > 0, ZELERROR_PARAMETER);
        out[0] = 0;
        ZEL_CHECK(section != nullptr && key != nullptr, ZELERROR_PARAMETER);
        auto v = ProfileGet(PathFromU16(View(path_)), View(section), View(key));
        std::u16string_view text = v ? std::u16string_view(*v) : View(def);
        U16Copy(out, static_cast<std::size_t>(size), text);
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_MEMORY);
}

int CZELFileUtility::GetInt(const char16_t* section, const char16_t* key, int def, int& out) {
  out = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", def);
  char16_t text[512];
  int rc = GetString(section, key, Ascii(buf).c_str(), text, 512);
  if (rc != ZELERROR_NO_ERROR) return rc;
  out = LeadingInteger<int>(View(text));
  return ZELERROR_NO_ERROR;
}

int CZELFileUtility::GetBool(const char16_t* section, const char16_t* key, bool def, bool& out) {
  int v = 0;
  int rc = GetInt(section, key, def ? 1 : 0, v);
  out = v != 0;
  return rc;
}

int CZELFileUtility::GetInt64(const char16_t* section, const char16_t* key, long long def,
                              long long& out) {
  char16_t text[32];
  text[0] = 0;
  int rc = GetString(section, key, u"", text, 32);
  if (rc != ZELERROR_NO_ERROR || text[0] == 0) {
    ZEL_TRACE_MSG("", "error:%d", rc);
    out = def;
    return rc;
  }
  out = Int64Value(View(text));
  return rc;
}

int CZELFileUtility::CreateFolders(const char16_t* path) {
  return ZelGuard(
      [&]() -> int {
        ZEL_CHECK(path != nullptr, ZELERROR_PARAMETER);
        fs::path folder = PathFromU16(View(path)).parent_path();
        if (folder.empty()) return ZELERROR_NO_ERROR;
        std::string s = folder.string();
        for (std::size_t i = 1; i <= s.size(); ++i) {
          if (i != s.size() && s[i] != '/') continue;
          std::string part = s.substr(0, i);
          struct stat st;
          if (::stat(part.c_str(), &st) == 0) continue;
          if (::mkdir(part.c_str(), 0775) != 0 && errno != EEXIST) {
            ZEL_TRACE_CHECK("CreateDirectory( wstrWorkPath, NULL ) != FALSE", ZELERROR_SYSTEM);
            return ZELERROR_SYSTEM;
          }
        }
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_MEMORY);
}

int CZELFileUtility::EndPolls() { return end_polls.load(std::memory_order_relaxed); }

void CZELFileUtility::SetEndPolls(int polls) { end_polls.store(polls, std::memory_order_relaxed); }

int CZELFileUtility::Close() {
  return ZelGuard(
      [&]() -> int {
        WriteBool(u"FileInfo", u"End", true, 0);
        CZELFileUtility check;
        if (check.ZEL_SetFilePath(path_, ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END) != 0) {
          ZEL_TRACE_CHECK("nRetSub == ZELERROR_NO_ERROR", ZELERROR_READ_FILE);
          return ZELERROR_READ_FILE;
        }
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_MEMORY);
}
