// The status agent's installer library of the tests records its calls.
#include <gtest/gtest.h>

#include <string>

#include "driver/settings/tests/driver_package.h"
#include "platform/module_loader.h"
#include "platform/root.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using InstallExFn = int (*)(const char*, const char*);
using OneTextFn = int (*)(const char*);

TEST(AgentInstaller, RecordsEveryCallWithItsArguments) {
  // Declared before the library so that it outlives it: locals are destroyed in reverse order.
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const zel::LoadedModule library(zel::test::LibDir() / "libAgentInstaller64.so");
  ASSERT_TRUE(library.Loaded()) << zel::LastModuleError();
  const auto install_ex = library.Function<InstallExFn>("PrInstallLarkEx");
  const auto install = library.Function<OneTextFn>("PrInstallLark");
  const auto uninstall = library.Function<OneTextFn>("PrUnInstallLark");
  // Fatal, as a missing export would otherwise be called through a null pointer below.
  ASSERT_TRUE(install_ex && install && uninstall);
  EXPECT_EQ(install_ex("C:\\Agent\\SA.dat", "Queue \xC3\xA9"), 1);
  EXPECT_EQ(install("C:\\Agent\\SA.dat"), 1);
  EXPECT_EQ(uninstall(nullptr), 1);
  EXPECT_EQ(uninstall("QM-8200"), 1);
  // The whole file is compared, so the log has to start empty and keep the order of the calls. Two
  // arguments are joined by a bar, a null one is written as (null), and the accented letter keeps
  // its two UTF-8 bytes.
  EXPECT_EQ(zel::test::ReadFile(zel::MachineRoot() / "fixtures" / "AgentInstaller.log"),
            "PrInstallLarkEx C:\\Agent\\SA.dat|Queue \xC3\xA9\n"
            "PrInstallLark C:\\Agent\\SA.dat\n"
            "PrUnInstallLark (null)\n"
            "PrUnInstallLark QM-8200\n");
}

}  // namespace
