// The exports of libChartScanner.so: one session per process, the folders
// of the module and the calls into the session.
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/temp_files.h"
#include "scancorrect/chartscanner/qscn.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/common/module_folders.h"

using namespace scancorrect;

namespace {

constexpr std::size_t kFolderSize = kModuleFolderSize;

// The folder of this library's own file.
std::string OwnFolder() { return ModuleFolder(reinterpret_cast<const void*>(&OwnFolder)); }

struct Module {
  std::mutex mutex;  // the exports of a process run one at a time
  CResource* session = nullptr;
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
    // A caller closes the session before it unloads the library; one left
    // open is stopped and destroyed here.
    delete session;
    session = nullptr;
  }
};

Module& TheModule() {
  static Module module;
  return module;
}

// Loaded with the library, so the folders are set before any export.
[[maybe_unused]] const bool kAttached = (TheModule(), true);

// The folder test and copy of a setter.
QSCN_UINT32 SetFolder(char* dst, const std::string& text) {
  Module& m = TheModule();
  if (m.session != nullptr) return kSessionOpen;
  // A cut path would name another folder: refused.
  if (!FolderUsable(text) || !SetFolderText(dst, text)) return kFolderRejected;
  return 0;
}

template <typename F>
QSCN_UINT32 WithSession(F&& f) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session == nullptr) return kNoSession;
  try {
    return static_cast<QSCN_UINT32>(m.session->Finish(f(*m.session)));
  } catch (...) {
    return static_cast<QSCN_UINT32>(m.session->Finish(kSessionNoMemory));
  }
}

}  // namespace

extern "C" {

QSCN_API QSCN_UINT32 QSCN_Open(const QSCN_CONFIG_PARAM* param) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  SessionFolders folders{};
  std::memcpy(folders.param, m.own_folder, kFolderSize);
  std::memcpy(folders.log, m.log_folder, kFolderSize);
  std::memcpy(folders.work, m.work_folder, kFolderSize);
  std::memcpy(folders.temp, m.temp_folder, kFolderSize);
  CResource* session = new (std::nothrow) CResource(folders);
  if (session == nullptr) return kSessionNoMemory;
  int rc = kSessionNoMemory;
  try {
    rc = session->Open(param);
    rc = session->Finish(rc);
  } catch (...) {
  }
  if (rc != 0) {
    delete session;
    return static_cast<QSCN_UINT32>(rc);
  }
  m.session = session;
  return 0;
}

QSCN_API QSCN_UINT32 QSCN_ParamSet(const QSCN_CONFIG_PARAM* param) {
  return WithSession([&](CResource& s) { return s.ParamSet(param); });
}

QSCN_API QSCN_UINT32 QSCN_SetDebugParam(const QSCN_DEBUG_PARAM* param) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session == nullptr) return kNoSession;
  return static_cast<QSCN_UINT32>(m.session->SetDebugParam(param));
}

QSCN_API QSCN_UINT32 QSCN_Scan(const QSCN_SCAN_PARAM* param) {
  return WithSession([&](CResource& s) { return s.Scan(param); });
}

QSCN_API QSCN_UINT32 QSCN_ScanScale() {
  return WithSession([&](CResource& s) { return s.ScanScale(); });
}

QSCN_API QSCN_UINT32 QSCN_CheckCorrect(const QSCN_SCAN_PARAM* param) {
  return WithSession([&](CResource& s) { return s.CheckCorrect(param); });
}

QSCN_API QSCN_UINT32 QSCN_ScanID(const QSCN_SCANID_PARAM* param) {
  return WithSession([&](CResource& s) { return s.ScanID(param); });
}

QSCN_API QSCN_UINT32 QSCN_GetID(char* id) {
  return WithSession([&](CResource& s) { return s.GetID(id); });
}

QSCN_API QSCN_UINT32 QSCN_CalcDustLimit(const QSCN_DUSTLIMIT_PARAM* param) {
  return WithSession([&](CResource& s) { return s.CalcDustLimit(param); });
}

QSCN_API QSCN_UINT32 QSCN_GetDustLimit(void* buffer, QSCN_UINT32* size) {
  return WithSession([&](CResource& s) { return s.GetDustLimit(buffer, size); });
}

QSCN_API QSCN_UINT32 QSCN_ScanImage(const QSCN_SCANIMAGE_PARAM* param) {
  return WithSession([&](CResource& s) { return s.ScanImage(param); });
}

QSCN_API QSCN_UINT32 QSCN_CalcLineLimit(const QSCN_LINELIMIT_PARAM* param) {
  return WithSession([&](CResource& s) { return s.CalcLineLimit(param); });
}

QSCN_API QSCN_UINT32 QSCN_GetLineLimit(void* buffer, QSCN_UINT32* size) {
  return WithSession([&](CResource& s) { return s.GetLineLimit(buffer, size); });
}

QSCN_API QSCN_UINT32 QSCN_ScanSts(QSCN_STATUS* status) {
  return WithSession([&](CResource& s) { return s.ScanSts(status); });
}

QSCN_API QSCN_UINT32 QSCN_Get(QSCN_RESULT* result) {
  return WithSession([&](CResource& s) { return s.Get(result); });
}

QSCN_API QSCN_UINT32 QSCN_Close() {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session == nullptr) return kNoSession;
  m.session->Close();
  delete m.session;
  m.session = nullptr;
  return 0;
}

QSCN_API QSCN_UINT32 QSCN_SetLogFolderW(const char16_t* path, QSCN_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  std::string text;
  if (!WideFolderText(path, length, &text)) return kFolderRejected;
  return SetFolder(m.log_folder, text);
}

QSCN_API QSCN_UINT32 QSCN_SetLogFolderA(const char* path, QSCN_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  return SetFolder(m.log_folder, NarrowFolderText(path, length));
}

QSCN_API QSCN_UINT32 QSCN_SetTempFolderW(const char16_t* path, QSCN_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  if (m.session != nullptr) return kSessionOpen;
  std::string text;
  if (!WideFolderText(path, length, &text)) return kFolderRejected;
  return SetFolder(m.work_folder, text);
}

QSCN_API QSCN_UINT32 QSCN_SetTempFolderA(const char* path, QSCN_UINT32 length) {
  Module& m = TheModule();
  std::lock_guard lock(m.mutex);
  return SetFolder(m.work_folder, NarrowFolderText(path, length));
}

}  // extern "C"
