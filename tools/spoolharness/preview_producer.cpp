/*
 * Plays the producer of a previewed job: it reads a description, begins a queue job with the
 * preview bit set, publishes the documents and pages in named shared memory and waits for the
 * host's request. ReadPreviewDescription does the parsing, PreviewMemory owns the blocks and
 * mutexes, and RunPreviewVerb runs the steps in order. The job id from the queue names the shared
 * memory, so the job must begin before any block is made. The answer decides whether the job is
 * finished or deleted.
 */
#include "tools/spoolharness/preview_producer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "driver/settings/devmode.h"
#include "driver/support/preview_module_abi.h"
#include "platform/named_objects.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/spoolharness/despool_job.h"
#include "tools/spoolharness/spool_harness.h"

namespace zel::spoolharness {
namespace {

namespace fs = std::filesystem;
namespace pv = zel::drv;
namespace sp = zel::spooler;
using namespace std::chrono_literals;

// The base name the driver gives the preview host for a job.
constexpr char kBasePrefix[] = "NORVOPPEXNSMNAME";
constexpr std::int32_t kStatusFinished = 3;
constexpr auto kAnswerPoll = 50ms;

std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r");
  const auto e = s.find_last_not_of(" \t\r");
  // For blank text both searches give npos, so that case is answered before the subtraction.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool Number(const std::string& text, std::int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and never clears it, so an error left from earlier
  // would otherwise reject a good number.
  errno = 0;
  *value = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && end && *end == 0;
}

// Copied bytewise, so the offset needs no alignment.
void Put32(void* block, std::size_t at, std::uint32_t v) { std::memcpy(static_cast<std::uint8_t*>(block) + at, &v, 4); }
std::int32_t Get32(const void* block, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(block) + at, 4);
  return v;
}

// The job's shared memory as its producer keeps it: the control block, its
// two mutexes and every block published, held until the producer ends.
class PreviewMemory {
 public:
  // All three objects must exist before anything is published. The control block is cleared last,
  // so its counts, request and status start at 0.
  bool Create(const std::string& base) {
    base_ = base;
    control_ = SharedMemory::Create(base_, pv::kControlBlockSize);
    request_lock_ = NamedMutex::Create(base_ + "_PRSM");
    pmsm_ = NamedMutex::Create(base_ + "_PMSM");
    if (!control_ || !request_lock_ || !pmsm_) return false;
    std::memset(control_->Data(), 0, pv::kControlBlockSize);
    return true;
  }
  bool AddDocument(const PreviewDocument& d) {
    const std::uint32_t n = documents_ + 1;
    // Blocks are numbered from 1, so the first document is the base name with "_DD1". The number
    // equals the count written to the control block afterwards.
    auto block = SharedMemory::Create(base_ + "_DD" + std::to_string(n), pv::kDocumentBlockSize);
    if (!block) return false;
    std::memset(block->Data(), 0, pv::kDocumentBlockSize);
    Put32(block->Data(), 0, pv::kDocumentBlockSize);
    Put32(block->Data(), pv::kDocumentBlockCount, 1);
    Put32(block->Data(), pv::kDocumentBlockGrouping, static_cast<std::uint32_t>(d.grouping));
    Put32(block->Data(), pv::kDocumentBlockFlags, d.flags);
    blocks_.push_back(std::move(block));
    // The count goes up once the block is whole.
    documents_ = n;
    Put32(control_->Data(), pv::kControlDocuments, n);
    return true;
  }
  bool AddPage(bool new_document, const fs::path& file) {
    const std::u16string path = ToUtf16(fs::absolute(file).string());
    // The path must leave room for its terminating null, so a path of exactly kPageBlockPathChars
    // characters is refused.
    if (path.size() >= pv::kPageBlockPathChars) return false;
    const std::uint32_t n = pages_ + 1;
    auto block = SharedMemory::Create(base_ + "_PD" + std::to_string(n), pv::kPageBlockMax);
    if (!block) return false;
    std::memset(block->Data(), 0, pv::kPageBlockMax);
    // The first word is the used length of the block, null included: a path of 10 characters
    // counts 22 bytes after the path offset.
    Put32(block->Data(), 0, static_cast<std::uint32_t>(pv::kPageBlockPath + 2 * (path.size() + 1)));
    Put32(block->Data(), pv::kPageBlockNewDocument, new_document ? 1 : 0);
    // The null is not copied; the cleared block already supplies it.
    std::memcpy(static_cast<std::uint8_t*>(block->Data()) + pv::kPageBlockPath, path.data(), 2 * path.size());
    blocks_.push_back(std::move(block));
    pages_ = n;
    // Raised last, as with documents, so a reader that goes by the count finds a filled block.
    Put32(control_->Data(), pv::kControlPages, n);
    return true;
  }
  void Complete() { Put32(control_->Data(), pv::kControlComplete, 1); }
  // The host's request, 0 while there is none (or the mutex is busy).
  std::int32_t Request() {
    // Does not wait, so the polling loop can keep to its time limit. An abandoned mutex has still
    // been acquired and must be unlocked like any other.
    const WaitResult r = request_lock_->Lock(0);
    if (r != WaitResult::Signaled && r != WaitResult::Abandoned) return 0;
    const std::int32_t request = Get32(control_->Data(), pv::kControlRequest);
    request_lock_->Unlock();
    return request;
  }
  void SetStatus(std::int32_t status) {
    // Unlike Request this waits as long as it takes, because the status is written once and not
    // tried again.
    const WaitResult r = request_lock_->Lock(kInfinite);
    if (r != WaitResult::Signaled && r != WaitResult::Abandoned) return;
    Put32(control_->Data(), pv::kControlStatus, static_cast<std::uint32_t>(status));
    request_lock_->Unlock();
  }
  // The host was seen holding its liveness mutex and has let it go since,
  // or it is gone (a host that dies leaves it abandoned). A mutex not yet
  // held is one the host has only just made.
  bool HostEnded() {
    auto liveness = NamedMutex::Open(base_ + "_PRAM");
    // No mutex means either a host that has not started or one that is gone; only an earlier
    // sighting of it held tells them apart.
    if (!liveness) return liveness_held_;
    const WaitResult r = liveness->Lock(0);
    if (r != WaitResult::Signaled && r != WaitResult::Abandoned) {
      // Remembered across calls: busy on one poll and free or missing on a later one means the
      // host has ended.
      liveness_held_ = true;
      return false;
    }
    // The lock attempt succeeded, so it is released at once, or the producer itself would look
    // like a living host.
    liveness->Unlock();
    return liveness_held_;
  }

 private:
  std::string base_;
  std::unique_ptr<SharedMemory> control_;
  std::unique_ptr<NamedMutex> request_lock_, pmsm_;
  std::vector<std::unique_ptr<SharedMemory>> blocks_;
  std::uint32_t documents_ = 0, pages_ = 0;
  bool liveness_held_ = false;
};

}  // namespace

bool ReadPreviewDescription(const fs::path& file, PreviewDescription* out, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file.string();
    return false;
  }
  // Parsed into a local and moved out at the end, so *out is unchanged when any line fails.
  PreviewDescription d;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The comment is cut wherever the sign stands, so a value cannot contain "#".
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) {
      *error = file.filename().string() + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    const auto eq = line.find('=');
    if (eq == std::string::npos) return fail("no \"=\"");
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    std::istringstream words(value);
    std::vector<std::string> w;
    // Values are split at white space, so a description path with a space in it counts as two
    // words.
    for (std::string s; words >> s;) w.push_back(s);
    std::int64_t v = 0;
    if (key == "limit") {
      if (w.size() != 1 || !Number(w[0], &v) || v < 1 || v > 86400) return fail("bad limit");
      d.limit_seconds = static_cast<std::uint32_t>(v);
    } else if (key == "document") {
      if (w.size() < 2 || w.size() > 3) return fail("document is <description> <grouping> [<flags>]");
      PreviewDocument doc;
      // The driver's most: 4 pages a sheet, posters of 16 tiles.
      if (!Number(w[1], &v) || v == 0 || v < -16 || v > 16) return fail("bad grouping " + w[1]);
      doc.grouping = static_cast<std::int32_t>(v);
      if (w.size() == 3) {
        if (!Number(w[2], &v) || v < 0 || v > 0xFFFFFFFFll) return fail("bad flags " + w[2]);
        doc.flags = static_cast<std::uint32_t>(v);
      }
      JobDescription job;
      std::string why;
      // The path is taken from the folder of this file, not from the working directory. Its error
      // text is wrapped with the line number of this file.
      if (!ReadJobDescription(file.parent_path() / w[0], &job, &why)) return fail(why);
      for (const RenderPage& page : job.pages) {
        if (page.file.empty()) return fail(w[0] + ": a preview reads page files, not memory pages");
        doc.pages.push_back(page.file);
      }
      if (doc.pages.empty()) return fail(w[0] + ": no pages");
      d.documents.push_back(std::move(doc));
    } else {
      return fail("unknown key " + key);
    }
  }
  if (d.documents.empty()) {
    *error = file.filename().string() + ": no documents";
    return false;
  }
  *out = std::move(d);
  return true;
}

int RunPreviewVerb(SpoolHarness& harness, const fs::path& description) {
  PreviewDescription d;
  std::string error;
  if (!ReadPreviewDescription(description, &d, &error)) {
    std::fprintf(stderr, "spoolharness: %s\n", error.c_str());
    return 1;
  }
  // The printer's record with the preview asked for.
  std::vector<std::uint8_t> record;
  // Passing no record of its own, the verb works on the one the driver hands back.
  harness.CreateDc(nullptr, &record);
  if (record.size() < drvui::kRecordSize) {
    std::fprintf(stderr, "spoolharness: the driver gave no settings record\n");
    return 1;
  }
  // Set before BeginJob, which is handed this record. The size check above comes first because the
  // accessor works on the raw bytes.
  CDevMode(record.data()).SetBits460(0x80, 1);
  JobRun run;
  if (harness.BeginJob(description.stem().u16string(), record, &run) == 0) {
    std::fprintf(stderr, "spoolharness: the queue refused the job\n");
    return 1;
  }
  std::printf("job %u\n", run.job_id);
  // Flushed so that a program reading through a pipe has the job id before the long wait.
  std::fflush(stdout);
  // For each way out after the job has begun, other than request 1. The job is deleted first and
  // the run is still finished, so a begun job is not left open.
  auto drop_job = [&] {
    sp::SetJob(harness.printer(), run.job_id, sp::kJobDelete);
    harness.FinishJob(&run);
  };
  PreviewMemory memory;
  if (!memory.Create(kBasePrefix + std::to_string(run.job_id))) {
    std::fprintf(stderr, "spoolharness: the job's shared memory cannot be made\n");
    drop_job();
    return 1;
  }
  for (const PreviewDocument& doc : d.documents) {
    bool published = memory.AddDocument(doc);
    // The first page of each document carries the new-document mark. The loop stops at the first
    // block that cannot be made, and the whole job is then dropped.
    for (std::size_t i = 0; published && i < doc.pages.size(); ++i) published = memory.AddPage(i == 0, doc.pages[i]);
    if (!published) {
      std::fprintf(stderr, "spoolharness: a block of the job cannot be published\n");
      drop_job();
      return 1;
    }
  }
  // Only after the last block, since this tells the reader that the counts are final.
  memory.Complete();
  std::int32_t request = 0;
  // The limit runs from here, so time spent publishing does not count against it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(d.limit_seconds);
  // The request is read again once the host is found to have ended, because it may have answered
  // between the first read and its end. Only if it is still 0 does it become -1. Passing the limit
  // leaves it 0.
  while ((request = memory.Request()) == 0) {
    // A host that ended without an answer showed no preview.
    if (memory.HostEnded() && (request = memory.Request()) == 0) request = -1;
    if (request != 0 || std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(kAnswerPoll);
  }
  std::printf("request %d\n", request);
  std::fflush(stdout);
  // Written on every outcome, the time limit included, and before the job is finished or deleted.
  // The blocks stay mapped until this function returns.
  memory.SetStatus(kStatusFinished);
  if (request == 1) return harness.FinishJob(&run) ? 0 : 1;
  drop_job();
  // A deleted job is a success when the host answered or ended, as with 2 or -1; only running out
  // of time, with the request still 0, gives 1.
  return request == 0 ? 1 : 0;
}

}  // namespace zel::spoolharness
