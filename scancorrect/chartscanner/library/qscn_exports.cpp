// The exports of libChartScanner.so: one session per process, the folders
// of the module and the calls into the session.
#include "scancorrect/chartscanner/qscn.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/common/export_frame.h"

using namespace scancorrect;

namespace {

using Frame = ExportFrame<CResource>;
// The braces fill ExportCodes by position, so the order here must follow its members; a swapped
// pair could still compile and make the exports return the wrong code.
constexpr ExportCodes kCodes{kSessionOpen, kNoSession, kSessionNoMemory, kFolderRejected};

// Function-local static: built on the first call, exactly once even with several threads. It is
// handed the address of this function, a pointer that lies inside this library's own code.
Frame& TheModule() {
  static Frame frame(kCodes, reinterpret_cast<const void*>(&TheModule));
  return frame;
}

// Loaded with the library, so the folders are set before any export.
[[maybe_unused]] const bool kAttached = (TheModule(), true);

// The export lambdas capture their arguments by reference, so the frame has to run the callable
// before it returns and must not keep it for later.
template <typename F>
QSCN_UINT32 WithSession(F&& f) {
  return TheModule().WithSession(f);
}

}  // namespace

extern "C" {

// Goes through the frame's Open, not WithSession, since this call is what makes the session. The
// result of CResource::Open passes through Finish on the same object, so Finish sees failures as
// well as success.
QSCN_API QSCN_UINT32 QSCN_Open(const QSCN_CONFIG_PARAM* param) {
  return TheModule().Open([&](CResource& s) { return s.Finish(s.Open(param)); });
}

QSCN_API QSCN_UINT32 QSCN_ParamSet(const QSCN_CONFIG_PARAM* param) {
  return WithSession([&](CResource& s) { return s.ParamSet(param); });
}

QSCN_API QSCN_UINT32 QSCN_SetDebugParam(const QSCN_DEBUG_PARAM* param) {
  // Uses Plain where the other calls into CResource, apart from QSCN_Open, use WithSession; keep
  // that in mind when copying this line for a new export.
  return TheModule().Plain([&](CResource& s) { return s.SetDebugParam(param); });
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

QSCN_API QSCN_UINT32 QSCN_Close() { return TheModule().Close(); }

// char16_t gives UTF-16 units whatever the platform's wchar_t is, which is 32 bits wide on Linux.
QSCN_API QSCN_UINT32 QSCN_SetLogFolderW(const char16_t* path, QSCN_UINT32 length) {
  return TheModule().SetFolderW(Frame::Folder::kLog, path, length);
}

QSCN_API QSCN_UINT32 QSCN_SetLogFolderA(const char* path, QSCN_UINT32 length) {
  return TheModule().SetFolderA(Frame::Folder::kLog, path, length);
}

QSCN_API QSCN_UINT32 QSCN_SetTempFolderW(const char16_t* path, QSCN_UINT32 length) {
  // What the API calls the temp folder is the frame's kWork folder, so both names mean one
  // setting.
  return TheModule().SetFolderW(Frame::Folder::kWork, path, length);
}

QSCN_API QSCN_UINT32 QSCN_SetTempFolderA(const char* path, QSCN_UINT32 length) {
  return TheModule().SetFolderA(Frame::Folder::kWork, path, length);
}

}  // extern "C"
