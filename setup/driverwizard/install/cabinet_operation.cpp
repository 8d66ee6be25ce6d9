/*
 * Unpacks single files and runs a queue of file copies for a setup run. ExpandFile tries its
 * source as a cabinet, then as an LZ file, then as a plain file; for a cabinet, FDICopy calls back
 * into Notify, and one ExpandRequest carries filter, flags and results through all three ways.
 * CCabinetOperation collects copies with QueueCopy and runs them with CommitQueue, whose
 * FileQueueCallback weighs older files, expands files that were copied still compressed and
 * records the targets. Both layers share the path helpers, which take either separator. The
 * recorded list must be read before CloseQueue, which drops it together with the queue.
 */
#include "setup/driverwizard/install/cabinet_operation.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/cabinet/compression.h"
#include "platform/cabinet/lz.h"
#include "platform/code_page.h"
#include "platform/path_contain.h"
#include "platform/text.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace cab = zel::cabinet;

namespace {

// Folds A to Z and nothing else, so in SameText two names that differ in the case of an accented
// letter are different names.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Paths compared as the file system sees them, letter case ignored.
bool SamePath(std::u16string_view a, std::u16string_view b) {
  return SameText(PathText(FsPath(a).lexically_normal()), PathText(FsPath(b).lexically_normal()));
}

std::u16string FolderOf(std::u16string_view path) {
  std::u16string p(path);
  RemoveLastComponent(&p);
  return p;
}

std::u16string Joined(std::u16string_view base, std::u16string_view name) {
  std::u16string p(base);
  AppendPath(&p, name);
  return p;
}

bool FileExists(std::u16string_view path) {
  std::error_code ec;
  return fs::is_regular_file(FsPath(path), ec);
}

void ClearAttributes(std::u16string_view path) { cab::ClearReadOnly(FsPath(path)); }

bool ReadVersion(std::u16string_view path, std::uint64_t* version) {
  return sa::ReadFileVersion(FsPath(path), version);
}

// Expects a bare file name, not a path. Mode 0 compares the whole name, mode 1 the text after the
// last dot, and other modes accept everything. The extension filter carries no dot: "a.icm" passes
// with "icm" but not with ".icm".
bool PassesFilter(const ExpandRequest& r, std::u16string_view name) {
  if (r.flags & kExpandAcceptAll) return true;
  if (r.filter_mode == 0) return SameText(name, r.filter);
  if (r.filter_mode == 1) {
    const auto dot = name.rfind(u'.');
    return dot != std::u16string_view::npos && SameText(name.substr(dot + 1), r.filter);
  }
  return true;
}

// An entry name that would place its file outside the destination folder:
// "..", a root, a drive, or a path that leaves the folder once resolved.
bool EntryNameLeaves(std::u16string_view name, std::u16string_view destination) {
  if (name.empty() || IsPathSeparator(name.front()) || name.find(u':') != std::u16string_view::npos) return true;
  std::size_t start = 0;
  // Tests whole components at either separator, so "a\..\b" is refused while "a..b" passes. This
  // must look at the raw name, because AppendPath resolves leading ".." parts and they would no
  // longer be visible in the joined path.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.size(), name.find_first_of(u"\\/", start));
    if (name.substr(start, end - start) == u"..") return true;
    if (end == name.size()) break;
    start = end + 1;
  }
  return !zel::IsStrictlyInside(FsPath(Joined(destination, name)), FsPath(destination));
}

// Carries one entry from fdintCOPY_FILE, which opens its file, to fdintCLOSE_FILE_INFO, which
// finishes it. The request it points to belongs to the caller of ExpandFile and must outlive the
// FDICopy call.
struct CopyState {
  ExpandRequest* request = nullptr;
  std::u16string written;   // the file being written (temporary or target)
  std::u16string entry;     // the entry's name below the destination
  std::u16string temporary; // the temporary file's name below the destination
  bool under_temporary = false;
};

// The result means something different for each notification. For fdintCOPY_FILE, 0 skips the
// entry, -1 aborts the whole extraction, and another value is the open descriptor that FDI writes
// to and hands back in hf when the entry is complete.
std::intptr_t Notify(cab::FDINOTIFICATIONTYPE type, cab::FDINOTIFICATION* n) {
  auto* s = static_cast<CopyState*>(n->pv);
  ExpandRequest* r = s->request;
  switch (type) {
    case cab::fdintCABINET_INFO:
      // Notes the following cabinet of a set while this one is being read; ExpandFile looks at the
      // flag and the name after FDICopy has returned.
      if (n->psz1 && *n->psz1) {
        r->next_cabinet = zel::AnsiToWide(n->psz1);
        r->flags |= kExpandHasNext;
      }
      return 1;
    case cab::fdintPARTIAL_FILE:
    case cab::fdintENUMERATE: return 1;
    case cab::fdintNEXT_CABINET: {
      const std::u16string name = zel::AnsiToWide(n->psz1 ? n->psz1 : "");
      const std::u16string next = zel::AnsiToWide(n->psz3 ? n->psz3 : "") + name;
      r->next_cabinet = name;
      r->flags |= kExpandHasNext;
      return FileExists(next) ? 1 : 0;
    }
    case cab::fdintCOPY_FILE: {
      const std::string stored = n->psz1 ? n->psz1 : "";
      // Attribute bit 0x80 marks an entry name stored as UTF-8; without it the name is in the ANSI
      // code page. Decoding by the wrong rule would garble names with non-ASCII letters, both for
      // the filter and on disk.
      const std::u16string name = (n->attribs & 0x80) ? zel::ToUtf16(stored) : zel::AnsiToWide(stored);
      const std::u16string last = LastComponent(name);
      if (!PassesFilter(*r, last)) return 0;
      r->total_bytes += static_cast<std::uint32_t>(n->cb);
      // Counting keeps the first entry's name (a probe asks for it).
      if (!(r->flags & kExpandCountOnly) || r->file_count == 0) r->current_name = last;
      if (r->flags & kExpandCountOnly) {
        ++r->file_count;
        return 0;
      }
      // Checked before the folder is created, so a refused entry leaves no directories behind.
      // Returning 0 drops this one entry and lets the extraction go on.
      if (EntryNameLeaves(name, r->destination)) {
        if (r->log) r->log->Message("cabinet entry outside the destination skipped: %s", zel::ToUtf8(name).c_str());
        return 0;
      }
      std::u16string target = Joined(r->destination, name);
      CreateDirectoryTree(FolderOf(target));
      s->entry = name;
      s->under_temporary = false;
      s->written = target;
      // An existing target, or the cabinet itself, is not truncated here. The entry goes to a free
      // name in the same folder first, so the old file stays whole until the new one has been
      // written completely.
      if (SamePath(target, r->source) || IsFileOpenable(target) == 1) {
        std::u16string temporary = target;
        if (!MakeTemporaryName(&temporary, 260)) return -1;
        r->flags |= kExpandUnderTemporary;
        r->temporary_name = LastComponent(temporary);
        // The temporary name is kept relative to the destination, because FinishTemporaryFile
        // joins both of its names to that folder. For the entry "sub\a.dll" and the temporary
        // "a.000" this gives "sub\a.000".
        std::u16string relative = FolderOf(name);
        AppendPath(&relative, r->temporary_name);
        s->temporary = relative;
        s->written = temporary;
        s->under_temporary = true;
      }
      ClearAttributes(s->written);
      const int fd = ::open(FsPath(s->written).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      return fd < 0 ? -1 : fd;
    }
    case cab::fdintCLOSE_FILE_INFO: {
      ::close(static_cast<int>(n->hf));
      ++r->file_count;
      // Time and attributes go onto the file under its present name, and a later rename carries
      // them along. The mask keeps out bit 0x80, which describes the name's encoding and not the
      // file.
      cab::ApplyEntryTimeAndAttributes(FsPath(s->written), n->date, n->time, n->attribs & 0x27);
      // An entry that would replace the cabinet being read keeps its temporary name for now; that
      // swap is left to ExpandFile, once FDICopy has returned.
      if (s->under_temporary && !SamePath(Joined(r->destination, s->entry), r->source)) {
        FinishTemporaryFile(s->temporary, s->entry, r->destination, r->flags);
        r->flags &= ~kExpandUnderTemporary;
        s->under_temporary = false;
      }
      return 1;
    }
  }
  return 0;
}

// -1 when the source is not LZ-compressed.
int ExpandLzFile(ExpandRequest* r) {
  fs::path actual;
  std::uint32_t source_size = 0, target_size = 0;
  unsigned type = 0;
  if (cab::SetupGetFileCompressionInfoW(FsPath(r->source), &actual, &source_size, &target_size, &type) != 0 ||
      type != cab::FILE_COMPRESSION_WINLZA)
    return -1;
  fs::path expanded;
  if (cab::GetExpandedNameW(FsPath(r->source), &expanded) != 1) return 0;
  const std::u16string name = zel::ToUtf16(expanded.filename().string());
  if (!PassesFilter(*r, name)) return 0;
  r->current_name = name;
  if (r->flags & kExpandCountOnly) {
    ++r->file_count;
    r->total_bytes += target_size;
    return 1;
  }
  const int in = cab::LZOpenFileW(FsPath(r->source), cab::OF_READ | cab::OF_SHARE_DENY_WRITE);
  if (in < 0) return 0;
  CreateDirectoryTree(r->destination);
  const std::u16string target = Joined(r->destination, name);
  std::u16string written = target;
  std::uint32_t rule = 0;
  bool temporary = false;
  // When the expanded name equals the source's own name, replacing is forced whatever the
  // request's flags say. kExpandSourceIsTarget then stops ExpandFile from deleting the source,
  // which by that time is the result.
  if (SamePath(target, r->source)) {
    rule = kExpandReplace;
    r->flags |= kExpandSourceIsTarget;
    temporary = true;
  } else if (IsFileOpenable(target) == 1) {
    // The request's own keep or not-older rule is applied after expansion, in FinishTemporaryFile,
    // since the version of the new file can be read only once it is unpacked.
    rule = r->flags;
    temporary = true;
  }
  if (temporary) {
    if (!MakeTemporaryName(&written, 260)) {
      cab::LZClose(in);
      return 0;
    }
    r->temporary_name = LastComponent(written);
  }
  const int out = cab::LZOpenFileW(FsPath(written), cab::OF_CREATE | cab::OF_WRITE | cab::OF_SHARE_DENY_WRITE);
  if (out < 0) {
    cab::LZClose(in);
    return 0;
  }
  const long n = cab::LZCopy(in, out);
  cab::LZClose(in);
  cab::LZClose(out);
  // Zero bytes count as failure, just like a negative result. With a temporary file in use, a
  // failure removes that file and the existing target keeps its contents.
  int ok = n > 0;
  if (temporary) {
    if (ok)
      ok = FinishTemporaryFile(r->temporary_name, name, r->destination, rule);
    else
      ::unlink(FsPath(written).c_str());
  }
  if (ok) {
    ++r->file_count;
    r->total_bytes += static_cast<std::uint64_t>(n);
  }
  return ok;
}

// Last resort of ExpandFile, for sources that are neither cabinet nor LZ file. A source that
// already lies at its target is a success without a copy, and file_count does not grow.
int CopyPlainFile(ExpandRequest* r) {
  const std::u16string name = LastComponent(r->source);
  if (!PassesFilter(*r, name)) return 0;
  r->current_name = name;
  std::error_code ec;
  const auto size = fs::file_size(FsPath(r->source), ec);
  if (ec) return 0;
  if (r->flags & kExpandCountOnly) {
    ++r->file_count;
    r->total_bytes += size;
    return 1;
  }
  const std::u16string target = Joined(r->destination, name);
  if (SamePath(target, r->source)) {
    r->flags |= kExpandSourceIsTarget;
    return 1;
  }
  CreateDirectoryTree(r->destination);
  if (IsFileOpenable(target) == 1) {
    // Keeping the existing file returns 0, so ExpandFile reports 0 as well and does not delete the
    // source even if asked to. The version rule holds back strictly older sources; equal versions,
    // or a file without one, are copied.
    if (r->flags & kExpandKeep) return 0;
    if ((r->flags & kExpandReplaceNotOlder) && CompareFileVersion(r->source, target) == -1) return 0;
  }
  ClearAttributes(target);
  if (!zel::CopyFileAtomic(FsPath(r->source), FsPath(target), false)) return 0;
  ++r->file_count;
  r->total_bytes += size;
  return 1;
}

}  // namespace

// A colon also ends a folder part, so "C:a.txt" gives "a.txt". A path ending in a separator gives
// an empty name.
std::u16string LastComponent(std::u16string_view path) {
  const auto cut = path.find_last_of(u"\\/:");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

// "C:\a\b" becomes "C:\a", "C:\a" becomes "C:\", and "C:\" stays as it is, so repeated calls
// cannot climb above a root. A bare name without separator or colon becomes empty.
void RemoveLastComponent(std::u16string* path) {
  const auto cut = path->find_last_of(u"\\/:");
  if (cut == std::u16string::npos) {
    path->clear();
    return;
  }
  // A root ("C:\", "\" or "/") stays.
  if ((*path)[cut] == u':' || cut == 0 || (cut == 2 && (*path)[1] == u':'))
    path->resize(cut + 1);
  else
    path->resize(cut);
}

// Joins in place and resolves "." and ".." parts only at the start of the relative path: "C:\a\b"
// with "..\x" gives "C:\a\x". A drive prefix on the relative path is dropped, and an empty
// relative path or "." leaves the base unchanged.
void AppendPath(std::u16string* base, std::u16string_view relative) {
  if (relative.size() >= 2 && relative[1] == u':') relative.remove_prefix(2);
  for (;;) {
    if (relative.size() >= 2 && relative[0] == u'.' && IsPathSeparator(relative[1])) {
      relative.remove_prefix(2);
    } else if (relative.size() >= 3 && relative[0] == u'.' && relative[1] == u'.' && IsPathSeparator(relative[2])) {
      relative.remove_prefix(3);
      RemoveLastComponent(base);
    } else {
      break;
    }
  }
  if (relative.empty() || relative == u".") return;
  // Settles on one separator at the seam: "C:\a" with "b", "C:\a" with "\b" and "C:\a\" with "\b"
  // all give "C:\a\b". An empty base gets no separator, so a relative name stays relative.
  const bool base_ends = base->empty() || IsPathSeparator(base->back()) || base->back() == u':';
  const bool one_leading = IsPathSeparator(relative.front()) && !(relative.size() > 1 && IsPathSeparator(relative[1]));
  if (base_ends && IsPathSeparator(relative.front()) && !base->empty()) relative.remove_prefix(1);
  if (!base_ends && !one_leading) *base += u'\\';
  *base += relative;
}

// The extension may be given with or without its dot. Looking at the last component alone keeps a
// dot in a folder name out of it: "a.b\readme" has no extension.
bool HasExtension(std::u16string_view path, std::u16string_view extension) {
  const std::u16string last = LastComponent(path);
  if (!extension.empty() && extension.front() == u'.') extension.remove_prefix(1);
  const auto dot = last.rfind(u'.');
  return dot != std::u16string::npos && SameText(std::u16string_view(last).substr(dot + 1), extension);
}

bool DirectoryExists(std::u16string_view folder) {
  std::error_code ec;
  return fs::is_directory(FsPath(folder), ec);
}

int CreateDirectoryTree(std::u16string_view folder) {
  if (DirectoryExists(folder)) return 1;
  std::error_code ec;
  fs::create_directories(FsPath(folder), ec);
  // The folder's presence decides, not the error code, so a folder that another process created in
  // the meantime counts as success.
  return DirectoryExists(folder) ? 1 : 0;
}

// Answers 1 or -1 and never 0, so callers must compare the value; used as a plain condition it
// would be true for a missing file too. A file that exists but cannot be read also gives -1.
int IsFileOpenable(std::u16string_view path) {
  const int fd = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ::close(fd);
  return 1;
}

// Returns 1 when either file has no readable version. Callers test for -1, so a missing version
// never holds back a replacement.
int CompareFileVersion(std::u16string_view a, std::u16string_view b) {
  std::uint64_t va = 0, vb = 0;
  if (!ReadVersion(a, &va) || !ReadVersion(b, &vb)) return 1;
  if (va == vb) return 0;
  return va > vb ? 1 : -1;
}

// Swaps the extension for the first free number from .000 to .999: "C:\t\a.dll" becomes
// "C:\t\a.000", or "a.001" if that is taken. It picks a name without creating the file, and on
// failure returns 0 with the path unchanged.
int MakeTemporaryName(std::u16string* path, std::size_t capacity) {
  // A dot before the last separator belongs to a folder, so "C:\v1.2\file" is extended to
  // "C:\v1.2\file.000" rather than cut inside the folder name.
  const auto separator = path->find_last_of(u"\\/");
  const auto dot = path->rfind(u'.');
  const std::size_t cut = (dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator))
                              ? dot
                              : path->size();
  // Leaves room for the four added characters and a terminator. With a capacity of 260, a base of
  // 255 characters still fits, since 255 + 4 is 259; one of 256 is refused.
  if (cut + 4 >= capacity) return 0;
  const std::u16string base = path->substr(0, cut);
  for (int i = 0; i < 1000; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, ".%03d", i);
    std::u16string candidate = base + zel::ToUtf16(number);
    if (IsFileOpenable(candidate) == -1) {
      *path = candidate;
      return 1;
    }
  }
  return 0;
}

// Ends the life of a temporary file: it either replaces the target or is deleted in favour of it.
// A result of 1 means this step worked, not that the target is new. kExpandKeep is tested before
// the version rule, and without either flag the target is replaced.
int FinishTemporaryFile(std::u16string_view temporary, std::u16string_view target, std::u16string_view folder,
                        std::uint32_t flags) {
  const std::u16string from = Joined(folder, temporary), to = Joined(folder, target);
  bool drop = false;
  if (flags & kExpandKeep)
    drop = true;
  else if (flags & kExpandReplaceNotOlder)
    drop = CompareFileVersion(from, to) == -1;
  if (drop) {
    ClearAttributes(from);
    return ::unlink(FsPath(from).c_str()) == 0 ? 1 : 0;
  }
  ClearAttributes(to);
  // Both names lie below the same folder, so the rename swaps the file in one step and the target
  // is at no time half written.
  return ::rename(FsPath(from).c_str(), FsPath(to).c_str()) == 0 ? 1 : 0;
}

// Returns 1 or 0 and leaves counts, names and the FDI error in the request. Counts are added to
// whatever the request already holds, so a reused request must have them reset by its caller.
int ExpandFile(ExpandRequest* request) {
  if (request == nullptr) return 0;
  ExpandRequest& r = *request;
  cab::HFDI hfdi = cab::FDICreate(cab::cpu80386, &r.error);
  if (hfdi == nullptr) return 0;
  std::unique_ptr<cab::FdiContext, int (*)(cab::HFDI)> context(hfdi, cab::FDIDestroy);
  const int fd = ::open(FsPath(r.source).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  cab::FDICABINETINFO info;
  const bool is_cabinet = cab::FDIIsCabinet(hfdi, fd, &info) != 0;
  ::close(fd);
  // FDICreate was given this error record, so whatever the cabinet test left in it is wiped.
  // Otherwise a plain file could be copied well and still show a cabinet error.
  r.error = zel::cabinet::ERF{};
  int ok = 0;
  if (is_cabinet) {
    const std::u16string folder = FolderOf(r.source);
    // FDICopy puts path and name together as they are, so the folder needs its closing separator;
    // a source without a folder part passes an empty path.
    std::string path = folder.empty() ? std::string() : FsPath(folder).string() + "/";
    std::string name = zel::WideToAnsi(LastComponent(r.source));
    CopyState state;
    state.request = &r;
    r.flags &= ~kExpandHasNext;
    ok = cab::FDICopy(hfdi, name.c_str(), path.c_str(), 0, Notify, &state);
    // Follows the set only if the caller asked for it with kExpandNextCabinet. The flag is cleared
    // before each pass and set again by Notify, so the loop ends at the first cabinet that names
    // no successor.
    while (ok && (r.flags & kExpandNextCabinet) && (r.flags & kExpandHasNext)) {
      r.flags &= ~kExpandHasNext;
      name = zel::WideToAnsi(r.next_cabinet);
      ok = cab::FDICopy(hfdi, name.c_str(), path.c_str(), 0, Notify, &state);
    }
  } else {
    ok = ExpandLzFile(&r);
    if (ok == -1) ok = CopyPlainFile(&r);
  }
  if (ok && !(r.flags & kExpandCountOnly)) {
    if (r.flags & kExpandUnderTemporary) {
      FinishTemporaryFile(r.temporary_name, r.current_name, r.destination, kExpandReplace);
      r.flags &= ~kExpandUnderTemporary;
    } else if ((r.flags & kExpandDeleteSource) && !(r.flags & kExpandSourceIsTarget)) {
      ClearAttributes(r.source);
      ::unlink(FsPath(r.source).c_str());
    }
  }
  // This flag describes a single call. Left set, it would keep a later call with the same request
  // from deleting its source.
  r.flags &= ~kExpandSourceIsTarget;
  return ok ? 1 : 0;
}

// The copy queue.

std::uint32_t GetVersionAndTime(std::u16string_view path, std::int64_t* time, FixedVersion* version) {
  // The time is stored before the version is read, so a file without version data still yields a
  // usable time. Either output pointer may be null when the caller does not need that value.
  struct stat st{};
  if (::stat(FsPath(path).c_str(), &st) != 0) return kVersionMissingFile;
  // Whole nanoseconds, so two files written within the same second still compare in the right
  // order.
  if (time) *time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  std::uint64_t v = 0;
  if (!ReadVersion(path, &v)) return kVersionNoResource;
  // The high half goes to ms and the low half to ls: 0x0001000200030004 splits into 0x00010002 and
  // 0x00030004.
  if (version) *version = FixedVersion{static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
  return kVersionRead;
}

// Versions win when both are given; otherwise the times decide. A result of 0 means either equal
// or not comparable, because a needed time was missing.
int CompareVersionOrTime(const std::int64_t* source_time, const FixedVersion* source_version,
                         const std::int64_t* target_time, const FixedVersion* target_version) {
  if (source_version == nullptr || target_version == nullptr) {
    if (source_time == nullptr || target_time == nullptr) return 0;
    return *source_time > *target_time ? 1 : *source_time < *target_time ? -1 : 0;
  }
  const std::uint64_t s = static_cast<std::uint64_t>(source_version->ms) << 32 | source_version->ls;
  const std::uint64_t t = static_cast<std::uint64_t>(target_version->ms) << 32 | target_version->ls;
  return s == t ? 0 : s > t ? 1 : -1;
}

// Numbers names as MakeTemporaryName does, but tests for existence instead of readability, so a
// file that cannot be opened is passed over too. The result is empty when all thousand names are
// taken.
std::u16string MakeUniqueCopyName(std::u16string_view path) {
  std::u16string p(path);
  const auto separator = p.find_last_of(u"\\/");
  const auto dot = p.rfind(u'.');
  const std::size_t cut =
      (dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator)) ? dot : p.size();
  const std::u16string base = p.substr(0, cut);
  for (int i = 0; i < 1000; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, ".%03d", i);
    std::u16string candidate = base + zel::ToUtf16(number);
    std::error_code ec;
    if (!fs::exists(FsPath(candidate), ec)) return candidate;
  }
  return {};
}

namespace {

// Two versioned files with different versions are copied whichever is higher; the time matters
// only when the versions are equal or one is absent. A source at time 100 against a target at 200
// is then skipped, while equal times copy.
sa::UINT Decide(std::uint32_t source_state, std::int64_t source_time, const FixedVersion& source_version,
                std::uint32_t target_state, std::int64_t target_time, const FixedVersion& target_version,
                std::u16string_view target) {
  if (source_state == kVersionRead && target_state == kVersionRead) {
    if (source_version.ms != target_version.ms || source_version.ls != target_version.ls) return sa::FILEOP_DOIT;
    return source_time < target_time ? sa::FILEOP_SKIP : sa::FILEOP_DOIT;
  }
  if (source_state == kVersionMissingFile || target_state == kVersionMissingFile) return sa::FILEOP_DOIT;
  if (source_time < target_time) return sa::FILEOP_SKIP;
  // A versionless source over a versioned target: the target is made
  // writable; the copy replaces it through a new file and a rename, so a
  // failing copy keeps it.
  if (source_state == kVersionNoResource && target_state == kVersionRead) ClearAttributes(target);
  return sa::FILEOP_DOIT;
}

}  // namespace

// FILEOP_DOIT is not the last word: FileQueueCallback then hands the notification on to the
// default callback, while FILEOP_SKIP is returned to the queue at once. A target that does not
// exist needs no comparison.
sa::UINT CheckNewerCopy(const sa::FILEPATHS_W* paths) {
  const std::u16string target = paths->Target, source = paths->Source;
  if (!FileExists(target)) return sa::FILEOP_DOIT;
  std::int64_t target_time = 0, source_time = 0;
  FixedVersion target_version, source_version;
  const std::uint32_t target_state = GetVersionAndTime(target, &target_time, &target_version);
  fs::path actual;
  std::uint32_t s1 = 0, s2 = 0;
  unsigned type = 0;
  if (cab::SetupGetFileCompressionInfoW(FsPath(source), &actual, &s1, &s2, &type) == 0 && type != 0) {
    // The stored file's own time says nothing about its contents, so it is expanded under a free
    // name beside the target, measured and deleted again. If that cannot be done, the copy goes
    // ahead.
    const std::u16string copy = MakeUniqueCopyName(target);
    if (copy.empty() || cab::SetupDecompressOrCopyFileW(FsPath(source), FsPath(copy), &type) != 0)
      return sa::FILEOP_DOIT;
    // The expanded copy gives the time; the version is that of the bundle
    // beside the stored file (a copy beside the target would find the
    // target's own).
    std::uint32_t state = GetVersionAndTime(copy, &source_time, nullptr);
    if (state != kVersionMissingFile)
      state = GetVersionAndTime(source, nullptr, &source_version) == kVersionRead ? kVersionRead : kVersionNoResource;
    const sa::UINT answer =
        Decide(state, source_time, source_version, target_state, target_time, target_version, target);
    ::unlink(FsPath(copy).c_str());
    return answer;
  }
  const std::uint32_t source_state = GetVersionAndTime(source, &source_time, &source_version);
  // Two plain files that both carry a version are not judged here, not even by time; the default
  // callback gets the notification.
  if (source_state == kVersionRead && target_state == kVersionRead) return sa::FILEOP_DOIT;
  return Decide(source_state, source_time, source_version, target_state, target_time, target_version, target);
}

void ExpandCopiedFile(const sa::FILEPATHS_W* paths) {
  const std::u16string target = paths->Target, source = paths->Source;
  ExpandRequest r;
  r.destination = FolderOf(target);
  r.source = Joined(r.destination, LastComponent(source));
  // The queue's copy style becomes the expansion rule. The newer-or-same style is tested first, so
  // it wins if the no-overwrite style is set as well; with neither, the existing file is replaced.
  r.flags = 0x13 | ((paths->Flags & sa::SP_COPY_NEWER_OR_SAME) ? kExpandReplaceNotOlder
                    : (paths->Flags & sa::SP_COPY_NOOVERWRITE)  ? kExpandKeep
                                                                 : kExpandReplace);
  ExpandFile(&r);
  // A single expanded file that came out under a third name is moved to the name the queue entry
  // asked for. With several files there is no one file to rename, so they keep their own names.
  if (r.file_count == 1 && !SameText(r.current_name, LastComponent(target)) &&
      !SameText(r.current_name, LastComponent(source))) {
    const std::u16string expanded = Joined(r.destination, r.current_name);
    struct stat st{};
    // The mode is read before ClearAttributes changes it and put back after the rename, so a
    // read-only file with mode 0444 ends up read-only under its new name.
    const bool had = ::stat(FsPath(expanded).c_str(), &st) == 0;
    ClearAttributes(expanded);
    ::rename(FsPath(expanded).c_str(), FsPath(target).c_str());
    if (had) ::chmod(FsPath(target).c_str(), st.st_mode & 07777);
  }
}

namespace {

// Lives for one CommitQueue call and is the context pointer that the queue passes to
// FileQueueCallback. last_error carries a file's error out of the callback to CommitQueue.
struct CallbackContext {
  void* default_context = nullptr;
  void* owner = nullptr;
  void* progress = nullptr;
  std::uint32_t message = 0;
  CCabinetOperation* list = nullptr;
  std::uint32_t options = 0;
  std::uint32_t last_error = 0;
};

bool HasWildcard(std::u16string_view path) { return LastComponent(path).find_first_of(u"*?") != std::u16string::npos; }

// The entries of the pattern's folder that match it (case ignored).
std::vector<std::pair<std::u16string, bool>> Matches(std::u16string_view pattern) {
  std::vector<std::pair<std::u16string, bool>> out;
  const std::u16string folder = FolderOf(pattern);
  std::string glob = zel::ToUtf8(LastComponent(pattern));
  // "*.*" matches every name, with or without a dot.
  if (glob == "*.*") glob = "*";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FsPath(folder.empty() ? u"." : folder), ec)) {
    const std::string name = e.path().filename().string();
    if (::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.emplace_back(zel::ToUtf16(name), e.is_directory(ec));
  }
  // Directory order depends on the file system; sorting makes the order of queued copies the same
  // on each run.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

CCabinetOperation::~CCabinetOperation() { CloseQueue(); }

// Returns the number of files queued: 1 for a single file, the sum for a folder or pattern, 0 when
// nothing was found. The first call opens the queue, so CommitQueue on an object that never got
// here reports an invalid handle.
int CCabinetOperation::QueueCopy(std::u16string_view source, std::u16string_view description, const char16_t* tag_file,
                                 std::uint32_t folder_flags, std::u16string_view target_folder,
                                 const char16_t* target_name, std::uint32_t style) {
  if (queue_ == nullptr) {
    queue_ = sa::SetupOpenFileQueue();
    if (queue_ == nullptr) return 0;
  }
  std::error_code ec;
  const fs::path fs_source = FsPath(source);
  const bool found = HasWildcard(source) ? !Matches(source).empty() : fs::exists(fs_source, ec);
  fs::path actual;
  std::uint32_t source_size = 0, target_size = 0;
  unsigned type = 0;
  const bool known = cab::SetupGetFileCompressionInfoW(fs_source, &actual, &source_size, &target_size, &type) == 0;
  // The compression lookup can succeed although the path as given does not exist, because it may
  // settle on a differently named stored file, returned in actual. Only when both tests fail is
  // the source missing.
  if (!known && !found) return 0;
  if (!known && fs::is_directory(fs_source, ec))
    return QueueFolderCopy(source, nullptr, description, tag_file, folder_flags, target_folder, style);
  if (!known) return QueueWildcardCopy(source, description, tag_file, folder_flags, target_folder, style);

  const std::u16string actual_text = PathText(actual);
  std::u16string name = target_name ? std::u16string(target_name) : std::u16string();
  // A compressed source needs its real name worked out, since the queue would otherwise use the
  // stored one: "driver.dl_" may have to land as "driver.dll". A target name from the caller is
  // taken as it is, and with SP_COPY_NODECOMP the stored name is kept.
  if (target_name == nullptr && !(style & sa::SP_COPY_NODECOMP) &&
      (!SamePath(actual_text, source) || type != cab::FILE_COMPRESSION_NONE)) {
    if (type == cab::FILE_COMPRESSION_WINLZA) {
      fs::path expanded;
      if (cab::GetExpandedNameW(actual, &expanded) == 1)
        name = zel::ToUtf16(expanded.filename().string());
      else
        style |= sa::SP_COPY_NODECOMP;
    } else if (type == cab::FILE_COMPRESSION_MSZIP) {
      ExpandRequest probe;
      probe.source = actual_text;
      probe.destination = std::u16string(target_folder);
      probe.flags = 0x7;
      if (ExpandFile(&probe) && probe.file_count > 0) name = probe.current_name;
    }
  }
  const std::u16string root = FolderOf(actual_text);
  const std::u16string file = LastComponent(actual_text);
  const std::u16string folder(target_folder);
  const std::u16string desc(description);
  return sa::SetupQueueCopyW(queue_, root.c_str(), nullptr, file.c_str(), desc.c_str(), tag_file, folder.c_str(),
                             name.empty() ? nullptr : name.c_str(), style)
             ? 1
             : 0;
}

// Bit 1 of folder_flags descends into subfolders and bit 2 puts their files straight into the
// target folder. For "x\a.txt" below the root and the target "T", flags 1 give "T\x\a.txt" and
// flags 3 give "T\a.txt". With flags 3, files of the same name from different subfolders share one
// target.
int CCabinetOperation::QueueFolderCopy(std::u16string_view root, const char16_t* sub_folder,
                                       std::u16string_view description, const char16_t* tag_file,
                                       std::uint32_t folder_flags, std::u16string_view target_folder,
                                       std::uint32_t style) {
  std::u16string folder(root);
  if (sub_folder) AppendPath(&folder, sub_folder);
  int count = 0;
  for (const auto& [name, is_folder] : Matches(Joined(folder, u"*.*"))) {
    if (!is_folder) {
      count += QueueCopy(Joined(folder, name), description, tag_file, folder_flags, target_folder, nullptr, style);
    } else if (name != u"." && name != u".." && (folder_flags & 1)) {
      std::u16string sub = sub_folder ? std::u16string(sub_folder) : std::u16string();
      AppendPath(&sub, name);
      const std::u16string target = (folder_flags & 2) ? std::u16string(target_folder) : Joined(target_folder, name);
      count += QueueFolderCopy(root, sub.c_str(), description, tag_file, folder_flags, target, style);
    }
  }
  return count;
}

// Queues matching files only; a subfolder whose name matches is passed over even if folder_flags
// asks for subfolders.
int CCabinetOperation::QueueWildcardCopy(std::u16string_view pattern, std::u16string_view description,
                                         const char16_t* tag_file, std::uint32_t folder_flags,
                                         std::u16string_view target_folder, std::uint32_t style) {
  const std::u16string folder = FolderOf(pattern);
  int count = 0;
  for (const auto& [name, is_folder] : Matches(pattern))
    if (!is_folder)
      count += QueueCopy(Joined(folder, name), description, tag_file, folder_flags, target_folder, nullptr, style);
  return count;
}

// Returns 0 on success, else an error code. The queue and the list of copied files stay in place
// afterwards, so the caller can read the list before calling CloseQueue.
std::uint32_t CCabinetOperation::CommitQueue(void* owner, void* progress, std::uint32_t progress_message,
                                             std::uint32_t options) {
  if (queue_ == nullptr) return sa::kSetupErrorInvalidHandle;
  auto* context = new (std::nothrow) CallbackContext;
  if (context == nullptr) return sa::kSetupErrorNotEnoughMemory;
  context->default_context = sa::SetupInitDefaultQueueCallbackEx(
      static_cast<sa::HWND>(owner), static_cast<sa::HWND>(progress), progress_message, 0, nullptr);
  context->owner = owner;
  context->progress = progress;
  context->message = progress_message;
  context->list = this;
  context->options = options;
  std::uint32_t result = 0;
  if (!sa::SetupCommitFileQueueW(static_cast<sa::HWND>(owner), queue_, FileQueueCallback, context)) {
    // Read at once, before the cleanup below can change it. An error noted by the callback is
    // preferred because it belongs to a file: 0 here with a noted 5 returns 5. If both are 0 the
    // commit counts as cancelled, so a failure never comes back as 0.
    result = sa::GetLastError();
    if (context->last_error != 0) result = context->last_error;
    if (result == 0) result = sa::kSetupErrorCancelled;
  }
  sa::SetupTermDefaultQueueCallback(context->default_context);
  delete context;
  return result;
}

// May be called repeatedly, and the destructor calls it too. A later QueueCopy opens a new queue.
void CCabinetOperation::CloseQueue() {
  if (queue_ != nullptr) {
    sa::SetupCloseFileQueue(queue_);
    queue_ = nullptr;
  }
  FreeList();
}

void CCabinetOperation::FreeList() {
  block_.clear();
  block_.shrink_to_fit();
  used_ = 0;
  count_ = 0;
}

// Builds one block of zero-terminated paths closed by an additional zero. An empty path must not
// be added, because CopiedFiles would take it for the end of the list.
void CCabinetOperation::AddCopiedFile(std::u16string_view path) {
  const std::size_t need = (path.size() + 1) * sizeof(char16_t);
  if (block_.empty()) block_.assign(4096, 0);
  // Room for the entry and the list's closing zero.
  while (block_.size() - used_ < need + sizeof(char16_t)) block_.resize(block_.size() + 4096, 0);
  std::memcpy(block_.data() + used_, path.data(), path.size() * sizeof(char16_t));
  used_ += need;
  std::memset(block_.data() + used_ - sizeof(char16_t), 0, sizeof(char16_t));
  ++count_;
}

// Points into memory the object owns and is null until a file has been recorded. Adding another
// file may move the block, and CloseQueue frees it.
const char16_t* CCabinetOperation::CopiedFilesBlock() const {
  return block_.empty() ? nullptr : reinterpret_cast<const char16_t*>(block_.data());
}

std::vector<std::u16string> CCabinetOperation::CopiedFiles() const {
  std::vector<std::u16string> out;
  const char16_t* p = CopiedFilesBlock();
  if (p == nullptr) return out;
  while (*p) {
    std::u16string s(p);
    p += s.size() + 1;
    out.push_back(std::move(s));
  }
  return out;
}

// param1 is a FILEPATHS_W only for the copy notifications, so paths must not be read in the
// default branch. Whatever is not answered here goes to the default callback with its own context.
sa::UINT CCabinetOperation::FileQueueCallback(void* context, sa::UINT notification, std::uintptr_t param1,
                                              std::uintptr_t param2) {
  auto* c = static_cast<CallbackContext*>(context);
  auto* paths = reinterpret_cast<const sa::FILEPATHS_W*>(param1);
  switch (notification) {
    case sa::SPFILENOTIFY_STARTCOPY:
      // With SP_COPY_NODECOMP the file arrives still compressed, so no comparison is made yet; the
      // newer-or-same style is applied when ExpandCopiedFile unpacks it.
      if ((paths->Flags & (sa::SP_COPY_NEWER_OR_SAME | sa::SP_COPY_FORCE_NEWER)) &&
          !(paths->Flags & sa::SP_COPY_NODECOMP)) {
        const sa::UINT answer = CheckNewerCopy(paths);
        if (answer != sa::FILEOP_DOIT) return answer;
      }
      break;
    case sa::SPFILENOTIFY_ENDCOPY: {
      const sa::UINT answer = sa::SetupDefaultQueueCallbackW(c->default_context, notification, param1, param2);
      if (c->last_error == 0) {
        if (paths->Flags & sa::SP_COPY_NODECOMP) ExpandCopiedFile(paths);
        c->list->AddCopiedFile(paths->Target);
      }
      c->last_error = paths->Win32Error;
      return answer;
    }
    case sa::SPFILENOTIFY_COPYERROR: {
      // Option bit 1 makes the run fail without asking: the default callback and its error dialog
      // are bypassed, the queue is aborted, and CommitQueue returns the error stored here.
      if (c->options & 1) {
        c->last_error = paths->Win32Error;
        return sa::FILEOP_ABORT;
      }
      const sa::UINT answer = sa::SetupDefaultQueueCallbackW(c->default_context, notification, param1, param2);
      c->last_error = paths->Win32Error;
      return answer;
    }
    default:
      break;
  }
  return sa::SetupDefaultQueueCallbackW(c->default_context, notification, param1, param2);
}

}  // namespace driverwizard
