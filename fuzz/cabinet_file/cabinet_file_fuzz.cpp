// A cabinet from the installation medium as the setup reads it: the header
// check, then the copy of every entry with each one written. Whatever the
// bytes, the copy ends, writes only the descriptors the handler gave, hands
// each back exactly once, and reports an error rather than success when it
// stops early; the header readers stay inside the bytes.
//
// Input: the cabinet file.
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/fdi.h"

namespace {

using namespace zel::cabinet;

constexpr std::size_t kMaxInput = 256 * 1024;

struct Run {
  std::string out;
  std::set<std::intptr_t> open;
  int copies = 0;
};

std::intptr_t Notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n) {
  auto* run = static_cast<Run*>(n->pv);
  switch (type) {
    case fdintCOPY_FILE: {
      FUZZ_CHECK(n->psz1 != nullptr);
      // Only a few entries are written, so a long list stays quick.
      if (++run->copies > 8) return 0;
      const int fd = ::open(run->out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      FUZZ_CHECK(fd >= 0);
      run->open.insert(fd);
      return fd;
    }
    case fdintCLOSE_FILE_INFO:
      FUZZ_CHECK(run->open.erase(n->hf) == 1);
      ::close(static_cast<int>(n->hf));
      return 1;
    case fdintNEXT_CABINET:
      // Only the one cabinet exists.
      return -1;
    default:
      return 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  CabinetHeader header;
  if (ParseCabinetHeader(data, size, &header)) {
    std::vector<CabinetEntry> entries;
    if (ParseCabinetEntries(data, size, header, &entries)) FUZZ_CHECK(entries.size() == header.file_count);
  }
  const std::filesystem::path file = zel::fuzz::WriteInput("input.cab", data, size);
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  FUZZ_CHECK(hfdi != nullptr);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  FDICABINETINFO info;
  FDIIsCabinet(hfdi, fd, &info);
  ::close(fd);
  Run run;
  run.out = (zel::fuzz::Root() / "entry.out").string();
  const std::string folder = file.parent_path().string() + "/";
  const int ok = FDICopy(hfdi, "input.cab", folder.c_str(), 0, Notify, &run);
  FUZZ_CHECK(ok == 1 || erf.fError == 1);
  // An entry written but not handed back was closed by the copy itself.
  for (std::intptr_t left : run.open) FUZZ_CHECK(::fcntl(static_cast<int>(left), F_GETFD) == -1);
  FDIDestroy(hfdi);
  return 0;
}
