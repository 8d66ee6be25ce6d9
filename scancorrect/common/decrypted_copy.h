#pragma once
// A plain copy of one encrypted parameter file for the loaders: decrypted
// into a private folder (mode 0700, unique name) below a work folder, and
// removed with that folder when the copy goes, whatever was read from it.
#include <cstddef>
#include <string>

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

// The work folder of a session state into dst (size bytes) with its
// trailing '/'; dst stays as it is when the text and the '/' do not fit
// with room to spare.
void CopyWorkFolder(char* dst, std::size_t size, const char* src);

}  // namespace scancorrect
