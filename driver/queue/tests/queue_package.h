#pragma once
// The queue's driver package as shipped, installed by zeldrv: the queue's
// data file, the model data built from its description, the queue's module
// and the outside modules, one printer "Queue" on the ports given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "driver/tools/model_data_builder.h"
#include "platform/process.h"
#include "platform/root.h"
#include "testsupport/build_output_link.h"
#include "testsupport/temp_root.h"

namespace zel::test::queue {

inline void InstallQueuePackage(const std::string& ports, std::uint32_t attributes = 0) {
  namespace fs = std::filesystem;
  const fs::path source = zel::MachineRoot() / "package";
  fs::create_directories(source);
  const fs::path lib = zel::test::LibDir();
  // The build's outputs as a staged root has them: linked (zeldrv links
  // them into the driver folder in turn), copied after the first time.
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"libRegistryAccess64.so", "NVAUDF64.so"},
                                 {"libLanguageModule64.so", "NVLMW64.so"},
                                 {"libQueueDriverUi64.so", "libQueueDriverUi64.so"},
                                 {"DriverUiText64.res", "DriverUiText64.res"},
                                 {"DriverUiArt64.res", "DriverUiArt64.res"}})
    zel::test::PlaceBuildOutput(lib / from, source / to);
  fs::copy_file(zel::test::SourceDir() / "data/driver/QM8200Q.ini", source / "QM8200Q.ini",
                fs::copy_options::overwrite_existing);
  zel::drv::ModelDataFile model;
  std::string error;
  ASSERT_TRUE(zel::drv::BuildModelData(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"),
                                       &model, &error))
      << error;
  zel::test::WriteFile(source / "QM8200.dat", std::string(model.bytes.begin(), model.bytes.end()));
  zel::test::WriteFile(source / "QmRender64.so", "");
  const fs::path manifest = source.parent_path() / "queue.manifest";
  zel::test::WriteFile(manifest,
                       "[Driver]\nName=QM-8200\nSource=package\nDriverPath=QmRender64.so\nDataFile=QM8200Q.ini\n"
                       "ConfigFile=libQueueDriverUi64.so\n"
                       "DependentFiles=NVAUDF64.so,NVLMW64.so,QM8200.dat,DriverUiText64.res,DriverUiArt64.res\n"
                       "[Printer:Queue]\nPorts=" + ports + "\nAttributes=" + std::to_string(attributes) + "\n");
  std::string out;
  ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", manifest.string()}, &out,
                            std::chrono::seconds(60)),
            0)
      << out;
}

}  // namespace zel::test::queue
