#pragma once
// A plain copy of one encrypted parameter file for the loaders: decrypted
// into a private folder (mode 0700, unique name) below a work folder, and
// removed with that folder when the copy goes, whatever was read from it.
#include <cstddef>
#include <string>

#include "scancorrect/common/log.h"

namespace scancorrect {

// No limit on the copy's paths.
inline constexpr std::size_t kNoPathLimit = static_cast<std::size_t>(-1);

class DecryptedCopy {
 public:
  // Decrypts source_folder + name with phrase. Not made when name is not a
  // plain file name, no private folder can be made, the source or the
  // copy's path reaches path_limit characters, or the transform fails.
  DecryptedCopy(const std::string& phrase, const char* work_folder, const char* source_folder, const char* name,
                std::size_t path_limit);
  ~DecryptedCopy();
  DecryptedCopy(const DecryptedCopy&) = delete;
  DecryptedCopy& operator=(const DecryptedCopy&) = delete;

  bool Made() const { return made_; }
  // The private folder with its trailing '/'.
  const std::string& Folder() const { return folder_; }
  // The encrypted file's path.
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
  std::string folder_;
  std::string plain_;
  bool made_ = false;
};

// A loader on the decrypted copy of name: load(folder of the copy), or,
// when the copy cannot be made, missing_code reported under function (to
// log, where there is one).
template <typename Load>
int LoadDecrypted(const std::string& phrase, const char* work_folder, const char* source_folder, const char* name,
                  std::size_t path_limit, CLog* log, const char* function, int missing_code, Load&& load);

// Whether the file decrypts into a copy that read(folder of the copy)
// reads with 0: any file decrypts into something, so only such a read
// shows that it was encrypted.
template <typename Read>
bool ReadsDecrypted(const std::string& phrase, const char* work_folder, const char* source_folder, const char* name,
                    Read&& read) {
  const DecryptedCopy copy(phrase, work_folder, source_folder, name, kNoPathLimit);
  return copy.Made() && read(copy.Folder().c_str()) == 0;
}

// The work folder of a session state into dst (size bytes) with its
// trailing '/'; dst stays as it is when the text and the '/' do not fit
// with room to spare.
void CopyWorkFolder(char* dst, std::size_t size, const char* src);

template <typename Load>
int LoadDecrypted(const std::string& phrase, const char* work_folder, const char* source_folder, const char* name,
                  std::size_t path_limit, CLog* log, const char* function, int missing_code, Load&& load) {
  const DecryptedCopy copy(phrase, work_folder, source_folder, name, path_limit);
  if (!copy.Made()) {
    return log != nullptr ? log->WriteLog(function, missing_code, "  Details : %s", copy.Source().c_str())
                          : missing_code;
  }
  return load(copy.Folder().c_str());
}

}  // namespace scancorrect
