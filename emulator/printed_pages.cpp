#include "emulator/printed_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "emulator/emulator_files.h"
#include "platform/atomic_file.h"
#include "platform/root.h"

namespace qm_emu {

namespace fs = std::filesystem;

namespace {

std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

std::optional<std::uint64_t> HexNumber(std::string_view s) {
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return v;
}

}  // namespace

PrintedPageRecord::PrintedPageRecord(fs::path state_folder) : folder_(std::move(state_folder)) {}

fs::path PrintedPageRecord::File() const { return folder_ / kJobsFolder / kPrintedPagesFile; }

std::string PrintedPageRecord::FormatLine(const PrintedPage& p) {
  char head[64];
  std::snprintf(head, sizeof head, "%04u\t%u\t%016llx", p.job, p.page, static_cast<unsigned long long>(p.digest));
  std::string line = head;
  for (const std::string& text : p.texts) line += "\t" + Clean(text);
  return line + "\n";
}

std::optional<PrintedPage> PrintedPageRecord::ParseLine(std::string_view line) {
  std::vector<std::string_view> f;
  while (true) {
    std::size_t tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (f.size() < 3) return std::nullopt;
  auto job = ParseNumber(f[0]);
  auto page = ParseNumber(f[1]);
  auto digest = HexNumber(f[2]);
  if (!job || !page || !digest || *job < 0 || *page < 0) return std::nullopt;
  PrintedPage p;
  p.job = static_cast<std::uint32_t>(*job);
  p.page = static_cast<std::uint32_t>(*page);
  p.digest = *digest;
  for (std::size_t i = 3; i < f.size(); ++i) p.texts.emplace_back(f[i]);
  return p;
}

bool PrintedPageRecord::Append(const std::vector<PrintedPage>& pages) const {
  if (pages.empty()) return true;
  if (!zel::EnsureFolder(folder_ / kJobsFolder)) return false;
  std::string text;
  for (const PrintedPage& p : pages) text += FormatLine(p);
  int fd = ::open(File().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text.data(), text.size());
  return ::close(fd) == 0 && ok;
}

std::vector<PrintedPage> PrintedPageRecord::List() const {
  std::vector<PrintedPage> out;
  std::string text;
  if (!zel::ReadWholeFile(File(), &text)) return out;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) break;  // a line still being written
    if (auto p = ParseLine(rest.substr(0, eol))) out.push_back(std::move(*p));
    rest.remove_prefix(eol + 1);
  }
  return out;
}

std::vector<PrintedPage> PrintedPageRecord::OfJob(std::uint32_t job) const {
  std::vector<PrintedPage> out;
  for (PrintedPage& p : List())
    if (p.job == job) out.push_back(std::move(p));
  return out;
}

}  // namespace qm_emu
