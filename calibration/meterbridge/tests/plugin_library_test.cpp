// libMeterBridge.so as the calibration wizard binds it: NCQEntry by name.
#include <gtest/gtest.h>

#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace {

TEST(MeterBridgeLibrary, EntryByNameAnswersWithoutInstrumentPlugIns) {
  zel::ModuleHandle m = zel::LoadModule(METER_BRIDGE_PLUGIN);
  ASSERT_NE(m, nullptr) << zel::LastModuleError();
  auto entry = zel::GetModuleFunction<NCQEntryFn>(m, "NCQEntry");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(DO_PARAMETER, nullptr), -11);
  NCQRequest r{};
  r.Magic = kNCQMagic;
  r.Version = kNCQVersion;
  // The instrument plug-ins are not in this build: every device gives -11.
  for (const char16_t* device : {u"i1", u"i1(UV Cut)", u"i1Pro2", u"i1iSis", u"i1Pro"}) {
    zel::U16Copy(r.ChartInfo.DeviceName, 64, device);
    EXPECT_EQ(entry(DO_PARAMETER, &r), -11);
    EXPECT_EQ(entry(DO_FINISH, &r), -11);
  }
}

}  // namespace
