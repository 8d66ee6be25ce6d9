#pragma once
// The chart step's chart for the tests that print or read a chart without
// proving its making: made once by the step for the same parameters, the
// same plug-in build and the same files it reads, kept below the build
// folder and copied for each test after.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/calibration/steps/make_color_chart.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace calibtest {

namespace kept_chart_detail {

namespace fs = std::filesystem;

inline std::string Field(const char16_t* text, std::size_t capacity) {
  return zel::ToUtf8(std::u16string(text, std::find(text, text + capacity, u'\0')));
}

// A library's identity: its size and change time.
inline void AddStat(const fs::path& file, std::ostringstream& key) {
  struct stat s {};
  if (::stat(file.c_str(), &s) == 0)
    key << file.filename().string() << ' ' << s.st_size << ' ' << s.st_mtim.tv_sec << '.' << s.st_mtim.tv_nsec << '\n';
  else
    key << file.filename().string() << " missing\n";
}

// Every file of a folder (not below it) by name and content.
inline void AddFolder(const fs::path& folder, std::ostringstream& key) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  key << folder.filename().string() << ":\n";
  for (const fs::path& f : files) {
    const std::string bytes = zel::test::ReadFile(f);
    key << f.filename().string() << ' ' << bytes.size() << ' ' << std::hash<std::string>{}(bytes) << '\n';
  }
}

}  // namespace kept_chart_detail

// The chart of the parameters written to their chart TIFF, the step's code
// returned. The step loads the build's chart maker and TIFF library (their
// copies in its folders); a chart the step refuses is never kept.
inline int KeptChart(zel::calib::CMakeColorChart& step, zel::calib::ChartParameters* p) {
  namespace fs = std::filesystem;
  using kept_chart_detail::Field;
  std::ostringstream key;
  key << p->chart_kind << ' ' << p->one << ' ' << p->resolution_x << ' ' << p->resolution_y << ' ' << p->media_id
      << '\n'
      << Field(p->instrument, 64) << '\n'
      << Field(p->model, 64) << '\n'
      << Field(p->serial, 33) << '\n'
      << Field(p->medium_name, 32) << '\n'
      << p->target.media << ' ' << p->target.mode << ' ' << int{p->target.printed} << ' ' << int{p->target.shared}
      << ' ' << p->target.adjust_media << ' ' << p->target.base_media << '\n';
  std::ostringstream build;
  kept_chart_detail::AddStat(zel::test::LibDir() / "libChartMaker.so", build);
  kept_chart_detail::AddStat(zel::test::LibDir() / "libChartTiff.so", build);
  key << build.str();
  kept_chart_detail::AddFolder(fs::path(Field(p->resource_folder, 1024)) / Field(p->instrument, 64), key);
  kept_chart_detail::AddFolder(Field(p->default_target_folder, 1024), key);
  const std::string text = key.str();
  const fs::path folder = zel::test::BuildDir() / "kept-charts";
  // Named by the libraries' build, then by the whole key.
  std::ostringstream prefix, name;
  prefix << std::hex << std::hash<std::string>{}(build.str()) << '-';
  name << prefix.str() << std::hex << std::hash<std::string>{}(text);
  const fs::path kept = folder / (name.str() + ".tif"), kept_key = folder / (name.str() + ".key");
  const fs::path out = Field(p->chart_tiff, 1024);
  std::error_code ec;
  if (zel::test::ReadFile(kept_key) == text && fs::copy_file(kept, out, fs::copy_options::overwrite_existing, ec))
    return 0;
  const int rc = step.MakeChart(p);
  if (rc != 0) return rc;
  // Another test may keep the same chart meanwhile: each writes its own
  // files and renames them into place, the chart before its key.
  fs::create_directories(folder, ec);
  const std::string own = "." + std::to_string(::getpid());
  if (!fs::copy_file(out, kept.string() + own, fs::copy_options::overwrite_existing, ec)) return rc;
  std::ofstream(kept_key.string() + own, std::ios::binary) << text;
  fs::rename(kept.string() + own, kept, ec);
  if (!ec) fs::rename(kept_key.string() + own, kept_key, ec);
  // The charts of earlier builds of the libraries go.
  std::vector<fs::path> earlier;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix.str(), 0) != 0) earlier.push_back(it->path());
  for (const fs::path& f : earlier) fs::remove(f, ec);
  return rc;
}

}  // namespace calibtest
