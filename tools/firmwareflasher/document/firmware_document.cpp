// Build step: the firmware file the installation carries ("QM8200.fwd"), an
// update document for the printer's board built by the update data model
// from an install program of ours and the block data of flash block 3.
//   firmwaredoc <output file>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mechdriver/fwupdate/fw_update_wrapper.h"
#include "platform/text.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: firmwaredoc <output file>\n");
    return 2;
  }
  const fs::path out(argv[1]);
  const fs::path work = out.parent_path() / (out.filename().string() + ".parts");
  fs::create_directories(work);
  // The install program: a 4 KiB image that names the firmware it carries,
  // the version SoftVersion.ini's FrVersion gives (the emulator's default).
  std::string program = "QM8200 BOARD INSTALL PROGRAM\nA115FC0102030001B101\n";
  program.resize(4096, '\0');
  std::ofstream(work / "install.bin", std::ios::binary) << program;
  // Block data for block 3: 64 bytes, as a board's small calibration block.
  std::ofstream(work / "block3.bin", std::ios::binary) << std::string(64, '\x3C');
  const std::u16string program16 = zel::ToUtf16((work / "install.bin").string());
  const std::u16string block16 = zel::ToUtf16((work / "block3.bin").string());
  SFWUpdateInput input;
  input.pInstallProgram1 = program16.c_str();
  input.nBlockNumber = 3;
  input.pBlockDataFile = block16.c_str();
  std::vector<std::uint8_t> stream;
  // Dated by the firmware's own date (15 December 2015, the "15FC" of its
  // version) so that every build writes the same bytes.
  const auto date = std::chrono::sys_days{std::chrono::year{2015} / 12 / 15};
  const int rc = BuildUpdateData(input, stream, [date] { return std::chrono::system_clock::time_point(date); });
  fs::remove_all(work);
  if (rc != 0) {
    std::fprintf(stderr, "firmwaredoc: the update data could not be built (%d)\n", rc);
    return 1;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  return file ? 0 : 1;
}
