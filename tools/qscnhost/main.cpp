// qscnhost: plays the maintenance program's part against libChartScanner.so.
// It binds the exports by name and runs one operation the way the caller
// does: log and work folders, open, parameter set, the start, the status
// polled until the worker ends, the result fetched, close. Every call is
// printed with its code; states and progress as they change.
//
//   qscnhost [--library PATH] [--side N] [--log DIR] [--work DIR] [--config N]
//            [--ink-config N] [--source N] [--poll MS] [--narrow] [--debug FLAGS]
//            [--scan-index K] [--output NAME] [--id-area N] [--dust m,m,m,v,...]
//            (scan stores the result as NAME in the work folder, BRSAdjust.dat
//            unless given)
//            [--line a,b] [--close-after MS]
//            scan | image | scale | check | id | dust | line | open
//            (dustlimit and linelimit name dust and line)
//
// Without --library the library comes from the module directory (module
// 33). Exit 0 when the operation ends well, 1 when a call or the worker
// fails, 2 for a bad command line or a library that cannot be bound.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/module_path.h"
#include "scancorrect/chartscanner/dust_limit.h"
#include "scancorrect/chartscanner/qscn.h"
#include "tools/scanhost/host_frame.h"

namespace {

using scanhost::ParseU32;
using scanhost::Report;

constexpr char kHost[] = "qscnhost";
constexpr std::uint32_t kChartScannerModule = 33;

bool ParseList(const char* s, std::vector<std::uint32_t>* out) {
  out->clear();
  std::string text(s);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::uint32_t v = 0;
    if (!ParseU32(part.c_str(), &v)) return false;
    out->push_back(v);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

struct Options {
  std::string library;
  int side = ZELSide_Operator;
  std::string log, work;
  std::uint32_t config = 1, ink_config = 0;
  std::uint32_t source = 0;
  std::uint32_t poll_ms = 500;
  bool narrow = false;
  bool debug = false;
  std::uint32_t debug_flags = 0;
  std::uint32_t scan_index = 0;
  std::string output = "QSCN_IMAGE.BMP";
  std::uint32_t id_area = 0;
  std::vector<std::uint32_t> dust = std::vector<std::uint32_t>(13, 0);
  std::vector<std::uint32_t> line = {0, 0};
  std::int64_t close_after_ms = -1;
  std::string command;
};

int Usage(const char* message) {
  std::fprintf(stderr, "qscnhost: %s\n", message);
  std::fprintf(stderr,
               "usage: qscnhost [--library PATH] [--side N] [--log DIR] [--work DIR] [--config N] [--ink-config N]\n"
               "                [--source N] [--poll MS] [--narrow] [--debug FLAGS] [--scan-index K]\n"
               "                [--output NAME] [--id-area N] [--dust m,m,m,v,...] [--line a,b] [--close-after MS]\n"
               "                scan | image | scale | check | id | dust | line | open\n");
  return 2;
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    std::uint32_t n = 0;
    if (a == "--narrow") {
      o->narrow = true;
    } else if (a.rfind("--", 0) == 0) {
      if (!value(&v)) return *error = "missing value of " + a, false;
      if (a == "--library") o->library = v;
      else if (a == "--log") o->log = v;
      else if (a == "--work") o->work = v;
      else if (a == "--output") o->output = v;
      else if (a == "--dust") {
        if (!ParseList(v, &o->dust) || o->dust.size() != 13) return *error = "--dust takes 13 numbers", false;
      } else if (a == "--line") {
        if (!ParseList(v, &o->line) || o->line.size() != 2) return *error = "--line takes 2 numbers", false;
      } else {
        if (!ParseU32(v, &n)) return *error = "bad number for " + a, false;
        if (a == "--side") o->side = static_cast<int>(n);
        else if (a == "--config") o->config = n;
        else if (a == "--ink-config") o->ink_config = n;
        else if (a == "--source") o->source = n;
        else if (a == "--poll") o->poll_ms = n;
        else if (a == "--debug") o->debug = true, o->debug_flags = n;
        else if (a == "--scan-index") o->scan_index = n;
        else if (a == "--id-area") o->id_area = n;
        else if (a == "--close-after") o->close_after_ms = n;
        else return *error = "unknown option " + a, false;
      }
    } else if (o->command.empty()) {
      // The limit runs also by their long names.
      o->command = a == "dustlimit" ? "dust" : a == "linelimit" ? "line" : a;
    } else {
      return *error = "one command only", false;
    }
  }
  static const char* const kCommands[] = {"scan", "image", "scale", "check", "id", "dust", "line", "open"};
  for (const char* c : kCommands)
    if (o->command == c) return true;
  *error = o->command.empty() ? "no command" : "unknown command " + o->command;
  return false;
}

std::uint32_t SetFolder(const QscnExports& e, bool log, const std::string& folder, bool narrow) {
  if (narrow) {
    return scanhost::SetFolderNarrow(log ? "QSCN_SetLogFolderA" : "QSCN_SetTempFolderA",
                                     log ? e.SetLogFolderA : e.SetTempFolderA, folder);
  }
  return scanhost::SetFolderWide(log ? "QSCN_SetLogFolderW" : "QSCN_SetTempFolderW",
                                 log ? e.SetLogFolderW : e.SetTempFolderW, folder);
}

std::uint32_t Start(const QscnExports& e, const Options& o) {
  const std::string& c = o.command;
  if (c == "scan") {
    const QSCN_SCAN_PARAM p{o.source};
    return Report("QSCN_Scan", e.Scan(&p));
  }
  if (c == "image") {
    QSCN_SCANIMAGE_PARAM p{};
    p.source_index = o.source;
    p.scan_index = o.scan_index;
    std::snprintf(p.file_name, sizeof p.file_name, "%s", o.output.c_str());
    return Report("QSCN_ScanImage", e.ScanImage(&p));
  }
  if (c == "scale") return Report("QSCN_ScanScale", e.ScanScale());
  if (c == "check") {
    const QSCN_SCAN_PARAM p{o.source};
    return Report("QSCN_CheckCorrect", e.CheckCorrect(&p));
  }
  if (c == "id") {
    const QSCN_SCANID_PARAM p{o.id_area, o.source};
    return Report("QSCN_ScanID", e.ScanID(&p));
  }
  if (c == "dust") {
    QSCN_DUSTLIMIT_PARAM p{};
    p.source_index = o.source;
    for (int i = 0; i < 3; ++i) p.margins[i] = o.dust[i];
    for (int i = 0; i < 10; ++i) p.measure[i] = o.dust[3 + i];
    return Report("QSCN_CalcDustLimit", e.CalcDustLimit(&p));
  }
  if (c == "line") {
    const QSCN_LINELIMIT_PARAM p{o.source, {o.line[0], o.line[1]}};
    return Report("QSCN_CalcLineLimit", e.CalcLineLimit(&p));
  }
  return 0;  // open: nothing starts
}

// The result of the operation once its worker has ended; 0 when it was
// fetched (or there is none to fetch).
std::uint32_t Fetch(const QscnExports& e, const Options& o, const QSCN_STATUS& st) {
  const std::string& c = o.command;
  if (c == "scan") {
    std::vector<unsigned char> buffer(st.result_size);
    QSCN_RESULT r{buffer.data(), st.result_size};
    const std::uint32_t rc = Report("QSCN_Get", e.Get(&r));
    if (rc != 0) return rc;
    std::printf("result: %u bytes\n", r.size);
    // Stored unchanged, as the maintenance program stores its correction
    // file; with scan the output name defaults to it.
    const std::string name = o.output == "QSCN_IMAGE.BMP" ? "BRSAdjust.dat" : o.output;
    std::string path = o.work;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(buffer.data(), 1, r.size, f) == r.size;
    if (f != nullptr && std::fclose(f) != 0) return 1;
    if (!written) {
      std::printf("cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("stored: %s\n", path.c_str());
    return 0;
  }
  if (c == "id") {
    char id[24] = {};
    const std::uint32_t rc = Report("QSCN_GetID", e.GetID(id));
    if (rc == 0) std::printf("printer ID: %s\n", id);
    return rc;
  }
  if (c == "dust") {
    QSCN_UINT32 size = 0;
    std::uint32_t rc = Report("QSCN_GetDustLimit", e.GetDustLimit(nullptr, &size));
    if (rc != 1) return rc;
    std::vector<unsigned char> buffer(size);
    rc = Report("QSCN_GetDustLimit", e.GetDustLimit(buffer.data(), &size));
    if (rc != 0) return rc;
    std::printf("dust limits: %u bytes\n", size);
    // Per ink and point: the three limits, light and dark densities.
    const auto* data = reinterpret_cast<const scancorrect::QSCN_DUSTLIMIT_DATA*>(buffer.data());
    for (std::uint32_t i = 0; i < data->ink_count; ++i)
      for (std::uint32_t n = 0; n < data->inks[i].count; ++n) {
        const std::uint32_t* v = data->inks[i].entries[n].value;
        std::printf("ink %u point %u: %u %u %u  %u %u %u  %u %u %u\n", i, n, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                    v[7], v[8]);
      }
    return 0;
  }
  if (c == "line") {
    unsigned char buffer[16] = {};
    QSCN_UINT32 size = sizeof buffer;
    const std::uint32_t rc = Report("QSCN_GetLineLimit", e.GetLineLimit(buffer, &size));
    if (rc == 0) {
      std::uint32_t v[4];
      std::memcpy(v, buffer, sizeof v);
      std::printf("line limits: tone %u width %u, deskewed: tone %u width %u\n", v[0], v[1], v[2], v[3]);
    }
    return rc;
  }
  return 0;
}

// How many polls, and at least how long, a state-0 operation may show
// neither a running state nor progress before it counts as one that started
// no worker (3 s at the caller's period).
constexpr int kNoWorkerPolls = 6;
constexpr auto kNoWorkerTime = std::chrono::seconds(1);

bool EndsAtIdle(const std::string& command) {
  return command != "scan" && command != "dust" && command != "line";
}

bool Finished(const std::string& command, const QSCN_STATUS& st) {
  const std::uint32_t state = st.state;
  if (state == 255) return true;
  if (command == "scan") return state == 3;
  if (command == "dust") return state == 8;
  if (command == "line") return state == 10;
  // The others start at state 0 and end there with progress 100.
  return state == 0 && st.progress == 100;
}

int Run(const QscnExports& e, const Options& o) {
  if (!o.log.empty() && SetFolder(e, true, o.log, o.narrow) != 0) return 1;
  if (!o.work.empty() && SetFolder(e, false, o.work, o.narrow) != 0) return 1;
  const QSCN_CONFIG_PARAM config{o.config, o.ink_config != 0 ? o.ink_config : o.config};
  if (Report("QSCN_Open", e.Open(&config)) != 0) return 1;
  int exit_code = 0;
  if (Report("QSCN_ParamSet", e.ParamSet(&config)) != 0) {
    Report("QSCN_Close", e.Close());
    return 1;
  }
  if (o.debug) {
    const QSCN_DEBUG_PARAM d{0, o.debug_flags};
    Report("QSCN_SetDebugParam", e.SetDebugParam(&d));
  }
  if (Start(e, o) != 0) {
    Report("QSCN_Close", e.Close());
    return 1;
  }
  if (o.command != "open") {
    const auto begun = std::chrono::steady_clock::now();
    QSCN_STATUS last{0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0};
    bool first = true;
    bool seen_running = false;
    int idle_polls = 0;
    for (;;) {
      // The first poll comes a period after the start, as the caller's.
      std::this_thread::sleep_for(std::chrono::milliseconds(o.poll_ms));
      if (o.close_after_ms >= 0 &&
          std::chrono::steady_clock::now() - begun >= std::chrono::milliseconds(o.close_after_ms)) {
        std::printf("closing while the worker runs\n");
        exit_code = 1;
        break;
      }
      QSCN_STATUS st{};
      const std::uint32_t rc = e.ScanSts(&st);
      if (rc != 0) {
        Report("QSCN_ScanSts", rc);
        exit_code = 1;
        break;
      }
      if (first || st.state != last.state || st.progress != last.progress) {
        std::printf("state %u total %u done %u progress %u size %u error %u\n", st.state, st.total, st.done,
                    st.progress, st.result_size, st.error);
        std::fflush(stdout);
      }
      first = false;
      last = st;
      if (st.state != 0 || st.progress != 0) seen_running = true;
      // A scale scan with both location switches off starts no worker: a
      // state-0 operation that shows no sign of one for a while ended so.
      if (!seen_running && EndsAtIdle(o.command) && ++idle_polls >= kNoWorkerPolls &&
          std::chrono::steady_clock::now() - begun >= kNoWorkerTime) {
        std::printf("no worker ran\n");
        break;
      }
      if (!Finished(o.command, st)) continue;
      if (st.state == 255) {
        exit_code = 1;
      } else if (Fetch(e, o, st) != 0) {
        exit_code = 1;
      }
      break;
    }
  }
  Report("QSCN_Close", e.Close());
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseArgs(argc, argv, &o, &error)) return Usage(error.c_str());
  zel::ModuleHandle module = scanhost::LoadLibrary(kHost, o.library, o.side, kChartScannerModule);
  if (module == nullptr) return 2;
  QscnExports e;
  if (!scanhost::BindExports(kHost, module, [&](auto&& bind) { BindQscnExports(&e, bind); })) return 2;
  return Run(e, o);
}
