// shmhost: plays the maintenance program's part against libShadeMapper.so.
// It binds the exports by name and runs the caller's contract: log and
// work folders, open, the chart scan (or the ID scan), the status polled
// until the worker ends, the table fetched into a buffer of the reported
// size and written to "SHMAdjust.dat" in the work folder, close. Every call
// is printed with its code; states and progress as they change.
//
//   shmhost [--library PATH] [--side N] [--log DIR] [--work DIR] [--config N]
//           [--source N] [--poll MS] [--dc-adjust D] [--narrow] scan | id | open
//
// Without --library the library comes from the module directory (module
// 39). Missing log and work folders are created. Exit 0 when the operation
// ends well, 1 when a call or the worker fails, 2 for a bad command line or
// a library that cannot be bound.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/module_path.h"
#include "platform/atomic_file.h"
#include "scancorrect/shademapper/shm.h"
#include "tools/scanhost/host_frame.h"

namespace {

using scanhost::ParseU32;
using scanhost::Report;

constexpr char kHost[] = "shmhost";
constexpr std::uint32_t kShadeMapperModule = 39;
constexpr char kTableFile[] = "SHMAdjust.dat";

bool ParseI16(const char* s, std::int16_t* out) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (*s == 0 || *end != 0 || errno != 0 || v < -32768 || v > 32767) return false;
  *out = static_cast<std::int16_t>(v);
  return true;
}

struct Options {
  std::string library;
  int side = ZELSide_Operator;
  std::string log = "Element", work = "SHM1";
  std::uint32_t config = 1;
  std::uint32_t source = 0;
  std::uint32_t poll_ms = 500;
  std::int16_t dc_adjust = 0;
  bool narrow = false;
  std::string command;
};

int Usage(const char* message) {
  std::fprintf(stderr, "shmhost: %s\n", message);
  std::fprintf(stderr,
               "usage: shmhost [--library PATH] [--side N] [--log DIR] [--work DIR] [--config N] [--source N]\n"
               "               [--poll MS] [--dc-adjust D] [--narrow] scan | id | open\n");
  return 2;
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--narrow") {
      o->narrow = true;
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return *error = "missing value of " + a, false;
      const char* v = argv[++i];
      std::uint32_t n = 0;
      if (a == "--library") o->library = v;
      else if (a == "--log") o->log = v;
      else if (a == "--work") o->work = v;
      else if (a == "--dc-adjust") {
        if (!ParseI16(v, &o->dc_adjust)) return *error = "bad number for " + a, false;
      } else {
        if (!ParseU32(v, &n)) return *error = "bad number for " + a, false;
        if (a == "--side") o->side = static_cast<int>(n);
        else if (a == "--config") o->config = n;
        else if (a == "--source") o->source = n;
        else if (a == "--poll") o->poll_ms = n;
        else return *error = "unknown option " + a, false;
      }
    } else if (o->command.empty()) {
      o->command = a;
    } else {
      return *error = "one command only", false;
    }
  }
  if (o->command == "scan" || o->command == "id" || o->command == "open") return true;
  *error = o->command.empty() ? "no command" : "unknown command " + o->command;
  return false;
}

std::uint32_t SetFolder(const ShmExports& e, bool log, const std::string& folder, bool narrow) {
  if (narrow) {
    return scanhost::SetFolderNarrow(log ? "SHMSetLogFolderA" : "SHMSetTempFolderA",
                                     log ? e.SetLogFolderA : e.SetTempFolderA, folder);
  }
  return scanhost::SetFolderWide(log ? "SHMSetLogFolderW" : "SHMSetTempFolderW",
                                 log ? e.SetLogFolderW : e.SetTempFolderW, folder);
}

// The table of a finished chart scan: fetched at the reported size, the DC
// value adjusted, written anew. 0 when written.
int SaveTable(const ShmExports& e, const Options& o, const SHM_STATUS& st) {
  std::vector<unsigned char> buffer(st.table_size, 0);
  SHM_TABLE_PARAM table{buffer.data(), st.table_size};
  if (Report("SHMGetTable", e.GetTable(&table)) != 0) return 1;
  if (buffer.size() >= 2 && o.dc_adjust != 0) {
    const auto dc = static_cast<std::int16_t>(std::uint16_t(buffer[0] | (buffer[1] << 8)));
    const auto adjusted = static_cast<std::uint16_t>(static_cast<std::int16_t>(dc + o.dc_adjust));
    buffer[0] = static_cast<unsigned char>(adjusted & 0xFF);
    buffer[1] = static_cast<unsigned char>(adjusted >> 8);
  }
  const std::filesystem::path file = std::filesystem::path(o.work) / kTableFile;
  if (!zel::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()))) {
    std::fprintf(stderr, "shmhost: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("table: %u bytes written to %s\n", st.table_size, file.c_str());
  return 0;
}

int Run(const ShmExports& e, const Options& o) {
  if (SetFolder(e, true, o.log, o.narrow) != 0) return 1;
  if (SetFolder(e, false, o.work, o.narrow) != 0) return 1;
  const SHM_OPEN_PARAM config{o.config, o.config};
  if (Report("SHMOpen", e.Open(&config)) != 0) return 1;
  const SHM_SCAN_PARAM scan{o.source};
  if (o.command == "scan" && Report("SHMScan", e.Scan(&scan)) != 0) {
    Report("SHMClose", e.Close());
    return 1;
  }
  if (o.command == "id" && Report("SHMScanID", e.ScanID(&scan)) != 0) {
    Report("SHMClose", e.Close());
    return 1;
  }
  int exit_code = 0;
  if (o.command != "open") {
    SHM_STATUS last{0xFFFFFFFFu, 0, 0, 0};
    bool first = true;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(o.poll_ms));
      SHM_STATUS st{};
      const std::uint32_t rc = e.GetStatus(&st);
      if (rc != 0) {
        Report("SHMGetStatus", rc);
        exit_code = 1;
        break;
      }
      if (first || st.state != last.state || st.progress != last.progress) {
        std::printf("state %u progress %u size %u error %u\n", st.state, st.progress, st.table_size, st.error);
        std::fflush(stdout);
      }
      first = false;
      last = st;
      if (st.state == 255) {
        std::printf("failed: %u\n", st.error);
        exit_code = 1;
        break;
      }
      if (o.command == "scan" && st.state == 3) {
        exit_code = SaveTable(e, o, st);
        break;
      }
      // The ID scan starts from state 0 and ends there with progress 100.
      if (o.command == "id" && st.state == 0 && st.progress == 100) {
        char id[SHM_ID_BUFFER_SIZE] = {};
        if (Report("SHMGetID", e.GetID(id)) != 0) exit_code = 1;
        else std::printf("printer ID: %s\n", id);
        break;
      }
    }
  }
  Report("SHMClose", e.Close());
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseArgs(argc, argv, &o, &error)) return Usage(error.c_str());
  std::error_code ec;
  std::filesystem::create_directories(o.log, ec);
  std::filesystem::create_directories(o.work, ec);
  zel::ModuleHandle module = scanhost::LoadLibrary(kHost, o.library, o.side, kShadeMapperModule);
  if (module == nullptr) return 2;
  ShmExports e;
  if (!scanhost::BindExports(kHost, module, [&](auto&& bind) { BindShmExports(&e, bind); })) return 2;
  return Run(e, o);
}
