#pragma once
// Paths of files the control PC sent: LinkPeer stores each in the receive
// folder, and the control PC names it by its own path. Only the plain file
// name of that path is used, so that nothing outside the receive folder is
// ever named.
#include <cstddef>
#include <string>
#include <string_view>

// The folder joined with the file name part (after the last separator of
// either kind) of sent, a text of at most chars characters ended within
// them. False when the text is not ended within its field or its name is
// empty, "." or "..".
bool JoinReceivedFileName(std::u16string_view folder, const char16_t* sent, std::size_t chars, std::u16string* out);
