// A double of the maker's spooler support module ("NVISPL20"): ordinals
// 301 and 302 record their calls and answer 1.
#include "driver/outside/brs_double_log.h"
#include "platform/module_loader.h"

namespace {

int Begin() {
  zel::brsdouble::Log("support 301");
  return 1;
}

int End() {
  zel::brsdouble::Log("support 302");
  return 1;
}

}  // namespace

extern "C" {

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {301, "Begin", reinterpret_cast<void*>(&Begin)},
    {302, "End", reinterpret_cast<void*>(&End)},
    {0, nullptr, nullptr},
};

}  // extern "C"
