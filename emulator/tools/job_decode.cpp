// JobDecode: reads a recorded job stream, checks it and rebuilds its dot
// planes; prints a summary and, with --preview, writes one PGM image per page
// and colour.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "emulator/job_decoder.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: JobDecode <stream.prn> [--pitch lines] [--step columns] [--origin line] "
               "[--preview prefix]\n");
  return 2;
}

bool WritePreview(const std::string& path, const qm_emu::DotPlane& plane) {
  if (plane.lines.empty()) return true;
  const std::int32_t first = plane.lines.begin()->first;
  const std::int32_t last = plane.lines.rbegin()->first;
  std::size_t width = 1;
  for (const auto& [n, line] : plane.lines) width = std::max(width, line.dots.size());
  const auto height = static_cast<std::size_t>(last - first + 1);
  if (width * height > (std::size_t{1} << 28)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P5\n" << width << " " << height << "\n255\n";
  std::string row(width, '\xFF');
  for (std::int32_t y = first; y <= last; ++y) {
    std::fill(row.begin(), row.end(), '\xFF');
    auto it = plane.lines.find(y);
    if (it != plane.lines.end())
      for (std::size_t x = 0; x < it->second.dots.size(); ++x)
        row[x] = static_cast<char>(255 - 85 * std::min<int>(3, it->second.dots[x]));
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  qm_emu::DecodeLayout layout;
  std::string preview;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--pitch")
      layout.nozzle_pitch = std::atoi(v);
    else if (a == "--step")
      layout.dot_step = std::atoi(v);
    else if (a == "--origin")
      layout.origin = std::atoi(v);
    else if (a == "--preview")
      preview = v;
    else
      return Usage();
  }
  if (layout.nozzle_pitch <= 0 || layout.dot_step <= 0) return Usage();
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto job = qm_emu::DecodeJobPlanes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), layout);
  const auto& s = job.summary;
  std::printf("bytes %llu packet %d units %u markers %zu pages %zu unknown %llu cut %d trailing %d "
              "checksums %u blocks %u values %u\n",
              static_cast<unsigned long long>(s.bytes), s.packet_mode ? 1 : 0, s.packet_units, s.markers.size(),
              job.pages.size(), static_cast<unsigned long long>(s.unknown_bytes), s.cut_short ? 1 : 0,
              s.trailing_data ? 1 : 0, s.bad_checksums, s.bad_blocks, s.bad_values);
  int rc = s.unknown_bytes || s.cut_short || s.bad_checksums || s.bad_blocks || s.bad_values ? 1 : 0;
  for (std::size_t p = 0; p < job.pages.size(); ++p) {
    const auto& page = job.pages[p];
    std::printf("page %zu blocks %u passes %zu moves %zu%s\n", p + 1, page.blocks, page.passes.size(),
                page.moves.size(), page.clipped ? " clipped" : "");
    for (const auto& [code, plane] : page.planes) {
      std::printf("  colour %02X dots %llu overprinted %llu lines %zu\n", code,
                  static_cast<unsigned long long>(plane.dots_set), static_cast<unsigned long long>(plane.overprinted),
                  plane.lines.size());
      if (plane.overprinted) rc = 1;
      if (!preview.empty()) {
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
