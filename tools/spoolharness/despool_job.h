#pragma once
// The render module's part of the spooler harness: it loads SpoolRenderer64
// and drives a job through its four exports with the records the render
// module owns: the job record (from a description file), the job-control
// block with the job status section and its mutex, the printer stream
// record with its lock, and the spooled pages.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/job_status.h"
#include "spoolrenderer/jobcontrol/printer_stream.h"

namespace zel {
class SharedMemory;
class NamedMutex;
}  // namespace zel

namespace zel::spoolharness {

// One page as the render module hands it over.
struct RenderPage {
  std::filesystem::path file;        // first page file of a chain, or
  std::vector<std::uint8_t> memory;  // a memory page (936-byte head and records)
  std::uint32_t last_page = 0;
  std::uint32_t tile_mask = 0;
};

// Defaults of a description's job record: page 1000 x 1500, sheet
// 2000 x 3000, portrait, a full extension, output mode 2.
struct JobDescription {
  std::string name = "job";
  bool abort = false;                    // end with JCAbortDoc
  std::uint32_t job_id = 1;
  std::string document = "document";
  std::vector<std::uint8_t> record;      // the job record, 2832 bytes
  std::vector<std::uint8_t> settings;    // the settings record handed as DEVMODE; empty: none
  std::vector<RenderPage> pages;
  std::uint32_t caller_options = 0;
  std::uint32_t control_options = 0;     // job-control block byte 44
  std::uint32_t sheets_expected = 0;
  std::filesystem::path module;          // SpoolRenderer64; empty: beside the harness
  // "output = recording": the harness's build of the job controller, whose
  // jobs without file output print into the recording output.
  bool recording = false;
};

// Reads a description: one "key = value" a line, "#" starts a comment.
// Relative paths are taken from the description's folder. False with the
// line and reason in *error.
bool ReadJobDescription(const std::filesystem::path& file, JobDescription* job, std::string* error);

// A settings record of kind 17 or 18 as it stands in a page's record
// stream: kind, 0, the settings record's byte count (16 bits), the job
// record (1224 bytes and its extension), the settings record, padded to 4.
std::vector<std::uint8_t> SettingsRecord(std::uint8_t kind, const std::vector<std::uint8_t>& job_record,
                                         const std::vector<std::uint8_t>& settings);
// A memory page: a 936-byte head, the records, a marker, the kind-20 summary.
std::vector<std::uint8_t> SummaryPage(std::uint8_t flags, std::uint8_t images, std::uint8_t weight,
                                      const std::vector<std::uint8_t>& records = {});

inline constexpr std::int32_t kRequestRun = jc::kRequestRun, kRequestPause = jc::kRequestPause,
                              kRequestCancel = jc::kRequestCancel;

// Names of a job's status section and its mutex.
std::string StatusSectionName(const std::string& job);
std::string StatusMutexName(const std::string& job);
// Sets the request of a running job under its mutex; false when the job's
// section does not exist or the mutex cannot be had within 5 s.
bool SetJobRequest(const std::string& job, std::int32_t request);

class RenderJob {
 public:
  RenderJob();
  ~RenderJob();
  RenderJob(const RenderJob&) = delete;
  RenderJob& operator=(const RenderJob&) = delete;

  // Loads the module and makes the job status section (its request set to
  // the one given); false with the reason in error().
  bool Prepare(const JobDescription& job, std::int32_t request = kRequestRun);
  // JCStartDoc; false when it refuses the job.
  bool Start();
  // JCSendPage of page i of the description.
  int SendPage(std::size_t i);
  // JCEndDoc, or JCAbortDoc.
  int End(bool abort = false);

  std::uint32_t SheetsDone() const;
  std::uint32_t ProgressDone() const;
  std::uint32_t ProgressTotal() const;
  const jc::JobControlBlock& control() const { return control_; }
  const jc::PrinterStream& stream() const { return *stream_; }
  const std::string& error() const { return error_; }

 private:
  std::uint32_t Word(std::uint32_t offset) const;

  JobDescription job_;
  LoadedModule module_;
  void* (*start_)(const void*, const void*, void*, void*, std::uint32_t) = nullptr;
  int (*send_)(void*, const void*, std::uint32_t, const char16_t*, std::uint32_t, std::uint32_t, const void*) = nullptr;
  int (*end_)(void*) = nullptr;
  int (*abort_)(void*) = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<SharedMemory> section_;
  std::unique_ptr<NamedMutex> mutex_;
  jc::NamedObjectRef section_ref_{};
  jc::NamedObjectRef mutex_ref_{};
  jc::JobControlBlock control_{};
  std::unique_ptr<jc::PrinterStream> stream_;
  jc::StreamLock stream_lock_;
  std::vector<std::uint8_t> job_info_;
  std::string error_;
};

// Fields set over a job made elsewhere, read from a file of "key = value"
// lines ("#" starts a comment): the named job record fields of a
// description, "field <type> <offset>" of the job record and "page <type>
// <offset>" of every page's settings block. Each is its offset and bytes.
struct JobFields {
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> record, page;
};
// False with the line and reason in *error.
bool ReadJobFields(const std::filesystem::path& file, JobFields* fields, std::string* error);
// The fields written over the job record and the head of every memory page.
void ApplyJobFields(const JobFields& fields, JobDescription* job);

}  // namespace zel::spoolharness
