#pragma once
// The links to the maker's utility module (the settings-response request,
// with the spooler support module around it) and to its conversion module
// (a settings file rewritten), loaded on first use and kept until release.
#include <cstdint>

#include "platform/module_loader.h"

class IUtilData;

struct BrsResponseLink {
  char16_t* module_path = nullptr;  // 260 characters
  char16_t* model_name = nullptr;   // 32 characters
  IUtilData* data = nullptr;
  zel::ModuleHandle module = nullptr;
  int spooler_support = 0;
  zel::ModuleHandle support_module = nullptr;
  int (*support_begin)() = nullptr;  // ordinal 301
  int (*support_end)() = nullptr;    // ordinal 302
};

// The request record of the conversion entry (ordinal 500).
struct BrsConvertRequest {
  const void* input;
  void* output;  // null asks for the size
  std::uint32_t size;
  std::uint32_t pad12;
};
static_assert(sizeof(BrsConvertRequest) == 24);

struct BrsConvertLink {
  IUtilData* data = nullptr;
  char16_t* module_path = nullptr;  // 260 characters
  zel::ModuleHandle module = nullptr;
  std::uint32_t cached_size = 0;
  int (*convert)(BrsConvertRequest*, int) = nullptr;
};

namespace zel::drv {

// Fills the module path and the model-name block once; 1 only when both
// are there (a failed read frees its buffer).
int FillResponseLink(BrsResponseLink& link, IUtilData& data);
// The settings-response request for a settings file: 1 when the module
// answered other than 0, or when the module or its entry is missing; else 0.
int CallResponse(BrsResponseLink& link, const char16_t* settings_file);
void ReleaseResponseLink(BrsResponseLink& link);

// 0 converted (size := the output's size), 1 failure (also without an
// output block), 2 the size is below the output's size (size := that size).
short CallConvert(BrsConvertLink& link, const void* input, void* output, std::int32_t* size);
void ReleaseConvertLink(BrsConvertLink& link);

}  // namespace zel::drv
