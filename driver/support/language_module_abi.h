#pragma once
// The entry points of the outside language module as the driver calls them.
// Every entry answers a 32-bit code: 1 done, -6 the buffer was too small
// (the size tells what is needed), -4 bad argument, -3 out of memory, other
// values failure.
#include <cstdint>

struct LmwInitRecord {
  const char16_t* driver_name;
  const char16_t* ini_path;
  std::int32_t language;  // -1: none given
};

using LmwContext = std::uintptr_t;

extern "C" {
using LmwInitializeFn = std::int32_t (*)(std::int32_t one, const LmwInitRecord* record, LmwContext* context);
using LmwUnInitializeFn = std::int32_t (*)(LmwContext context);
using LmwGetLibraryPathFn = std::int32_t (*)(LmwContext context, const char16_t* section, const char16_t* key,
                                             char16_t* buffer, std::uint32_t* size);
using LmwGetInformationFn = std::int32_t (*)(LmwContext context, std::int32_t kind, const void* in,
                                             std::uint32_t in_size, void* out, std::uint32_t* out_size);
using LmwCreateLangInformationFn = std::int32_t (*)(LmwContext context, std::uint16_t language);
using LmwDestroyLangInformationFn = std::int32_t (*)(LmwContext context);
using LmwChangeLanguageFn = std::int32_t (*)(LmwContext context, std::uint16_t language);
using LmwCleanUpFn = std::int32_t (*)(LmwContext context);
}

// The kind-3 and kind-5 questions: two texts.
struct LmwTextPair {
  const char16_t* first;
  const char16_t* second;
};
static_assert(sizeof(LmwTextPair) == 16);
