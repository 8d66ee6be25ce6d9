/*
 * Creates and releases structures by kind number. CreateStruct returns a block's address as an
 * integer, or 0 when it refuses; the caller owns the block and gives it back to DestroyStruct with
 * the same kind. An error already in the context stops creation.
 */
#include "driver/support/render_job.h"

#include "driver/settings/data.h"
#include "platform/global_memory.h"

namespace zel::drv {

namespace {
constexpr std::uint32_t kNscp3Output = 0x20;  // settings word at 436
}

char16_t* CreateOutputModulePath(CData& settings) {
  auto* path = static_cast<char16_t*>(zel::GlobalAllocZeroed(kOutputModuleChars * sizeof(char16_t)));
  if (!path) return nullptr;
  const char16_t* key = (settings.Get436() & kNscp3Output) ? u"OutputModuleI_NSCP3" : u"OutputModuleI";
  if (!settings.GetDriverFilePathByKey(key, path, kOutputModuleChars)) {
    // Freed here, since the caller gets only null and could not release it.
    zel::GlobalFreeBlock(path);
    return nullptr;
  }
  return path;
}

std::uintptr_t CreateStruct(std::uint32_t kind, const StructRequest* request) {
  if (!request || !request->source || !request->source->settings) return 0;
  if (request->context && request->context->error != 0) return 0;
  switch (kind) {
    case kStructOutputModule:
      return reinterpret_cast<std::uintptr_t>(CreateOutputModulePath(*request->source->settings));
    default:
      return 0;
  }
}

void DestroyStruct(std::uint32_t kind, void* structure, BuildContext* context) {
  if (!structure) {
    // This error makes later CreateStruct calls with the same context return 0.
    if (context) context->error = 1;
    return;
  }
  if (kind == kStructOutputModule) zel::GlobalFreeBlock(structure);
}

}  // namespace zel::drv
