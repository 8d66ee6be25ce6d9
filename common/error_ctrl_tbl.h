#pragma once
// The error control table: the handling rules of every printer error code
// (reply, automatic recovery, retry, sorter, addressee, buttons, help file),
// loaded once per process from the error table file.
#include <cstdint>
#include <map>
#include <mutex>

struct SZELErrorControlInfo {
  int32_t nErrorCode;
  bool bReplyNotice;
  bool bAutoRecovery;
  bool bInvalidAutoRetry;
  bool bSorterUp;
  bool bForRequester;
  bool bKeepOn;
  bool bSelfEventOff;
  int32_t nButtonCode1;
  int32_t nButtonCode2;
  int32_t nButtonCode3;
  int32_t nButtonCode4;
  char16_t strHelpFile[64];
};

class CZELErrorCtrlTbl {
 public:
  // The process's table, made on first use.
  static CZELErrorCtrlTbl* GetInstance();

  CZELErrorCtrlTbl() = default;
  virtual ~CZELErrorCtrlTbl();
  CZELErrorCtrlTbl(const CZELErrorCtrlTbl&) = delete;
  CZELErrorCtrlTbl& operator=(const CZELErrorCtrlTbl&) = delete;

  // Fills the table from the file. 0; -1000 when the table is
  // not empty; -1002 when the file gives no record or has a syntax error
  // (records completed before it stay).
  virtual int Load(const char16_t* path);
  // Copy of the code's record; -1004 when the code is not in the table.
  virtual int Get(int code, SZELErrorControlInfo& out);
  // True when the code is in the table and one of its buttons is 90.
  virtual bool HasButton90(int code);
  virtual void Clear();

 private:
  int LoadLocked(const char16_t* path);

  std::map<int, SZELErrorControlInfo> table_;
  std::mutex lock_;
};
