// Slot 3 of the function tables in process, on the test printer "Queue"
// over the staged QM-8200 model, with the document-properties call of the
// dialog module replaced by one that answers as the user would: the page
// it was opened on, then OK with the user's choice or Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using zel::pic::PrinterRecordW;

// Drives the property page entry of the function table through a raw request block and checks what
// reaches the instance's settings and devmode. The fixture installs UserAnswers as the dialog
// call; the page function runs it, and g_dialog carries the chosen button in and the observed
// arguments out. Each test sets the button before calling Show, since g_dialog outlives the
// fixture.
struct Dialog {
  std::int32_t button = 1;
  std::uint32_t mode = 0;
  std::uint32_t tag_seen = 0;
  void* window = nullptr;
};
Dialog g_dialog;

std::int32_t UserAnswers(void* window, zel::spooler::PrinterHandle, const char16_t*, void* output, const void* input,
                         std::uint32_t mode) {
  g_dialog.mode = mode;
  g_dialog.window = window;
  std::memcpy(&g_dialog.tag_seen, static_cast<const std::uint8_t*>(input) + 952, 4);
  // Written whatever the button is, so the Cancel test can show that a changed output buffer is
  // dropped.
  const std::int16_t landscape = 2;
  std::memcpy(static_cast<std::uint8_t*>(output) + 76, &landscape, 2);
  return g_dialog.button;
}

using PageFn = std::int32_t (*)(void*, void*);
// Index into Settings().slots, unrelated to the function table's slot 3.
constexpr int kOrientationSlot = 5;

class PropertyPage : public wraptest::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    pic_ = std::make_unique<PicInstance>(2600);
    PrinterRecordW record{};
    ASSERT_EQ(pic_->PrinterSpecifies(&record, u"Queue"), 0);
    PicInstance::SetDocumentProperties(&UserAnswers);
  }
  // The replacement is set through a static call, so it would outlast this fixture's instance.
  void TearDown() override { PicInstance::SetDocumentProperties(nullptr); }
  std::int32_t Show(std::int32_t kind, std::int32_t* state) {
    PageFn page = nullptr;
    // The table is addressed in bytes with 8 per entry, so slot 3 starts at byte 24.
    std::memcpy(&page, pic_->WideFunctionTable() + 3 * 8, sizeof page);
    // Request layout: window at 0, kind at 8, resulting state at 12. Zeroed on every call, so a
    // state seen afterwards was not left by an earlier one.
    std::uint8_t request[16] = {};
    void* window = reinterpret_cast<void*>(0x5150);
    std::memcpy(request, &window, 8);
    std::memcpy(request + 8, &kind, 4);
    const std::int32_t r = page(request, pic_.get());
    // Copied even when the page returns an error, which lets a test check both.
    std::memcpy(state, request + 12, 4);
    return r;
  }
  std::unique_ptr<PicInstance> pic_;
};

TEST_F(PropertyPage, OkTakesTheUsersChoiceOnThePageAsked) {
  g_dialog.button = 1;
  std::int32_t state = 0;
  ASSERT_EQ(Show(3, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(g_dialog.mode, 14u);
  EXPECT_EQ(g_dialog.window, reinterpret_cast<void*>(0x5150)) << "on the caller's window";
  EXPECT_EQ(g_dialog.tag_seen, CDataWrapperForPic::kTagUtility) << "the page \"NVUT\" names";
  EXPECT_EQ(pic_->Settings().slots[kOrientationSlot].value, 2);
  std::vector<std::uint8_t> devmode;
  ASSERT_EQ(pic_->SnapshotDevMode(&devmode), 0);
  std::uint32_t tag = 1;
  std::memcpy(&tag, devmode.data() + 952, 4);
  EXPECT_EQ(tag, 0u) << "the start tag is cleared";
}

TEST_F(PropertyPage, CancelKeepsTheRecordFromBefore) {
  std::vector<std::uint8_t> before;
  ASSERT_EQ(pic_->SnapshotDevMode(&before), 0);
  g_dialog.button = 2;
  std::int32_t state = 0;
  ASSERT_EQ(Show(1, &state), 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(g_dialog.tag_seen, CDataWrapperForPic::kTagBasic);
  std::vector<std::uint8_t> after;
  ASSERT_EQ(pic_->SnapshotDevMode(&after), 0);
  EXPECT_EQ(after, before);
  // Still 1, although the callback put 2 in its output.
  EXPECT_EQ(pic_->Settings().slots[kOrientationSlot].value, 1);
  g_dialog.button = 0;
  EXPECT_EQ(Show(1, &state), 10) << "neither OK nor Cancel";
  EXPECT_EQ(state, 2);
}

}  // namespace
