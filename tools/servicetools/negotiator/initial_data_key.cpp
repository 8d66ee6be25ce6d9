#include "tools/servicetools/negotiator/initial_data_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/text.h"
#include "platform/trace.h"

bool ReadInitialDataKey(const std::filesystem::path& folder, std::u16string* password) {
  const std::filesystem::path file = folder / kInitialDataKeyFile;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ZEL_TRACE_MSG("ReadInitialDataKey", "No key file \"%s\".\n", file.c_str());
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 && st.st_size < 256;
  if (!ok) ZEL_TRACE_MSG("ReadInitialDataKey", "Key file refused \"%s\".\n", file.c_str());
  std::string text;
  if (ok) {
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ok = n > 0;
    if (ok) text.assign(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  ok = text.size() == 16 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
  if (!ok) return false;
  *password = zel::ToUtf16(text);
  return true;
}
