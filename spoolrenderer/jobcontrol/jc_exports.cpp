// SpoolRenderer64's job controller exports, by name and ordinals 1 to 4.
#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/recording_output.h"

namespace {
// Until the despool output makes the device of index 1, the recording
// output does.
[[maybe_unused]] const bool g_output_installed = [] {
  // Fills the slot only when it is empty, so a factory installed earlier is kept. The lambda runs
  // as the initialiser of the constant, before any job needs an output.
  if (!zel::jc::CurrentOutputFactory()) zel::jc::SetOutputFactory(&zel::jc::MakeRecordingOutput);
  return true;
}();
}  // namespace

extern "C" {

ZEL_EXPORT void* JCStartDoc(const void* record, const void* devmode, void* printer_stream, void* control,
                            std::uint32_t options) noexcept {
  // An exception leaving a noexcept function would end the process, so each entry turns it into
  // its failure value, here null.
  try {
    return zel::jc::StartJob(static_cast<const std::uint8_t*>(record), devmode, printer_stream,
                             static_cast<zel::jc::JobControlBlock*>(control), options);
  } catch (...) {
    return nullptr;
  }
}

ZEL_EXPORT int JCSendPage(void* context, const void* data, std::uint32_t length, const char16_t* path,
                          std::uint32_t last_page, std::uint32_t tile_mask, const void* job_info) noexcept {
  // The context must be the pointer JCStartDoc returned; the cast from void* checks nothing.
  try {
    return zel::jc::SendPage(static_cast<zel::jc::JobConContext*>(context), static_cast<const std::uint8_t*>(data),
                             length, path, last_page, tile_mask, job_info);
  } catch (...) {
    return 0;
  }
}

// Ends the job normally. EndJob frees the context, so the caller must not use the pointer again.
ZEL_EXPORT int JCEndDoc(void* context) noexcept {
  try {
    return zel::jc::EndJob(static_cast<zel::jc::JobConContext*>(context), false);
  } catch (...) {
    return 0;
  }
}

// Shares EndJob with JCEndDoc; only the flag differs, and the context is given up here too.
ZEL_EXPORT int JCAbortDoc(void* context) noexcept {
  try {
    return zel::jc::EndJob(static_cast<zel::jc::JobConContext*>(context), true);
  } catch (...) {
    return 0;
  }
}

// The zero entry closes the list and must stay last. Without extern a const array would have
// internal linkage and could not be exported.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "JCStartDoc", reinterpret_cast<void*>(&JCStartDoc)},
    {2, "JCSendPage", reinterpret_cast<void*>(&JCSendPage)},
    {3, "JCEndDoc", reinterpret_cast<void*>(&JCEndDoc)},
    {4, "JCAbortDoc", reinterpret_cast<void*>(&JCAbortDoc)},
    {0, nullptr, nullptr},
};

}  // extern "C"
