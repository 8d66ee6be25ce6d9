// Binding the NBAPI library of a stand-in queue through BidiChannel loaded
// at run time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bidichannel/nbapi/nbapi.h"
#include "bidichannel/tests/channel_library.h"
#include "platform/text.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace bidi_test {
namespace {

namespace fs = std::filesystem;
using zel::test::CreatePrinterQueue;
using zel::test::SetPrinterDataText;

const std::u16string kPrinter = u"QM-8200 #1";
const std::u16string kRealLibrary = u"libQmNbapi.so";
const std::u16string kMissing = u"missing_nbapi.so";

// True when the real NBAPI library answers through the object.
bool AnswersAsRealLibrary(INbapiIF* nbapi) {
  std::uint32_t size = 0;
  return nbapi->NBGetAvailableChannel(qm_nbapi::kPortQueue, 0, nullptr, &size) ==
             qm_nbapi::kMoreData &&
         size == 2 * sizeof(qm_nbapi::ChannelEntry);
}

TEST(BidiChannelBind, ExportsByNameAndOrdinal) {
  ChannelLibrary lib;
  ASSERT_TRUE(lib.Complete()) << zel::LastModuleError();
  EXPECT_EQ(lib.module.Function<PFN_createINbapiInstance>(1u), lib.create_nbapi);
  EXPECT_EQ(lib.module.Function<PFN_createISpoolerInstance>(2u), lib.create_spooler);
  EXPECT_EQ(lib.module.Function<PFN_getINbapiInstance>(3u), lib.get_nbapi);
  EXPECT_EQ(lib.module.Function<PFN_getISpoolerInstance>(4u), lib.get_spooler);
  EXPECT_EQ(lib.module.Function<void*>(5u), nullptr);
  EXPECT_EQ(lib.get_nbapi(), lib.get_nbapi());  // one object per process
  EXPECT_EQ(lib.create_spooler(), 0);
  EXPECT_NE(lib.get_spooler(), nullptr);
}

TEST(BidiChannelBind, ReservedSlotsAnswerTwoWithoutAnyLibrary) {
  // A fresh process, so that no earlier test has bound a library.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ChannelLibrary lib;
        INbapiIF* nbapi = lib.get_nbapi ? lib.get_nbapi() : nullptr;
        bool ok = nbapi && nbapi->Reserved15(1, 2, 3, 4) == 2 &&
                  nbapi->Reserved16(1, 2, 3, 4) == 2 && nbapi->Reserved17(1) == 2 &&
                  nbapi->Reserved18(1, 2, 3, 4, 5) == 2 && nbapi->Reserved19(1, 2, 3, 4, 5) == 2 &&
                  nbapi->NBInitialize() == 2 && nbapi->NBSend(1, "x", 1) == 2 &&
                  nbapi->NBReceive(1, nullptr, nullptr, 0) == 2;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

struct BindCase {
  const char* label;
  // Printer data set over the queue's own "NBAPIBName" = the real library.
  std::vector<std::pair<std::u16string, std::u16string>> values;
  int expected;
};

TEST(BidiChannelBind, FindsTheLibraryFromThePrinterData) {
  zel::test::TempRoot root;
  ChannelLibrary lib;
  ASSERT_TRUE(lib.Complete());
  const std::u16string too_long_value(300, u'x');  // 602 bytes: more than a value may hold
  const std::u16string long_name = std::u16string(240, u'n') + u".so";
  const std::vector<BindCase> cases = {
      {"only NBAPIBName", {}, 0},
      {"NBAPIB4Name before NBAPIBName",
       {{u"NBAPIB4Name", kRealLibrary}, {u"NBAPIBName", kMissing}},
       0},
      {"NBAPIB6Name before the others",
       {{u"NBAPIB6Name", kRealLibrary}, {u"NBAPIB4Name", kMissing}, {u"NBAPIBName", kMissing}},
       0},
      {"the first value found is the one used", {{u"NBAPIB6Name", kMissing}}, 1},
      {"a value too long counts as missing", {{u"NBAPIB6Name", too_long_value}}, 0},
      {"missing library", {{u"NBAPIBName", kMissing}}, 1},
      {"not a library", {{u"NBAPIBName", u"notes.txt"}}, 1},
      {"a path instead of a file name", {{u"NBAPIBName", u"../3/libQmNbapi.so"}}, 1},
      {"an empty name", {{u"NBAPIBName", u""}}, 1},
      {"full path of 260 characters or more", {{u"NBAPIBName", long_name}}, 1},
  };
  int n = 0;
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::u16string name = u"Q" + zel::ToUtf16(std::to_string(++n));
    auto queue = CreatePrinterQueue(name);
    zel::test::WriteFile(queue.driver_folder / "notes.txt", "not a library");
    fs::path long_file = queue.driver_folder / zel::ToUtf8(long_name);
    if (!fs::exists(fs::symlink_status(long_file)))
      fs::create_symlink(zel::test::LibDir() / "libQmNbapi.so", long_file);
    for (const auto& [value, text] : c.values) SetPrinterDataText(name, value, text);
    EXPECT_EQ(lib.create_nbapi(name.c_str()), c.expected);
    if (c.expected == 0) {
      EXPECT_TRUE(AnswersAsRealLibrary(lib.get_nbapi()));
    }
  }
}

TEST(BidiChannelBind, AFailedSearchKeepsTheBoundLibrary) {
  zel::test::TempRoot root;
  ChannelLibrary lib;
  CreatePrinterQueue(kPrinter);
  ASSERT_EQ(lib.create_nbapi(kPrinter.c_str()), 0);
  EXPECT_EQ(lib.create_nbapi(u"no such printer"), 1);
  EXPECT_EQ(lib.create_nbapi(nullptr), 1);
  CreatePrinterQueue(u"no library");
  SetPrinterDataText(u"no library", u"NBAPIBName", kMissing);
  EXPECT_EQ(lib.create_nbapi(u"no library"), 1);
  EXPECT_TRUE(AnswersAsRealLibrary(lib.get_nbapi()));
}

TEST(BidiChannelBind, ALibraryWithoutNBReceiveLeavesTheRestUnbound) {
  zel::test::TempRoot root;
  ChannelLibrary lib;
  INbapiIF* nbapi = lib.get_nbapi();
  CreatePrinterQueue(kPrinter);
  ASSERT_EQ(lib.create_nbapi(kPrinter.c_str()), 0);  // everything bound first

  auto broken = CreatePrinterQueue(u"broken");
  fs::create_symlink(zel::test::LibDir() / "libbroken_nbapi.so",
                     broken.driver_folder / "libbroken_nbapi.so");
  SetPrinterDataText(u"broken", u"NBAPIBName", u"libbroken_nbapi.so");
  EXPECT_EQ(lib.create_nbapi(u"broken"), 2);
  EXPECT_EQ(nbapi->NBInitialize(), 4242);  // bound before the missing name
  EXPECT_EQ(nbapi->NBSend(1, "x", 1), 4242);
  EXPECT_EQ(nbapi->NBReceive(1, nullptr, nullptr, 0), 2);
  EXPECT_EQ(nbapi->NBSendThrough(1, "x", 1), 2);  // after it: unbound
  EXPECT_EQ(nbapi->Reserved15(0, 0, 0, 0), 2);
}

}  // namespace
}  // namespace bidi_test
