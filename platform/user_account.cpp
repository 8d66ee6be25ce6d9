/*
 * Describes the process's user from its effective uid: the SID text is built from the number, and
 * the name comes from the password database and is kept until the uid changes. The session,
 * impersonation and revert calls give fixed answers and change no state.
 */
#include "platform/user_account.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"

namespace zel {

std::u16string ProcessUserSid() { return ToUtf16("S-1-5-21-0-0-0-" + std::to_string(::geteuid())); }

namespace {

std::u16string UserNameOf(uid_t uid) {
  // sysconf may give -1 for no fixed limit, hence the fallback size.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when no entry matches, so found is tested too.
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
      found->pw_name[0])
    return ToUtf16(found->pw_name);
  return ToUtf16(std::to_string(uid));
}

}  // namespace

// Looked up once per effective user: the user database is read from files.
std::u16string ProcessUserName() {
  struct Kept {
    std::mutex mutex;
    bool known = false;
    uid_t uid = 0;
    std::u16string name;
  };
  // Never deleted, so calls during static destruction still find a live mutex.
  static auto* kept = new Kept;
  const uid_t uid = ::geteuid();
  {
    std::lock_guard<std::mutex> hold(kept->mutex);
    if (kept->known && kept->uid == uid) return kept->name;
  }
  // Looked up outside the lock: two threads may both do the work, and the later store wins.
  std::u16string name = UserNameOf(uid);
  std::lock_guard<std::mutex> hold(kept->mutex);
  kept->known = true;
  kept->uid = uid;
  kept->name = name;
  return name;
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
