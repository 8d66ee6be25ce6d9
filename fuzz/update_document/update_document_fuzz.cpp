// Update documents: the stream MechDriver builds from install programs and
// a data file must pass the printer's check and give back the same parts;
// any other bytes are either refused with a reason or read within their
// length.
//
// Input: first byte even, the rest is a document for the printer's check.
// Odd: the second byte chooses the number of install programs (bits 0-1)
// and the data slot (bits 2-3), the third the flash block; the rest is the
// files, each a 16-bit length and its bytes.
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "emulator/update_stream.h"
#include "fuzz/fuzz_support.h"
#include "mechdriver/fwupdate/fw_update_wrapper.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void Check(const std::uint8_t* data, std::size_t size) {
  const qm_emu::Bytes stream(data, data + size);
  qm_emu::UpdateDocument doc;
  std::string problem;
  if (!qm_emu::ParseUpdate(stream, &doc, &problem)) {
    FUZZ_CHECK(!problem.empty());
    return;
  }
  std::uint64_t parts = 0;
  for (std::uint32_t p : doc.programs) parts += 4 + static_cast<std::uint64_t>(p);
  if (doc.has_correction) parts += 9 + doc.data.size();
  FUZZ_CHECK(parts + qm_emu::kUpdateHeaderSize + 4 + 1 + 4 <= size);
  FUZZ_CHECK(doc.board.size() <= 16 && doc.date_code.size() == 6);
}

std::u16string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return zel::ToUtf16(zel::fuzz::WriteInput(name, bytes.data(), bytes.size()).string());
}

void RoundTrip(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const unsigned programs = data[0] & 3;
  const unsigned slot = (data[0] >> 2) & 3;  // 0 correction, 1 correction pair, 2 block data, 3 fixed data
  const std::uint32_t block = data[1];
  data += 2;
  size -= 2;
  std::vector<std::vector<std::uint8_t>> files;
  while (size >= 2 && files.size() < programs + 2) {
    std::size_t n = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    files.emplace_back(data + 2, data + 2 + n);
    data += 2 + n;
    size -= 2 + n;
  }
  const std::size_t wanted = programs + (slot == 1 ? 2 : 1);
  if (files.size() < wanted) return;
  for (std::size_t i = 0; i < wanted; ++i)
    if (files[i].empty()) return;  // empty files are refused before anything is built

  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < wanted; ++i) paths.push_back(File("part" + std::to_string(i), files[i]));
  SFWUpdateInput in;
  const char16_t** program_slots[] = {&in.pInstallProgram1, &in.pInstallProgram2, &in.pInstallProgram3};
  for (unsigned i = 0; i < programs; ++i) *program_slots[i] = paths[i].c_str();
  in.nBlockNumber = block;
  const std::size_t d = programs;
  std::vector<std::uint8_t> expected = files[d];
  std::uint32_t address = 0;
  std::uint8_t kind = 1;
  if (slot <= 1) {
    in.pCorrectionFile1 = paths[d].c_str();
    address = (block + kFWUpdateCorrectionBlockBase) * kFWUpdateBlockSize;
    if (slot == 1) {
      in.pCorrectionFile2 = paths[d + 1].c_str();
      expected.insert(expected.end(), files[d + 1].begin(), files[d + 1].end());
    } else {
      expected.insert(expected.end(), 4, 0);  // the default pre-correction data
    }
  } else if (slot == 2) {
    in.pBlockDataFile = paths[d].c_str();
    address = (block + kFWUpdateBlockDataBase) * kFWUpdateBlockSize;
  } else {
    in.pFixedDataFile = paths[d].c_str();
    address = kFWUpdateFixedDataAddress;
    kind = 2;
  }
  // 9 December 2016, local time.
  std::tm day{};
  day.tm_year = 116;
  day.tm_mon = 11;
  day.tm_mday = 9;
  day.tm_hour = 12;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&day));
  std::vector<std::uint8_t> stream;
  FUZZ_CHECK(BuildUpdateData(in, stream, [when] { return when; }) == 0);

  Check(stream.data(), stream.size());
  qm_emu::UpdateDocument doc;
  std::string problem;
  FUZZ_CHECK(qm_emu::ParseUpdate(stream, &doc, &problem));
  FUZZ_CHECK(doc.board == "R43KX7209" && doc.date_code == "K00910");
  FUZZ_CHECK(doc.programs.size() == programs);
  for (unsigned i = 0; i < programs; ++i) FUZZ_CHECK(doc.programs[i] == files[i].size());
  FUZZ_CHECK(doc.has_correction && doc.kind == kind && doc.address == address);
  FUZZ_CHECK(doc.data == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  if (data[0] & 1)
    RoundTrip(data + 1, size - 1);
  else
    Check(data + 1, size - 1);
  return 0;
}
