// JobDecode: reads a recorded job stream, checks it and rebuilds its dot
// planes; prints a summary and, with --preview, writes one PGM image per page
// and colour. Nozzle pitch, dot step and colour offsets come from the print
// set-up of the raster mode the stream's page start names, read from the
// halftone tables library; options override them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/job_decoder.h"
#include "platform/atomic_file.h"
#include "printdata/rasterwriter/mode_layout.h"

namespace {

// The value 2 becomes the exit code for a bad command line, apart from 1, which main returns for
// input it cannot read or a stream that fails its checks.
int Usage() {
  std::fprintf(stderr,
               "usage: JobDecode <stream.prn> [--tables libScreenTables.so] [--mode number] [--pitch lines] "
               "[--step columns] [--origin line] [--preview prefix]\n");
  return 2;
}

// Writes one colour plane as a binary grey PGM whose rows run from the lowest to the highest line
// number. An empty plane counts as success and leaves no file; false means the picture is too
// large or the writing failed.
bool WritePreview(const std::string& path, const qm_emu::DotPlane& plane) {
  if (plane.lines.empty()) return true;
  const std::int32_t first = plane.lines.begin()->first;
  const std::int32_t last = plane.lines.rbegin()->first;
  // Starting at 1 keeps the PGM header valid when no line holds a dot.
  std::size_t width = 1;
  for (const auto& [n, line] : plane.lines) width = std::max(width, line.dots.size());
  const auto height = static_cast<std::size_t>(last - first + 1);
  // Lines are stored sparsely, so two distant ones can span a huge picture. The limit is 2^28
  // pixels: at a width of 8192 that allows 32768 rows.
  if (width * height > (std::size_t{1} << 28)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P5\n" << width << " " << height << "\n255\n";
  std::string row(width, '\xFF');
  for (std::int32_t y = first; y <= last; ++y) {
    // The row buffer is reused, so it is made white again; otherwise a missing or shorter line
    // would show dots of the row before.
    std::fill(row.begin(), row.end(), '\xFF');
    auto it = plane.lines.find(y);
    // A dot value becomes a grey level in steps of 85: 0 gives 255 (white), 1 gives 170, 2 gives
    // 85 and 3 gives 0 (black).
    if (it != plane.lines.end())
      for (std::size_t x = 0; x < it->second.dots.size(); ++x)
        row[x] = static_cast<char>(255 - 85 * it->second.dots[x]);
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // Stream errors stay set, so this one test also covers a file that did not open.
  return static_cast<bool>(out);
}

}  // namespace

// The tables library beside the program's own libraries: $ZEL_LIB_DIR, else
// ../lib from the program.
std::filesystem::path DefaultTables(const char* argv0) {
  // A variable set to an empty string counts as unset.
  if (const char* dir = std::getenv("ZEL_LIB_DIR"); dir && *dir)
    return std::filesystem::path(dir) / "libScreenTables.so";
  std::error_code ec;
  // The link names the real program file even when it was started through a symbolic link or the
  // search path; argv0 is the fallback. Two parent steps turn /opt/x/bin/JobDecode into /opt/x.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
  return self.parent_path().parent_path() / "lib" / "libScreenTables.so";
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string preview;
  std::filesystem::path tables = DefaultTables(argv[0]);
  // These values mean "not given": the checks below refuse them as option values, so they cannot
  // be mistaken for a choice.
  int mode = -1, pitch = 0, step = 0;
  // Any origin is accepted, 0 and negative ones included, so it needs a flag of its own.
  bool has_origin = false;
  int origin = 0;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Every option takes a value, so an option at the end of the line is refused before its name
    // is looked at.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--pitch") {
      if ((pitch = std::atoi(v)) <= 0) return Usage();
    } else if (a == "--step") {
      if ((step = std::atoi(v)) <= 0) return Usage();
    } else if (a == "--origin") {
      origin = std::atoi(v);
      has_origin = true;
    } else if (a == "--mode") {
      if ((mode = std::atoi(v)) < 0 || mode > 255) return Usage();
    } else if (a == "--tables") {
      tables = v;
    } else if (a == "--preview") {
      preview = v;
    } else {
      return Usage();
    }
  }
  std::string bytes;
  if (!zel::ReadWholeFile(argv[1], &bytes)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // Points into bytes, which must stay unchanged until the last decode.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

  // The raster modes whose page start is the stream's; where they place
  // dots differently, the one that prints no dot twice.
  std::vector<zel::rstr::ModeLayout> modes;
  // A mode given by hand is the only candidate, and the stream's own units are not read.
  if (mode >= 0) {
    zel::rstr::ModeLayout m;
    if (zel::rstr::LoadModeLayout(tables, mode, &m) != 0) {
      std::fprintf(stderr, "no print set-up of mode %d in %s\n", mode, tables.c_str());
      return 1;
    }
    modes.push_back(std::move(m));
  } else {
    zel::rstr::StreamModeUnits units;
    if (!qm_emu::ReadStreamModeUnits(data, bytes.size(), &units)) {
      // Pitch and step together can replace the missing set-up; one alone cannot.
      if (pitch == 0 || step == 0) {
        std::fprintf(stderr, "%s names no raster mode (no unit command); give --pitch and --step\n", argv[1]);
        return 1;
      }
    } else if (zel::rstr::ModeLayoutsOfStream(tables, units, &modes) != 0) {
      std::fprintf(stderr, "cannot read the print set-ups of %s\n", tables.c_str());
      return 1;
    } else if (modes.empty() && (pitch == 0 || step == 0)) {
      std::fprintf(stderr, "no print set-up in %s has the stream's page units (%u/%u/%u); give --pitch and --step\n",
                   tables.c_str(), units.base_resolution, units.vertical_unit, units.horizontal_unit);
      return 1;
    }
  }
  // Gives the code below an entry to start from when pitch and step alone describe the layout.
  if (modes.empty()) modes.emplace_back();
  // Decoding, comparing and the printed summary all take their layout from here, so the options
  // apply equally to each.
  auto layout_of = [&](const zel::rstr::ModeLayout& m) {
    qm_emu::DecodeLayout layout(m.layout);
    if (pitch) layout.nozzle_pitch = pitch;
    if (step) layout.dot_step = step;
    if (has_origin) layout.origin = origin;
    return layout;
  };
  auto overprinted = [](const qm_emu::DecodedJob& j) {
    std::uint64_t n = 0;
    for (const auto& page : j.pages)
      for (const auto& [code, plane] : page.planes) n += plane.overprinted;
    return n;
  };
  std::size_t chosen = 0;
  qm_emu::DecodedJob job = qm_emu::DecodeJobPlanes(data, bytes.size(), layout_of(modes[0]));
  // Stops at the first candidate without overprinted dots. Only a strictly lower count replaces
  // the best so far: counts of 40, 12, 12 and 0 choose the first, the second, still the second,
  // then the fourth.
  for (std::size_t k = 1; k < modes.size() && overprinted(job) > 0; ++k) {
    // Options can make two modes' layouts equal; decoding again would give the same result.
    if (layout_of(modes[k]) == layout_of(modes[chosen])) continue;
    qm_emu::DecodedJob other = qm_emu::DecodeJobPlanes(data, bytes.size(), layout_of(modes[k]));
    if (overprinted(other) < overprinted(job)) {
      job = std::move(other);
      chosen = k;
    }
  }
  const qm_emu::DecodeLayout used = layout_of(modes[chosen]);
  std::printf("mode %d pitch %d step %d origin %d\n", modes[chosen].mode, used.nozzle_pitch, used.dot_step,
              used.origin);
  const auto& s = job.summary;
  std::printf("bytes %llu packet %d units %u markers %zu pages %zu unknown %llu cut %d trailing %d "
              "checksums %u blocks %u values %u\n",
              static_cast<unsigned long long>(s.bytes), s.packet_mode ? 1 : 0, s.packet_units, s.markers.size(),
              job.pages.size(), static_cast<unsigned long long>(s.unknown_bytes), s.cut_short ? 1 : 0,
              s.trailing_data ? 1 : 0, s.bad_checksums, s.bad_blocks, s.bad_values);
  // Trailing data is printed but does not fail the run. Overprinted dots, pages over the memory
  // bound and failed previews set the code later.
  int rc = s.unknown_bytes || s.cut_short || s.bad_checksums || s.bad_blocks || s.bad_values ? 1 : 0;
  for (std::size_t p = 0; p < job.pages.size(); ++p) {
    const auto& page = job.pages[p];
    if (page.over_bound) {
      std::printf("page %zu not decoded: its planes need more than %zu MiB\n", p + 1, used.max_page_bytes >> 20);
      rc = 1;
      continue;
    }
    std::printf("page %zu blocks %u passes %zu moves %zu%s\n", p + 1, page.blocks, page.passes.size(),
                page.moves.size(), page.clipped ? " clipped" : "");
    for (const auto& [code, plane] : page.planes) {
      std::printf("  colour %02X dots %llu overprinted %llu lines %zu\n", code,
                  static_cast<unsigned long long>(plane.dots_set), static_cast<unsigned long long>(plane.overprinted),
                  plane.lines.size());
      if (plane.overprinted) rc = 1;
      if (!preview.empty()) {
        // Pages count from 1 and the colour is in hex: prefix "out", page 1 and colour 3 give
        // out-p1-c03.pgm.
        char name[64];
        std::snprintf(name, sizeof name, "-p%zu-c%02X.pgm", p + 1, code);
        if (!WritePreview(preview + name, plane)) {
          std::fprintf(stderr, "cannot write %s%s\n", preview.c_str(), name);
          rc = 1;
        }
      }
    }
  }
  return rc;
}
