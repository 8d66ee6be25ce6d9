// The extended function export of the loaded StudioDriverUi64, bound by
// name as the despooler binds it, over a test printer with builder-made
// model data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/status_reader.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/job_status.h"
#include "platform/module_loader.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using ExFunc = std::uint32_t (*)(std::int32_t, std::int32_t, void*, void*);

// Source 1 a sheet feeder, source 2 a disc tray (second flag word 0x2)
// with centre (1000, 1100) and radii 40 and 420.
const char kModel[] =
    "count_e = 4\n"
    "source: 0:s16=1 2:s16=1 48:u32=100000\n"
    "source: 0:s16=2 2:s16=2 12:u32=0x2 48:u32=3000 56:s32=1000 60:s32=1100 64:s32=40 68:s32=420\n"
    "paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0xF 28:s16=0 30:s16=1 32:s16=2\n"
    "kind: 0:u32=1 4:u32=0xF 16:s16=1\n"
    "kind: 0:u32=2 4:u32=0xF 16:s16=3\n";

// Third argument of operation 3. The export reads it through a void pointer, so the order and
// types of these two fields must match what it expects.
struct OpenRequest {
  void* devmode;
  const char16_t* printer_name;
};
// Fourth argument of operation 5. The capacity counts char16_t units and includes the terminator:
// 4 leaves room for three characters.
struct MediaNameRequest {
  std::uint32_t capacity;
  char16_t* buffer;
};

// Builds a new package, module handle and settings object for each test. A test changes data_
// first and then calls Open(), so the handle is made from the changed record.
class ExtendedFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines, &package_));
    zel::test::CopyIntoPackage(package_, {"DriverUiText64.res", "DriverUiArt64.res"});
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    ex_ = zel::GetModuleFunction<ExFunc>(module_, "DRVUIExFunc1");
    ASSERT_NE(ex_, nullptr);
    data_ = zel::test::BuiltSettingsObject(package_, kModel, &records_);
    ASSERT_NE(data_, nullptr);
    // 220 and the 988 driver bytes add up to 1208, the record length that the copy test compares.
    data_->SetDmSize(220);
    data_->SetDmDriverExtra(988);
    data_->SetDmOrientation(1);
    data_->SetDmPaperSize(9);
    data_->SetDmOutputPaper(9);
    // Source id 1 and index 0 both name the first source line of kModel. Tests that switch trays
    // move the two together.
    data_->SetDmDefaultSource(1);
    data_->SetDmSourceIndex(0);
    data_->SetDmResolution(360, 360);
  }
  // GoogleTest runs this even when an ASSERT in SetUp failed, so module_ can still be null here.
  void TearDown() override {
    data_.reset();
    if (module_) zel::FreeModule(module_);
  }

  // Opens a handle with operation 3 on the current record of data_. The caller must close it with
  // operation 4. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  void* Open() {
    OpenRequest request{data_->CDevMode::GetRecord(), u"Queue"};
    void* handle = nullptr;
    EXPECT_EQ(ex_(3, 0, &request, &handle), 1u);
    EXPECT_NE(handle, nullptr);
    return handle;
  }

  // Members are destroyed in reverse order, so the root declared first outlives the package, the
  // records and the settings object.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  ExFunc ex_ = nullptr;
  std::unique_ptr<CData> data_;
};

TEST_F(ExtendedFunctionTest, ReservedOtherThanZeroAnswersZeroAndTouchesNothing) {
  OpenRequest request{data_->CDevMode::GetRecord(), u"Queue"};
  for (std::int32_t op = 1; op <= 9; ++op) {
    // A new filled buffer for each operation, so a write by one of them is reported under its own
    // number.
    std::vector<std::uint8_t> out(2048, 0xA5);
    EXPECT_EQ(ex_(op, 1, &request, out.data()), 0u) << "operation " << op;
    EXPECT_EQ(out, std::vector<std::uint8_t>(2048, 0xA5)) << "operation " << op;
  }
  // The reserved argument is 0 here, so the answer 0 comes from the operation number. Bad
  // arguments to a known operation give 999 instead.
  EXPECT_EQ(ex_(10, 0, nullptr, nullptr), 0u) << "unknown operation";
}

TEST_F(ExtendedFunctionTest, NullArgumentsAreRefused) {
  // Starts null and is shared by the four refused opens, so the later null check shows that none
  // of them left a handle behind.
  void* handle = nullptr;
  OpenRequest no_name{data_->CDevMode::GetRecord(), nullptr};
  OpenRequest no_record{nullptr, u"Queue"};
  // Both pointers are valid here; the open is refused because no printer of that name was
  // installed.
  OpenRequest no_printer{data_->CDevMode::GetRecord(), u"Nobody"};
  EXPECT_EQ(ex_(3, 0, nullptr, &handle), 999u);
  EXPECT_EQ(ex_(3, 0, &no_name, &handle), 999u);
  EXPECT_EQ(ex_(3, 0, &no_record, &handle), 999u);
  EXPECT_EQ(ex_(3, 0, &no_printer, &handle), 999u);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ex_(4, 0, nullptr, nullptr), 999u);
  DiscGeometry disc{};
  EXPECT_EQ(ex_(7, 0, nullptr, &disc), 999u);
  JobStatusInfo info{};
  EXPECT_EQ(ex_(8, 0, nullptr, &info), 999u);
  EXPECT_EQ(ex_(9, 0, nullptr, nullptr), 999u);
  char16_t buffer[8] = {};
  MediaNameRequest media{8, buffer};
  EXPECT_EQ(ex_(5, 0, nullptr, &media), 999u);
  // A real handle is needed from here on, otherwise the 999 could come from the null handle and
  // not from the media request.
  void* h = Open();
  MediaNameRequest no_buffer{8, nullptr}, no_capacity{0, buffer};
  EXPECT_EQ(ex_(5, 0, h, nullptr), 999u);
  EXPECT_EQ(ex_(5, 0, h, &no_buffer), 999u);
  EXPECT_EQ(ex_(5, 0, h, &no_capacity), 999u);
  EXPECT_EQ(ex_(4, 0, h, nullptr), 1u);
}

TEST_F(ExtendedFunctionTest, DiscGeometryOfTheCurrentSource) {
  void* sheet = Open();
  DiscGeometry disc;
  // The fill makes sure the zeros compared below were written by the call and were not there
  // before.
  std::memset(&disc, 0xA5, sizeof disc);
  EXPECT_EQ(ex_(7, 0, sheet, &disc), 1u);
  const std::uint8_t zeros[20] = {};
  EXPECT_EQ(std::memcmp(&disc, zeros, sizeof zeros), 0) << "not a disc tray: all 20 bytes 0";
  EXPECT_EQ(ex_(4, 0, sheet, nullptr), 1u);

  // Id 2 and index 1 select the second source line of kModel, whose values at offsets 56 to 68
  // come back as centre 1000, 1100 and radii 40 and 420.
  data_->SetDmDefaultSource(2);
  data_->SetDmSourceIndex(1);
  void* tray = Open();
  EXPECT_EQ(ex_(7, 0, tray, &disc), 1u);
  EXPECT_EQ(disc.outer_radius, 420u);
  EXPECT_EQ(disc.inner_radius, 40u);
  EXPECT_EQ(disc.centre_x, 1000u);
  EXPECT_EQ(disc.centre_y, 1100u);
  EXPECT_EQ(disc.valid, 1u);
  EXPECT_EQ(ex_(4, 0, tray, nullptr), 1u);

  // kModel has two sources, indexes 0 and 1, so 7 is out of range although the id is still 2.
  // Opening still succeeds; the geometry call is what fails, and the handle must be closed all the
  // same.
  data_->SetDmSourceIndex(7);
  void* missing = Open();
  EXPECT_EQ(ex_(7, 0, missing, &disc), 999u) << "a source the model does not have";
  EXPECT_EQ(ex_(4, 0, missing, nullptr), 1u);
}

TEST_F(ExtendedFunctionTest, HandleWorksOnACopyOfTheRecord) {
  // Snapshot of all 1208 bytes taken before the open, so any change the open makes to the caller's
  // record shows up while the handle is still live.
  const std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(data_->CDevMode::GetRecord()),
                                         static_cast<const std::uint8_t*>(data_->CDevMode::GetRecord()) + 1208);
  void* handle = Open();
  EXPECT_EQ(std::memcmp(before.data(), data_->CDevMode::GetRecord(), 1208), 0);
  EXPECT_EQ(ex_(4, 0, handle, nullptr), 1u);
}

TEST_F(ExtendedFunctionTest, MediaNameFromTheResourceModule) {
  // Selects the kind line whose first value is 2. Its value at offset 16 is 3, which gives string
  // 1100 + 3 = 1103.
  data_->Set336(2);
  void* handle = Open();
  char16_t buffer[16];
  MediaNameRequest media{16, buffer};
  ASSERT_EQ(ex_(5, 0, handle, &media), 1u);
  EXPECT_EQ(std::u16string(buffer), u"Matte") << "1100 + name index 3";
  // The buffer still holds "Matte", so "Mat" is read back only if the call writes a terminator at
  // index 3, over the second t. Cutting the name still counts as success.
  MediaNameRequest short_buffer{4, buffer};
  ASSERT_EQ(ex_(5, 0, handle, &short_buffer), 1u);
  EXPECT_EQ(std::u16string(buffer), u"Mat") << "cut to the capacity";
  EXPECT_EQ(ex_(4, 0, handle, nullptr), 1u);
}

TEST_F(ExtendedFunctionTest, JobStatusHandsOutANewStatusReaderThatOperationNineFrees) {
  data_->SetDmDefaultSource(2);
  data_->SetDmSourceIndex(1);
  data_->Set336(2);
  // Operation 8 takes the record and printer directly, with no handle from Open(). A null status
  // asks for a new reader; a non-null one is used as it is.
  struct {
    void* devmode;
    zel::spooler::PrinterHandle printer;
    CStatusReader* status;
  } request{data_->CDevMode::GetRecord(), package_.printer, nullptr};
  auto info = std::make_unique<JobStatusInfo>();
  std::memset(info.get(), 0xA5, sizeof *info);
  ASSERT_EQ(ex_(8, 0, &request, info.get()), 1u);
  ASSERT_NE(info->status, nullptr) << "made here, the caller's now";
  // The call itself answers 1 even though no status was read; that outcome is reported separately
  // in this field.
  EXPECT_EQ(info->result, 0) << "no status can be read from the test printer";
  EXPECT_EQ(info->paper_id, 9u);
  EXPECT_EQ(std::u16string(info->media_name), u"Matte");
  EXPECT_EQ(std::u16string(info->paper_name), u"A4");
  const std::vector<std::uint8_t> zeros(64, 0);
  EXPECT_EQ(std::memcmp(info->cleared, zeros.data(), 64), 0);

  // Kept apart because the second call writes to info again.
  CStatusReader* reader = info->status;
  EXPECT_EQ(reader->HasItem(StatusItem::StatusByte), 0) << "still valid after the call";
  request.status = reader;
  ASSERT_EQ(ex_(8, 0, &request, info.get()), 1u);
  EXPECT_EQ(info->status, reader) << "the caller's reader is used";
  // Both calls gave the same reader, so it is freed exactly once. reader and info->status must not
  // be used after this.
  EXPECT_EQ(ex_(9, 0, reader, nullptr), 1u);
}

// A job description for the render module: 224 bytes, 8-byte pointers.
struct JobDescription {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(224, 0);
  std::vector<std::uint8_t> sub112 = std::vector<std::uint8_t>(12, 0);
  std::vector<std::uint8_t> sub136 = std::vector<std::uint8_t>(32, 0);
  std::vector<std::uint8_t> sub144 = std::vector<std::uint8_t>(64, 0);
  // The records hold raw pointers into these vectors. Bytes may be changed in place, but resizing
  // a vector would leave its pointer stale, and a copied JobDescription would still point into the
  // original.
  std::vector<std::uint8_t> list = {1, 2, 3}, text_a = {'a', 'b'}, text_b = {'x', 'y', 'z'};
  std::vector<std::uint8_t> sub152 = std::vector<std::uint8_t>(28, 0);
  char text[8] = "job";

  // Writes sizeof(T) bytes with no bounds check, so the argument's type decides the width: a
  // pointer put at 112 fills bytes 112 to 119. memcpy makes any offset fine regardless of
  // alignment.
  template <typename T>
  static void Put(std::vector<std::uint8_t>& v, std::size_t offset, T value) {
    std::memcpy(v.data() + offset, &value, sizeof value);
  }
  JobDescription() {
    // Each word gets three times its offset, for example 24 at offset 8 and 192 at 64, so the
    // value 1 written by the cases is always a change. This also fills the pointer slots with
    // numbers, which is why Link() has to run afterwards.
    for (std::size_t o = 8; o <= 176; o += 4) Put<std::uint32_t>(bytes, o, static_cast<std::uint32_t>(o * 3));
    Put(sub112, 2, std::uint16_t{1});
    Put(sub112, 8, std::uint32_t{40});
    // Each 16-bit word from offset 4 holds its own offset, so 12 and 30 stand where the cases
    // write 1.
    for (std::size_t o = 4; o < 32; o += 2) Put(sub136, o, static_cast<std::uint16_t>(o));
    // Three pointer and length pairs, at 8/16, 24/32 and 40/48. Two descriptions have different
    // addresses here but equal contents, so the "same" case passes only if the pointed-to bytes
    // are compared.
    Put(sub144, 8, list.data());
    Put(sub144, 16, static_cast<std::int32_t>(list.size()));
    Put(sub144, 24, text_a.data());
    Put(sub144, 32, static_cast<std::int32_t>(text_a.size()));
    Put(sub144, 40, text_b.data());
    Put(sub144, 48, static_cast<std::int32_t>(text_b.size()));
    Link();
  }
  // Replaces the filler in the pointer slots with real addresses. Slot 152 stays null because a
  // present sub-record there makes any comparison answer 2.
  void Link() {
    Put(bytes, 112, static_cast<void*>(sub112.data()));
    Put(bytes, 128, static_cast<void*>(text));
    Put(bytes, 136, static_cast<void*>(sub136.data()));
    Put(bytes, 144, static_cast<void*>(sub144.data()));
    Put(bytes, 152, static_cast<void*>(nullptr));
  }
};

TEST_F(ExtendedFunctionTest, JobDescriptionsCompareByTheFieldsThatMatter) {
  // The expected answer is 3 when the two descriptions match and 2 when they differ.
  struct Case {
    const char* name;
    std::function<void(JobDescription&)> change;
    std::uint32_t want;
  };
  using J = JobDescription;
  const Case cases[] = {
      {"same", [](J&) {}, 3},
      {"the text pointer at 128", [](J& j) { J::Put(j.bytes, 128, static_cast<void*>(nullptr)); }, 3},
      {"the ignored word at 80", [](J& j) { J::Put(j.bytes, 80, std::uint32_t{1}); }, 3},
      {"the ignored word at 168", [](J& j) { J::Put(j.bytes, 168, std::uint32_t{1}); }, 3},
      {"the word at 8", [](J& j) { J::Put(j.bytes, 8, std::uint32_t{1}); }, 2},
      {"the word at 64", [](J& j) { J::Put(j.bytes, 64, std::uint32_t{1}); }, 2},
      {"the word at 176", [](J& j) { J::Put(j.bytes, 176, std::uint32_t{1}); }, 2},
      {"sub-record 112 absent", [](J& j) { J::Put(j.bytes, 112, static_cast<void*>(nullptr)); }, 2},
      {"sub-record 112 length", [](J& j) { J::Put(j.sub112, 8, std::uint32_t{41}); }, 2},
      {"sub-record 112 version (ignored)", [](J& j) { J::Put(j.sub112, 0, std::uint16_t{9}); }, 3},
      {"sub-record 136 word at 12", [](J& j) { J::Put(j.sub136, 12, std::uint16_t{1}); }, 2},
      {"sub-record 136 word at 30", [](J& j) { J::Put(j.sub136, 30, std::uint16_t{1}); }, 2},
      {"sub-record 136 word at 0 (ignored)", [](J& j) { J::Put(j.sub136, 0, std::uint16_t{7}); }, 3},
      {"sub-record 144 list byte", [](J& j) { j.list[2] = 9; }, 2},
      {"sub-record 144 text length", [](J& j) { J::Put(j.sub144, 48, std::int32_t{2}); }, 2},
      {"sub-record 152 present", [](J& j) { J::Put(j.bytes, 152, static_cast<void*>(j.sub152.data())); }, 2},
  };
  for (const Case& c : cases) {
    // A new pair for each case, so a change made for one does not carry over to the next.
    JobDescription a, b;
    c.change(b);
    const void* pair[2] = {a.bytes.data(), b.bytes.data()};
    EXPECT_EQ(ex_(2, 0, pair, nullptr), c.want) << c.name;
  }
  JobDescription a;
  J::Put(a.bytes, 152, static_cast<void*>(a.sub152.data()));
  const void* self[2] = {a.bytes.data(), a.bytes.data()};
  EXPECT_EQ(ex_(2, 0, self, nullptr), 2u) << "with sub-record 152 never equal, even to itself";
  // A null entry inside the pair is refused with 999, just like a null pair, and is not reported
  // as a difference.
  const void* half[2] = {a.bytes.data(), nullptr};
  EXPECT_EQ(ex_(2, 0, half, nullptr), 999u);
  EXPECT_EQ(ex_(2, 0, nullptr, nullptr), 999u);
}

}  // namespace
