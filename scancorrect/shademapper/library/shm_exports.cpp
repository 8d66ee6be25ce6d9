// The exports of libShadeMapper.so: one session per process, the folders of
// the module and the calls into the session.
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/temp_files.h"
#include "scancorrect/common/module_folders.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/shm.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

constexpr std::size_t kFolderSize = kModuleFolderSize;

std::string OwnFolder() { return ModuleFolder(reinterpret_cast<const void*>(&OwnFolder)); }

struct Module {
  std::mutex mutex;  // the exports of a process run one at a time
  CSHMGenerator* session = nullptr;
  char own_folder[kFolderSize] = {};
  char log_folder[kFolderSize] = {};
  char work_folder[kFolderSize] = {};
  char temp_folder[kFolderSize] = {};

  Module() {
    const std::string own = OwnFolder();
    SetFolderText(own_folder, own);
    SetFolderText(log_folder, own);
    SetFolderText(work_folder, own);
    if (!SetFolderText(temp_folder, zel::UserTempFolder().string())) SetFolderText(temp_folder, "/tmp/");
  }
  ~Module() {
    // A session left open at unload is stopped and destroyed.
    delete session;
    session = nullptr;
  }
};

Module& TheModule() {
  static Module module;
  return module;
}

[[maybe_unused]] const bool kAttached = (TheModule(), true);

SHM_UINT32 SetFolder(char* dst, const std::string& text) {
  if (TheModule().session != nullptr) return kSessionOpen;
  if (!FolderUsable(text) || !SetFolderText(dst, text)) return kFolderRejected;
  return 0;
}

template <typename F>
SHM_UINT32 WithSession(F&& f) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session == nullptr) return kNoSession;
  try {
    return static_cast<SHM_UINT32>(m.session->Finish(f(*m.session)));
  } catch (...) {
    return static_cast<SHM_UINT32>(m.session->Finish(kSessionNoMemory));
  }
}

}  // namespace

extern "C" {

SHM_API SHM_UINT32 SHMOpen(const SHM_OPEN_PARAM* param) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  SessionFolders folders{};
  std::memcpy(folders.param, m.own_folder, kFolderSize);
  std::memcpy(folders.log, m.log_folder, kFolderSize);
  std::memcpy(folders.work, m.work_folder, kFolderSize);
  std::memcpy(folders.temp, m.temp_folder, kFolderSize);
  CSHMGenerator* session = new (std::nothrow) CSHMGenerator(folders);
  if (session == nullptr) return kSessionNoMemory;
  // A refused opening leaves no session and records nothing.
  int rc = kSessionNoMemory;
  try {
    rc = session->Open(param);
  } catch (...) {
  }
  if (rc != 0) {
    delete session;
    return static_cast<SHM_UINT32>(rc);
  }
  m.session = session;
  return 0;
}

SHM_API SHM_UINT32 SHMScan(const SHM_SCAN_PARAM* param) {
  return WithSession([&](CSHMGenerator& s) { return s.Scan(param); });
}

SHM_API SHM_UINT32 SHMGetStatus(SHM_STATUS* status) {
  return WithSession([&](CSHMGenerator& s) { return s.GetStatus(status); });
}

SHM_API SHM_UINT32 SHMGetTable(SHM_TABLE_PARAM* table) {
  return WithSession([&](CSHMGenerator& s) { return s.GetTable(table); });
}

SHM_API SHM_UINT32 SHMClose() {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session == nullptr) return kNoSession;
  m.session->Close();
  delete m.session;
  m.session = nullptr;
  return 0;
}

SHM_API SHM_UINT32 SHMScanID(const SHM_SCAN_PARAM* param) {
  return WithSession([&](CSHMGenerator& s) { return s.ScanID(param); });
}

SHM_API SHM_UINT32 SHMGetID(char* id) {
  return WithSession([&](CSHMGenerator& s) { return s.GetID(id); });
}

SHM_API SHM_UINT32 SHMSetLogFolderW(const char16_t* path, SHM_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  std::string text;
  if (!WideFolderText(path, length, &text)) return kFolderRejected;
  return SetFolder(m.log_folder, text);
}

SHM_API SHM_UINT32 SHMSetLogFolderA(const char* path, SHM_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  return SetFolder(m.log_folder, NarrowFolderText(path, length));
}

SHM_API SHM_UINT32 SHMSetTempFolderW(const char16_t* path, SHM_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  std::string text;
  if (!WideFolderText(path, length, &text)) return kFolderRejected;
  return SetFolder(m.work_folder, text);
}

SHM_API SHM_UINT32 SHMSetTempFolderA(const char* path, SHM_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  return SetFolder(m.work_folder, NarrowFolderText(path, length));
}

}  // extern "C"
