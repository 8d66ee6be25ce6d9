// The driver's document properties on the caller's window, through the
// instance bound to the test printer over the staged QM-8200 model; the
// dialog call stands in for the sheets: it sees the record with the start
// tag, changes the copies and answers as the user did.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using zel::pic::PrinterRecordW;
using zel::pic::SettingsRecordW;

// Both are positions in SettingsRecordW::slots, not item numbers.
constexpr int kCopiesSlot = 4, kColourSlot = 6;

// Shared between a test and FakePage, which is installed as a plain function pointer and so cannot
// capture anything. A test presets button (1 for OK, 2 for Cancel); the fake fills in the other
// fields.
struct PageDialog {
  std::int32_t button = 1;
  std::uint32_t tag_seen = 0;
  void* window = nullptr;
  int calls = 0;
};
PageDialog g_page;

// Writes two bytes of the output, dmCopies at offset 86, and leaves the rest as the caller
// prepared it. It does so whatever the button, so after Cancel a copies value of 5 would show that
// the output was wrongly taken over.
std::int32_t FakePage(void* window, zel::spooler::PrinterHandle, const char16_t*, void* output, const void* input,
                      std::uint32_t mode) {
  ++g_page.calls;
  g_page.window = window;
  EXPECT_EQ(mode, 14u);
  std::memcpy(&g_page.tag_seen, static_cast<const std::uint8_t*>(input) + 952, 4);
  const std::int16_t copies = 5;
  std::memcpy(static_cast<std::uint8_t*>(output) + 86, &copies, 2);
  return g_page.button;
}

class PropertyPageTest : public wraptest::WrapperTest {
 protected:
  // The model has to be staged before PrinterSpecifies binds the instance to it. The fresh
  // PageDialog drops the button and call count of the test before.
  void SetUp() override {
    WrapperTest::SetUp();
    Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    pic_ = std::make_unique<PicInstance>(2600);
    PrinterRecordW record{};
    ASSERT_EQ(pic_->PrinterSpecifies(&record, u"Queue"), 0);
    PicInstance::SetDocumentProperties(&FakePage);
    g_page = PageDialog{};
  }
  // The hook is static and would outlive this instance, so it is taken out here; the instance goes
  // before the base fixture it was bound under.
  void TearDown() override {
    PicInstance::SetDocumentProperties(nullptr);
    pic_.reset();
    WrapperTest::TearDown();
  }
  std::uint32_t Tag() {
    std::vector<std::uint8_t> devmode;
    EXPECT_EQ(pic_->SnapshotDevMode(&devmode), 0);
    std::uint32_t tag = 1;
    std::memcpy(&tag, devmode.data() + 952, 4);
    return tag;
  }
  std::unique_ptr<PicInstance> pic_;
  int window_ = 0;
};

TEST_F(PropertyPageTest, OkLoadsTheDialogsRecordAtTheAskedPage) {
  struct Case {
    std::int32_t kind;
    std::uint32_t tag;
  };
  for (const Case c : {Case{1, CDataWrapperForPic::kTagBasic}, Case{2, CDataWrapperForPic::kTagAdvanced},
                       Case{3, CDataWrapperForPic::kTagUtility}}) {
    SCOPED_TRACE(c.kind);
    // State starts at -1, a value no answer gives, so the 1 expected below must come from the
    // call.
    PicInstance::PageRequest request{&window_, c.kind, -1};
    g_page.button = 1;
    ASSERT_EQ(pic_->ShowPropertyPage(&request), 0);
    EXPECT_EQ(request.state, 1);
    EXPECT_EQ(g_page.window, &window_) << "on the caller's window";
    EXPECT_EQ(g_page.tag_seen, c.tag);
    EXPECT_EQ(pic_->Settings().slots[kCopiesSlot].value, 5) << "the dialog's record";
    EXPECT_EQ(Tag(), 0u) << "the start tag is cleared afterwards";
    SettingsRecordW data{};
    pic_->GetData(&data);
    // Copies go back to 1, otherwise the 5 of this pass would satisfy the check in the next one.
    data.slots[kCopiesSlot].value = 1;
    data.slots[kCopiesSlot].apply = 1;
    ASSERT_EQ(pic_->SetData(data), 0);
  }
}

TEST_F(PropertyPageTest, CancelKeepsTheRecordBefore) {
  PicInstance::PageRequest request{&window_, 1, -1};
  g_page.button = 2;
  ASSERT_EQ(pic_->ShowPropertyPage(&request), 0);
  EXPECT_EQ(request.state, 2);
  EXPECT_EQ(pic_->Settings().slots[kCopiesSlot].value, 1);
  EXPECT_EQ(Tag(), 0u);
  // The request is reused, so its state is already 2 from the Cancel above.
  g_page.button = 0;
  EXPECT_EQ(pic_->ShowPropertyPage(&request), 10) << "neither OK nor Cancel";
  EXPECT_EQ(request.state, 2);
  EXPECT_EQ(pic_->Settings().slots[kCopiesSlot].value, 1);
}

TEST_F(PropertyPageTest, RequestsThatAreRefused) {
  struct Case {
    void* window;
    std::int32_t kind;
  };
  // A missing window, kinds on either side of 1 to 4, and kind 4 while the colour slot does not
  // hold 4.
  for (const Case c : {Case{nullptr, 1}, Case{&window_, 0}, Case{&window_, 5}, Case{&window_, 4}}) {
    SCOPED_TRACE(c.kind);
    PicInstance::PageRequest request{c.window, c.kind, -1};
    EXPECT_EQ(pic_->ShowPropertyPage(&request), 5);
    EXPECT_EQ(request.state, 2);
  }
  EXPECT_EQ(g_page.calls, 0) << "no dialog for a refused request";
  EXPECT_EQ(pic_->ShowPropertyPage(nullptr), 5);

  // The advanced black-and-white page while the colour mode is that mode.
  SettingsRecordW data{};
  pic_->GetData(&data);
  data.slots[kColourSlot].value = 4;
  data.slots[kColourSlot].apply = 1;
  ASSERT_EQ(pic_->SetData(data), 0);
  PicInstance::PageRequest request{&window_, 4, -1};
  // The same kind 4 was refused above; button is still 1 from SetUp, hence state 1.
  ASSERT_EQ(pic_->ShowPropertyPage(&request), 0);
  EXPECT_EQ(request.state, 1);
  EXPECT_EQ(g_page.tag_seen, CDataWrapperForPic::kTagLayout);

  // This request has just succeeded on the bound instance, so the 8 comes from the missing
  // printer.
  PicInstance unbound(2600);
  EXPECT_EQ(unbound.ShowPropertyPage(&request), 8);
}

}  // namespace
