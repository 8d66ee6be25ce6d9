#pragma once
// The user a process works for. There are no logon sessions here: the user
// of the active console session is the user the process runs as, and
// impersonating a user's token changes nothing.
#include <cstdint>
#include <string>

namespace zel {

// "S-1-5-21-0-0-0-<uid>" for the process's user.
std::u16string ProcessUserSid();
// The process's user name (from the system's user database, else the uid in decimal).
std::u16string ProcessUserName();

inline constexpr std::uint32_t kNoConsoleSession = 0xFFFFFFFFu;
// The active console session: always session 1.
std::uint32_t ActiveConsoleSessionId();
// The SID of the user of a session; false for kNoConsoleSession.
bool SessionUserSid(std::uint32_t session, std::u16string* sid);
// Impersonation of a session's user: accepted, no effect.
bool ImpersonateSessionUser(std::uint32_t session);
bool RevertToSelf();

// The administrator test: the process runs as root (euid 0) or as the
// owner of the machine root.
bool IsUserAdministrator();

}  // namespace zel
