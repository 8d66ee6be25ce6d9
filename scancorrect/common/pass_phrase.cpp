/*
 * Reads two phrases from an ini file through CProfile and runs single files through CFileCipher
 * with a key derived from a phrase. Loading does not check the form of a phrase; IsParameterPhrase
 * and IsLogPhrase are separate calls for that.
 */
#include "scancorrect/common/pass_phrase.h"

#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/profile.h"

namespace scancorrect {
namespace {

// Does no bounds check of its own: the callers compare size() first, and && keeps this from
// running on a shorter string. The cast matters because isalpha is undefined for negative char
// values.
bool Letters(const std::string& s, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (std::isalpha(static_cast<unsigned char>(s[i])) == 0) return false;
  }
  return true;
}

}  // namespace

bool IsParameterPhrase(const std::string& p) {
  return p.size() == 9 && Letters(p, 0, 3) && p[3] == '-' && Letters(p, 4, 5);
}

bool IsLogPhrase(const std::string& p) {
  return p.size() == 5 && Letters(p, 0, 4) && std::isdigit(static_cast<unsigned char>(p[4])) != 0;
}

bool LoadPassPhrases(const char* folder, PassPhrases* phrases) {
  return LoadPassPhrases(folder, phrases, "PARAMETER");
}

bool LoadPassPhrases(const char* folder, PassPhrases* phrases, const char* parameter_key) {
  *phrases = PassPhrases{};
  if (folder == nullptr) return false;
  CProfile profile;
  // The name is appended directly, so folder must end in '/': "data/" gives "data/ScanCipher.ini".
  const std::string path = std::string(folder) + kPassPhraseFile;
  if (profile.SetFile(path.c_str()) == 0) return false;
  // Both reads run before the results are combined; joined in one || expression, a found parameter
  // phrase would skip the log phrase.
  const bool parameter = profile.ReadValue("PASSPHRASE", parameter_key, &phrases->parameter);
  const bool log = profile.ReadValue("PASSPHRASE", "LOG", &phrases->log);
  return parameter || log;
}

bool TransformWithPhrase(const std::string& phrase, int direction, const char* output, const char* input,
                         int output_mode, int input_mode) {
  if (phrase.empty()) return false;
  CFileCipher cipher;
  cipher.SetParams(kCipherProvider, kCipherProviderRsaFull, kCipherHashSha1, kCipherRc4, kCipherKey128);
  if (!cipher.DeriveKey(phrase.c_str())) return false;
  return cipher.TransformFile(direction, output, input, output_mode, input_mode);
}

bool MakePrivateFolder(const char* parent, std::string* path) {
  path->clear();
  if (parent == nullptr || parent[0] == '\0') return false;
  std::string base(parent);
  if (base.back() != '/') base += '/';
  base += "qscn-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) return false;
  *path = std::string(name.data()) + "/";
  return true;
}

}  // namespace scancorrect
