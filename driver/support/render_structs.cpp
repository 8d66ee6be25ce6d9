#include "driver/support/render_structs.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/render_job_layout.h"
#include "platform/global_memory.h"
#include "platform/text.h"

namespace zel::drv {

namespace {

constexpr std::uint32_t kNscp3Output = 0x20;  // settings word at 436

// An 8-bit copy of a path into a 520-byte block, cut at a whole character.
void PutPath(char* out, const char16_t* path) {
  std::string text = zel::ToUtf8(path);
  if (text.size() >= kPathBytes) {
    std::size_t n = kPathBytes - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
}

char* PathBlock(CData& settings, int (CData::*get)(char16_t*, std::uint32_t), BuildContext& context) {
  auto* block = static_cast<char*>(zel::GlobalAllocZeroed(kPathBytes));
  if (!block) {
    context.error = 2;
    return nullptr;
  }
  char16_t path[260] = {};
  if ((settings.*get)(path, 260)) PutPath(block, path);
  return block;
}

// The output resources: the first path, then each with the sixth character
// of its file name raised by the step. False when the name is too short.
bool OutputResources(CData& settings, std::int32_t count, char* out) {
  char16_t path[260] = {};
  if (!settings.GetOutputResourcePath(path, 260)) return false;
  std::u16string name(path);
  const std::size_t slash = name.find_last_of(u"\\/");
  const std::size_t base = slash == std::u16string::npos ? 0 : slash + 1;
  if (name.size() < base + 6) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::u16string step = name;
    step[base + 5] = static_cast<char16_t>(step[base + 5] + i);
    PutPath(out + static_cast<std::size_t>(i) * kPathBytes, step.c_str());
  }
  return true;
}

}  // namespace

ModulePaths* CreateModulePaths(CData& settings, const JobSource& source, BuildContext& context) {
  auto* paths = static_cast<ModulePaths*>(zel::GlobalAllocZeroed(sizeof(ModulePaths)));
  if (!paths) {
    context.error = 2;
    return nullptr;
  }
  paths->halftone_engine = PathBlock(settings, &CData::GetDriverFilePath14, context);
  if (context.error == 0) paths->mw_module = PathBlock(settings, &CData::GetDriverFilePath13, context);
  paths->value32 = source.value72;
  paths->value40 = source.value80;
  const std::int32_t count = settings.GetOutputResourceNumber();
  if (context.error != 0 || count <= 0) return paths;
  auto* block = static_cast<char*>(zel::GlobalAllocZeroed(static_cast<std::size_t>(count) * kPathBytes));
  if (!block) {
    context.error = 2;
    return paths;
  }
  if (!OutputResources(settings, count, block)) {
    zel::GlobalFreeBlock(block);
    return paths;
  }
  paths->output_resources = block;
  paths->count = count;
  return paths;
}

void DestroyModulePaths(ModulePaths* paths) {
  if (!paths) return;
  for (void* p : {static_cast<void*>(paths->halftone_engine), static_cast<void*>(paths->mw_module),
                  static_cast<void*>(paths->output_resources)})
    if (p) zel::GlobalFreeBlock(p);
  zel::GlobalFreeBlock(paths);
}

char16_t* CreateOutputModulePath(CData& settings) {
  auto* path = static_cast<char16_t*>(zel::GlobalAllocZeroed(kOutputModuleChars * sizeof(char16_t)));
  if (!path) return nullptr;
  const char16_t* key = (settings.Get436() & kNscp3Output) ? u"OutputModuleI_NSCP3" : u"OutputModuleI";
  if (!settings.GetDriverFilePathByKey(key, path, kOutputModuleChars)) {
    zel::GlobalFreeBlock(path);
    return nullptr;
  }
  return path;
}

std::uintptr_t PackModelVersions(CData& settings) {
  std::uint8_t block[16] = {};
  if (!settings.CopyModelBlock88(block, sizeof block)) return 0;
  const std::uint16_t first = ReadField<std::uint16_t>(block, 12), second = ReadField<std::uint16_t>(block, 14);
  return (static_cast<std::uintptr_t>(second) << 16) | first;
}

std::uintptr_t CreateStruct(std::uint32_t kind, const StructRequest* request) {
  if (!request || !request->source || !request->source->settings) return 0;
  if (request->context && request->context->error != 0) return 0;
  switch (kind) {
    case kStructModulePaths:
      if (!request->context) return 0;
      return reinterpret_cast<std::uintptr_t>(
          CreateModulePaths(*request->source->settings, *request->source, *request->context));
    case kStructOutputModule:
      return reinterpret_cast<std::uintptr_t>(CreateOutputModulePath(*request->source->settings));
    case kStructJobDescription:
      if (!request->context) return 0;
      return reinterpret_cast<std::uintptr_t>(CreateJobDescription(*request->source, *request->context));
    case kStructImageParameters:
      if (!request->context) return 0;
      return reinterpret_cast<std::uintptr_t>(CreateImageParameters(*request->source, *request->context));
    case kStructModelVersions:
      return PackModelVersions(*request->source->settings);
    default:
      return 0;
  }
}

void DestroyStruct(std::uint32_t kind, void* structure, BuildContext* context) {
  if (!structure) {
    if (context) context->error = 1;
    return;
  }
  if (kind == kStructImageParameters) DestroyImageParameters(static_cast<ImageParameters*>(structure));
  if (kind == kStructJobDescription) DestroyJobDescription(static_cast<JobDescription*>(structure));
  if (kind == kStructOutputModule) zel::GlobalFreeBlock(structure);
  if (kind == kStructModulePaths) DestroyModulePaths(static_cast<ModulePaths*>(structure));
}

}  // namespace zel::drv
