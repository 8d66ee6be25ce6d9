#pragma once
// Access codes kept as registry values under the installer key: a salt and
// a PBKDF2-SHA256 hash, "<salt hex>:<hash hex>". A missing value stands for
// the code the product ships with, itself kept only as such a value.
#include <string>

inline constexpr int kAccessCodeIterations = 100000;

// Whether the code hashes to the stored value (or the shipped one when the
// registry holds none); hashes are compared in constant time.
bool AccessCodeMatches(const std::u16string& code, const char16_t* value_name, const char* shipped_value);

// The value text of a code with the given salt (hex); empty when the hash
// cannot be made.
std::string MakeAccessCodeValue(const std::u16string& code, const std::string& salt_hex);
