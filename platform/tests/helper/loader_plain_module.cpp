// A library without an ordinal table.
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT int LoaderPlainValue() { return 7; }
