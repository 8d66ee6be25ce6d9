// libMeterBridge.so as the calibration wizard binds it: NCQEntry by name,
// and the Eye-One Pro functions exported beside it.
#include <gtest/gtest.h>

#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"

namespace {

TEST(MeterBridgeLibrary, EntryByNameServesTheInstruments) {
  zel::ModuleHandle m = zel::LoadModule(zel::test::BuildDir() / METER_BRIDGE_PLUGIN);
  ASSERT_NE(m, nullptr) << zel::LastModuleError();
  auto entry = zel::GetModuleFunction<NCQEntryFn>(m, "NCQEntry");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(DO_PARAMETER, nullptr), -11);
  NCQRequest r{};
  r.Magic = kNCQMagic;
  r.Version = kNCQVersion;
  // Each instrument's plug-in is made and released again.
  for (const char16_t* device : {u"i1", u"I1(uv cut)", u"i1Pro2", u"i1ISIS"}) {
    SCOPED_TRACE(zel::ToUtf8(device));
    zel::U16Copy(r.ChartInfo.DeviceName, 64, device);
    EXPECT_EQ(entry(DO_FINISH, &r), 0);
  }
  // An instrument it does not know.
  zel::U16Copy(r.ChartInfo.DeviceName, 64, u"i1Pro");
  EXPECT_EQ(entry(DO_PARAMETER, &r), -11);
  EXPECT_EQ(entry(DO_FINISH, &r), -11);
  for (const char* name : {"NVi1_Close", "NVi1_Calibrate", "NVi1_KeyPressed", "NVi1_GetLineMeasurement",
                           "NVi1_GetSpotMeasurement", "NVi1_GetInfo", "NVi1_SetScanMethod"})
    EXPECT_NE(zel::GetModuleSymbol(m, name), nullptr) << name;
  EXPECT_EQ(zel::GetModuleSymbol(m, "NVi1_Open"), nullptr);
  using CloseFn = bool (*)();
  EXPECT_FALSE(zel::GetModuleFunction<CloseFn>(m, "NVi1_Close")());
}

}  // namespace
