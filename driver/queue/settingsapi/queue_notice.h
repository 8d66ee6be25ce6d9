#pragma once
// The setting notice the queue's settings API reports after reading or
// applying an instance's settings, and its text for the message buffer.
#include <cstdint>
#include <string>

class CData;

namespace zel::drvqueue {

inline constexpr std::uint32_t kNoticeDrying = 2256, kNoticeBorderless = 2262, kNoticeBorderlessMore = 2263,
                                kNoticeBottomMargin = 2255;
// The characters of the message buffer, its terminator included.
inline constexpr std::size_t kMessageChars = 1024;

// The notice of the settings in force (0 none); media gets the media code
// of a notice that names one.
std::uint32_t CurrentNotice(CData& d, std::uint32_t* media);

// The notice's text from the resource module: 2262 with 2263 after it,
// 2256 with the media's name for "%s", any other its own text, none an
// empty text; every line break a blank. 0, or 10 when a text is missing.
std::int32_t NoticeText(CData& d, void* text_module, std::u16string* text);

// text cut to fit a buffer of kMessageChars with its terminator.
void FitMessage(const std::u16string& text, char16_t* buffer);

}  // namespace zel::drvqueue
