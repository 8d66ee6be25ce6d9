#pragma once
// Reading of "file:" URLs into file paths: "file:///C:/dir/x.icc" gives
// "C:\dir\x.icc", "file:///dir/x.icc" gives "/dir/x.icc", a share
// "file://server/share/x.icc" gives "\\server\share\x.icc"; %XX escapes are
// decoded as UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/support/hresult.h"

// E_INVALIDARG for a null argument or a text that is no file URL (or whose
// escapes are broken); E_FAIL when the path (with its terminator) does not
// fit into size characters. The path is written only on success.
zel::drv::HResult PathCreateFromUrlW(const char16_t* url, char16_t* path, std::uint32_t* size);

// The last element of a path, split at "/" and "\", when the path is
// absolute (a drive letter or a single leading "/"); empty otherwise.
std::u16string AbsolutePathFileName(std::u16string_view path);
