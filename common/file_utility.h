#pragma once
// Ini-file access: one UTF-16 ini file bound with an open mode, typed reads
// and writes of single keys, and the completion mark (FileInfo/End = 1) that
// lets a reader wait until a writer in another process has finished.
// A section, key or value holding a line break (or NUL) is refused with -1004
// before the file is touched: a line of the file cannot hold it.
#include <chrono>
#include <cstdint>

enum ZELFileMode : int {
  ZEL_FILE_NONE = 0,
  ZEL_FILE_READMODE = 1,
  ZEL_FILE_WRITEMODE = 2,
  ZEL_FILE_READWRITEMODE = 3,
};

enum ZELFileOption : unsigned char {
  ZEL_FILE_OPTION_NONE = 0,
  ZEL_FILE_OPTION_CREATE_NEW = 1,  // write mode: create the file anew
  ZEL_FILE_OPTION_WAIT_END = 2,    // read mode: wait for the completion mark
};

class CZELFileUtility {
 public:
  static constexpr int kPathCapacity = 1024;
  // ZEL_FILE_OPTION_WAIT_END looks for the completion mark this often,
  // unless another count was given for the process.
  static constexpr int kEndPolls = 500;
  static constexpr std::chrono::milliseconds kEndPollInterval{10};
  static int EndPolls();
  static void SetEndPolls(int polls);

  CZELFileUtility();
  CZELFileUtility(const char16_t* path, int mode, unsigned char options);
  virtual ~CZELFileUtility();

  virtual int ZEL_SetFilePath(const char16_t* path, int mode, unsigned char options);
  virtual int WriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                          int close_after = 0);
  virtual int WriteInt(const char16_t* section, const char16_t* key, int value, int close_after = 0);
  virtual int WriteBool(const char16_t* section, const char16_t* key, bool value,
                        int close_after = 0);
  virtual int GetString(const char16_t* section, const char16_t* key, const char16_t* def,
                        char16_t* out, int size);
  virtual int GetInt(const char16_t* section, const char16_t* key, int def, int& out);
  virtual int GetBool(const char16_t* section, const char16_t* key, bool def, bool& out);
  virtual int WriteInt64(const char16_t* section, const char16_t* key, long long value,
                         int close_after = 0);
  virtual int GetInt64(const char16_t* section, const char16_t* key, long long def,
                       long long& out);
  virtual int CreateFolders(const char16_t* path);
  virtual int Close();

  const char16_t* GetPath() const { return path_; }
  int GetMode() const { return mode_; }

 private:
  bool CanWrite() const;
  bool CanRead() const;

  char16_t path_[kPathCapacity] = {};
  int mode_ = ZEL_FILE_NONE;
};
