#pragma once
// Opens the help topic of a printer event: the language comes from the
// maintenance settings file, the help file from the module directory file
// and the topic from the error control table; the help viewer is started on
// a thread of its own so that the event reply returns at once.
#include <cstdint>
#include <string>

class CZELClientHelpCommon {
 public:
  CZELClientHelpCommon() = default;
  virtual ~CZELClientHelpCommon() = default;

  // 0 when the help thread was started, else a code.
  virtual int ShowHelp(std::int32_t event_id);
  int BuildTopicPath(std::u16string& out, std::int32_t event_id);
  int RefreshHelpFile();
  // 0 in out when the settings file has not been written since last read.
  int ReadLanguage(std::int32_t& out);
  static void ShowHelpThread(std::u16string path);

  const std::u16string& HelpFilePath() const { return help_file_; }

 private:
  std::u16string help_file_;
  std::int64_t stamp_ = 0;
};
