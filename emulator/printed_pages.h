#pragma once
// The record of the pages a printer actually printed, in its state folder:
// jobs/printed.txt holds one line per page that came out, in the order
// they came out:
//   job TAB page TAB digest TAB text [TAB text ...]
// job: the job's record number (jobs/index.txt); page: the page's number in
// its job stream, from 1; digest: the page's stream digest (16 hexadecimal
// digits); text: the page's page texts. Pages a job cancel, "rj", a reset
// or an error reset dropped never appear. Tabs and line ends inside a text
// are written as blanks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm_emu {

inline constexpr const char* kPrintedPagesFile = "printed.txt";

struct PrintedPage {
  std::uint32_t job = 0;
  std::uint32_t page = 0;
  std::uint64_t digest = 0;
  std::vector<std::string> texts;
  std::uint8_t bin = 0;  // while queued: the roll it needs, 3 upper or 4 lower (0: the present one)
  bool operator==(const PrintedPage&) const = default;
};

class PrintedPageRecord {
 public:
  explicit PrintedPageRecord(std::filesystem::path state_folder);

  std::filesystem::path File() const;
  bool Append(const std::vector<PrintedPage>& pages) const;
  // Every printed page, in the order printed.
  std::vector<PrintedPage> List() const;
  // The printed pages of one job.
  std::vector<PrintedPage> OfJob(std::uint32_t job) const;

  static std::string FormatLine(const PrintedPage& page);
  static std::optional<PrintedPage> ParseLine(std::string_view line);

 private:
  std::filesystem::path folder_;
};

}  // namespace qm_emu
