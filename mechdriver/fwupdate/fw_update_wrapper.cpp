#include "mechdriver/fwupdate/fw_update_wrapper.h"

#include <fstream>
#include <string>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/fwupdate/pre_correct_data_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr const char* kMethod = "BuildUpdateData";

bool Given(const char16_t* p) { return p != nullptr; }
bool Named(const char16_t* p) { return p != nullptr && *p != 0; }

std::string Narrow(const char16_t* p) { return p ? ToUtf8(std::u16string_view(p, U16Len(p))) : ""; }

// A file the caller named must make it into the stream.
void Require(int rc, const char* what, const char16_t* path) {
  if (rc == FWUPDATE_OK) return;
  ZEL_TRACE_MSG(kMethod, "%s [%s] not added (%d)", what, Narrow(path).c_str(), rc);
  throw ZelError{ZELERROR_READ_FILE};
}

void AddData(FWUpdateMaker& maker, const char16_t* path, std::uint32_t address, bool kind2) {
  ZEL_CHECK(Named(path), ZELERROR_PARAMETER);
  Require(kind2 ? maker.AddCorrectionDataKind2(path, address)
                : maker.AddCorrectionDataKind1(path, address),
          "data file", path);
  LogUpdateFileInfo(path);
}

// Steps that fill the maker; an int code or an exception ends them.
int Fill(FWUpdateMaker& maker, const SFWUpdateInput& in) {
  for (const char16_t* p : {in.pInstallProgram1, in.pInstallProgram2, in.pInstallProgram3})
    if (Named(p)) Require(maker.AddInstallProgram(p), "install program", p);

  if (Given(in.pCorrectionFile1)) {
    const std::uint32_t address = (in.nBlockNumber + kFWUpdateCorrectionBlockBase) * kFWUpdateBlockSize;
    AddData(maker, in.pCorrectionFile1, address, false);
    if (Named(in.pCorrectionFile2)) {
      AddData(maker, in.pCorrectionFile2, address, false);
    } else {
      CPreCorrectDataFile pre;
      ZEL_CHECK_OK(pre.Create());
      std::u16string path;
      ZEL_CHECK_OK(pre.GetFileName(path));
      Require(maker.AddCorrectionDataKind1(path.c_str(), address), "pre-correction data",
              path.c_str());
      LogUpdateFileInfo(path.c_str());
      ZEL_CHECK_OK(pre.Delete());
    }
  } else if (Given(in.pBlockDataFile)) {
    AddData(maker, in.pBlockDataFile,
            (in.nBlockNumber + kFWUpdateBlockDataBase) * kFWUpdateBlockSize, false);
  } else {
    AddData(maker, in.pFixedDataFile, kFWUpdateFixedDataAddress, true);
  }
  return ZELERROR_NO_ERROR;
}

}  // namespace

int BuildUpdateData(const SFWUpdateInput& input, std::vector<std::uint8_t>& output,
                    FWUpdateClock clock) {
  ZEL_TRACE_IN(kMethod);
  return ZelGuard([&]() -> int {
    if (!Given(input.pCorrectionFile1) && !Given(input.pBlockDataFile) &&
        !Given(input.pFixedDataFile)) {
      ZEL_TRACE_CHECK("no data file", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    CFWUpdateR43KX7209 board;
    FWUpdateMaker maker(std::move(clock));
    if (maker.Init(board) != FWUPDATE_OK) {
      ZEL_TRACE_CHECK("FWUPDATE_OK == maker.Init(board)", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    const int filled = ZelGuard([&] { return Fill(maker, input); }, ZELERROR_READ_FILE);
    if (filled != ZELERROR_NO_ERROR) return filled == ZELERROR_MEMORY ? ZELERROR_READ_FILE : filled;

    return ZelGuard(
        [&]() -> int {
          const std::uint8_t* data = maker.GetStreamData();
          std::vector<std::uint8_t> copy(data, data + maker.GetStreamSize());
          output.swap(copy);
          return ZELERROR_NO_ERROR;
        },
        ZELERROR_MEMORY);
  });
}

void LogUpdateFileInfo(const char16_t* path) {
  constexpr const char* kLog = "LogUpdateFileInfo";
  int rc = ZELERROR_NO_ERROR;
  const std::string name = Narrow(path);
  std::ifstream ifs(PathFromU16(std::u16string_view(path ? path : u"")),
                    std::ios::binary | std::ios::ate);
  if (!ifs) {
    rc = ZELERROR_SYSTEM;
    ZEL_TRACE_CHECK("!ifs.fail()", rc);
  } else {
    const auto length = static_cast<long long>(ifs.tellg());
    unsigned char head[16] = {};
    ifs.seekg(0);
    ifs.read(reinterpret_cast<char*>(head), sizeof head);
    if (ifs.bad()) {
      rc = ZELERROR_READ_FILE;
      ZEL_TRACE_CHECK("!ifs.eof()", rc);
    } else {
      std::uint32_t first = 0;
      for (int i = 3; i >= 0; --i) first = first << 8 | head[i];
      ZEL_TRACE_MSG(kLog, "name[%s] FileSize[%d] WrittenSize[%d] ", name.c_str(),
                    static_cast<int>(length), static_cast<int>(first));
    }
  }
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kLog, "Error=%d", rc);
}
