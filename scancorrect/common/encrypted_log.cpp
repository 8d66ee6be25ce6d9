#include "scancorrect/common/encrypted_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"

namespace scancorrect {
namespace {

// A log name is a plain file name: it must not lead out of the folders.
bool PlainName(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr ||
      std::strchr(name, '\\') != nullptr) {
    return false;
  }
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

CEncryptedLog::CEncryptedLog(const char* log_folder, const char* work_folder, std::string phrase)
    : CLog(log_folder), work_folder_(work_folder != nullptr ? work_folder : ""), phrase_(std::move(phrase)) {}

CEncryptedLog::~CEncryptedLog() {
  CloseLog();
  CloseOpeLog();
  // Left only when a copy could not be encrypted back; then it stays.
  if (!plain_folder_.empty()) ::rmdir(plain_folder_.c_str());
}

int CEncryptedLog::Open(std::atomic<int>& fd, std::string* remembered, const char* name, bool create,
                        int fail_code) {
  if (!PlainName(name) || folder_[0] == '\0') return fail_code;
  if (plain_folder_.empty() && !MakePrivateFolder(work_folder_.c_str(), &plain_folder_)) return fail_code;
  // An open file is brought up to date first, so nothing written is lost.
  if (fd.load() >= 0) {
    if (int rc = Close(fd, *remembered, fail_code)) return rc;
  }
  *remembered = name;
  const std::string source = std::string(folder_) + name;
  const std::string plain = plain_folder_ + name;
  if (source.size() >= kFolderSize || plain.size() >= kFolderSize) return fail_code;
  // A copy left by a failed close is newer than the log: it is taken as it is.
  if (::access(plain.c_str(), F_OK) != 0 &&
      !TransformWithPhrase(phrase_, kCipherDecrypt, plain.c_str(), source.c_str(), kFileCreateAlways,
                           kFileOpenAlways)) {
    return fail_code;
  }
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (create ? O_TRUNC : 0);
  const int handle = ::open(plain.c_str(), flags, 0600);
  if (handle < 0) {
    ::unlink(plain.c_str());
    return fail_code;
  }
  fd.store(handle);
  return 0;
}

int CEncryptedLog::Close(std::atomic<int>& fd, const std::string& name, int fail_code) {
  const int handle = fd.exchange(-1);
  if (handle < 0) return 0;
  const bool closed = ::close(handle) == 0;
  const std::string plain = plain_folder_ + name;
  const std::string target = std::string(folder_) + name;
  if (!closed || !TransformWithPhrase(phrase_, kCipherEncrypt, target.c_str(), plain.c_str(), kFileCreateAlways,
                                      kFileOpenExisting)) {
    return fail_code;
  }
  ::unlink(plain.c_str());
  return 0;
}

int CEncryptedLog::OpenLog(const char* name, bool create) {
  return Open(log_fd_, &log_name_, name, create, kLogOpenFailed);
}

int CEncryptedLog::OpenOpeLog(const char* name, bool create) {
  return Open(ope_fd_, &ope_name_, name, create, kOpeLogOpenFailed);
}

int CEncryptedLog::CloseLog() { return Close(log_fd_, log_name_, kLogWriteFailed); }

int CEncryptedLog::CloseOpeLog() { return Close(ope_fd_, ope_name_, kOpeLogWriteFailed); }

}  // namespace scancorrect
