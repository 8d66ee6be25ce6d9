#include "emulator/emulated_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

#include "emulator/command_processor.h"
#include "emulator/update_stream.h"
#include "platform/atomic_file.h"
#include "platform/root.h"

namespace qm_emu {

namespace fs = std::filesystem;

namespace {

constexpr auto kLockWait = std::chrono::seconds(10);

bool ProcessGone(std::int32_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The roll a page needs, by its bin (3 upper, 4 lower): the job's paper
// source command ("LB" 00 0D bin tray), else the bin its page text names
// (the band output stand-in writes no commands); 0 when neither does.
std::uint8_t BinOf(const PageInfo& page, const JobSummary& job) {
  auto roll_bin = [](long bin) { return bin == 3 || bin == 4; };
  for (auto it = job.remote.rbegin(); it != job.remote.rend(); ++it)
    if (it->name == "LB" && it->params.size() >= 3 && it->params[1] == 0x0D && roll_bin(it->params[2]))
      return it->params[2];
  for (const std::string& text : page.texts) {
    for (std::size_t at = text.find("bin="); at != std::string::npos; at = text.find("bin=", at + 1)) {
      if (at != 0 && text[at - 1] != ' ') continue;
      const long bin = std::strtol(text.c_str() + at + 4, nullptr, 10);
      if (roll_bin(bin)) return static_cast<std::uint8_t>(bin);
    }
  }
  return 0;
}

}  // namespace

EmulatedPrinter::EmulatedPrinter(std::u16string name, fs::path folder)
    : name_(std::move(name)),
      folder_(std::move(folder)),
      flash_(folder_ / kFlashFolder),
      model_(&state_, &flash_) {
  if (!zel::EnsureFolder(folder_ / kJobsFolder))
    throw std::runtime_error("cannot make the emulator's state folder " + folder_.string());
  lock_fd_ = ::open((folder_ / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (lock_fd_ < 0) throw std::runtime_error("cannot open the emulator's lock file");
}

EmulatedPrinter::~EmulatedPrinter() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::shared_ptr<EmulatedPrinter> EmulatedPrinter::Shared(std::u16string_view name) {
  static std::mutex registry_mutex;
  static std::map<fs::path, std::shared_ptr<EmulatedPrinter>> registry;
  fs::path folder = DefaultStateFolder(name);
  std::lock_guard<std::mutex> g(registry_mutex);
  auto& slot = registry[folder];
  if (!slot) {
    try {
      slot = std::make_shared<EmulatedPrinter>(std::u16string(name), folder);
    } catch (const std::exception&) {
      registry.erase(folder);
      return nullptr;
    }
  }
  return slot;
}

std::int64_t EmulatedPrinter::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool EmulatedPrinter::Lock() {
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void EmulatedPrinter::Unlock() { ::flock(lock_fd_, LOCK_UN); }

void EmulatedPrinter::Refresh() {
  bool control_changed = false;
  std::string control;
  zel::ReadWholeFile(folder_ / kControlFile, &control);
  if (!loaded_ || control != control_text_) {
    control_text_ = std::move(control);
    control_changed = true;
  }
  std::uint64_t generation = 0;
  if (::pread(lock_fd_, &generation, sizeof generation, 0) != sizeof generation) generation = 0;
  bool reloaded = false;
  if (!loaded_ || generation != generation_) {
    PrinterState fresh = DefaultState(name_);
    std::string text;
    bool known = zel::ReadWholeFile(folder_ / kStateFile, &text);
    if (known) ParseState(text, &fresh);
    std::string nvram;
    if (zel::ReadWholeFile(folder_ / kNvramFile, &nvram) && nvram.size() == kNvramSize)
      fresh.nvram.assign(nvram.begin(), nvram.end());
    fresh.nvram.resize(kNvramSize, 0);
    state_ = std::move(fresh);
    flash_.Forget();
    generation_ = generation;
    reloaded = true;
    if (!known) model_.TouchAll();  // a new printer: its files are written now
  }
  loaded_ = true;
  if (control_changed || reloaded) model_.SetControl(ParseControl(control_text_));
  // Jobs of processes that ended without finishing them.
  auto& r = state_.receiving;
  auto& q = state_.jobs;
  std::size_t before = r.size() + q.size();
  r.erase(std::remove_if(r.begin(), r.end(), [](const ReceivingJob& j) { return ProcessGone(j.pid); }), r.end());
  q.erase(std::remove_if(q.begin(), q.end(), [](const SpoolJob& j) { return ProcessGone(j.pid); }), q.end());
  if (r.size() + q.size() != before) model_.Touch();
}

void EmulatedPrinter::Save() {
  bool changed = false;
  PrintedPageRecord(folder_).Append(model_.TakePrinted());
  if (model_.Dirty()) {
    zel::WriteFileAtomic(folder_ / kStateFile, FormatState(state_), false);
    changed = true;
  }
  if (model_.NvramDirty()) {
    zel::WriteFileAtomic(folder_ / kNvramFile,
                         std::string_view(reinterpret_cast<const char*>(state_.nvram.data()), state_.nvram.size()),
                         false);
    changed = true;
  }
  flash_.Save();
  model_.ClearDirty();
  if (changed) {
    ++generation_;
    [[maybe_unused]] ssize_t n = ::pwrite(lock_fd_, &generation_, sizeof generation_, 0);
  }
}

template <typename F>
auto EmulatedPrinter::Step(F&& f) -> decltype(f(std::declval<PrinterModel&>())) {
  std::lock_guard<std::mutex> g(mutex_);
  // Without the lock file (a holder that hangs) the step still runs: the
  // emulator keeps answering rather than stall its caller.
  struct Held {
    EmulatedPrinter* self;
    bool held;
    ~Held() {
      if (held) self->Unlock();
    }
  } lock{this, Lock()};
  Refresh();
  model_.Advance(Now());
  NoteShownState();
  if constexpr (std::is_void_v<decltype(f(model_))>) {
    f(model_);
    NoteShownState();
    Save();
  } else {
    auto result = f(model_);
    NoteShownState();
    Save();
    return result;
  }
}

// Under the printer's lock: a few bytes a change of state.
void EmulatedPrinter::NoteShownState() {
  const int status = model_.InnerStatus();
  if (status == state_.shown_status) return;
  state_.shown_status = status;
  model_.Touch();
  const std::string line = std::to_string(status) + "\n";
  int fd = ::open((folder_ / kShownStatesFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
  if (fd < 0) return;
  WriteAll(fd, line.data(), line.size());
  ::close(fd);
}

std::size_t EmulatedPrinter::ShownStateCount() { return ShownStatesSince(0).size(); }

std::vector<int> EmulatedPrinter::ShownStatesSince(std::size_t mark) {
  std::string text;
  {
    std::lock_guard<std::mutex> g(mutex_);
    zel::ReadWholeFile(folder_ / kShownStatesFile, &text);
  }
  std::vector<int> states;
  std::string_view rest = text;
  for (std::size_t index = 0;; ++index) {
    const std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) break;  // a line still being written
    if (index >= mark) states.push_back(std::atoi(std::string(rest.substr(0, eol)).c_str()));
    rest.remove_prefix(eol + 1);
  }
  return states;
}

EmulatedPrinter::Answer EmulatedPrinter::HandleFrame(const std::uint8_t* data, std::size_t size) {
  return Step([&](PrinterModel& m) {
    Answer a;
    if (m.Lost()) {
      a.lost = true;
      return a;
    }
    CommandProcessor processor(CommandTable::Embedded(), &m);
    a.reply = processor.HandleFrame(data, size);
    a.delay_ms = m.Control().reply_delay_ms;
    return a;
  });
}

bool EmulatedPrinter::Lost() {
  return Step([](PrinterModel& m) { return m.Lost(); });
}

void EmulatedPrinter::Inspect(const std::function<void(PrinterModel&)>& f) {
  Step([&](PrinterModel& m) { f(m); });
}

std::unique_ptr<EmulatedPrinter::JobStream> EmulatedPrinter::BeginJob(std::string document, std::string source) {
  std::uint32_t record = Step([](PrinterModel& m) {
    std::uint32_t n = m.State().next_record++;
    m.JobStarted(n, static_cast<std::int32_t>(::getpid()));
    return n;
  });
  return std::unique_ptr<JobStream>(new JobStream(this, record, std::move(document), std::move(source)));
}

EmulatedPrinter::JobStream::JobStream(EmulatedPrinter* printer, std::uint32_t record, std::string document,
                                      std::string source)
    : printer_(printer),
      record_(record),
      document_(std::move(document)),
      source_(std::move(source)),
      reader_([this](const PageInfo& page) { new_pages_.push_back(page); }) {
  JobArchive archive(printer_->folder_);
  zel::EnsureFolder(archive.Folder());
  fd_ = ::open(archive.StreamFile(record_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  write_failed_ = fd_ < 0;
}

EmulatedPrinter::JobStream::~JobStream() {
  if (!finished_) Finish(true);
}

bool EmulatedPrinter::JobStream::Write(const std::uint8_t* data, std::size_t size) {
  if (finished_) return false;
  if (fd_ >= 0 && !WriteAll(fd_, data, size)) write_failed_ = true;
  reader_.Feed(data, size);
  bool start_printing = !printing_ && reader_.HasPageData();
  const bool arriving = reader_.PageUnderWay();
  if (start_printing || !new_pages_.empty() || arriving != page_arriving_) {
    printing_ = printing_ || reader_.HasPageData();
    page_arriving_ = arriving;
    std::vector<PageInfo> pages;
    pages.swap(new_pages_);
    printer_->Step([&](PrinterModel& m) {
      if (printing_) m.JobPrinting(record_);
      for (const PageInfo& page : pages) m.PageReceived(record_, &page, BinOf(page, reader_.Summary()));
      m.PageArriving(record_, arriving);
    });
  }
  return !write_failed_;
}

JobRecord EmulatedPrinter::JobStream::Finish(bool aborted) {
  finished_ = true;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  JobSummary summary = reader_.Finish();
  JobRecord record;
  record.number = record_;
  record.kind = summary.kind;
  record.pages = static_cast<std::uint32_t>(summary.pages.size());
  record.bytes = summary.bytes;
  record.source = source_;
  record.document = document_;
  printer_->Step([&](PrinterModel& m) {
    for (const ReceivingJob& r : m.State().receiving)
      if (r.record == record_ && r.cancelled) record.outcome = "cancelled";
    if (record.outcome.empty()) record.outcome = aborted ? "aborted" : "complete";
    if (summary.kind == JobKind::kUpdate && !aborted) {
      UpdateDocument doc;
      std::string problem;
      if (!m.InUpdateState()) {
        record.outcome = "update refused: not in update state";
      } else if (!ParseUpdate(summary.update, &doc, &problem)) {
        record.outcome = "update refused: " + problem;
      } else if (doc.has_correction && !m.Flash().Write(doc.address, doc.data)) {
        record.outcome = "update refused: address outside the flash";
      } else {
        record.outcome = "update applied";
        m.UpdateTaken();
      }
    }
    m.JobEnded(record_);
    printer_->Archive().Append(record);
  });
  return record;
}

std::uint32_t EmulatedPrinter::SpoolAdd(const std::string& document) {
  return Step([&](PrinterModel& m) {
    SpoolJob j;
    j.id = m.State().next_job_id++;
    j.pid = static_cast<std::int32_t>(::getpid());
    j.document = document;
    m.State().jobs.push_back(j);
    m.Touch();
    return j.id;
  });
}

bool EmulatedPrinter::SpoolExists(std::uint32_t id) {
  return Step([&](PrinterModel& m) {
    for (const SpoolJob& j : m.State().jobs)
      if (j.id == id) return true;
    return false;
  });
}

void EmulatedPrinter::SpoolRemove(std::uint32_t id) {
  Step([&](PrinterModel& m) {
    auto& q = m.State().jobs;
    auto it = std::remove_if(q.begin(), q.end(), [&](const SpoolJob& j) { return j.id == id; });
    if (it != q.end()) {
      q.erase(it, q.end());
      m.Touch();
    }
  });
}

void EmulatedPrinter::SpoolPage(std::uint32_t id) {
  Step([&](PrinterModel& m) {
    for (SpoolJob& j : m.State().jobs)
      if (j.id == id) {
        ++j.pages;
        m.Touch();
      }
  });
}

bool EmulatedPrinter::SpoolCommand(std::uint32_t id, std::uint32_t command) {
  return Step([&](PrinterModel& m) {
    auto& q = m.State().jobs;
    auto it = std::find_if(q.begin(), q.end(), [&](const SpoolJob& j) { return j.id == id; });
    if (it == q.end()) return false;
    switch (command) {
      case 0: return true;
      case 1: it->paused = true; break;
      case 2: it->paused = false; break;
      case 3:
      case 5: q.erase(it); break;  // the writer's further writes fail
      default: return false;
    }
    m.Touch();
    return true;
  });
}

std::vector<SpoolJob> EmulatedPrinter::SpoolJobs() {
  return Step([](PrinterModel& m) { return m.State().jobs; });
}

std::uint32_t EmulatedPrinter::QueueAttributes() {
  return Step([](PrinterModel& m) { return m.State().queue_attributes; });
}

void EmulatedPrinter::SetQueueAttributes(std::uint32_t attributes) {
  Step([&](PrinterModel& m) {
    m.State().queue_attributes = attributes;
    m.Touch();
  });
}

}  // namespace qm_emu
