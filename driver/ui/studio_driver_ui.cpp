// StudioDriverUi64: the driver user-interface library. Exports by name.
#include "driver/support/convert_tables.h"
#include "platform/module_loader.h"

extern "C" {

// An exception must not leave a C export, so whatever is thrown becomes 0 for the caller.
ZEL_EXPORT int ZELConvertPaperKind(int number, int* code, char16_t* buffer, int capacity, const char16_t* ini) {
  try {
    return zel::drv::ConvertPaperKind(number, code, buffer, capacity, ini);
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int ZELConvertPaperSource(int number, int* code, const char16_t* ini) {
  try {
    return zel::drv::ConvertPaperSource(number, code, ini);
  } catch (...) {
    return 0;
  }
}

// As in the two exports above, a result of 0 can also mean that the conversion threw.
ZEL_EXPORT int ZELConvertPrintQuality(int number, int* code, const char16_t* ini) {
  try {
    return zel::drv::ConvertPrintQuality(number, code, ini);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
