#pragma once
// A session log kept encrypted on disk. Opening a log file decrypts it from
// the log folder into a plain copy in a private folder (mode 0700, unique
// name) below the work folder and writes to the copy; closing encrypts the
// copy back over the log (temporary name, then rename) and deletes it. A
// failed encryption keeps the old log and the plain copy.
#include <string>

#include "scancorrect/common/log.h"

namespace scancorrect {

class CEncryptedLog : public CLog {
 public:
  // Folders with their trailing '/'; phrase is the log pass phrase.
  CEncryptedLog(const char* log_folder, const char* work_folder, std::string phrase);
  ~CEncryptedLog() override;

  // 55 / 13 when the log cannot be decrypted or its copy opened.
  int OpenLog(const char* name, bool create) override;
  int OpenOpeLog(const char* name, bool create) override;
  // 56 / 14 when the copy cannot be encrypted back.
  int CloseLog() override;
  int CloseOpeLog() override;

  // The private folder of the plain copies (empty before the first open).
  const std::string& PlainFolder() const { return plain_folder_; }

 private:
  int Open(std::atomic<int>& fd, std::string* remembered, const char* name, bool create, int fail_code);
  int Close(std::atomic<int>& fd, const std::string& name, int fail_code);

  std::string work_folder_;
  std::string phrase_;
  std::string plain_folder_;
  std::string log_name_;
  std::string ope_name_;
};

}  // namespace scancorrect
