/*
 * Checks an access code against a salted PBKDF2-SHA256 value and makes such values. The check
 * takes the registry text or the shipped fallback, splits it at the colon, decodes both halves
 * from hex, hashes the candidate code with that salt and compares. Making a value runs the same
 * derivation and writes the form the check reads, so the two must change together.
 */
#include "common/access_code_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "common/module_path.h"
#include "common/registry_string.h"
#include "platform/text.h"

namespace {

constexpr int kHashBytes = 32;

// Two digits of either case make one byte: "3f" gives 3 * 16 + 15 = 63. Empty text succeeds with
// no bytes, so callers test for an empty salt themselves.
bool FromHex(const std::string& text, std::vector<std::uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = text[i + k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(kDigits[bytes[i] >> 4]);
    s.push_back(kDigits[bytes[i] & 15]);
  }
  return s;
}

// The iteration count is not part of the stored text, so changing it stops existing values from
// matching.
bool Hash(const std::u16string& code, const std::vector<std::uint8_t>& salt, std::uint8_t* out) {
  const std::string utf8 = zel::ToUtf8(code);
  return PKCS5_PBKDF2_HMAC(utf8.data(), static_cast<int>(utf8.size()), salt.data(), static_cast<int>(salt.size()),
                           kAccessCodeIterations, EVP_sha256(), kHashBytes, out) == 1;
}

// The stored value, or the shipped one when the value is missing.
std::string StoredValue(const char16_t* name, const char* shipped) {
  char16_t value[kZELRegistryStringChars] = {};
  // A failed read and an empty value both count as missing.
  if (ZELUtilReadRegistryString(kZELInstallerKey, name, value, 0) != 0 || value[0] == 0) return shipped;
  return zel::ToUtf8(value);
}

bool Matches(const std::u16string& code, const std::string& stored) {
  const std::size_t colon = stored.find(':');
  std::vector<std::uint8_t> salt, want;
  // The exact hash length matters because the comparison below reads kHashBytes from want.
  if (colon == std::string::npos || !FromHex(stored.substr(0, colon), &salt) ||
      !FromHex(stored.substr(colon + 1), &want) || salt.empty() || want.size() != kHashBytes)
    return false;
  std::uint8_t got[kHashBytes];
  if (!Hash(code, salt, got)) return false;
  const bool equal = CRYPTO_memcmp(got, want.data(), kHashBytes) == 0;
  OPENSSL_cleanse(got, sizeof got);
  return equal;
}

}  // namespace

bool AccessCodeMatches(const std::u16string& code, const char16_t* value_name, const char* shipped_value) {
  return Matches(code, StoredValue(value_name, shipped_value));
}

std::string MakeAccessCodeValue(const std::u16string& code, const std::string& salt_hex) {
  std::vector<std::uint8_t> salt;
  if (!FromHex(salt_hex, &salt) || salt.empty()) return {};
  std::uint8_t hash[kHashBytes];
  if (!Hash(code, salt, hash)) return {};
  // The salt is encoded again from its bytes, so "AB" comes out as "ab".
  return ToHex(salt.data(), salt.size()) + ":" + ToHex(hash, kHashBytes);
}
