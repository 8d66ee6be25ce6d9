// SpoolRenderer64's preview functions, exported by name.
#include <cstdint>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"

namespace {
namespace jcp = zel::jc::preview;

// The exports answer failure for anything thrown.
template <typename F>
auto Guard(F f, decltype(f()) failed) noexcept -> decltype(f()) {
  // These functions are noexcept with C linkage, so an exception that got out would end the
  // process. The failure value is converted to the callable's own return type: null for JCPInit, 0
  // for the others.
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

}  // namespace

extern "C" {

// The handle that comes back is owned by the caller until it is passed to JCPFree; null means the
// record was refused or the setup failed.
ZEL_EXPORT void* JCPInit(const void* init) noexcept {
  return Guard([&]() -> void* { return jcp::Init(static_cast<const std::uint8_t*>(init)); }, nullptr);
}
ZEL_EXPORT int JCPDuplicateHandle(void* h, void** out) noexcept {
  return Guard([&] { return jcp::Duplicate(static_cast<jcp::JCPHandle*>(h), reinterpret_cast<jcp::JCPHandle**>(out)); },
               0);
}
ZEL_EXPORT void JCPFree(void* h) noexcept {
  // Guard returns what its callable returns and takes a failure value of that type, so this void
  // call supplies a dummy 0.
  Guard(
      [&] {
        jcp::Free(static_cast<jcp::JCPHandle*>(h));
        return 0;
      },
      0);
}
// The 0 for a failure is the same 0 that AnalyzePage gives while a sheet still lacks pages, so a
// caller cannot tell the two apart from the result.
ZEL_EXPORT std::uint32_t JCPAnalyzePage(void* h, const char16_t* path) noexcept {
  return Guard([&] { return jcp::AnalyzePage(static_cast<jcp::JCPHandle*>(h), path); }, 0u);
}
// Passes null for the binding output, which this form does not offer.
ZEL_EXPORT int JCPGetPageData(void* h, std::uint32_t page, void* sheet) noexcept {
  return Guard(
      [&] {
        return jcp::GetPageData(static_cast<jcp::JCPHandle*>(h), page, static_cast<jcp::SheetRecord*>(sheet), nullptr);
      },
      0);
}
ZEL_EXPORT int JCPGetPageData2(void* h, std::uint32_t page, void* sheet, std::int32_t* binding) noexcept {
  return Guard(
      [&] {
        // A null binding is answered with 0 here, because further in it would look like the call
        // of JCPGetPageData, which passes null on purpose.
        return binding ? jcp::GetPageData(static_cast<jcp::JCPHandle*>(h), page, static_cast<jcp::SheetRecord*>(sheet),
                                          binding)
                       : 0;
      },
      0);
}
// The handle and page are not looked at: the count is 1 for whatever is passed, and a null count
// is simply not written. Nothing here can throw, so no Guard is needed.
ZEL_EXPORT int JCPGetObjectList(void*, std::uint32_t, std::uint32_t* count) noexcept {
  if (count) *count = 1;
  return 1;
}
ZEL_EXPORT int JCPGetWatermark(void* h, void* record) noexcept {
  return Guard([&] { return jcp::GetWatermark(static_cast<jcp::JCPHandle*>(h), static_cast<std::uint8_t*>(record)); },
               0);
}
ZEL_EXPORT int JCPSetWatermark(void* h, const void* record) noexcept {
  return Guard(
      [&] { return jcp::SetWatermark(static_cast<jcp::JCPHandle*>(h), static_cast<const std::uint8_t*>(record)); }, 0);
}
ZEL_EXPORT int JCPGetPagePrint(void* h, std::uint32_t page, std::int32_t* flag) noexcept {
  return Guard([&] { return jcp::GetPagePrint(static_cast<jcp::JCPHandle*>(h), page, flag); }, 0);
}
ZEL_EXPORT int JCPSetPagePrint(void* h, std::uint32_t page, std::int32_t flag) noexcept {
  return Guard([&] { return jcp::SetPagePrint(static_cast<jcp::JCPHandle*>(h), page, flag); }, 0);
}
// The unnamed pointer holds its place in the exported signature and is ignored; callers must still
// pass it so that the coordinates and the scale arrive in the right parameters. JCPRenderRectEx
// does the same.
ZEL_EXPORT int JCPRenderRect(void* h, std::uint32_t page, const void* target, void*, std::int32_t x, std::int32_t y,
                             float scale) noexcept {
  return Guard(
      [&] {
        return jcp::RenderRect(static_cast<jcp::JCPHandle*>(h), page, static_cast<const std::uint8_t*>(target), x, y,
                               scale);
      },
      0);
}
ZEL_EXPORT int JCPRenderRectEx(void* h, std::uint32_t page, const void* target, void*, std::int32_t* rect, float scale,
                               std::int32_t fit) noexcept {
  return Guard(
      [&] {
        return jcp::RenderRectEx(static_cast<jcp::JCPHandle*>(h), page, static_cast<const std::uint8_t*>(target), rect,
                                 scale, fit);
      },
      0);
}
ZEL_EXPORT void JCPCancelRender(void* h) noexcept { jcp::CancelRender(static_cast<jcp::JCPHandle*>(h)); }
ZEL_EXPORT int JCPGetRenderProgress(void* h, std::uint32_t* progress) noexcept {
  return Guard([&] { return jcp::GetRenderProgress(static_cast<jcp::JCPHandle*>(h), progress); }, 0);
}
// This and the next three accept whatever arguments they are given, read none of them and answer
// 1, so a caller that looks them up by name finds them and sees success although nothing is done.
ZEL_EXPORT int JCService(...) noexcept { return 1; }
ZEL_EXPORT int JCPGetObject(...) noexcept { return 1; }
ZEL_EXPORT int JCPGetObjectCount(...) noexcept { return 1; }
ZEL_EXPORT int JCPSetObject(...) noexcept { return 1; }

}  // extern "C"
