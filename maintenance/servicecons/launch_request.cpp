/*
 * Reads the launcher's arguments into a CommandRequest, adjusts it to the saved printers and
 * builds the SCtrlData for an operation word. The caller runs ParseCommandLine first, then
 * CorrectRequest on the same request, then MakeLaunchRequest. Parsing lowercases each piece, while
 * the two word tables are matched exactly, so words must reach them in lower case. The functions
 * share only constant tables; results go through the out parameters.
 */
#include "maintenance/servicecons/launch_request.h"

#include <cstring>

#include "maintenance/core/data_interface.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace servicecons {

namespace {

constexpr const char* kMethod = "ParseCommandLine";

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// Leading blanks and a sign, then decimal digits; 0 without digits.
std::int32_t DecimalValue(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Capping at every digit keeps the next multiplication within 64 bits, however long the text.
    // 2147483648 is kept here because it is valid once negated: "-99999999999" gives -2147483648,
    // and "99999999999" is cut to 2147483647 below.
    if (value > 0x80000000LL) value = 0x80000000LL;  // saturates like the C library
  }
  if (negative) value = -value;
  if (value > 0x7fffffffLL) value = 0x7fffffffLL;
  return static_cast<std::int32_t>(value);
}

struct Operation {
  const char16_t* word;
  SCtrlData record;  // printer and level filled in later
};
// The words must be lower case. The second and third numbers of each record are placeholders that
// MakeLaunchRequest overwrites.
constexpr Operation kOperations[] = {
    {u"main", {0, 0, 0, 0, 2, 2}},        {u"pre", {1, 0, 0, 2, 2, 2}},      {u"post", {2, 0, 0, 2, 2, 2}},
    {u"information", {3, 0, 0, 2, 0, 2}}, {u"setting", {4, 0, 0, 2, 2, 0}},
};

struct Level {
  const char16_t* word;
  int level;
};
constexpr Level kLevels[] = {
    {u"operator", 1}, {u"administrator", 2}, {u"service", 3}, {u"passadmin", 92}, {u"passservice", 93},
};

}  // namespace

int UserLevelOfText(const std::u16string& text) {
  for (const Level& l : kLevels)
    if (text == l.word) return l.level;
  return 0;
}

bool LevelAsksAccessCode(int level) { return level != 1; }

bool MakeLaunchRequest(const std::u16string& operation, std::int32_t printer, int level, SCtrlData* out) {
  for (const Operation& o : kOperations) {
    if (operation != o.word) continue;
    *out = o.record;
    out->printer = printer;
    out->level = level;
    return true;
  }
  return false;
}

int ParseCommandLine(const std::u16string& arguments, CommandRequest* out) {
  bool operation_given = false;
  bool level_given = false;
  std::size_t start = 0;
  // The bound includes size() so that an empty rest is still a valid substr start; the next start
  // is then size() + 1, which ends the loop. Doubled blanks give empty pieces, which are skipped.
  while (start <= arguments.size()) {
    std::size_t end = arguments.find(u' ', start);
    if (end == std::u16string::npos) end = arguments.size();
    const std::u16string piece = Lower(arguments.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    // An option is exactly three characters with its colon, so "/f" alone stays two characters
    // long and falls to the unknown branch.
    const std::u16string option = piece.substr(0, 3);
    const std::u16string value = piece.size() > 3 ? piece.substr(3) : std::u16string();
    if (option == u"/p:") {
      if (value.empty()) {
        ZEL_TRACE_MSG(kMethod, "/p: does not specify printer ID.");
        return -1;
      }
      // Only an empty value is refused: "abc" becomes 0 and "12x" becomes 12. A repeated option
      // overwrites the earlier one.
      out->printer = DecimalValue(value);
    } else if (option == u"/f:") {
      out->operation = value;
      operation_given = true;
    } else if (option == u"/u:") {
      out->level_text = value;
      level_given = true;
    } else {
      ZEL_TRACE_MSG(kMethod, "Unknown option string in the command line \"%s\"", zel::ToUtf8(option).c_str());
      return -1;
    }
  }
  if (operation_given) {
    SCtrlData probe{};
    // Only the word is tested here; printer 0 and level 1 are fillers and the probe is dropped. An
    // empty value after "/f:" fails too.
    if (!MakeLaunchRequest(out->operation, 0, 1, &probe)) {
      ZEL_TRACE_MSG(kMethod, "Invalid operation string in the command line \"%s\"",
                    zel::ToUtf8(out->operation).c_str());
      return -1;
    }
  } else {
    out->operation = u"main";
  }
  if (level_given) {
    if (UserLevelOfText(out->level_text) == 0) {
      ZEL_TRACE_MSG(kMethod, "Incorrect user level string is found = \"%s\"", zel::ToUtf8(out->level_text).c_str());
      return -1;
    }
  } else {
    out->level_text = u"operator";
  }
  return 0;
}

bool CorrectRequest(const std::uint8_t* saved, int count, CommandRequest* request) {
  // Tested before the count, so a null list is a failure even with count 0, while an empty list is
  // not.
  if (!saved) return false;
  if (count <= 0) {
    request->printer = 0;
    request->operation = u"main";
    return true;
  }
  auto id_of = [saved](int i) {
    std::int32_t id;
    std::memcpy(&id, saved + static_cast<std::size_t>(i) * kSavedPrinterSize, 4);
    return id;
  };
  if (count == 1) {
    // A single saved printer replaces whatever ID was asked for, and the operation is kept.
    request->printer = id_of(0);
    return true;
  }
  bool listed = false;
  // Printer 0 means none was chosen and never matches. With 3 and 8 saved, 8 is kept, but 9 or 0
  // falls back to printer 0 and "main".
  for (int i = 0; i < count && i < kBridgeSlots; ++i) listed = listed || (request->printer != 0 && id_of(i) == request->printer);
  if (!listed) {
    request->printer = 0;
    request->operation = u"main";
  }
  return true;
}

}  // namespace servicecons
