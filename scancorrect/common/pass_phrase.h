#pragma once
// The pass phrases of the encrypted parameter files and logs, and the
// transform of one file with a phrase. The phrases are settings of the
// build, staged beside the library in "ScanCipher.ini":
//   [PASSPHRASE]
//   PARAMETER=<three letters>-<five letters>
//   LOG=<four letters><digit>
// A fixed phrase only hides the text of the files; it does not protect them.
#include <cstddef>
#include <string>

namespace scancorrect {

inline constexpr char kPassPhraseFile[] = "ScanCipher.ini";
// The cipher provider the settings name.
inline constexpr char kCipherProvider[] = "Microsoft Enhanced Cryptographic Provider v1.0";

struct PassPhrases {
  std::string parameter;
  std::string log;
};

// Reads the phrases from <folder>ScanCipher.ini; a missing file or key
// leaves that phrase empty (no key: nothing can be transformed). False when
// neither could be read.
bool LoadPassPhrases(const char* folder, PassPhrases* phrases);
// The same with the parameter phrase under another key (ShadeMapper's
// "SHM_PARAMETER").
bool LoadPassPhrases(const char* folder, PassPhrases* phrases, const char* parameter_key);

// True when the phrases have the forms above.
bool IsParameterPhrase(const std::string& phrase);
bool IsLogPhrase(const std::string& phrase);

// One file through the cipher keyed by phrase (direction kCipherDecrypt or
// kCipherEncrypt, creation modes of file_cipher.h): true when the transform
// ran, false when the key could not be made or a file could not be opened.
bool TransformWithPhrase(const std::string& phrase, int direction, const char* output, const char* input,
                         int output_mode, int input_mode);

// A private folder (mode 0700) of a unique name below parent, for plain
// copies; false when it cannot be made. path receives it with a trailing
// '/'.
bool MakePrivateFolder(const char* parent, std::string* path);

}  // namespace scancorrect
