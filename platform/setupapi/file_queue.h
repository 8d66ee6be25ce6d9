#pragma once
// The setup file queue: copy requests collected, then committed in order
// with a callback asked before and after each copy, on a copy error and
// when a source is missing. Compressed sources (LZ, cabinets) are expanded
// unless the style says not to; every target is replaced through a
// temporary name and a rename, never deleted first. Paths are UTF-16 texts
// with "\" or "/" between their parts.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ui/window/window_types.h"

namespace zel::setupapi {

using ui::BOOL;
using ui::HWND;
using ui::UINT;

struct FileQueue;
using HSPFILEQ = FileQueue*;

inline constexpr std::uint32_t SP_COPY_DELETESOURCE = 0x1;
inline constexpr std::uint32_t SP_COPY_REPLACEONLY = 0x2;
inline constexpr std::uint32_t SP_COPY_NEWER_OR_SAME = 0x4;
inline constexpr std::uint32_t SP_COPY_NOOVERWRITE = 0x8;
inline constexpr std::uint32_t SP_COPY_NODECOMP = 0x10;
inline constexpr std::uint32_t SP_COPY_FORCE_NOOVERWRITE = 0x1000;
inline constexpr std::uint32_t SP_COPY_FORCE_NEWER = 0x2000;

inline constexpr UINT SPFILENOTIFY_STARTQUEUE = 0x1;
inline constexpr UINT SPFILENOTIFY_ENDQUEUE = 0x2;
inline constexpr UINT SPFILENOTIFY_STARTSUBQUEUE = 0x3;
inline constexpr UINT SPFILENOTIFY_ENDSUBQUEUE = 0x4;
inline constexpr UINT SPFILENOTIFY_STARTCOPY = 0xB;
inline constexpr UINT SPFILENOTIFY_ENDCOPY = 0xC;
inline constexpr UINT SPFILENOTIFY_COPYERROR = 0xD;
inline constexpr UINT SPFILENOTIFY_NEEDMEDIA = 0xE;

inline constexpr UINT FILEOP_ABORT = 0;
inline constexpr UINT FILEOP_DOIT = 1;
inline constexpr UINT FILEOP_SKIP = 2;
inline constexpr UINT FILEOP_RETRY = FILEOP_DOIT;
inline constexpr UINT FILEOP_NEWPATH = 4;
inline constexpr UINT FILEOP_COPY = 0;

inline constexpr std::uint32_t kSetupErrorFileNotFound = 2;
inline constexpr std::uint32_t kSetupErrorInvalidHandle = 6;
inline constexpr std::uint32_t kSetupErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kSetupErrorCancelled = 1223;

// Flags is the request's copy style.
struct FILEPATHS_W {
  const char16_t* Target = nullptr;
  const char16_t* Source = nullptr;
  std::uint32_t Win32Error = 0;
  std::uint32_t Flags = 0;
};

struct SOURCE_MEDIA_W {
  const char16_t* Reserved = nullptr;
  const char16_t* Tagfile = nullptr;
  const char16_t* Description = nullptr;
  const char16_t* SourcePath = nullptr;
  const char16_t* SourceFile = nullptr;
  std::uint32_t Flags = 0;
};

// The buffer for a new path (copy error, missing source) holds this many
// characters.
inline constexpr std::size_t kNewPathCharacters = 260;

using PSP_FILE_CALLBACK_W = UINT (*)(void* context, UINT notification, std::uintptr_t param1,
                                     std::uintptr_t param2);

// The last error of this thread's queue calls.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);

// Null when no queue can be made.
HSPFILEQ SetupOpenFileQueue();
BOOL SetupCloseFileQueue(HSPFILEQ queue);
// The source is source_root [\ source_path] \ source_filename; the target
// target_directory \ (target_filename, else source_filename).
BOOL SetupQueueCopyW(HSPFILEQ queue, const char16_t* source_root, const char16_t* source_path,
                     const char16_t* source_filename, const char16_t* source_description,
                     const char16_t* source_tagfile, const char16_t* target_directory,
                     const char16_t* target_filename, std::uint32_t copy_style);
// FALSE with the last error set when a copy failed or the callback aborted.
BOOL SetupCommitFileQueueW(HWND owner, HSPFILEQ queue, PSP_FILE_CALLBACK_W callback, void* context);

// The default callback shows no window of its own: after each copy it sends
// the progress window the progress message (none when the window is null
// or -1); a copy error or a missing source asks Retry or Cancel in a
// message box owned by the owner window (cancel without asking when the
// progress window is -1).
void* SetupInitDefaultQueueCallbackEx(HWND owner, HWND progress, UINT progress_message, std::uint32_t reserved1,
                                      void* reserved2);
void SetupTermDefaultQueueCallback(void* context);
UINT SetupDefaultQueueCallbackW(void* context, UINT notification, std::uintptr_t param1, std::uintptr_t param2);

// The file version of the bundle beside the file ("<name>.res"), read anew
// each time: most significant half first; false without one.
bool ReadFileVersion(const std::filesystem::path& file, std::uint64_t* version);

// A setup path text as a file system path ("\" becomes "/").
std::filesystem::path SetupFsPath(std::u16string_view path);

}  // namespace zel::setupapi
