#include "platform/module_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "testsupport/temp_root.h"

namespace {

using Answer = int (*)();
using Twice = int (*)(int);

TEST(ModuleLoader, BindsByNameAndByOrdinal) {
  zel::LoadedModule m(zel::test::LibDir() / "libloader_test_module.so");
  ASSERT_TRUE(m.Loaded()) << zel::LastModuleError();
  auto answer = m.Function<Answer>("LoaderTestAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(m.Function<Answer>(3u), answer);
  auto twice = m.Function<Twice>(501u);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  for (unsigned missing : {0u, 1u, 4u, 500u, 65535u}) {
    EXPECT_EQ(m.Function<Answer>(missing), nullptr) << missing;
  }
  EXPECT_EQ(m.Function<Answer>("NoSuchFunction"), nullptr);
  EXPECT_FALSE(zel::LastModuleError().empty());
}

TEST(ModuleLoader, LibraryWithoutOrdinalTableHasNoOrdinals) {
  zel::LoadedModule m(zel::test::LibDir() / "libloader_plain_module.so");
  ASSERT_TRUE(m.Loaded()) << zel::LastModuleError();
  EXPECT_EQ(m.Function<Answer>("LoaderPlainValue")(), 7);
  EXPECT_EQ(m.Function<Answer>(1u), nullptr);
}

TEST(ModuleLoader, MissingLibraryFailsWithAReason) {
  zel::test::TempRoot root;
  zel::LoadedModule m(root.path() / "libnothing.so");
  EXPECT_FALSE(m.Loaded());
  EXPECT_NE(zel::LastModuleError().find("libnothing.so"), std::string::npos);
  EXPECT_EQ(zel::LoadModule(""), nullptr);
  EXPECT_EQ(zel::GetModuleSymbol(nullptr, "x"), nullptr);
  EXPECT_FALSE(zel::FreeModule(nullptr));
}

TEST(ModuleLoader, LoadingTwiceGivesTheSameInstance) {
  zel::LoadedModule a(zel::test::LibDir() / "libloader_test_module.so");
  void* first = a.Function<void*>("LoaderTestAnswer");
  a.Reset();
  zel::LoadedModule b(zel::test::LibDir() / "libloader_test_module.so");
  EXPECT_EQ(b.Function<void*>("LoaderTestAnswer"), first);
}

// The library stays resident, so its run count spans the steps: a refused
// start fails the load and runs again at the next load; a start that
// succeeded is not run again.
TEST(ModuleLoader, StartRoutineRunsOnceAndItsRefusalFailsTheLoad) {
  zel::test::TempRoot root;
  const auto answer = root.path() / "answer";
  ASSERT_EQ(::setenv("LOADER_START_ANSWER", answer.c_str(), 1), 0);
  const auto lib = zel::test::LibDir() / "libloader_start_module.so";
  std::ofstream(answer) << "0";
  EXPECT_EQ(zel::LoadModule(lib), nullptr);
  EXPECT_NE(zel::LastModuleError().find("start routine"), std::string::npos);
  EXPECT_EQ(zel::LoadModule(lib), nullptr);
  std::ofstream(answer) << "1";
  zel::LoadedModule a(lib);
  ASSERT_TRUE(a.Loaded()) << zel::LastModuleError();
  EXPECT_EQ(a.Function<Answer>("LoaderStartRuns")(), 3);
  std::ofstream(answer) << "0";
  zel::LoadedModule b(lib);
  ASSERT_TRUE(b.Loaded());
  EXPECT_EQ(b.Function<Answer>("LoaderStartRuns")(), 3);
  ::unsetenv("LOADER_START_ANSWER");
}

}  // namespace
