// SpoolRenderer64's job controller exports, by name and ordinals 1 to 4.
#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/recording_output.h"

namespace {
// Until the despool output makes the device of index 1, the recording
// output does.
[[maybe_unused]] const bool g_output_installed = [] {
  if (!zel::jc::CurrentOutputFactory()) zel::jc::SetOutputFactory(&zel::jc::MakeRecordingOutput);
  return true;
}();
}  // namespace

// The preview exports answer failure for anything thrown.
namespace jcp = zel::jc::preview;
template <typename F>
auto Guard(F f, decltype(f()) failed) noexcept -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

extern "C" {

ZEL_EXPORT void* JCStartDoc(const void* record, const void* devmode, void* printer_stream, void* control,
                            std::uint32_t options) noexcept {
  try {
    return zel::jc::StartJob(static_cast<const std::uint8_t*>(record), devmode, printer_stream,
                             static_cast<zel::jc::JobControlBlock*>(control), options);
  } catch (...) {
    return nullptr;
  }
}

ZEL_EXPORT int JCSendPage(void* context, const void* data, std::uint32_t length, const char16_t* path,
                          std::uint32_t last_page, std::uint32_t tile_mask, const void* job_info) noexcept {
  try {
    return zel::jc::SendPage(static_cast<zel::jc::JobConContext*>(context), static_cast<const std::uint8_t*>(data),
                             length, path, last_page, tile_mask, job_info);
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int JCEndDoc(void* context) noexcept {
  try {
    return zel::jc::EndJob(static_cast<zel::jc::JobConContext*>(context), false);
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int JCAbortDoc(void* context) noexcept {
  try {
    return zel::jc::EndJob(static_cast<zel::jc::JobConContext*>(context), true);
  } catch (...) {
    return 0;
  }
}

// The preview functions, by name.
ZEL_EXPORT void* JCPInit(const void* init) noexcept {
  return Guard([&]() -> void* { return jcp::Init(static_cast<const std::uint8_t*>(init)); }, nullptr);
}
ZEL_EXPORT int JCPDuplicateHandle(void* h, void** out) noexcept {
  return Guard([&] { return jcp::Duplicate(static_cast<jcp::JCPHandle*>(h), reinterpret_cast<jcp::JCPHandle**>(out)); }, 0);
}
ZEL_EXPORT void JCPFree(void* h) noexcept {
  Guard([&] { jcp::Free(static_cast<jcp::JCPHandle*>(h)); return 0; }, 0);
}
ZEL_EXPORT std::uint32_t JCPAnalyzePage(void* h, const char16_t* path) noexcept {
  return Guard([&] { return jcp::AnalyzePage(static_cast<jcp::JCPHandle*>(h), path); }, 0u);
}
ZEL_EXPORT int JCPGetPageData(void* h, std::uint32_t page, void* sheet) noexcept {
  return Guard([&] { return jcp::GetPageData(static_cast<jcp::JCPHandle*>(h), page, static_cast<jcp::SheetRecord*>(sheet), nullptr); }, 0);
}
ZEL_EXPORT int JCPGetPageData2(void* h, std::uint32_t page, void* sheet, std::int32_t* binding) noexcept {
  return Guard([&] {
    return binding ? jcp::GetPageData(static_cast<jcp::JCPHandle*>(h), page, static_cast<jcp::SheetRecord*>(sheet), binding) : 0;
  }, 0);
}
ZEL_EXPORT int JCPGetObjectList(void*, std::uint32_t, std::uint32_t* count) noexcept {
  if (count) *count = 1;
  return 1;
}
ZEL_EXPORT int JCPGetWatermark(void* h, void* record) noexcept {
  return Guard([&] { return jcp::GetWatermark(static_cast<jcp::JCPHandle*>(h), static_cast<std::uint8_t*>(record)); }, 0);
}
ZEL_EXPORT int JCPSetWatermark(void* h, const void* record) noexcept {
  return Guard([&] { return jcp::SetWatermark(static_cast<jcp::JCPHandle*>(h), static_cast<const std::uint8_t*>(record)); }, 0);
}
ZEL_EXPORT int JCPGetPagePrint(void* h, std::uint32_t page, std::int32_t* flag) noexcept {
  return Guard([&] { return jcp::GetPagePrint(static_cast<jcp::JCPHandle*>(h), page, flag); }, 0);
}
ZEL_EXPORT int JCPSetPagePrint(void* h, std::uint32_t page, std::int32_t flag) noexcept {
  return Guard([&] { return jcp::SetPagePrint(static_cast<jcp::JCPHandle*>(h), page, flag); }, 0);
}
ZEL_EXPORT int JCPRenderRect(void* h, std::uint32_t page, const void* target, void*, std::int32_t x, std::int32_t y,
                             float scale) noexcept {
  return Guard([&] { return jcp::RenderRect(static_cast<jcp::JCPHandle*>(h), page, static_cast<const std::uint8_t*>(target), x, y, scale); }, 0);
}
ZEL_EXPORT int JCPRenderRectEx(void* h, std::uint32_t page, const void* target, void*, std::int32_t* rect, float scale,
                               std::int32_t fit) noexcept {
  return Guard([&] { return jcp::RenderRectEx(static_cast<jcp::JCPHandle*>(h), page, static_cast<const std::uint8_t*>(target), rect, scale, fit); }, 0);
}
ZEL_EXPORT void JCPCancelRender(void* h) noexcept { jcp::CancelRender(static_cast<jcp::JCPHandle*>(h)); }
ZEL_EXPORT int JCPGetRenderProgress(void* h, std::uint32_t* progress) noexcept {
  return Guard([&] { return jcp::GetRenderProgress(static_cast<jcp::JCPHandle*>(h), progress); }, 0);
}
ZEL_EXPORT int JCService(...) noexcept { return 1; }
ZEL_EXPORT int JCPGetObject(...) noexcept { return 1; }
ZEL_EXPORT int JCPGetObjectCount(...) noexcept { return 1; }
ZEL_EXPORT int JCPSetObject(...) noexcept { return 1; }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "JCStartDoc", reinterpret_cast<void*>(&JCStartDoc)},
    {2, "JCSendPage", reinterpret_cast<void*>(&JCSendPage)},
    {3, "JCEndDoc", reinterpret_cast<void*>(&JCEndDoc)},
    {4, "JCAbortDoc", reinterpret_cast<void*>(&JCAbortDoc)},
    {0, nullptr, nullptr},
};

}  // extern "C"
