#pragma once
// The module state behind a scanner library's exports: one session per
// process, opened over the module's folders; the folder setters, which
// change a folder only while no session is open; and the calls into the
// session, run one at a time. A library holds one frame over its session
// class and its own codes; what an export does with the session stays the
// library's.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/temp_files.h"
#include "scancorrect/common/module_folders.h"

namespace scancorrect {

// A library's codes for what the frame refuses.
struct ExportCodes {
  int session_open;
  int no_session;
  int no_memory;
  int folder_rejected;
};

template <typename Session>
class ExportFrame {
 public:
  enum class Folder { kLog, kWork };

  // own_address lies in the library: its folder is the parameter folder
  // and the first log and work folder.
  ExportFrame(const ExportCodes& codes, const void* own_address) : codes_(codes) {
    const std::string own = ModuleFolder(own_address);
    SetFolderText(folders_.param, own);
    SetFolderText(folders_.log, own);
    SetFolderText(folders_.work, own);
    if (!SetFolderText(folders_.temp, zel::UserTempFolder().string())) SetFolderText(folders_.temp, "/tmp/");
  }
  ~ExportFrame() {
    // A caller closes the session before it unloads the library; one left
    // open is stopped and destroyed here.
    delete session_;
    session_ = nullptr;
  }
  ExportFrame(const ExportFrame&) = delete;
  ExportFrame& operator=(const ExportFrame&) = delete;

  // A new session over the folders; open(session) is its opening, and a
  // code other than 0 from it leaves no session.
  template <typename F>
  std::uint32_t Open(F&& open) {
    std::lock_guard lock(mutex_);
    if (session_ != nullptr) return Code(codes_.session_open);
    Session* session = new (std::nothrow) Session(folders_);
    if (session == nullptr) return Code(codes_.no_memory);
    int rc = codes_.no_memory;
    try {
      rc = open(*session);
    } catch (...) {
    }
    if (rc != 0) {
      delete session;
      return Code(rc);
    }
    session_ = session;
    return 0;
  }

  // f(session) on the open session, its code through the session's Finish.
  template <typename F>
  std::uint32_t WithSession(F&& f) {
    std::lock_guard lock(mutex_);
    if (session_ == nullptr) return Code(codes_.no_session);
    try {
      return Code(session_->Finish(f(*session_)));
    } catch (...) {
      return Code(session_->Finish(codes_.no_memory));
    }
  }

  // f(session) on the open session, its code as it is.
  template <typename F>
  std::uint32_t Plain(F&& f) {
    std::lock_guard lock(mutex_);
    if (session_ == nullptr) return Code(codes_.no_session);
    return Code(f(*session_));
  }

  std::uint32_t Close() {
    std::lock_guard lock(mutex_);
    if (session_ == nullptr) return Code(codes_.no_session);
    session_->Close();
    delete session_;
    session_ = nullptr;
    return 0;
  }

  std::uint32_t SetFolderW(Folder folder, const char16_t* path, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    if (session_ != nullptr) return Code(codes_.session_open);
    std::string text;
    if (!WideFolderText(path, length, &text)) return Code(codes_.folder_rejected);
    return SetFolder(folder, text);
  }

  std::uint32_t SetFolderA(Folder folder, const char* path, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    return SetFolder(folder, NarrowFolderText(path, length));
  }

 private:
  static std::uint32_t Code(int code) { return static_cast<std::uint32_t>(code); }

  std::uint32_t SetFolder(Folder folder, const std::string& text) {
    if (session_ != nullptr) return Code(codes_.session_open);
    char* dst = folder == Folder::kLog ? folders_.log : folders_.work;
    // A cut path would name another folder: refused.
    if (!FolderUsable(text) || !SetFolderText(dst, text)) return Code(codes_.folder_rejected);
    return 0;
  }

  const ExportCodes codes_;
  std::mutex mutex_;  // the exports of a process run one at a time
  Session* session_ = nullptr;
  SessionFolders folders_{};
};

}  // namespace scancorrect
