#pragma once
// The error reference table: an ini-style UTF-16 file telling for every
// printer error code how it is presented (level, dialog type, messages,
// buttons, image, factor). One section per code ("%d"), the shared message
// table "ErrorMessage" (keys "<code>.<name>") and the default button texts
// of section "BUTTON" (keys "<button code>").
#include <cstdint>
#include <string>

struct ErrorRefInfo {
  std::int32_t nErrorCode;
  std::int32_t nLevel;
  char16_t szErrorID[16];
  std::int32_t nDialogType;
  std::int32_t nBeep;
  std::int32_t nLogSave;
  std::int32_t nDisplay;
  std::int32_t nMessageCount;
  char16_t szMessage[3][256];
  std::int32_t nButtonCount;
  char16_t szButtonString[4][256];
  std::int32_t nDefaultButton;
  std::uint8_t byButtonCode[4];
  std::int32_t nReplyNotice;
  char16_t szImagePath[260];
  char16_t szFactor[256];
};

class CRefTable {
 public:
  // An empty path stands for the table file of module ID 21.
  explicit CRefTable(std::u16string path = {});
  virtual ~CRefTable();

  // Fills an empty path from module ID 21 and checks that the file opens:
  // 0, the resolver's code, or -1002.
  int CheckFile();
  // The full section of the code: 0 (also a cleared record for a button
  // count outside 0 to 4), -1002 without a section, or a read's code.
  int GetErrorInfo(ErrorRefInfo* record, std::int32_t code);
  // The code's entries of section "ErrorMessage"; button texts that are
  // missing come from section "BUTTON" of the module-21 file.
  int GetErrorMessage(ErrorRefInfo* record, std::int32_t code);
  // Section "BUTTON", key "%d" of the button code, into 256 characters:
  // 0, -1004 for a null output, -1002 without the section.
  int GetButtonString(std::int32_t button_code, char16_t* out);
  // The same keyed read ("%d" of the key, default "ERR_GET") in any section.
  int GetSectionString(const char16_t* section, std::int32_t key, char16_t* out);

  const std::u16string& Path() const { return path_; }

 private:
  int ResolvePath();

  std::u16string path_;
};
