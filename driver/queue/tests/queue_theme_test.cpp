// Visual styles in the queue's build: of a library that has them all, only
// IsThemeActive and EnableThemeDialogTexture are taken; everything else
// answers as with visual styles off.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "driver/support/theme_lib.h"

// A visual-styles library's functions, found in this program by name.
extern "C" {
__attribute__((visibility("default"))) int IsThemeActive() { return 1; }
__attribute__((visibility("default"))) long EnableThemeDialogTexture(void*, unsigned) { return 0; }
__attribute__((visibility("default"))) void* OpenThemeData(void*, const char16_t*) {
  static int theme;
  return &theme;
}
__attribute__((visibility("default"))) long CloseThemeData(void*) { return 0; }
__attribute__((visibility("default"))) unsigned GetThemeSysColor(void*, int) { return 0x123456; }
}

namespace {

TEST(QueueTheme, OnlyTheTwoFunctionsAreTaken) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  ASSERT_NE(dlsym(self, "OpenThemeData"), nullptr) << "the program offers the functions";
  CThemeLib theme(self);
  EXPECT_EQ(theme.IsThemeActive(), 1);
  EXPECT_EQ(theme.EnableThemeDialogTexture(nullptr, 6), 1);
  EXPECT_EQ(theme.OpenThemeData(nullptr, u"Button"), nullptr);
  EXPECT_EQ(theme.GetThemeSysColor(reinterpret_cast<void*>(1), 5), 0u);
  dlclose(self);
}

}  // namespace
