#pragma once
// ServiceConsole's request: the command line read into a printer, an
// operation and a user level, corrected against the saved printers and
// turned into the 24-byte record the selection window takes.
#include <cstdint>
#include <string>

class CDataInterface;

namespace servicecons {

// The launch request record: six little-endian int32.
struct SCtrlData {
  std::int32_t kind;
  std::int32_t printer;
  std::int32_t level;
  std::int32_t select_visible;
  std::int32_t info_visible;
  std::int32_t maintenance_visible;
};
static_assert(sizeof(SCtrlData) == 24);

struct CommandRequest {
  std::int32_t printer = 0;
  std::u16string operation = u"main";
  std::u16string level_text = u"operator";
};

// Reads the arguments after the program name; 0, or -1 with its trace.
int ParseCommandLine(const std::u16string& arguments, CommandRequest* out);
// The level of a level word; 0 for any other text.
int UserLevelOfText(const std::u16string& text);
// Whether the level asks the access code.
bool LevelAsksAccessCode(int level);
// The record of an operation word; false for any other word.
bool MakeLaunchRequest(const std::u16string& operation, std::int32_t printer, int level, SCtrlData* out);
// Corrects the request by the saved printers (listed, count of them);
// false when the printers cannot be read (null list).
bool CorrectRequest(const std::uint8_t* saved, int count, CommandRequest* request);

}  // namespace servicecons
