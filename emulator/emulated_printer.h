#pragma once
// One emulated QM-8200 with its state folder: the model, the command
// interpreter and the job record, safe to use from several threads and
// from several processes at once. Every step (a command frame, a piece of
// a job, a spool queue operation) takes the printer's lock file, reads the
// files that changed since (control, state, NVRAM), moves the printer on to
// the present time, does its work and writes back what changed.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/job_archive.h"
#include "emulator/printer_model.h"

namespace qm_emu {

class EmulatedPrinter {
 public:
  // Throws std::runtime_error when the state folder cannot be made.
  EmulatedPrinter(std::u16string name, std::filesystem::path folder);
  ~EmulatedPrinter();
  EmulatedPrinter(const EmulatedPrinter&) = delete;
  EmulatedPrinter& operator=(const EmulatedPrinter&) = delete;

  // The process's printer of that name, in its default state folder below
  // the present machine root (made on first use; null when it cannot be).
  // Every name is a printer.
  static std::shared_ptr<EmulatedPrinter> Shared(std::u16string_view name);

  const std::u16string& Name() const { return name_; }
  const std::filesystem::path& Folder() const { return folder_; }
  JobArchive Archive() const { return JobArchive(folder_); }

  // The answer to one command frame of the bidirectional channel.
  struct Answer {
    Bytes reply;
    std::uint32_t delay_ms = 0;  // wait before the reply is given
    bool lost = false;           // the printer is gone: no reply
  };
  Answer HandleFrame(const std::uint8_t* data, std::size_t size);
  bool Lost();

  // A job stream being received.
  class JobStream {
   public:
    ~JobStream();  // an unfinished stream ends as aborted
    JobStream(const JobStream&) = delete;
    JobStream& operator=(const JobStream&) = delete;

    std::uint32_t Record() const { return record_; }
    // False when the bytes could not be recorded.
    bool Write(const std::uint8_t* data, std::size_t size);
    // Ends the stream: the job is recorded and, for an update document,
    // taken by the printer. Returns the record.
    JobRecord Finish(bool aborted);

   private:
    friend class EmulatedPrinter;
    JobStream(EmulatedPrinter* printer, std::uint32_t record, std::string document, std::string source);

    EmulatedPrinter* printer_;
    std::uint32_t record_;
    std::string document_;
    std::string source_;
    int fd_ = -1;
    bool write_failed_ = false;
    bool finished_ = false;
    bool printing_ = false;
    bool page_arriving_ = false;
    std::vector<PageInfo> new_pages_;
    JobInterpreter reader_;
  };
  // source: "spooler" or "port"; document: UTF-8, empty when unknown.
  std::unique_ptr<JobStream> BeginJob(std::string document, std::string source);

  // The spool queue of the library's spooler.
  std::uint32_t SpoolAdd(const std::string& document);
  bool SpoolExists(std::uint32_t id);
  void SpoolRemove(std::uint32_t id);
  // Counts a page the writer ended.
  void SpoolPage(std::uint32_t id);
  // Job commands of the spooler: 1 pause, 2 resume, 3 cancel, 5 delete, 0 nothing.
  bool SpoolCommand(std::uint32_t id, std::uint32_t command);
  std::vector<SpoolJob> SpoolJobs();
  std::uint32_t QueueAttributes();
  void SetQueueAttributes(std::uint32_t attributes);

  // Runs f on the model at the present time, under the printer's lock.
  void Inspect(const std::function<void(PrinterModel&)>& f);

  // The inner states the printer showed, each change once, as any process's
  // step found them: a host's status read is a step, so every state a host
  // saw is here, however briefly it held. ShownStateCount() marks a point;
  // ShownStatesSince(mark) gives the states after it, oldest first.
  std::size_t ShownStateCount();
  std::vector<int> ShownStatesSince(std::size_t mark);

  static std::int64_t Now();

 private:
  template <typename F>
  auto Step(F&& f) -> decltype(f(std::declval<PrinterModel&>()));
  bool Lock();
  void Unlock();
  void Refresh();
  void Save();
  void NoteShownState();

  std::u16string name_;
  std::filesystem::path folder_;
  std::mutex mutex_;
  PrinterState state_;
  FlashMemory flash_;
  PrinterModel model_;
  int lock_fd_ = -1;               // the lock file; it also holds the state's generation
  std::uint64_t generation_ = 0;   // generation of the state held in memory
  std::string control_text_;
  bool loaded_ = false;
};

}  // namespace qm_emu
