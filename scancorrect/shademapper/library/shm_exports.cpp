// The exports of libShadeMapper.so: one session per process, the folders of
// the module and the calls into the session.
#include "scancorrect/common/export_frame.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/shm.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

using Frame = ExportFrame<CSHMGenerator>;
// The values go by position, so their order has to match the members of ExportCodes.
constexpr ExportCodes kCodes{kSessionOpen, kNoSession, kSessionNoMemory, kFolderRejected};

// The static local is constructed once, on the first call, even when several threads arrive
// together; every export then shares this one frame.
Frame& TheModule() {
  static Frame frame(kCodes, reinterpret_cast<const void*>(&TheModule));
  return frame;
}

// Calls TheModule during the library's static initialization, so the frame normally exists before
// the first export is called. The comma expression only supplies a value for the constant.
[[maybe_unused]] const bool kAttached = (TheModule(), true);

// The common path of the exports that work on an open session; the frame decides whether f runs
// and supplies the return code.
template <typename F>
SHM_UINT32 WithSession(F&& f) {
  return TheModule().WithSession(f);
}

}  // namespace

extern "C" {

SHM_API SHM_UINT32 SHMOpen(const SHM_OPEN_PARAM* param) {
  // A refused opening leaves no session and records nothing.
  return TheModule().Open([&](CSHMGenerator& s) { return s.Open(param); });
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

// Goes to the frame directly, like SHMOpen, because the frame owns the session's lifetime.
SHM_API SHM_UINT32 SHMClose() { return TheModule().Close(); }

SHM_API SHM_UINT32 SHMScanID(const SHM_SCAN_PARAM* param) {
  return WithSession([&](CSHMGenerator& s) { return s.ScanID(param); });
}

SHM_API SHM_UINT32 SHMGetID(char* id) {
  return WithSession([&](CSHMGenerator& s) { return s.GetID(id); });
}

// The folder setters address the frame and not a session, so they do not pass through WithSession.
SHM_API SHM_UINT32 SHMSetLogFolderW(const char16_t* path, SHM_UINT32 length) {
  return TheModule().SetFolderW(Frame::Folder::kLog, path, length);
}

SHM_API SHM_UINT32 SHMSetLogFolderA(const char* path, SHM_UINT32 length) {
  return TheModule().SetFolderA(Frame::Folder::kLog, path, length);
}

// The temporary folder of the interface is the frame's kWork folder.
SHM_API SHM_UINT32 SHMSetTempFolderW(const char16_t* path, SHM_UINT32 length) {
  return TheModule().SetFolderW(Frame::Folder::kWork, path, length);
}

SHM_API SHM_UINT32 SHMSetTempFolderA(const char* path, SHM_UINT32 length) {
  return TheModule().SetFolderA(Frame::Folder::kWork, path, length);
}

}  // extern "C"
