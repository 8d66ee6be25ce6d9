#pragma once
// The result text of a printer reply and its code.
#include <string>
#include <string_view>

class IPrtCtrlCmdIF;

inline constexpr int kReplyMissing = -9004;

// The reply's "Result" field as text; -9004 when there is no reply, no such
// field, or the field holds nothing (also when a cut reply never reached it).
int GetReplyResult(IPrtCtrlCmdIF* reply, std::string& text);

// "OK" 0, "NA" -9011, "BUSY" -9012, any other text -9010.
int ResultText2Code(std::string_view text);
