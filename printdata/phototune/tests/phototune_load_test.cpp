// PhotoTune loaded at run time and bound by name, as the maintenance panel
// does for each operation: write a setting, read it back, correct chart rows.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "printdata/phototune/phototune.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Owns one dlopen reference and gives it back on destruction. Pointers obtained through Bind, and
// handles made with them, must not be used after that, because the code behind them may be
// unmapped.
class Library {
 public:
  // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
  // the library's symbols from being used to resolve libraries loaded later.
  Library() : handle_(dlopen((zel::test::LibDir() / "libPhotoTune.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  // A copy would close the same reference twice.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename F>
  F Bind(const char* name) const {
    // Nothing checks F against the real function, so it has to be the PFN type declared for that
    // name. A name that isn't exported gives null.
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// The functions the maintenance panel binds, plus the two the print server
// and the flash data use.
struct PhotoTune {
  // The plain names work because the functions are declared extern "C" and so aren't mangled.
  explicit PhotoTune(const Library& lib)
      : init(lib.Bind<PFN_ZELPTN_Init>("ZELPTN_Init")),
        enhance(lib.Bind<PFN_ZELPTN_DoEnhance>("ZELPTN_DoEnhance")),
        exit(lib.Bind<PFN_ZELPTN_Exit>("ZELPTN_Exit")),
        update(lib.Bind<PFN_ZELPTN_ColorBaseUpdate>("ZELPTN_ColorBaseUpdate")),
        get_parameter(lib.Bind<PFN_ZELPTN_GetParameter>("ZELPTN_GetParameter")),
        get_paper_kind(lib.Bind<PFN_ZELPTN_GetPaperKind>("ZELPTN_GetPaperKind")),
        get_size(lib.Bind<PFN_ZELPTN_GetGrayDataSize>("ZELPTN_GetGrayDataSize")) {}
  bool complete() const {
    return init && enhance && exit && update && get_parameter && get_paper_kind && get_size;
  }
  PFN_ZELPTN_Init init;
  PFN_ZELPTN_DoEnhance enhance;
  PFN_ZELPTN_Exit exit;
  PFN_ZELPTN_ColorBaseUpdate update;
  PFN_ZELPTN_GetParameter get_parameter;
  PFN_ZELPTN_GetPaperKind get_paper_kind;
  PFN_ZELPTN_GetGrayDataSize get_size;
};

TEST(PhotoTuneLoaded, BindsByNameAndRoundTripsASetting) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "ColorInfo.dat";
  const std::u16string path = zel::ToUtf16(file.string());

  // The flash data creates the file at the block's size.
  std::int32_t size = 0;
  {
    // The inner block closes the library before the next step; only the size is carried out of it.
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    PhotoTune pt(lib);
    ASSERT_TRUE(pt.complete());
    ASSERT_EQ(pt.get_size(&size), 0);
  }
  // The update needs an existing file of at least 26 bytes, so it is filled to the reported size
  // first.
  zel::test::WriteFile(file, std::string(static_cast<std::size_t>(size), '\0'));

  // Save.
  const std::array<std::int32_t, 3> balance = {2, -3, 4};
  const std::int32_t density = -2;
  std::array<std::int32_t, 18> gradation;
  for (int c = 0; c < 3; ++c) {
    // The outputs rise with c (64, 128, 191, then 65, 129, 192, then 66, 130, 193), so components
    // exchanged on the way through the file would be noticed.
    const std::int32_t row[6] = {64, 128, 191, 64 + c, 128 + c, 191 + c};
    for (int k = 0; k < 6; ++k) gradation[c * 6 + k] = row[k];
  }
  {
    Library lib;
    PhotoTune pt(lib);
    ZELPTN_HANDLE h = nullptr;
    ASSERT_EQ(pt.init(balance.data(), &density, gradation.data(), &h), 0);
    EXPECT_EQ(pt.update(h, '-', path.c_str()), 0);
    // The handle has to be destroyed while the library that made it is still loaded.
    EXPECT_EQ(pt.exit(h), 0);
  }

  // Load.
  std::array<std::int32_t, 3> b{};
  std::int32_t d = 0;
  std::array<std::int32_t, 18> g{};
  // Starts at a kind other than the '-' saved, so the check below can't pass without a write.
  std::int32_t kind = 'G';
  {
    Library lib;
    PhotoTune pt(lib);
    EXPECT_EQ(pt.get_parameter(b.data(), &d, g.data(), path.c_str()), 0);
    EXPECT_EQ(pt.get_paper_kind(&kind, path.c_str()), 0);
  }
  EXPECT_EQ(b, balance);
  EXPECT_EQ(d, density);
  EXPECT_EQ(g, gradation);
  EXPECT_EQ(kind, '-');

  // Apply, row by row in place, each time with a freshly loaded library; a
  // neutral setting changes nothing.
  const int width = 7, height = 5;
  std::vector<std::uint8_t> image(width * height * 3);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 11);
  const auto original = image;
  // Returns nothing because ASSERT_EQ needs a void function; a failed assertion leaves only the
  // lambda, not the test.
  auto apply = [&](const std::int32_t* balance, const std::int32_t* density,
                   const std::int32_t* gradation) {
    Library lib;
    PhotoTune pt(lib);
    ZELPTN_HANDLE h = nullptr;
    ASSERT_EQ(pt.init(balance, density, gradation, &h), 0);
    for (int y = 0; y < height; ++y) {
      // A row is 7 * 3 = 21 bytes, so row 2 starts at byte 42. The same pointer serves as source
      // and destination.
      std::uint8_t* row = image.data() + y * width * 3;
      EXPECT_EQ(pt.enhance(h, width, row, row), 0);
    }
    EXPECT_EQ(pt.exit(h), 0);
  };
  const std::array<std::int32_t, 3> zero{};
  const std::int32_t no_density = 0;
  std::array<std::int32_t, 18> neutral;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 6; ++k) neutral[c * 6 + k] = std::array<int, 3>{64, 128, 191}[k % 3];
  apply(zero.data(), &no_density, neutral.data());
  EXPECT_EQ(image, original);
  // Uses the values read back from the file, not those saved, so the whole path from file to
  // pixels is covered.
  apply(b.data(), &d, g.data());
  EXPECT_NE(image, original);
}

TEST(PhotoTuneLoaded, KeepsItsHelpersToItself) {
  // The common code linked into the library never stands in for the host's.
  Library lib;
  ASSERT_TRUE(lib.loaded());
  // These are C++ functions, so they are looked up by mangled name. The name encodes the parameter
  // types and has to follow any change of signature, or null would no longer prove that the
  // function is hidden.
  EXPECT_EQ(lib.Bind<void*>("_ZN3zel11PathFromU16ESt17basic_string_viewIDsSt11char_traitsIDsEE"),
            nullptr);
  EXPECT_EQ(lib.Bind<void*>("_ZN9phototune6ToBlockERKNS_14GrayParametersEc"), nullptr);
}

}  // namespace
