#pragma once
// The job structures the driver's render module asks for: the request,
// the builder's context and the caller's job source, with the 64-bit
// layouts the render module reads (8-byte pointers).
#include <cstddef>
#include <cstdint>

class CData;

struct BuildContext {
  std::uint32_t error;  // 0 none, 1 bad argument or version, 2 out of memory
  std::uint16_t job_version;
  std::uint16_t image_version;
  std::uint16_t sub112_version;
  std::uint16_t sub136_version;
  std::uint16_t sub144_version;
  std::uint16_t sub152_version;
  std::uint16_t sub168_version;
  std::uint16_t pad18;
  std::int32_t model_version;
  std::uint32_t sub192_version;
  std::uint32_t pad28;
  CData* caller_settings;
  void* devmode_copy;
  std::uint32_t job_flags;
  std::uint32_t pad52;
  char16_t* settings_file;
  char16_t* converted_file;
};
static_assert(offsetof(BuildContext, job_version) == 4);
static_assert(offsetof(BuildContext, image_version) == 6);
static_assert(offsetof(BuildContext, sub168_version) == 16);
static_assert(offsetof(BuildContext, model_version) == 20);
static_assert(offsetof(BuildContext, sub192_version) == 24);
static_assert(offsetof(BuildContext, caller_settings) == 32);
static_assert(offsetof(BuildContext, devmode_copy) == 40);
static_assert(offsetof(BuildContext, job_flags) == 48);
static_assert(offsetof(BuildContext, settings_file) == 56);
static_assert(offsetof(BuildContext, converted_file) == 64);
static_assert(sizeof(BuildContext) == 72);

struct JobSource {
  std::uint64_t reserved0;
  CData* settings;
  std::uint32_t flags;  // 0x1 the caller's own settings, 0x80 forced colour
  std::uint32_t pad20;
  const char* text;
  std::uint64_t reserved32;
  const char* text40;
  std::uint64_t reserved48;
  const char* text56;
  std::uint64_t reserved64;
  std::uint64_t value72;
  std::uint64_t value80;
  std::uint32_t value88;  // 1: print in black with flags 0x1 and 0x80
  std::uint32_t pad92;
};
static_assert(offsetof(JobSource, settings) == 8);
static_assert(offsetof(JobSource, flags) == 16);
static_assert(offsetof(JobSource, text) == 24);
static_assert(offsetof(JobSource, value72) == 72);
static_assert(offsetof(JobSource, text40) == 40);
static_assert(offsetof(JobSource, text56) == 56);
static_assert(offsetof(JobSource, value80) == 80);
static_assert(offsetof(JobSource, value88) == 88);

struct StructRequest {
  BuildContext* context;
  JobSource* source;
};
static_assert(sizeof(StructRequest) == 16);

// Kind 2: the paths of the driver's processing modules (8-bit, 520 bytes
// each).
struct ModulePaths {
  char* halftone_engine;
  char* mw_module;
  char* output_resources;  // count paths of 520 bytes
  std::int32_t count;
  std::uint32_t pad28;
  std::uint64_t value32;  // the job source's values at 72 and 80
  std::uint64_t value40;
};
static_assert(offsetof(ModulePaths, mw_module) == 8);
static_assert(offsetof(ModulePaths, output_resources) == 16);
static_assert(offsetof(ModulePaths, count) == 24);
static_assert(offsetof(ModulePaths, value32) == 32);
static_assert(offsetof(ModulePaths, value40) == 40);
static_assert(sizeof(ModulePaths) == 48);

namespace zel::drv {

inline constexpr std::uint32_t kStructModulePaths = 2;
inline constexpr std::size_t kPathBytes = 520;

// Kind 2; null when memory runs out for the record itself (error 2).
ModulePaths* CreateModulePaths(CData& settings, const JobSource& source, BuildContext& context);
void DestroyModulePaths(ModulePaths* paths);

inline constexpr std::uint32_t kStructOutputModule = 20;
inline constexpr std::uint32_t kOutputModuleChars = 260;

// Kind 20: a cleared 260-character block (global memory) with the output
// module's path; null when the settings have no such key or memory runs out.
char16_t* CreateOutputModulePath(CData& settings);

// Kind 10: the model's two version words (the last two words of the dat
// header's model block at 88), the second in the high half.
std::uintptr_t PackModelVersions(CData& settings);

// A structure by kind (the packed value for kind 10); 0 for a request
// without a job source or settings, or a kind not built.
std::uintptr_t CreateStruct(std::uint32_t kind, const StructRequest* request);
// Frees a structure of a kind; a null structure sets error 1 in the
// context when one is given.
void DestroyStruct(std::uint32_t kind, void* structure, BuildContext* context);

}  // namespace zel::drv
