#include "platform/spooler.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/bidi_port.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler_detail.h"
#include "platform/text.h"
#include "platform/user_account.h"

namespace zel::spooler {

namespace fs = std::filesystem;

namespace {

thread_local std::uint32_t g_last_error = 0;

constexpr auto kPortRetry = std::chrono::milliseconds(200);
constexpr auto kTurnPoll = std::chrono::milliseconds(10);
constexpr auto kOrphanScan = std::chrono::milliseconds(200);
constexpr auto kWritePoll = std::chrono::milliseconds(20);
constexpr auto kExitWait = std::chrono::seconds(60);
constexpr std::size_t kMaxQueueName = 200;

bool Fail(std::uint32_t e) {
  g_last_error = e;
  return false;
}

fs::path PrintersFolder() { return SpoolFolder() / "printers"; }
fs::path StoppedMark() { return SpoolFolder() / "spooler.stopped"; }

// The queue's folder, or an empty path for a name that is no plain folder name.
fs::path QueueFolder(const std::u16string& name) {
  std::string s = ToUtf8(name);
  if (s.empty() || s.size() > kMaxQueueName || s == "." || s == "..") return {};
  if (s.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return {};
  return PrintersFolder() / s;
}

// A decimal 32-bit value; an empty text is 0. False for anything else.
bool ParseU32(std::u16string_view text, std::uint32_t* out) {
  if (text.empty()) {
    *out = 0;
    return true;
  }
  return ParseInteger(text, *out);
}

// In-process state of one job being written or delivered.
struct JobState {
  std::mutex m;
  std::condition_variable cv;
  bool complete = false;
  bool cancel = false;
  bool failed = false;   // ended as failed by its writer: it stays, marked
  bool sending = false;  // the port is open and bytes go out
  bool blocked = false;  // waits for an earlier job or for the port
};

// The deliveries this copy of the spooler runs. The system's spooler goes on
// without the job's writer, so a process that ends lets each complete job it
// is sending, or can begin to send, go out whole first; jobs waiting for an
// earlier one or for their port are left to the queue's next opener,
// unfinished ones fail there.
struct Deliveries {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::shared_ptr<JobState>> jobs;
};

Deliveries& Running() {
  static Deliveries* d = new Deliveries;  // never destroyed: delivering threads outlive the statics
  return *d;
}

void WaitForSendingJobs() {
  Deliveries& d = Running();
  std::unique_lock<std::mutex> g(d.m);
  d.cv.wait_for(g, kExitWait, [&] {
    for (const auto& st : d.jobs) {
      std::lock_guard<std::mutex> s(st->m);
      if (st->complete && !st->cancel && (st->sending || !st->blocked)) return false;
    }
    return true;
  });
}

void Track(const std::shared_ptr<JobState>& st) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(WaitForSendingJobs); });
  Deliveries& d = Running();
  std::lock_guard<std::mutex> g(d.m);
  d.jobs.push_back(st);
}

void Untrack(const std::shared_ptr<JobState>& st) {
  Deliveries& d = Running();
  {
    std::lock_guard<std::mutex> g(d.m);
    d.jobs.erase(std::remove(d.jobs.begin(), d.jobs.end(), st), d.jobs.end());
  }
  d.cv.notify_all();
}

struct Handle {
  std::u16string name;
  fs::path folder;
  std::u16string connection;  // the "\\host\share" name it was opened by, if any
  std::mutex m;  // the job fields below: a handle may be used by several threads
  int spl_fd = -1;
  std::uint32_t job = 0;
  std::uint32_t pages = 0;
  std::uint64_t size = 0;
  std::shared_ptr<JobState> state;
  bool borrowed = false;  // another copy's job: writes only, closed here
  ~Handle() {
    if (borrowed && spl_fd >= 0) ::close(spl_fd);
  }
};

std::mutex g_handles_mutex;
std::map<PrinterHandle, std::shared_ptr<Handle>> g_handles;
PrinterHandle g_next_handle = 1;

// Handles are process-wide, as the system's are: each library of the
// process that carries its own copy of these functions finds a handle
// another copy opened through the handle's file, which names the printer
// ("<root>/spool/handles/<pid>.<handle>"). Such a handle serves queries and
// printer data; a job belongs to the copy that opened the handle, which
// notes the job and its data file's descriptor in the second line while the
// job is open, so that the other copies can write the job's data.
fs::path HandlesFolder() { return SpoolFolder() / "handles"; }
fs::path HandleFile(PrinterHandle h) {
  return HandlesFolder() / (std::to_string(::getpid()) + "." + std::to_string(h));
}

// A new handle's number, unique in the process, with its file. When no file
// can be made (a handles folder of another user) the handle serves this
// copy only.
PrinterHandle ClaimHandle(const std::u16string& name) {
  std::error_code ec;
  fs::create_directories(HandlesFolder(), ec);
  const std::string text = ToUtf8(name);
  // Each copy counts from its own base; the file decides.
  const PrinterHandle base = ((reinterpret_cast<PrinterHandle>(&g_handles) >> 4) & 0xFFF) << 20;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const PrinterHandle id = base | (g_next_handle++ & 0xFFFFF);
    if (id == 0 || g_handles.count(id)) continue;
    const int fd = ::open(HandleFile(id).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return id;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) fs::remove(HandleFile(id), ec);
    return id;
  }
  return 0;
}

// The handle stays valid while the caller holds it, even if it is closed meanwhile.
std::shared_ptr<Handle> Find(PrinterHandle h) {
  {
    std::lock_guard<std::mutex> g(g_handles_mutex);
    auto it = g_handles.find(h);
    if (it != g_handles.end()) return it->second;
  }
  if (h == 0) return nullptr;
  const int fd = ::open(HandleFile(h).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::string text(1024, '\0');
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (n <= 0) return nullptr;
  text.resize(static_cast<std::size_t>(n));
  auto handle = std::make_shared<Handle>();
  const std::size_t line = text.find('\n');
  handle->name = ToUtf16(text.substr(0, line));
  handle->folder = QueueFolder(handle->name);
  if (handle->folder.empty()) return nullptr;
  unsigned job = 0;
  int fd_of_job = -1;
  if (line != std::string::npos && std::sscanf(text.c_str() + line + 1, "%u %d", &job, &fd_of_job) == 2 && job != 0 &&
      fd_of_job >= 0) {
    handle->spl_fd = ::fcntl(fd_of_job, F_DUPFD_CLOEXEC, 0);
    if (handle->spl_fd >= 0) handle->job = job, handle->borrowed = true;
  }
  return handle;
}

fs::path InfoFile(const fs::path& folder) { return folder / "printer.ini"; }
fs::path DevModeFile(const fs::path& folder) { return folder / "devmode.bin"; }

std::mutex g_hook_mutex;
AttributeChangeHook g_attribute_hook;

void AttributesChanged(const std::u16string& printer, const std::u16string& driver, std::uint32_t before,
                       std::uint32_t after) {
  if (before == after) return;
  detail::RaisePrinterEvent(driver, printer, kPrinterEventAttributesChanged, before, after);
  AttributeChangeHook hook;
  {
    std::lock_guard<std::mutex> g(g_hook_mutex);
    hook = g_attribute_hook;
  }
  if (hook) hook(printer, before, after);
}

bool ReadBytes(const fs::path& file, std::vector<std::uint8_t>* out) {
  out->clear();
  std::string raw;
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  if (!ReadWholeFile(file, &raw)) return false;
  out->assign(raw.begin(), raw.end());
  return true;
}

bool WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  return WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The first port of a comma-separated list, without surrounding blanks.
std::u16string FirstPort(const std::u16string& ports) {
  std::u16string p = ports.substr(0, ports.find(u','));
  while (!p.empty() && p.front() == u' ') p.erase(p.begin());
  while (!p.empty() && p.back() == u' ') p.pop_back();
  return p;
}

fs::path JobFile(const fs::path& folder, std::uint32_t id, const char* ext) {
  return folder / "jobs" / (std::to_string(id) + ext);
}

std::u16string Get(const fs::path& file, const char16_t* section, const char16_t* key) {
  return ProfileGet(file, section, key).value_or(u"");
}

// False when the file cannot be written or cannot hold the value.
bool Put(const fs::path& file, const char16_t* section, const char16_t* key,
         const std::u16string& value) {
  std::u16string k(key);
  return ProfileWrite(file, section, &k, &value);
}

// False when a value of printer.ini is bad.
bool ReadInfoFromFiles(const fs::path& folder, PrinterInfo* i) {
  std::string raw;
  std::optional<ProfileText> text;
  if (ReadWholeFile(InfoFile(folder), &raw)) text.emplace(raw);
  auto get = [&](const char16_t* key) { return text ? text->Get(u"Printer", key).value_or(u"") : std::u16string(); };
  i->name = get(u"Name");
  i->driver_name = get(u"DriverName");
  i->port_name = get(u"PortName");
  i->driver_path = get(u"DriverPath");
  i->share_name = get(u"ShareName");
  if (!ParseU32(get(u"Attributes"), &i->attributes)) return false;
  if (!ReadBytes(DevModeFile(folder), &i->devmode)) return false;
  i->jobs = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder / "jobs", ec)) {
    if (e.path().extension() != ".job") continue;
    fs::path cancel = e.path();
    cancel.replace_extension(".cancel");
    std::error_code cec;
    if (!fs::exists(cancel, cec)) ++i->jobs;  // a job being deleted is no longer the queue's
  }
  return true;
}

// The queues read last, each kept while its queue file, record file and
// jobs folder keep their identity, size and times (a job added or deleted
// changes the folder's times), so a read still sees the files as they are.
class KeptInfos {
  using Stamp = detail::Stamp;

 public:
  bool Read(const fs::path& folder, PrinterInfo* i) {
    std::array<Stamp, 3> stamps;
    const bool stamped = detail::StampOf(InfoFile(folder), false, &stamps[0]) &&
                         detail::StampOf(DevModeFile(folder), false, &stamps[1]) &&
                         detail::StampOf(folder / "jobs", true, &stamps[2]);
    if (stamped && kept_.Find(folder, stamps, i)) return true;
    if (!ReadInfoFromFiles(folder, i)) return false;
    if (!stamped || !std::all_of(stamps.begin(), stamps.end(), detail::Settled) || !AsAbsent(stamps, *i)) return true;
    // Kept only when nothing changed during the reads.
    std::array<Stamp, 3> after;
    if (!detail::StampOf(InfoFile(folder), false, &after[0]) || !detail::StampOf(DevModeFile(folder), false, &after[1]) ||
        !detail::StampOf(folder / "jobs", true, &after[2]) || after != stamps)
      return true;
    kept_.Keep(folder, stamps, *i);
    return true;
  }

 private:
  // What was read agrees with the files found absent (one made and removed
  // again during the reads would leave the same stamps).
  static bool AsAbsent(const std::array<Stamp, 3>& stamps, const PrinterInfo& i) {
    if (!stamps[0].present && (!i.name.empty() || !i.driver_name.empty() || !i.port_name.empty() ||
                               !i.driver_path.empty() || !i.share_name.empty() || i.attributes != 0))
      return false;
    if (!stamps[1].present && !i.devmode.empty()) return false;
    return stamps[2].present || i.jobs == 0;
  }
  KeptByStamp<fs::path, std::array<Stamp, 3>, PrinterInfo, 8> kept_;
};

bool ReadInfo(const fs::path& folder, PrinterInfo* i) {
  static auto* kept = new KeptInfos;  // never destroyed: delivering threads outlive the statics
  return kept->Read(folder, i);
}

std::uint32_t NextJobId(const fs::path& folder) {
  fs::path counter = folder / "nextjob";
  LockFile lock(counter, true);
  if (!lock.Held()) return 0;
  int fd = ::open(counter.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::uint32_t id = 0;
  if (n > 0) {
    // Beyond the id range (the limit) starts again at 1.
    id = LeadingInteger<std::uint32_t>(std::string_view(buf, static_cast<std::size_t>(n)));
    if (id == UINT32_MAX) id = 0;
  }
  if (id == 0) id = 1;
  std::string next = std::to_string(id + 1);
  if (ftruncate(fd, 0) != 0 || ::pwrite(fd, next.data(), next.size(), 0) < 0) id = 0;
  ::close(fd);
  return id;
}

std::string DataFileName(const std::u16string& value) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (char16_t c : value) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');  // names without case
    for (int s = 12; s >= 0; s -= 4) out.push_back(hex[(c >> s) & 0xF]);
  }
  return out + ".val";
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int OpenPort(const std::string& port) {
  if (port.rfind("unix:", 0) == 0) {
    std::string path = port.substr(5);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  if (port.empty()) return -1;
  return ::open(port.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
}

// The job file goes first: a job without it is no job, whatever else is left.
void RemoveJob(const fs::path& folder, std::uint32_t id) {
  std::error_code ec;
  fs::remove(JobFile(folder, id, ".job"), ec);
  fs::remove(JobFile(folder, id, ".spl"), ec);
  fs::remove(JobFile(folder, id, ".cancel"), ec);
  fs::remove(JobFile(folder, id, ".dm"), ec);
  fs::remove(JobFile(folder, id, ".lock"), ec);
}

// Held by the process that delivers the job; the system drops it with the
// process. Taken without waiting.
std::unique_ptr<LockFile> TakeJob(const fs::path& folder, std::uint32_t id) {
  auto lock = std::make_unique<LockFile>(JobFile(folder, id, ".lock"), true, std::chrono::milliseconds(0));
  if (!lock->Held()) return nullptr;
  std::error_code ec;
  if (!fs::exists(JobFile(folder, id, ".job"), ec)) {
    // Removed meanwhile by the process that held it (its lock file may be one we just made).
    RemoveJob(folder, id);
    return nullptr;
  }
  return lock;
}

bool Cancelled(const fs::path& folder, std::uint32_t id, const std::shared_ptr<JobState>& st) {
  {
    std::lock_guard<std::mutex> g(st->m);
    if (st->cancel) return true;
  }
  std::error_code ec;
  return fs::exists(JobFile(folder, id, ".cancel"), ec);
}

// Writes a key of a job unless the job was deleted meanwhile (a new job file
// would stay in the queue for ever). False when the write failed.
bool PutJob(const fs::path& folder, std::uint32_t id, const char16_t* key, const std::u16string& value) {
  fs::path job = JobFile(folder, id, ".job");
  std::error_code ec;
  return !fs::exists(job, ec) || Put(job, u"Job", key, value);
}

bool JobFailed(const fs::path& job) { return !Get(job, u"Job", u"Error").empty(); }

// Ids of the queue's jobs, in order.
std::vector<std::uint32_t> JobIds(const fs::path& folder) {
  std::vector<std::uint32_t> ids;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder / "jobs", ec)) {
    if (e.path().extension() != ".job") continue;
    std::uint32_t id = 0;
    if (ParseU32(ToUtf16(e.path().stem().string()), &id) && id != 0) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// True while a job queued before this one waits or is delivered: a printer
// takes its jobs one after the other, in order. Failed jobs, and jobs being
// deleted (nothing more of them goes out), do not hold the queue up.
bool EarlierJobQueued(const fs::path& folder, std::uint32_t id) {
  for (std::uint32_t other : JobIds(folder)) {
    if (other >= id) break;
    std::error_code ec;
    if (fs::exists(JobFile(folder, other, ".cancel"), ec)) continue;
    if (!JobFailed(JobFile(folder, other, ".job"))) return true;
  }
  return false;
}

void TakeUpOrphans(const fs::path& folder);

// Sends the job's bytes to the port as they arrive (or, for a queued
// printer, once the job is complete), then removes the job. A broken
// connection ends the job with an error; nothing is sent again. The lock
// shows other processes that the job is being delivered.
void Deliver(fs::path folder, std::uint32_t id, std::shared_ptr<JobState> st, std::unique_ptr<LockFile> lock) {
  struct Done {
    std::shared_ptr<JobState> st;
    std::unique_ptr<LockFile>* lock;
    ~Done() {
      lock->reset();
      Untrack(st);
    }
  } done{st, &lock};
  fs::path job = JobFile(folder, id, ".job");
  auto fail = [&](const char16_t* reason) { PutJob(folder, id, u"Error", reason); };
  PrinterInfo info;
  if (!ReadInfo(folder, &info)) {
    if (Cancelled(folder, id, st)) RemoveJob(folder, id);
    else fail(u"bad value in printer.ini");
    return;
  }
  std::string port = ToUtf8(PortAddress(FirstPort(info.port_name)));
  bool queued = info.attributes & kAttributeQueued;
  int in = ::open(JobFile(folder, id, ".spl").c_str(), O_RDONLY | O_CLOEXEC);
  int out = -1;
  std::uint64_t sent = 0;
  std::vector<char> buf(1 << 20);
  auto last_scan = std::chrono::steady_clock::now();
  const char16_t* error = nullptr;
  auto wait = [&](std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> g(st->m);
    st->cv.wait_for(g, d);
  };
  // A process that ends stops waiting for a blocked job.
  auto block = [&](bool b) {
    {
      std::lock_guard<std::mutex> g(st->m);
      st->blocked = b;
    }
    Deliveries& d = Running();
    { std::lock_guard<std::mutex> g(d.m); }
    d.cv.notify_all();
  };
  if (in < 0) error = u"the job's data cannot be read";
  while (!error) {
    if (Cancelled(folder, id, st)) {
      // Nothing more goes out; the job stays, deleting, until its writer ends it.
      if (out >= 0) {
        ::shutdown(out, SHUT_WR);
        ::close(out);
        out = -1;
      }
      bool ended;
      {
        std::unique_lock<std::mutex> g(st->m);
        ended = st->complete;
      }
      if (ended) break;
      wait(kWritePoll);
      continue;
    }
    bool complete;
    {
      std::unique_lock<std::mutex> g(st->m);
      complete = st->complete;
    }
    if (Get(job, u"Job", u"Paused") == u"1" || (queued && !complete)) {
      if (complete) block(true);  // paused
      wait(kWritePoll);
      continue;
    }
    if (out < 0) {
      if (EarlierJobQueued(folder, id)) {
        block(true);
        // An earlier job whose process ended would hold the queue up for good.
        if (std::chrono::steady_clock::now() - last_scan >= kOrphanScan) {
          TakeUpOrphans(folder);
          last_scan = std::chrono::steady_clock::now();
        }
        wait(kTurnPoll);
        continue;
      }
      out = OpenPort(port);
      if (out < 0) {
        block(true);
        wait(kPortRetry);
        continue;
      }
      std::lock_guard<std::mutex> g(st->m);
      st->blocked = false;
      st->sending = true;
    }
    ssize_t n = ::pread(in, buf.data(), buf.size(), static_cast<off_t>(sent));
    if (n > 0) {
      if (sent == 0) PutJob(folder, id, u"Started", u"1");
      if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n))) {
        error = u"the connection to the printer broke";
        break;
      }
      sent += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno != EINTR) {
      error = u"the job's data cannot be read";
      break;
    }
    if (n < 0) continue;
    if (complete) break;
    wait(kWritePoll);
  }
  if (out >= 0) {
    ::shutdown(out, SHUT_WR);
    ::close(out);
  }
  if (in >= 0) ::close(in);
  bool failed;
  {
    std::lock_guard<std::mutex> g(st->m);
    failed = st->failed;
  }
  if (error && !Cancelled(folder, id, st))
    fail(error);
  else if (!failed)
    RemoveJob(folder, id);
}

// Jobs that no live process delivers, left by a process that ended: one that
// was complete and had sent nothing is delivered here; one that was not
// complete or was cut off on its way to the printer ends with an error.
void TakeUpOrphans(const fs::path& folder) {
  for (std::uint32_t id : JobIds(folder)) {
    fs::path job = JobFile(folder, id, ".job");
    if (JobFailed(job)) continue;
    std::unique_ptr<LockFile> lock = TakeJob(folder, id);
    if (!lock) continue;
    std::error_code ec;
    if (fs::exists(JobFile(folder, id, ".cancel"), ec)) {
      RemoveJob(folder, id);
      continue;
    }
    if (Get(job, u"Job", u"Complete") != u"1") {
      PutJob(folder, id, u"Error", u"the writer ended before the job was complete");
      continue;
    }
    if (Get(job, u"Job", u"Started") == u"1") {
      PutJob(folder, id, u"Error", u"the delivering process ended during the job");
      continue;
    }
    auto st = std::make_shared<JobState>();
    st->complete = true;
    Track(st);
    try {
      std::thread(Deliver, folder, id, st, std::move(lock)).detach();
    } catch (const std::system_error&) {
      Untrack(st);
      return;  // the next opener tries again
    }
  }
}

// The handle's file: its printer, and its open job for the other copies.
void NoteJob(PrinterHandle hv, const Handle& h) {
  std::string text = ToUtf8(h.name);
  if (h.job != 0 && h.spl_fd >= 0) text += "\n" + std::to_string(h.job) + " " + std::to_string(h.spl_fd) + "\n";
  const int fd = ::open(HandleFile(hv).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// Ends the handle's job in every case; false when its completion could not
// be recorded.
bool EndJob(Handle* h, bool cancel, bool failed = false) {
  bool recorded = true;
  if (h->spl_fd >= 0) {
    ::fsync(h->spl_fd);
    ::close(h->spl_fd);
    h->spl_fd = -1;
  }
  if (h->state) {
    recorded = PutJob(h->folder, h->job, u"Complete", u"1");
    std::lock_guard<std::mutex> g(h->state->m);
    h->state->complete = true;
    h->state->cancel = cancel;
    h->state->failed = failed;
    h->state->cv.notify_all();
  }
  h->state.reset();
  h->job = 0;
  return recorded;
}

fs::path ConnectionsFile() { return SpoolFolder() / "connections.ini"; }

// The share part of "\\host\share", empty for any other name.
std::u16string ShareOfConnection(const std::u16string& name) {
  if (name.size() < 5 || name[0] != u'\\' || name[1] != u'\\') return {};
  const std::size_t slash = name.find(u'\\', 2);
  if (slash == std::u16string::npos || slash == 2 || slash + 1 >= name.size()) return {};
  const std::u16string share = name.substr(slash + 1);
  if (share.find_first_of(u"\\/") != std::u16string::npos) return {};
  return share;
}

// The folder of the queue shared under the connection's share name, empty
// when there is none.
fs::path SharedQueueFolder(const std::u16string& connection) {
  const std::u16string share = ShareOfConnection(connection);
  if (share.empty()) return {};
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(PrintersFolder(), ec))
    if (fs::exists(InfoFile(e.path()), ec)) folders.push_back(e.path());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : folders) {
    PrinterInfo info;
    if (ReadInfo(f, &info) && (info.attributes & kAttributeShared) && !info.share_name.empty() &&
        EqualsNoCase(info.share_name, share))
      return f;
  }
  return {};
}

// A queue's ports as a port list names them: each registered, or its own
// address ("unix:" or a path).
bool KnownPorts(const std::u16string& ports) {
  const std::vector<PortInfo> registered = EnumPorts();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = ports.find(u',', start);
    std::u16string one = ports.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
    while (!one.empty() && one.front() == u' ') one.erase(one.begin());
    if (!one.empty()) {
      const bool own = one.front() == u'/' || one.rfind(u"unix:", 0) == 0;
      const bool listed = std::any_of(registered.begin(), registered.end(),
                                      [&](const PortInfo& p) { return EqualsNoCase(p.name, one); });
      if (!own && !listed) return false;
    }
    if (comma == std::u16string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::uint32_t SpoolerLastError() { return g_last_error; }

void SetSpoolerLastError(std::uint32_t error) { g_last_error = error; }

bool AddPrinter(const PrinterInfo& info) {
  fs::path folder = QueueFolder(info.name);
  if (folder.empty()) return Fail(kErrorInvalidPrinterName);
  std::error_code ec;
  if (fs::exists(InfoFile(folder), ec)) return Fail(kErrorPrinterExists);
  if (!ProfileCanHold(info.name)) return Fail(kErrorInvalidPrinterName);
  for (const std::u16string* v : {&info.driver_name, &info.port_name, &info.driver_path, &info.share_name})
    if (!ProfileCanHold(*v)) return Fail(kErrorInvalidParameter);
  if (!EnsureFolder(folder / "jobs") || !EnsureFolder(folder / "data")) return Fail(kErrorAccessDenied);
  // All values in one write: a queue has all of them or none.
  const std::vector<ProfileEntry> entries = {
      {u"Printer", u"Name", info.name},
      {u"Printer", u"DriverName", info.driver_name},
      {u"Printer", u"PortName", info.port_name},
      {u"Printer", u"DriverPath", info.driver_path},
      {u"Printer", u"ShareName", info.share_name},
      {u"Printer", u"Attributes", ToUtf16(std::to_string(info.attributes))}};
  if (!info.devmode.empty() && !WriteBytes(DevModeFile(folder), info.devmode)) return Fail(kErrorAccessDenied);
  if (!ProfileWriteEntries(InfoFile(folder), entries, false)) return Fail(kErrorAccessDenied);
  detail::RecordPrinterDevice(info.name, FirstPort(info.port_name));
  detail::RaisePrinterEvent(info.driver_name, info.name, kPrinterEventInitialize);
  return true;
}

bool AddPrinterConnection(const std::u16string& name) {
  if (!ShareOfConnection(name).empty()) {
    const fs::path shared = SharedQueueFolder(name);
    PrinterInfo info;
    if (shared.empty() || !ReadInfo(shared, &info)) return Fail(kErrorInvalidPrinterName);
    if (!ProfileCanHold(name)) return Fail(kErrorInvalidPrinterName);
    if (!EnsureFolder(SpoolFolder())) return Fail(kErrorAccessDenied);
    const std::u16string one = u"1";
    if (!ProfileWrite(ConnectionsFile(), u"Connections", &name, &one)) return Fail(kErrorAccessDenied);
    detail::RaisePrinterEvent(info.driver_name, name, kPrinterEventAddConnection);
    return true;
  }
  fs::path folder = QueueFolder(name);
  PrinterInfo info;
  std::error_code ec;
  if (folder.empty() || !fs::exists(InfoFile(folder), ec) || !ReadInfo(folder, &info))
    return Fail(kErrorInvalidPrinterName);
  detail::RaisePrinterEvent(info.driver_name, info.name, kPrinterEventAddConnection);
  return true;
}

bool DeletePrinter(const std::u16string& name) {
  fs::path folder = QueueFolder(name);
  std::error_code ec;
  if (folder.empty() || !fs::exists(InfoFile(folder), ec)) return Fail(kErrorInvalidPrinterName);
  // The driver hears of it while the printer is still there.
  if (PrinterInfo info; ReadInfo(folder, &info))
    detail::RaisePrinterEvent(info.driver_name, info.name, kPrinterEventDelete);
  fs::remove_all(folder, ec);
  if (ec) return Fail(kErrorAccessDenied);
  detail::ForgetPrinterDevice(name);
  // The machine's key of the printer (its plug-and-play data among it) goes with it.
  RegDeleteKey(RegHive::LocalMachine, std::u16string(kPrintersKey) + u"\\" + name);
  return true;
}

bool DeletePrinterConnection(const std::u16string& name) {
  const std::vector<std::u16string> all = EnumPrinterConnections();
  auto it = std::find_if(all.begin(), all.end(), [&](const std::u16string& c) { return EqualsNoCase(c, name); });
  if (it == all.end()) return Fail(kErrorInvalidPrinterName);
  if (!ProfileWrite(ConnectionsFile(), u"Connections", &*it, nullptr)) return Fail(kErrorAccessDenied);
  return true;
}

std::vector<std::u16string> EnumPrinterConnections() { return ProfileKeys(ConnectionsFile(), u"Connections"); }

std::vector<PrinterInfo> EnumPrinters() {
  std::vector<PrinterInfo> out;
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(PrintersFolder(), ec))
    if (fs::exists(InfoFile(e.path()), ec)) folders.push_back(e.path());
  std::sort(folders.begin(), folders.end());
  bool bad = false;
  for (const auto& f : folders) {
    PrinterInfo info;
    if (ReadInfo(f, &info))
      out.push_back(std::move(info));
    else
      bad = true;
  }
  for (const std::u16string& c : EnumPrinterConnections()) {
    const fs::path shared = SharedQueueFolder(c);
    PrinterInfo info;
    if (shared.empty() || !ReadInfo(shared, &info)) continue;
    info.name = c;
    info.attributes = (info.attributes & ~(kAttributeLocal | kAttributeShared)) | kAttributeNetwork;
    out.push_back(std::move(info));
  }
  g_last_error = bad ? kErrorInvalidData : 0;
  return out;
}

bool OpenPrinter(const std::u16string& name, PrinterHandle* handle) {
  if (!handle) return Fail(kErrorInvalidParameter);
  *handle = 0;
  const bool connection = !ShareOfConnection(name).empty();
  fs::path folder = connection ? SharedQueueFolder(name) : QueueFolder(name);
  std::error_code ec;
  if (folder.empty() || !fs::exists(InfoFile(folder), ec)) return Fail(kErrorInvalidPrinterName);
  auto h = std::make_shared<Handle>();
  h->name = connection ? ToUtf16(folder.filename().string()) : name;
  h->folder = folder;
  if (connection) h->connection = name;
  TakeUpOrphans(folder);
  std::lock_guard<std::mutex> g(g_handles_mutex);
  const PrinterHandle id = ClaimHandle(name);
  if (id == 0) return Fail(kErrorGenFailure);
  g_handles[id] = std::move(h);
  *handle = id;
  return true;
}

bool ClosePrinter(PrinterHandle hv) {
  std::shared_ptr<Handle> h;
  {
    std::lock_guard<std::mutex> g(g_handles_mutex);
    auto it = g_handles.find(hv);
    if (it == g_handles.end()) return Fail(kErrorInvalidHandle);
    h = std::move(it->second);
    g_handles.erase(it);
    std::error_code ec;
    fs::remove(HandleFile(hv), ec);
  }
  std::lock_guard<std::mutex> g(h->m);
  if (h->job) EndJob(h.get(), false);
  return true;
}

bool GetPrinter(PrinterHandle hv, PrinterInfo* info) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  if (!info) return Fail(kErrorInvalidParameter);
  PrinterInfo read;
  if (!ReadInfo(h->folder, &read)) return Fail(kErrorInvalidData);
  if (!h->connection.empty()) {
    read.name = h->connection;
    read.attributes = (read.attributes & ~(kAttributeLocal | kAttributeShared)) | kAttributeNetwork;
  }
  *info = std::move(read);
  return true;
}

bool SetPrinterAttributes(PrinterHandle hv, std::uint32_t attributes) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::uint32_t before = 0;
  if (!ParseU32(Get(InfoFile(h->folder), u"Printer", u"Attributes"), &before)) before = 0;
  if (!Put(InfoFile(h->folder), u"Printer", u"Attributes", ToUtf16(std::to_string(attributes))))
    return Fail(kErrorAccessDenied);
  AttributesChanged(h->name, Get(InfoFile(h->folder), u"Printer", u"DriverName"), before, attributes);
  return true;
}

bool GetPrinter(PrinterHandle hv, std::uint32_t level, PrinterInfo* info) {
  if (level != 1 && level != 2 && level != 5) return Fail(kErrorInvalidLevel);
  PrinterInfo all;
  if (!GetPrinter(hv, &all)) return false;
  if (level == 2) {
    *info = std::move(all);
    return true;
  }
  PrinterInfo some;
  some.name = all.name;
  some.attributes = all.attributes;
  if (level == 5) some.port_name = all.port_name;
  *info = std::move(some);
  return true;
}

bool SetPrinter(PrinterHandle hv, std::uint32_t level, const PrinterInfo& info) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  if (level != 2) return Fail(kErrorInvalidLevel);
  if (!ProfileCanHold(info.share_name) || !ProfileCanHold(info.port_name)) return Fail(kErrorInvalidParameter);
  const fs::path file = InfoFile(h->folder);
  const std::u16string old_ports = Get(file, u"Printer", u"PortName");
  const bool new_ports = !info.port_name.empty() && info.port_name != old_ports;
  if (new_ports && !KnownPorts(info.port_name)) return Fail(kErrorUnknownPort);
  if (!WriteBytes(DevModeFile(h->folder), info.devmode)) return Fail(kErrorAccessDenied);
  if (new_ports) {
    if (!Put(file, u"Printer", u"PortName", info.port_name)) return Fail(kErrorAccessDenied);
    detail::RecordPrinterDevice(h->name, FirstPort(info.port_name));
  }
  if (info.share_name != Get(file, u"Printer", u"ShareName") && !Put(file, u"Printer", u"ShareName", info.share_name))
    return Fail(kErrorAccessDenied);
  return SetPrinterAttributes(hv, info.attributes);
}

void SetAttributeChangeHook(AttributeChangeHook hook) {
  std::lock_guard<std::mutex> g(g_hook_mutex);
  g_attribute_hook = std::move(hook);
}

std::uint32_t GetPrinterData(PrinterHandle hv, const std::u16string& value, std::uint32_t* type,
                             std::vector<std::uint8_t>* data) {
  auto h = Find(hv);
  if (!h) return kErrorInvalidHandle;
  int fd = ::open((h->folder / "data" / DataFileName(value)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kErrorFileNotFound;
  std::vector<std::uint8_t> all;
  std::uint8_t buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) all.insert(all.end(), buf, buf + n);
  ::close(fd);
  if (all.size() < 4) return kErrorFileNotFound;
  std::uint32_t t;
  std::memcpy(&t, all.data(), 4);
  if (type) *type = t;
  if (data) data->assign(all.begin() + 4, all.end());
  return 0;
}

std::uint32_t SetPrinterData(PrinterHandle hv, const std::u16string& value, std::uint32_t type,
                             const std::vector<std::uint8_t>& data) {
  auto h = Find(hv);
  if (!h) return kErrorInvalidHandle;
  fs::path file = h->folder / "data" / DataFileName(value);
  fs::path tmp = file;
  tmp += ".~" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return kErrorAccessDenied;
  bool ok = ::write(fd, &type, 4) == 4 &&
            (data.empty() || ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()));
  ok = (::close(fd) == 0) && ok && ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return kErrorAccessDenied;
  }
  // The name as spelled, for listing; the value itself is already kept.
  fs::path name_file = file;
  name_file.replace_extension(".name");
  WriteFileAtomic(name_file, ToUtf8(value), false);
  return 0;
}

std::uint32_t EnumPrinterData(PrinterHandle hv, std::vector<std::u16string>* names) {
  auto h = Find(hv);
  if (!h) return kErrorInvalidHandle;
  if (!names) return kErrorInvalidParameter;
  names->clear();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(h->folder / "data", ec)) {
    if (e.path().extension() != ".val") continue;
    fs::path name_file = e.path();
    name_file.replace_extension(".name");
    std::string spelled;
    if (ReadWholeFile(name_file, &spelled) && !spelled.empty()) {
      names->push_back(ToUtf16(spelled));
      continue;
    }
    std::string hex = e.path().stem().string();
    std::u16string name;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
      std::uint16_t c = 0;
      if (!ParseInteger(std::string_view(hex).substr(i, 4), c, 16)) break;
      name.push_back(static_cast<char16_t>(c));
    }
    names->push_back(std::move(name));
  }
  std::sort(names->begin(), names->end(), [](const std::u16string& a, const std::u16string& b) {
    return ToUtf8(a) < ToUtf8(b);
  });
  return 0;
}

std::uint32_t DeletePrinterData(PrinterHandle hv, const std::u16string& value) {
  auto h = Find(hv);
  if (!h) return kErrorInvalidHandle;
  fs::path file = h->folder / "data" / DataFileName(value);
  std::error_code ec;
  if (!fs::remove(file, ec)) return ec ? kErrorAccessDenied : kErrorFileNotFound;
  file.replace_extension(".name");
  fs::remove(file, ec);
  return 0;
}

bool StopSpooler() {
  std::error_code ec;
  fs::create_directories(SpoolFolder(), ec);
  const int fd = ::open(StoppedMark().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return Fail(kErrorAccessDenied);
  ::close(fd);
  return true;
}

bool StartSpooler() {
  std::error_code ec;
  fs::remove(StoppedMark(), ec);
  if (ec) return Fail(kErrorAccessDenied);
  return true;
}

bool SpoolerRunning() {
  std::error_code ec;
  return !fs::exists(StoppedMark(), ec);
}

std::uint32_t StartDocPrinter(PrinterHandle hv, const std::u16string& document,
                              const std::u16string& datatype) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle), 0;
  std::vector<std::uint8_t> devmode;
  ReadBytes(DevModeFile(h->folder), &devmode);
  return StartDocPrinter(hv, document, datatype, devmode);
}

std::uint32_t StartDocPrinter(PrinterHandle hv, const std::u16string& document,
                              const std::u16string& datatype, const std::vector<std::uint8_t>& devmode) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle), 0;
  if (!SpoolerRunning()) return Fail(kErrorServiceNotActive), 0;
  std::lock_guard<std::mutex> g(h->m);
  if (h->job) return Fail(kErrorInvalidParameter), 0;
  if (!datatype.empty() && !EqualsNoCase(datatype, std::u16string_view(u"RAW")))
    return Fail(kErrorInvalidParameter), 0;
  if (!ProfileCanHold(document)) return Fail(kErrorInvalidParameter), 0;
  TakeUpOrphans(h->folder);
  std::uint32_t id = NextJobId(h->folder);
  if (!id) return Fail(kErrorAccessDenied), 0;
  // The lock goes first, so that nobody takes the new job for an orphan.
  auto lock = std::make_unique<LockFile>(JobFile(h->folder, id, ".lock"), true, std::chrono::milliseconds(0));
  if (!lock->Held()) return Fail(kErrorAccessDenied), 0;
  fs::path job = JobFile(h->folder, id, ".job");
  const std::vector<ProfileEntry> keys = {{u"Job", u"Document", document},
                                          {u"Job", u"Datatype", datatype.empty() ? u"RAW" : datatype},
                                          {u"Job", u"User", ProcessUserName()},
                                          {u"Job", u"Complete", u"0"}};
  if ((!devmode.empty() && !WriteBytes(JobFile(h->folder, id, ".dm"), devmode)) ||
      !ProfileWriteEntries(job, keys, false)) {
    RemoveJob(h->folder, id);
    return Fail(kErrorAccessDenied), 0;
  }
  h->spl_fd = ::open(JobFile(h->folder, id, ".spl").c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (h->spl_fd < 0) {
    RemoveJob(h->folder, id);
    return Fail(kErrorAccessDenied), 0;
  }
  auto state = std::make_shared<JobState>();
  Track(state);
  try {
    std::thread(Deliver, h->folder, id, state, std::move(lock)).detach();
  } catch (const std::system_error&) {
    Untrack(state);
    ::close(h->spl_fd);
    h->spl_fd = -1;
    RemoveJob(h->folder, id);
    return Fail(kErrorNotEnoughMemory), 0;
  }
  h->job = id;
  h->pages = 0;
  h->size = 0;
  h->state = std::move(state);
  NoteJob(hv, *h);
  return id;
}

bool StartPagePrinter(PrinterHandle hv) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job) return Fail(kErrorInvalidParameter);
  return true;
}

bool EndPagePrinter(PrinterHandle hv) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job) return Fail(kErrorInvalidParameter);
  ++h->pages;
  if (!PutJob(h->folder, h->job, u"Pages", ToUtf16(std::to_string(h->pages)))) return Fail(kErrorAccessDenied);
  return true;
}

bool WritePrinter(PrinterHandle hv, const void* data, std::uint32_t size, std::uint32_t* written) {
  if (written) *written = 0;
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job || h->spl_fd < 0) return Fail(kErrorInvalidParameter);
  if (size && !data) return Fail(kErrorInvalidParameter);
  std::error_code cec;
  if (fs::exists(JobFile(h->folder, h->job, ".cancel"), cec)) return Fail(kErrorPrintCancelled);
  const char* p = static_cast<const char*>(data);
  std::uint32_t left = size;
  while (left > 0) {
    ssize_t n = ::write(h->spl_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(kErrorAccessDenied);
    p += n;
    left -= static_cast<std::uint32_t>(n);
  }
  h->size += size;
  if (written) *written = size;
  if (!h->state) return true;  // another copy's job
  std::lock_guard<std::mutex> sg(h->state->m);
  h->state->cv.notify_all();
  return true;
}

bool EndDocPrinter(PrinterHandle hv) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job || h->borrowed) return Fail(kErrorInvalidParameter);
  // Other copies may have written to the job too.
  struct stat st {};
  if (::fstat(h->spl_fd, &st) == 0) h->size = std::max<std::uint64_t>(h->size, static_cast<std::uint64_t>(st.st_size));
  const bool size_kept = PutJob(h->folder, h->job, u"Size", ToUtf16(std::to_string(h->size)));
  // The job ends (and is delivered) also when its record could not be written.
  const bool ended = EndJob(h.get(), false);
  NoteJob(hv, *h);
  if (!ended || !size_kept) return Fail(kErrorAccessDenied);
  return true;
}

bool AbortPrinter(PrinterHandle hv) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job || h->borrowed) return Fail(kErrorInvalidParameter);
  EndJob(h.get(), true);  // the job goes either way
  NoteJob(hv, *h);
  return true;
}

bool FailDocPrinter(PrinterHandle hv, const std::u16string& reason) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::lock_guard<std::mutex> g(h->m);
  if (!h->job || h->borrowed || reason.empty()) return Fail(kErrorInvalidParameter);
  const bool marked = PutJob(h->folder, h->job, u"Error", reason);
  EndJob(h.get(), true, marked);
  NoteJob(hv, *h);
  return marked || Fail(kErrorAccessDenied);
}

namespace {

// False when the job is not (or no longer) in the queue.
bool ReadJob(const Handle& h, std::uint32_t id, bool with_devmode, JobInfo* j) {
  fs::path file = JobFile(h.folder, id, ".job");
  ProfileSnapshot snap;
  if (!snap.Load(file)) return false;
  auto get = [&](const char16_t* key) { return snap.Get(u"Job", key).value_or(u""); };
  *j = JobInfo{};
  j->id = id;
  j->document = get(u"Document");
  j->datatype = get(u"Datatype");
  j->user_name = get(u"User");
  j->printer_name = h.name;
  if (!ParseU32(get(u"Pages"), &j->pages)) j->pages = 0;
  std::error_code sec;
  j->size = fs::file_size(JobFile(h.folder, id, ".spl"), sec);
  if (sec) j->size = 0;
  j->complete = get(u"Complete") == u"1";
  j->paused = get(u"Paused") == u"1";
  j->error = !get(u"Error").empty();
  std::error_code ec;
  if (j->paused) j->status |= kJobStatusPaused;
  if (j->error) j->status |= kJobStatusError;
  if (fs::exists(JobFile(h.folder, id, ".cancel"), ec)) j->status |= kJobStatusDeleting;
  if (!j->complete) j->status |= kJobStatusSpooling;
  if (get(u"Started") == u"1" && !j->error) j->status |= kJobStatusPrinting;
  if (with_devmode) ReadBytes(JobFile(h.folder, id, ".dm"), &j->devmode);
  return fs::exists(file, ec);  // not removed meanwhile
}

}  // namespace

bool EnumJobs(PrinterHandle hv, std::vector<JobInfo>* jobs) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  if (!jobs) return Fail(kErrorInvalidParameter);
  jobs->clear();
  for (std::uint32_t id : JobIds(h->folder)) {
    JobInfo j;
    // A job being deleted is no longer the queue's; GetJob still shows it.
    if (ReadJob(*h, id, false, &j) && !(j.status & kJobStatusDeleting)) jobs->push_back(std::move(j));
  }
  return true;
}

bool GetJob(PrinterHandle hv, std::uint32_t job_id, std::uint32_t level, JobInfo* info) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  if (level != 1 && level != 2) return Fail(kErrorInvalidLevel);
  if (!info || job_id == 0) return Fail(kErrorInvalidParameter);
  JobInfo j;
  if (!ReadJob(*h, job_id, level == 2, &j)) return Fail(kErrorInvalidParameter);
  *info = std::move(j);
  return true;
}

bool SetJob(PrinterHandle hv, std::uint32_t job_id, std::uint32_t level, const JobInfo* info,
            std::uint32_t command) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  std::error_code ec;
  if (job_id == 0 || !fs::exists(JobFile(h->folder, job_id, ".job"), ec)) return Fail(kErrorInvalidParameter);
  if (level != 0) {
    if (level != 1 && level != 2) return Fail(kErrorInvalidLevel);
    if (!info || !ProfileCanHold(info->document)) return Fail(kErrorInvalidParameter);
    if (level == 2 && !info->devmode.empty() && !WriteBytes(JobFile(h->folder, job_id, ".dm"), info->devmode))
      return Fail(kErrorAccessDenied);
    if (!PutJob(h->folder, job_id, u"Document", info->document)) return Fail(kErrorAccessDenied);
  }
  return command == 0 || SetJob(hv, job_id, command);
}

bool SetJob(PrinterHandle hv, std::uint32_t job_id, std::uint32_t command) {
  auto h = Find(hv);
  if (!h) return Fail(kErrorInvalidHandle);
  fs::path job = JobFile(h->folder, job_id, ".job");
  std::error_code ec;
  if (job_id == 0 || !fs::exists(job, ec)) return Fail(kErrorInvalidParameter);
  switch (command) {
    case kJobPause: return PutJob(h->folder, job_id, u"Paused", u"1") || Fail(kErrorAccessDenied);
    case kJobResume: return PutJob(h->folder, job_id, u"Paused", u"0") || Fail(kErrorAccessDenied);
    case kJobCancel:
    case kJobDelete: {
      // The process that delivers the job removes it; a job nobody delivers
      // (failed, or left by a process that ended) is removed here.
      int fd = ::open(JobFile(h->folder, job_id, ".cancel").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0660);
      if (fd >= 0) ::close(fd);
      if (auto lock = TakeJob(h->folder, job_id)) RemoveJob(h->folder, job_id);
      return true;
    }
    case 0: return true;
    default: return Fail(kErrorInvalidParameter);
  }
}

std::uint32_t SendThrough(const std::u16string& printer, const void* data, std::uint32_t size,
                          std::uint32_t* sent) {
  constexpr std::uint32_t kAnswerWaitMs = 10000;
  if (sent) *sent = 0;
  if (!data || size == 0 || size > bidi_port::kMaxFrame)
    return kSendThroughFailure | kErrorInvalidParameter;
  fs::path folder = QueueFolder(printer);
  std::error_code ec;
  if (folder.empty() || !fs::exists(InfoFile(folder), ec))
    return kSendThroughFailure | kErrorInvalidPrinterName;
  std::string socket =
      bidi_port::SocketPath(ToUtf8(PortAddress(FirstPort(Get(InfoFile(folder), u"Printer", u"PortName")))));
  if (socket.empty()) return kSendThroughFailure | kErrorNotSupported;

  auto reason = [](bidi_port::Status s) -> std::uint32_t {
    switch (s) {
      case bidi_port::Status::kOffline: return kErrorBidiDeviceOffline;
      case bidi_port::Status::kBusy: return kErrorBusy;
      case bidi_port::Status::kTimeout: return kErrorTimeout;
      default: return kErrorGenFailure;
    }
  };
  bidi_port::Status status;
  int fd = bidi_port::Connect(socket, &status);
  if (fd < 0) return kSendThroughFailure | reason(status);
  auto deadline = bidi_port::DeadlineIn(kAnswerWaitMs);
  status = bidi_port::WriteFrame(fd, data, size, deadline);
  if (status == bidi_port::Status::kOk) {
    bidi_port::FrameReader answer;
    status = answer.Wait(fd, deadline);
  }
  ::close(fd);
  if (status != bidi_port::Status::kOk) return kSendThroughFailure | reason(status);
  if (sent) *sent = size;
  return 0;
}

bool WaitQueueEmpty(PrinterHandle hv, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<JobInfo> jobs;
  for (;;) {
    if (!EnumJobs(hv, &jobs)) return false;
    if (jobs.empty()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace zel::spooler
