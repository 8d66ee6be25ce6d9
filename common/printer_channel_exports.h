/*
 * Generates a library's C entry points from two class names, each of which must offer a static
 * Instance() returning a reference to its one object. The create functions prepare an object and
 * return a code, the get functions hand out its address as an interface pointer, and the table
 * lists all four by number. The get functions do not call Init, so the bidi object is bound only
 * once createINbapiInstance has returned 0.
 */
#pragma once
// The four exports and the ordinal table that every printer channel library
// (BidiChannel, the printer emulator) offers over its two process-wide
// objects. Expand once, at namespace scope, in the library's export file.
#include <type_traits>

#include "common/printer_channel_if.h"
#include "platform/module_loader.h"

// The catch turns an exception from Init into kNbapiInitFailed, so that it does not cross the C
// interface. The ordinals follow the contract, not the order of the definitions, and the entry
// with 0 and nulls ends the table. Being const, the table would have internal linkage without
// extern. Its void pointers drop the function types, so the assertions compare each signature with
// the PFN_ type that callers cast to. The last assertion has no semicolon; the line that expands
// the macro supplies it.
#define ZEL_PRINTER_CHANNEL_EXPORTS(NbapiClass, SpoolerClass)                                       \
  extern "C" {                                                                                      \
  ZEL_EXPORT int createINbapiInstance(const char16_t* printer_name) {                               \
    try {                                                                                           \
      return NbapiClass::Instance().Init(printer_name);                                             \
    } catch (...) {                                                                                 \
      return kNbapiInitFailed;                                                                      \
    }                                                                                               \
  }                                                                                                 \
  ZEL_EXPORT INbapiIF* getINbapiInstance() { return &NbapiClass::Instance(); }                      \
  ZEL_EXPORT int createISpoolerInstance() {                                                         \
    SpoolerClass::Instance();                                                                       \
    return 0;                                                                                       \
  }                                                                                                 \
  ZEL_EXPORT ISpoolerIF* getISpoolerInstance() { return &SpoolerClass::Instance(); }                \
  ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {                                  \
      {1, "createINbapiInstance", reinterpret_cast<void*>(&createINbapiInstance)},                  \
      {2, "createISpoolerInstance", reinterpret_cast<void*>(&createISpoolerInstance)},              \
      {3, "getINbapiInstance", reinterpret_cast<void*>(&getINbapiInstance)},                        \
      {4, "getISpoolerInstance", reinterpret_cast<void*>(&getISpoolerInstance)},                    \
      {0, nullptr, nullptr},                                                                        \
  };                                                                                                \
  }                                                                                                 \
  static_assert(std::is_same_v<decltype(&createINbapiInstance), PFN_createINbapiInstance>);         \
  static_assert(std::is_same_v<decltype(&getINbapiInstance), PFN_getINbapiInstance>);               \
  static_assert(std::is_same_v<decltype(&createISpoolerInstance), PFN_createISpoolerInstance>);     \
  static_assert(std::is_same_v<decltype(&getISpoolerInstance), PFN_getISpoolerInstance>)
