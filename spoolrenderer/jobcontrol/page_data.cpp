/*
 * Serves a page's record bytes by stream offset, whether they lie in one memory block or in a
 * chain of files linked by the names in their heads. Opening a chain walks it once to check and
 * size each part, dropping each view again; later reads map a part when it is needed and, unless
 * the job's flags ask to keep views, drop others. A returned pointer therefore lasts only until a
 * later call unmaps its part. Failures to open or map set bits in the job's error word.
 */
#include "spoolrenderer/jobcontrol/page_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/private_profile.h"

namespace zel::jc {
namespace {

constexpr std::size_t kMaxPathChars = 259;

// The scan stays inside the head: (936 - 32) / 2 = 452 characters at most. The result points into
// the mapped view and dies with it.
std::u16string_view NextName(const std::uint8_t* head) {
  const auto* s = reinterpret_cast<const char16_t*>(head + kNextNameOffset);
  constexpr std::size_t kMax = (kPageHeadSize - kNextNameOffset) / 2;
  std::size_t n = 0;
  while (n < kMax && s[n]) ++n;
  if (n == kMax) return u"\0";  // unterminated: refused below
  return {s, n};
}

}  // namespace

SpoolPage::SpoolPage() = default;
SpoolPage::~SpoolPage() = default;

// Bytes held in the page win over its path, and a page with neither gives 0. The memory form
// borrows page.data, so that vector must not change while page_data lives.
int OpenPageData(JobConContext& job, SpoolPage& page) {
  if (!page.page_data) {
    if (!page.data.empty())
      page.page_data = PageData::FromMemory(job, page.data.data(), static_cast<std::uint32_t>(page.data.size()));
    else if (!page.path.empty())
      page.page_data = PageData::FromFiles(job, page.path);
  }
  if (!page.page_data) return 0;
  page.stream_length = page.page_data->StreamLength();
  return 1;
}

PageData::~PageData() {
  for (auto& part : parts_) {
    Unmap(part);
    if (part.fd >= 0) ::close(part.fd);
  }
}

std::unique_ptr<PageData> PageData::FromMemory(JobConContext& job, const std::uint8_t* block, std::uint32_t length) {
  if (!block || length < kPageHeadSize) return nullptr;
  std::unique_ptr<PageData> page(new PageData(job));
  // Both forms hand out writable pointers, so a write through them changes the caller's block.
  page->memory_ = const_cast<std::uint8_t*>(block);
  // A block of exactly 936 bytes is accepted and has an empty stream.
  page->memory_records_ = length - kPageHeadSize;
  return page;
}

std::unique_ptr<PageData> PageData::FromFiles(JobConContext& job, const std::u16string& first_path) {
  const std::u16string folder = FolderOf(first_path);
  std::u16string name = first_path.substr(folder.size());
  // The 31-character limit holds for the first name only; later names are bounded by the whole
  // path's length.
  if (name.size() > kFirstNameMaxChars || !IsPlainFileName<char16_t>(name)) {
    job.error_bits |= kErrFileOpen;
    return nullptr;
  }
  std::unique_ptr<PageData> page(new PageData(job));
  // Names already visited: a chain that leads back to one of them would never end, so a repeat
  // counts as a file that does not open.
  std::set<std::u16string> seen;
  const bool preview = job.job_flags & kJfPreview;
  while (!name.empty()) {
    const std::u16string path = folder + name;
    Part part;
    if (path.size() > kMaxPathChars || !seen.insert(name).second)
      part.fd = -1;
    else
      part.fd = ::open(PathFromU16(path).c_str(), (preview ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    struct stat st {};
    if (part.fd < 0 || ::fstat(part.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < kPageHeadSize) {
      // This part has not joined parts_ yet, so its descriptor is closed here; those of earlier
      // parts are closed by the destructor.
      if (part.fd >= 0) ::close(part.fd);
      job.error_bits |= kErrFileOpen;
      return nullptr;
    }
    part.size = static_cast<std::uint64_t>(st.st_size);
    part.records = part.size - kPageHeadSize;
    page->parts_.push_back(part);
    const auto* head = page->Map(page->parts_.size() - 1);
    if (!head) return nullptr;
    const std::u16string_view next = NextName(head);
    if (!next.empty() && !IsPlainFileName(next)) {
      job.error_bits |= kErrFileOpen;
      return nullptr;
    }
    // The name must be copied before the view it points into is unmapped on the next step.
    name.assign(next);
    page->Unmap(page->parts_.back());
  }
  return page;
}

bool PageData::KeepViews() const {
  return (job_.job_flags & kJfCorrection) || (job_.job_options & 0x20) || (job_.job_flags & kJfRedEyeReady);
}

std::uint8_t* PageData::Map(std::size_t index) {
  Part& part = parts_[index];
  if (part.view) return part.view;
  const bool preview = job_.job_flags & kJfPreview;
  // A preview opens its files read-only, and a writable view of such a descriptor is possible only
  // as a private mapping. Its changes never reach the file and are lost on unmapping; otherwise
  // the shared view writes through.
  void* view = ::mmap(nullptr, part.size, PROT_READ | PROT_WRITE, preview ? MAP_PRIVATE : MAP_SHARED, part.fd, 0);
  if (view == MAP_FAILED) {
    job_.error_bits |= kErrViewFailed;
    return nullptr;
  }
  part.view = static_cast<std::uint8_t*>(view);
  return part.view;
}

void PageData::Unmap(Part& part) {
  if (part.view) ::munmap(part.view, part.size);
  part.view = nullptr;
}

void PageData::UnmapOthers(std::size_t keep) {
  if (KeepViews()) return;
  for (std::size_t i = 0; i < parts_.size(); ++i)
    if (i != keep) Unmap(parts_[i]);
}

void PageData::UnmapAll() {
  for (auto& part : parts_) Unmap(part);
}

std::uint64_t PageData::StreamLength() const {
  if (memory_) return memory_records_;
  std::uint64_t total = 0;
  for (const auto& part : parts_) total += part.records;
  return total;
}

std::uint8_t* PageData::Record(std::uint64_t offset) {
  std::uint64_t available = 0;
  return Record(offset, &available);
}

// With parts of 1000 and 500 record bytes, offset 1200 passes the first part (start becomes 1000)
// and lands in the second: the pointer is its view + 936 + 200 and available is 300. Parts without
// records are stepped over, and available stays 0 whenever null is returned.
std::uint8_t* PageData::Record(std::uint64_t offset, std::uint64_t* available) {
  *available = 0;
  if (memory_) {
    if (offset >= memory_records_) return nullptr;
    *available = memory_records_ - offset;
    return memory_ + kPageHeadSize + offset;
  }
  std::uint64_t start = 0;
  const bool keep = KeepViews();
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (offset < start + parts_[i].records) {
      auto* view = Map(i);
      if (view) *available = start + parts_[i].records - offset;
      return view ? view + kPageHeadSize + (offset - start) : nullptr;
    }
    start += parts_[i].records;
    if (!keep) Unmap(parts_[i]);
  }
  return nullptr;
}

std::uint8_t* PageData::Head() {
  if (memory_) return memory_;
  if (parts_.empty()) return nullptr;
  UnmapOthers(0);
  return Map(0);
}

std::uint8_t* PageData::Summary() {
  if (StreamLength() < 4) return nullptr;
  if (memory_) return memory_ + kPageHeadSize + memory_records_ - 4;
  // A stream of 4 bytes or more implies at least one part, so the index cannot wrap.
  const std::size_t last = parts_.size() - 1;
  if (parts_[last].records < 4) return nullptr;  // would straddle two parts
  UnmapOthers(last);
  auto* view = Map(last);
  return view ? view + parts_[last].size - 4 : nullptr;
}

}  // namespace zel::jc
