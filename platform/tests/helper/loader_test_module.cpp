// A small library for the module loader tests: one function by name, two by
// ordinal.
#include "platform/module_loader.h"

extern "C" {

ZEL_EXPORT int LoaderTestAnswer() { return 42; }
ZEL_EXPORT int LoaderTestTwice(int v) { return 2 * v; }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {3, "LoaderTestAnswer", reinterpret_cast<void*>(&LoaderTestAnswer)},
    {501, "LoaderTestTwice", reinterpret_cast<void*>(&LoaderTestTwice)},
    {0, nullptr, nullptr},
};
}
