#pragma once
// Where a received file goes: its name (which may name one subfolder)
// below the receive folder, and the folder check made before it is written.
#include <filesystem>
#include <string_view>

// The target of a received file name below the folder's text (the folder
// itself when the text ends in a separator). -7006 without a folder; -1004
// for a name with a drive or share prefix, a ".." part, or leading out of
// the folder.
int ZELComReceiveTarget(std::u16string_view folder, std::u16string_view name, std::filesystem::path* target);

// -1004 empty, -7008 the path exists; else its parent is created as one
// folder when missing (-7007 when that fails) and 0.
int CreateOutPutFolder(const std::filesystem::path& path);
