/*
 * Decrypts one file into a fresh private folder that lasts as long as the object; an empty folder_
 * tells the destructor that there is nothing to remove.
 */
#include "scancorrect/common/decrypted_copy.h"

#include <unistd.h>

#include <cstring>

#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"

namespace scancorrect {
namespace {

bool PlainName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
         std::strchr(name, '\\') == nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

// source_ is built before any check, so a caller can still report the path when no copy was made.
DecryptedCopy::DecryptedCopy(const std::string& phrase, const char* work_folder, const char* source_folder,
                             const char* name, std::size_t path_limit)
    : source_(std::string(source_folder != nullptr ? source_folder : "") + (name != nullptr ? name : "")) {
  if (!PlainName(name) || !MakePrivateFolder(work_folder, &folder_)) {
    folder_.clear();
    return;
  }
  plain_ = folder_ + name;
  // The folder is new, so the copy is a new file there.
  made_ = source_.size() < path_limit && plain_.size() < path_limit &&
          TransformWithPhrase(phrase, kCipherDecrypt, plain_.c_str(), source_.c_str(), kFileCreateNew,
                              kFileOpenExisting);
}

// Also runs after a failed transform; the copy goes first because rmdir removes only an empty
// folder.
DecryptedCopy::~DecryptedCopy() {
  if (folder_.empty()) return;
  ::unlink(plain_.c_str());
  ::rmdir(folder_.c_str());
}

void CopyWorkFolder(char* dst, std::size_t size, const char* src) {
  if (src == nullptr) return;
  const std::size_t n = strnlen(src, size);
  // Leaves room for '/' and the terminator: with size 260, 258 characters pass and 259 do not.
  if (n + 1 >= size) return;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  if (n == 0 || src[n - 1] != '/') std::strcat(dst, "/");
}

}  // namespace scancorrect
