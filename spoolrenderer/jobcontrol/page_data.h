#pragma once
// A spooled page's data: one memory block, or a chain of page files mapped
// one part at a time. Each part is a 936-byte head and record bytes; the
// record bytes of all parts form one stream whose last 4 bytes are the page
// summary.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

inline constexpr std::uint32_t kPageHeadSize = 936;
inline constexpr std::size_t kNextNameOffset = 32;
inline constexpr std::size_t kFirstNameMaxChars = 31;
inline constexpr std::uint32_t kErrViewFailed = 0x1;

// A file name that stays in its folder: not empty, not "." or "..", and no
// folder separator or drive colon.
template <typename Char>
inline bool IsPlainFileName(std::basic_string_view<Char> name) {
  const Char dots[] = {Char('.'), Char('.')};
  if (name.empty() || name == std::basic_string_view<Char>(dots, 1) || name == std::basic_string_view<Char>(dots, 2))
    return false;
  for (const Char c : name)
    if (c == Char('/') || c == Char('\\') || c == Char(':')) return false;
  return true;
}

// The folder part of a path with its separator; empty when it has none.
inline std::u16string FolderOf(std::u16string_view path) {
  const auto cut = path.find_last_of(u"/\\");
  return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut + 1));
}

// Opens the page's data (once): 1 with its stream length set, 0 when it
// cannot be opened (the page then counts as empty).
int OpenPageData(JobConContext& job, SpoolPage& page);

class PageData {
 public:
  ~PageData();
  PageData(const PageData&) = delete;
  PageData& operator=(const PageData&) = delete;

  // The memory form: no copy is made. Null when the block is shorter than a head.
  static std::unique_ptr<PageData> FromMemory(JobConContext& job, const std::uint8_t* block, std::uint32_t length);
  // The file form: every file of the chain opened, each view unmapped after
  // its head was read. Null (error bit 3) when a file does not open or is
  // refused; null (error bit 0) when it cannot be mapped.
  static std::unique_ptr<PageData> FromFiles(JobConContext& job, const std::u16string& first_path);

  std::uint64_t StreamLength() const;
  // Pointer into the record stream; parts passed on the way are unmapped
  // unless the job's corrections need the whole page. Null (error bit 0)
  // when the view cannot be made or the offset lies past the stream.
  std::uint8_t* Record(std::uint64_t offset);
  // As above; *available = the bytes from there to the end of its part.
  std::uint8_t* Record(std::uint64_t offset, std::uint64_t* available);
  // The page settings block (first head); null (error bit 0) when unmapped.
  std::uint8_t* Head();
  // The 4 summary bytes; null for an empty stream or a failed view.
  std::uint8_t* Summary();
  void UnmapAll();

  std::size_t PartCount() const { return memory_ ? 1 : parts_.size(); }
  bool PartMapped(std::size_t index) const { return index < parts_.size() && parts_[index].view; }

 private:
  struct Part {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t records = 0;
    std::uint8_t* view = nullptr;
  };
  explicit PageData(JobConContext& job) : job_(job) {}
  bool KeepViews() const;
  std::uint8_t* Map(std::size_t index);
  void Unmap(Part& part);
  void UnmapOthers(std::size_t keep);

  JobConContext& job_;
  std::uint8_t* memory_ = nullptr;
  std::uint64_t memory_records_ = 0;
  std::vector<Part> parts_;
};

}  // namespace zel::jc
