// The scanner access in ShadeMapper's build: its mutex, codes and texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/root.h"
#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/scanner.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;
namespace fs = std::filesystem;

TEST(ShadeMapperScanner, SessionSideCodes) {
  EXPECT_STREQ(kScannerMutexName, "SHM_Mutex");
  struct Row {
    std::uint32_t library;
    int session, worker;
  };
  // Each library code has two translations, one for the session's calls and one for the worker's
  // status. They are separate numberings: 0x5003 is 201 to the session but 4 to the worker, the 4
  // a chart run reports when its bed is set to fail with that code.
  for (Row r : {Row{0, 0, 0}, {0x2001, 37, 203}, {0x2003, 40, 203}, {0x2004, 31, 203}, {0x2009, 31, 203},
                {0x2007, 36, 200}, {0x200A, 32, 1}, {0x200B, 35, 203}, {0x200E, 38, 201}, {0x5007, 44, 202},
                {0x5002, 201, 3}, {0x5003, 201, 4}, {0x1234, 201, 203}}) {
    EXPECT_EQ(SessionSideCode(r.library), r.session) << std::hex << r.library;
    EXPECT_EQ(WorkerSideCode(r.library), r.worker) << std::hex << r.library;
  }
}

TEST(ShadeMapperScanner, OpenSourcesAndResolutionTexts) {
  zel::test::TempRoot root;
  const std::string logs = (root.path() / "logs").string() + "/";
  fs::create_directories(logs);
  // The bed folder carries the same name as DEVICE_NAME below; its source state and resolution
  // range decide the answers expected at the end.
  const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan";
  fs::create_directories(bed);
  zel::test::WriteFile(bed / "scanbed.ini", "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nSourceState=0\r\n");
  CInfo info(logs.c_str(), logs.c_str());
  std::snprintf(info.GetParamFilePnt()->Inf.DEVICE_NAME, 16, "%s", "FlatScan");
  info.GetParamFilePnt()->Inf.PixelType = kPixelTypeScan;
  info.GetParamFilePnt()->Inf.Media = kMediaPhoto;
  // Opened before the scanner, because the last check reads the refusal's text back from this log.
  ASSERT_EQ(info.GetLog()->OpenLog("session.log", true), 0);
  const auto callback = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                           std::uintptr_t) {};
  CScanner first(&info);
  ASSERT_EQ(first.Init(nullptr, callback), 0);
  // The first scanner is still alive and initialised here, so the second is turned away with 38.
  CScanner second(&info);
  EXPECT_EQ(second.Init(nullptr, callback), 38);
  EXPECT_EQ(first.SetProperty(), 0);
  // Two different refusals: index 4 gives 201, while index 1 gives 33 on this bed.
  std::uint32_t index = 4;
  EXPECT_EQ(first.ChkScanProperty(&index), 201);
  index = 1;
  EXPECT_EQ(first.ChkScanProperty(&index), 33);
  // 2000 lies above the bed's ResXMax of 1440, so the call ends in 31 and leaves its text in the
  // log.
  EXPECT_EQ(first.ApiSetResolution(2000, 720), 31);
  EXPECT_NE(zel::test::ReadFile(logs + "session.log").find("Failed at ApiSetResolution"), std::string::npos);
}
