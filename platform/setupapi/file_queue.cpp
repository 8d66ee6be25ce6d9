/*
 * Collects copy requests in a queue and carries them out in one pass, letting a callback steer
 * each file. Opening makes the queue, each queued request is stored as owned strings, committing
 * walks them in order, and closing frees the queue. For a file, commit first finds the source,
 * then asks the callback, then applies the style's overwrite rules, and last copies with retries.
 * The default callback turns those questions into Retry or Cancel boxes. Failures return FALSE and
 * leave their code in a per-thread last error, which a full commit resets to 0.
 */
#include "platform/setupapi/file_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/cabinet/compression.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"

namespace zel::setupapi {
namespace fs = std::filesystem;

// The header only declares this type, so callers hold an opaque pointer and the layout can change
// freely here.
struct FileQueue {
  struct Copy {
    std::u16string source_root, source_path, source_file, description, tag_file, target_folder, target_file;
    std::uint32_t style = 0;
  };
  std::vector<Copy> copies;
};

namespace {

thread_local std::uint32_t t_last_error = 0;

// Allocated by SetupInitDefaultQueueCallbackEx and released by SetupTermDefaultQueueCallback; a
// message of 0 means no progress is sent.
struct DefaultContext {
  HWND owner = nullptr;
  HWND progress = nullptr;
  UINT message = 0;
};

// A window value of -1 is a marker, not a handle, so it must be filtered out before any window
// call.
HWND const kNoWindow = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Puts exactly one separator between two non-empty parts: "D:\" and "\x64" give "D:\x64". With an
// empty base the part keeps its leading separators, so a rooted path stays rooted.
std::u16string Join(std::u16string base, std::u16string_view part) {
  if (part.empty()) return base;
  while (!part.empty() && (part.front() == u'\\' || part.front() == u'/') && !base.empty()) part.remove_prefix(1);
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  base += part;
  return base;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder does not.
bool IsFile(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The nanoseconds are written only on success; on nullopt the caller's value is unchanged.
std::optional<std::int64_t> ModifiedTime(const fs::path& p, std::int64_t* nanoseconds) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  *nanoseconds = st.st_mtim.tv_nsec;
  return st.st_mtim.tv_sec;
}

// True when the target is newer than the source: by the versions of their
// bundles when both have one, else by the last-write times.
bool TargetIsNewer(const fs::path& source, const fs::path& target) {
  std::uint64_t vs = 0, vt = 0;
  // Both versions must be readable for them to decide. Equal versions are not newer, and the times
  // are then not consulted.
  if (ReadFileVersion(source, &vs) && ReadFileVersion(target, &vt)) return vt > vs;
  std::int64_t ns = 0, nt = 0;
  const auto ts = ModifiedTime(source, &ns), tt = ModifiedTime(target, &nt);
  // A time that cannot be read counts as not newer, so the copy goes ahead.
  if (!ts || !tt) return false;
  return *tt > *ts || (*tt == *ts && nt > ns);
}

std::uint32_t CopyOne(const fs::path& source, const fs::path& target, std::uint32_t style) {
  const unsigned plain = cabinet::FILE_COMPRESSION_NONE;
  const std::uint32_t r =
      cabinet::SetupDecompressOrCopyFileW(source, target, (style & SP_COPY_NODECOMP) ? &plain : nullptr);
  // The source goes only after a successful copy, so a failed one can still be retried from it.
  if (r == 0 && (style & SP_COPY_DELETESOURCE)) ::unlink(source.c_str());
  return r;
}

}  // namespace

std::uint32_t GetLastError() { return t_last_error; }
void SetLastError(std::uint32_t error) { t_last_error = error; }

// Only the separators change; a drive prefix such as "C:" stays as part of the text.
fs::path SetupFsPath(std::u16string_view path) {
  std::u16string p(path);
  for (char16_t& c : p)
    if (c == u'\\') c = u'/';
  return fs::path(ToUtf8(p));
}

bool ReadFileVersion(const fs::path& file, std::uint64_t* version) {
  fs::path bundle_path = file;
  // The extension is replaced, not added to: "a.dll" looks for "a.res" in the same folder.
  bundle_path.replace_extension(".res");
  const auto bundle = ResourceBundle::Open(bundle_path);
  if (!bundle) return false;
  std::span<const std::uint8_t> block;
  if (!bundle->Find(ResourceKey(ui::RT_VERSION), ResourceKey(1), &block)) return false;
  const void* value = nullptr;
  UINT length = 0;
  if (!ui::VerQueryValueW(block.data(), block.size(), u"\\", &value, &length) || length < 52) return false;
  // VS_FIXEDFILEINFO: signature, structure version, file version MS, LS.
  std::uint32_t words[4];
  // Copying the bytes out avoids any demand on the alignment of the block. Words 2 and 3 form one
  // number that compares in version order: 10.0.19041.1 is 0x000A0000 and 0x4A610001, giving
  // 0x000A00004A610001.
  std::memcpy(words, value, sizeof words);
  if (version) *version = static_cast<std::uint64_t>(words[2]) << 32 | words[3];
  return true;
}

HSPFILEQ SetupOpenFileQueue() {
  // The nothrow form reports a failed allocation as null, which becomes a last error instead of an
  // exception.
  auto* queue = new (std::nothrow) FileQueue;
  if (queue == nullptr) SetLastError(kSetupErrorNotEnoughMemory);
  return queue;
}

BOOL SetupCloseFileQueue(HSPFILEQ queue) {
  if (queue == nullptr) {
    SetLastError(kSetupErrorInvalidHandle);
    return ui::FALSE;
  }
  // Requests not yet committed are dropped with the queue; nothing is copied here.
  delete queue;
  return ui::TRUE;
}

BOOL SetupQueueCopyW(HSPFILEQ queue, const char16_t* source_root, const char16_t* source_path,
                     const char16_t* source_filename, const char16_t* source_description,
                     const char16_t* source_tagfile, const char16_t* target_directory,
                     const char16_t* target_filename, std::uint32_t copy_style) {
  if (queue == nullptr || source_root == nullptr || source_filename == nullptr || target_directory == nullptr) {
    SetLastError(queue == nullptr ? kSetupErrorInvalidHandle : 87);
    return ui::FALSE;
  }
  // Every text is copied, so the caller's buffers may go once this returns. No file is looked at
  // until the commit.
  FileQueue::Copy c;
  c.source_root = source_root;
  if (source_path) c.source_path = source_path;
  c.source_file = source_filename;
  if (source_description) c.description = source_description;
  if (source_tagfile) c.tag_file = source_tagfile;
  c.target_folder = target_directory;
  // An empty target name is treated like a null one: the file keeps its source name.
  c.target_file = target_filename && *target_filename ? target_filename : source_filename;
  c.style = copy_style;
  queue->copies.push_back(std::move(c));
  return ui::TRUE;
}

BOOL SetupCommitFileQueueW(HWND owner, HSPFILEQ queue, PSP_FILE_CALLBACK_W callback, void* context) {
  if (queue == nullptr || callback == nullptr) {
    SetLastError(kSetupErrorInvalidHandle);
    return ui::FALSE;
  }
  auto fail = [](std::uint32_t error) {
    SetLastError(error);
    return ui::FALSE;
  };
  callback(context, SPFILENOTIFY_STARTQUEUE, reinterpret_cast<std::uintptr_t>(owner), 0);
  callback(context, SPFILENOTIFY_STARTSUBQUEUE, FILEOP_COPY, queue->copies.size());
  // The loop holds references into the vector, so the callback must not queue more copies on this
  // queue while the commit runs.
  for (const FileQueue::Copy& c : queue->copies) {
    std::u16string folder = Join(c.source_root, c.source_path);
    std::u16string source = Join(folder, c.source_file);
    const std::u16string target = Join(c.target_folder, c.target_file);
    // A missing source: the medium is asked for until it is there, the
    // file is skipped, or the commit is given up.
    bool skip = false;
    // The test runs again after each answer, so FILEOP_DOIT simply means "look again", and only a
    // source that is there ends the loop without a skip or an abort.
    while (!IsFile(SetupFsPath(source))) {
      char16_t new_path[kNewPathCharacters] = {};
      // These pointers borrow strings of this pass and are good only during the callback.
      SOURCE_MEDIA_W media;
      media.Tagfile = c.tag_file.c_str();
      media.Description = c.description.c_str();
      media.SourcePath = folder.c_str();
      media.SourceFile = c.source_file.c_str();
      const UINT answer = callback(context, SPFILENOTIFY_NEEDMEDIA, reinterpret_cast<std::uintptr_t>(&media),
                                   reinterpret_cast<std::uintptr_t>(new_path));
      if (answer == FILEOP_ABORT) return fail(kSetupErrorFileNotFound);
      if (answer == FILEOP_SKIP) {
        skip = true;
        break;
      }
      if (answer == FILEOP_NEWPATH) {
        // The answer replaces root and path together, for this request only; the next one starts
        // from its own root again.
        folder.assign(new_path, zel::U16Len(new_path, kNewPathCharacters));
        source = Join(folder, c.source_file);
      }
    }
    if (skip) continue;

    FILEPATHS_W paths;
    paths.Source = source.c_str();
    paths.Target = target.c_str();
    paths.Flags = c.style;
    const UINT start = callback(context, SPFILENOTIFY_STARTCOPY, reinterpret_cast<std::uintptr_t>(&paths), FILEOP_COPY);
    if (start == FILEOP_ABORT) return fail(GetLastError() ? GetLastError() : kSetupErrorCancelled);
    if (start == FILEOP_SKIP) continue;

    const fs::path source_fs = SetupFsPath(source), target_fs = SetupFsPath(target);
    const bool target_exists = IsFile(target_fs);
    // These style checks come after STARTCOPY was answered, so a file dropped here gets a start
    // notification but no ENDCOPY.
    if (target_exists && (c.style & (SP_COPY_NOOVERWRITE | SP_COPY_FORCE_NOOVERWRITE))) continue;
    if (!target_exists && (c.style & SP_COPY_REPLACEONLY)) continue;
    // Both styles act alike here: only a strictly newer target is kept, one of the same age is
    // replaced.
    if (target_exists && (c.style & (SP_COPY_NEWER_OR_SAME | SP_COPY_FORCE_NEWER)) &&
        TargetIsNewer(source_fs, target_fs))
      continue;

    // Kept apart from source because a copy error may be answered with another folder, and later
    // tries and the ENDCOPY report must then use that path.
    std::u16string source_now = source;
    for (;;) {
      const std::uint32_t error = CopyOne(SetupFsPath(source_now), target_fs, c.style);
      if (error == 0) break;
      char16_t new_path[kNewPathCharacters] = {};
      FILEPATHS_W failed;
      failed.Source = source_now.c_str();
      failed.Target = target.c_str();
      failed.Win32Error = error;
      failed.Flags = c.style;
      const UINT answer = callback(context, SPFILENOTIFY_COPYERROR, reinterpret_cast<std::uintptr_t>(&failed),
                                   reinterpret_cast<std::uintptr_t>(new_path));
      // The copy's own error becomes the last error. Files copied earlier in this commit stay in
      // place.
      if (answer == FILEOP_ABORT) return fail(error);
      if (answer == FILEOP_SKIP) {
        skip = true;
        break;
      }
      if (answer == FILEOP_NEWPATH)
        source_now = Join(std::u16string(new_path, zel::U16Len(new_path, kNewPathCharacters)), c.source_file);
    }
    if (skip) continue;
    // Reached only after a real copy, so a callback that counts ENDCOPY counts files written, not
    // files skipped.
    FILEPATHS_W done;
    done.Source = source_now.c_str();
    done.Target = target.c_str();
    done.Flags = c.style;
    callback(context, SPFILENOTIFY_ENDCOPY, reinterpret_cast<std::uintptr_t>(&done), 0);
  }
  callback(context, SPFILENOTIFY_ENDSUBQUEUE, FILEOP_COPY, 0);
  callback(context, SPFILENOTIFY_ENDQUEUE, 1, 0);
  // Clears what an earlier call or a retried copy may have left, so success is not read together
  // with an old error.
  SetLastError(0);
  return ui::TRUE;
}

void* SetupInitDefaultQueueCallbackEx(HWND owner, HWND progress, UINT progress_message, std::uint32_t reserved1,
                                      void* reserved2) {
  (void)reserved1;
  (void)reserved2;
  // The caller owns the context and must pass it to SetupTermDefaultQueueCallback once the commit
  // is over.
  auto* context = new (std::nothrow) DefaultContext;
  if (context == nullptr) return nullptr;
  context->owner = owner;
  context->progress = progress;
  context->message = progress_message;
  return context;
}

void SetupTermDefaultQueueCallback(void* context) { delete static_cast<DefaultContext*>(context); }

UINT SetupDefaultQueueCallbackW(void* context, UINT notification, std::uintptr_t param1, std::uintptr_t param2) {
  (void)param2;
  auto* c = static_cast<DefaultContext*>(context);
  if (c == nullptr) return FILEOP_DOIT;
  const bool silent = c->progress == kNoWindow;
  switch (notification) {
    case SPFILENOTIFY_ENDCOPY:
      if (c->progress != nullptr && !silent && c->message != 0) ui::SendMessageW(c->progress, c->message, 0, 0);
      return FILEOP_DOIT;
    case SPFILENOTIFY_COPYERROR: {
      // With no one to ask, a copy error ends the commit, and FALSE comes back with that error.
      if (silent) return FILEOP_ABORT;
      const auto* paths = reinterpret_cast<const FILEPATHS_W*>(param1);
      const std::u16string text = u"The file " + std::u16string(paths->Source) + u" could not be copied to " +
                                  std::u16string(paths->Target) + u" (error " +
                                  ToUtf16(std::to_string(paths->Win32Error)) + u").";
      // The -1 marker is no window, so the box is then shown without an owner.
      const int id = ui::MessageBoxW(c->owner == kNoWindow ? nullptr : c->owner, text.c_str(), u"Copy Error",
                                     ui::MB_RETRYCANCEL | ui::MB_ICONWARNING);
      return id == ui::IDRETRY ? FILEOP_RETRY : FILEOP_ABORT;
    }
    case SPFILENOTIFY_NEEDMEDIA: {
      if (silent) return FILEOP_ABORT;
      const auto* media = reinterpret_cast<const SOURCE_MEDIA_W*>(param1);
      std::u16string text = u"The file " + std::u16string(media->SourceFile) + u" is needed";
      if (media->Description && *media->Description) text += u" from " + std::u16string(media->Description);
      text += u". Insert it, then choose Retry.";
      const int id = ui::MessageBoxW(c->owner == kNoWindow ? nullptr : c->owner, text.c_str(), u"Files Needed",
                                     ui::MB_RETRYCANCEL | ui::MB_ICONWARNING);
      // DOIT sends the commit back to its search for the source, so Retry works once the file has
      // appeared.
      return id == ui::IDRETRY ? FILEOP_DOIT : FILEOP_ABORT;
    }
    default:
      return FILEOP_DOIT;
  }
}

}  // namespace zel::setupapi
