#pragma once
// The service tools' access codes: settings kept as registry values under
// the installer key, each a salt and a PBKDF2-SHA256 hash; a missing value
// stands for the code the tool ships with, kept only as such a hash.
#include <string>

enum : int {
  kAccessStartUp = 0,
  kAccessCounterClear = 1,
};

inline constexpr const char16_t* kStartUpCodeValue = u"BoardRestoreStartCode";
inline constexpr const char16_t* kCounterCodeMarkedValue = u"BoardRestoreCounterCodeMarked";
inline constexpr const char16_t* kCounterCodeValue = u"BoardRestoreCounterCode";
// A non-empty value of this name marks the installation for the counter code.
inline constexpr const char16_t* kMarkedInstallationValue = u"NORVO";

// Whether the installer key holds a non-empty "NORVO" value.
bool IsMarkedInstallation();

// Whether the code is the one of the mode; compared as hashes in constant
// time, never traced.
bool AccessCodeAccepted(int mode, const std::u16string& code);
