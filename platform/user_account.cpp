#include "platform/user_account.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"

namespace zel {

std::u16string ProcessUserSid() { return ToUtf16("S-1-5-21-0-0-0-" + std::to_string(::geteuid())); }

std::u16string ProcessUserName() {
  uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
      found->pw_name[0])
    return ToUtf16(found->pw_name);
  return ToUtf16(std::to_string(uid));
}

std::uint32_t ActiveConsoleSessionId() { return 1; }

bool SessionUserSid(std::uint32_t session, std::u16string* sid) {
  if (session == kNoConsoleSession || !sid) return false;
  *sid = ProcessUserSid();
  return true;
}

bool ImpersonateSessionUser(std::uint32_t session) { return session != kNoConsoleSession; }

bool RevertToSelf() { return true; }

bool IsUserAdministrator() {
  const uid_t uid = ::geteuid();
  if (uid == 0) return true;
  struct stat st {};
  return ::stat(MachineRoot().c_str(), &st) == 0 && st.st_uid == uid;
}

}  // namespace zel
