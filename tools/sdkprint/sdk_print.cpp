// A sample application of OrderSdk: prints image files on a printer of this
// operator PC as one print task and writes a line for every call it makes
// and every callback it receives.
//   SdkPrint [options] <image.png>...
//     --printer <serial>        the printer (default: the first of the list)
//     --copies <page>=<n>       copies of a page (pages count from 1)
//     --paper-kind <kind>       (default: the first kind loaded in the printer)
//     --source <n>              the paper source (default 127: any roll)
//     --magazine <id>           (default 0)
//     --reply <event>=<button>  answers the event when it goes on
//     --cancel-after <n>        cancels the task after n printed copies
//     --limit <s>               how long to wait for the task's end (180)
//     --work <folder>           where the page images are written (default: a
//                               folder of its own in the user's temporary
//                               folder below the machine root)
//     --task-per-page           each image a one-page task of its own, all
//                               queued before the first ends
// Each page image is the photo's 24-bit RGB rows in a file of its own. The
// exit status is 0 once the task has ended as expected (printed, or
// canceled after --cancel-after; with --task-per-page every task printed),
// 1 otherwise.
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ordersdk/order_sdk.h"
#include "platform/temp_files.h"
#include "tools/orderdemo/png_file.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_out;

// The printable bit of the printer's state word.
constexpr uint32_t kPrintable = 0x10;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  std::lock_guard lk(g_out);
  va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// What the callbacks hand to the main thread.
struct Session {
  std::mutex mu;
  std::condition_variable cv;
  std::uint32_t task = 0;
  int printed_copies = 0;
  int task_end = -1;  // the task's final notice
  // --task-per-page: the tasks, their printed copies and final notices.
  std::set<std::uint32_t> tasks;
  std::map<std::uint32_t, int> copies_printed;
  std::map<std::uint32_t, int> ends;
  std::deque<SZELEventInfo> events_on;
};

int OnProgress(uint32_t serial, uint32_t task, uint32_t page, int32_t type, void* param) {
  Say("progress serial=%u task=%u page=%u type=%d param=%p", serial, task, page, type, param);
  auto* s = static_cast<Session*>(param);
  std::lock_guard lk(s->mu);
  if (task == s->task) {
    if (type == ZELProgress_PagePrinted) ++s->printed_copies;
    if (type == ZELProgress_TaskPrinted || type == ZELProgress_TaskCanceled || type == ZELProgress_TaskAbnormal)
      s->task_end = type;
  }
  if (s->tasks.count(task)) {
    if (type == ZELProgress_PagePrinted) ++s->copies_printed[task];
    if (type == ZELProgress_TaskPrinted || type == ZELProgress_TaskCanceled || type == ZELProgress_TaskAbnormal)
      s->ends[task] = type;
  }
  s->cv.notify_all();
  return 0;
}

int OnStateChange(uint32_t serial, SZELStatusInfo now, SZELStatusInfo before, void* param) {
  Say("state serial=%u now=%#x before=%#x param=%p", serial, now.ePrinterStatus, before.ePrinterStatus, param);
  return 0;
}

Session* g_session = nullptr;

int OnEvent(uint32_t serial, int32_t on, SZELEventInfo event) {
  Say("event serial=%u on=%d id=%d type=%d", serial, on, event.eID, event.eType);
  if (on && g_session) {
    std::lock_guard lk(g_session->mu);
    g_session->events_on.push_back(event);
    g_session->cv.notify_all();
  }
  return 0;
}

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool WriteRaw(const fs::path& file, const orderdemo::Image& image) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(image.data.data(), 1, image.data.size(), f) == image.data.size();
  return std::fclose(f) == 0 && ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: SdkPrint [--printer serial] [--copies page=n] [--paper-kind k] [--source n] [--magazine id]\n"
               "                [--reply event=button] [--cancel-after n] [--limit s] [--work folder] [--task-per-page]\n"
               "                image.png...\n");
  return 2;
}

bool Pair(const std::string& text, int* a, int* b) {
  const auto at = text.find('=');
  if (at == std::string::npos) return false;
  try {
    *a = std::stoi(text.substr(0, at));
    *b = std::stoi(text.substr(at + 1));
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long printer = -1;
  std::map<int, int> copies;
  std::map<int, int> replies;
  int paper_kind = ZELPaperKind_Unknown, source = 127, magazine = 0, cancel_after = 0, limit = 180;
  fs::path work;
  bool task_per_page = false;
  std::vector<fs::path> images;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    int x = 0, y = 0;
    try {
      if (a == "--printer" && has_value) printer = std::stoll(argv[++i]);
      else if (a == "--copies" && has_value && Pair(argv[++i], &x, &y)) copies[x] = y;
      else if (a == "--reply" && has_value && Pair(argv[++i], &x, &y)) replies[x] = y;
      else if (a == "--paper-kind" && has_value) paper_kind = std::stoi(argv[++i]);
      else if (a == "--source" && has_value) source = std::stoi(argv[++i]);
      else if (a == "--magazine" && has_value) magazine = std::stoi(argv[++i]);
      else if (a == "--cancel-after" && has_value) cancel_after = std::stoi(argv[++i]);
      else if (a == "--limit" && has_value) limit = std::stoi(argv[++i]);
      else if (a == "--work" && has_value) work = argv[++i];
      else if (a == "--task-per-page") task_per_page = true;
      else if (a.rfind("--", 0) == 0) return Usage();
      else images.emplace_back(a);
    } catch (...) {
      return Usage();
    }
  }
  if (images.empty()) return Usage();
  const bool own_work = work.empty();
  std::error_code ec;
  if (own_work) {
    // Below the machine root, as everything of this operator PC: a folder
    // no other run shares.
    std::string pattern = (zel::UserTempFolder() / "SdkPrint-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      Say("work folder %s: cannot make it", pattern.c_str());
      return 1;
    }
    work = pattern;
    // The suite's programs of this PC read the page images, as they read
    // the suite's other folders.
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_all, ec);
  }
  fs::create_directories(work, ec);
  // On every way out: a folder SdkPrint made goes; of a folder the caller
  // named, only the page images written into it.
  struct WorkCleanup {
    fs::path folder;
    bool own;
    std::vector<fs::path> written;
    ~WorkCleanup() {
      std::error_code e;
      if (own) {
        fs::remove_all(folder, e);
        return;
      }
      for (const fs::path& f : written) fs::remove(f, e);
    }
  } cleanup{work, own_work, {}};

  Session session;
  g_session = &session;
  int rc = ZELAPI_Initialize();
  Say("call ZELAPI_Initialize %d", rc);
  if (rc != 0) return 1;
  int32_t count = 0;
  rc = ZELAPI_GetPrinterNum(&count);
  Say("call ZELAPI_GetPrinterNum %d count=%d", rc, count);
  if (rc != 0 || count <= 0) return 1;
  std::vector<SZELPrinterInfo> list(static_cast<std::size_t>(count));
  rc = ZELAPI_GetPrinterList(count, list.data());
  Say("call ZELAPI_GetPrinterList %d", rc);
  if (rc != 0) return 1;
  for (const auto& p : list) Say("printer serial=%d limits=%d-%dx%d-%d", p.nSerial, p.nPaperMinWidth,
                                 p.nPaperMaxWidth, p.nPaperMinLength, p.nPaperMaxLength);
  const SZELPrinterInfo* chosen = &list[0];
  if (printer >= 0) {
    chosen = nullptr;
    for (const auto& p : list)
      if (p.nSerial == printer) chosen = &p;
    if (!chosen) {
      Say("printer %lld is not in the list", printer);
      return 1;
    }
  }
  const std::uint32_t serial = static_cast<std::uint32_t>(chosen->nSerial);
  rc = ZELAPI_OpenPrinter(serial, &OnProgress, &OnStateChange, &session);
  Say("call ZELAPI_OpenPrinter %d param=%p", rc, static_cast<void*>(&session));
  if (rc != 0) return 1;
  // The printer's status is followed once its control PC is reachable and
  // a client opens it: until it is printable it is opened again.
  const auto ready_end = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  for (uint32_t state = 0;;) {
    rc = ZELAPI_GetPrinterInfo(serial, ZELTag_PrinterStatus_Status, sizeof state, &state);
    if (rc == 0 && (state & kPrintable)) {
      Say("printer %u printable, state %#x", serial, state);
      break;
    }
    if (std::chrono::steady_clock::now() > ready_end) {
      Say("printer %u not printable within %ds, state %#x", serial, limit, state);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (ZELAPI_ClosePrinter(serial) == 0) {
      rc = ZELAPI_OpenPrinter(serial, &OnProgress, &OnStateChange, &session);
      if (rc != 0) Say("call ZELAPI_OpenPrinter %d", rc);
    }
  }
  rc = ZELAPI_SetCallbackEvent(serial, &OnEvent);
  Say("call ZELAPI_SetCallbackEvent %d", rc);

  if (paper_kind == ZELPaperKind_Unknown) {
    int32_t initial[40] = {};
    rc = ZELAPI_GetPrinterInfo(serial, ZELTag_PrinterInitialInfo, sizeof initial, initial);
    for (int i = 0; i < 8 && rc == 0 && paper_kind == ZELPaperKind_Unknown; ++i)
      if (initial[i] != ZELPaperKind_Unknown) paper_kind = initial[i];
    Say("call ZELAPI_GetPrinterInfo %d paper-kind=%d", rc, paper_kind);
  }

  // Writes image n as a page image and orders it in the task; true when
  // the page was taken.
  auto print_page = [&](std::size_t n, uint32_t in_task) {
    orderdemo::Image photo;
    std::string error;
    if (orderdemo::ReadPngRgb(images[n], &photo, &error) != 0) {
      Say("image %s: %s", images[n].c_str(), error.c_str());
      return false;
    }
    const fs::path raw = work / ("page-" + std::to_string(n + 1) + ".rgb");
    cleanup.written.push_back(raw);
    if (!WriteRaw(raw, photo)) {
      Say("image %s: cannot write %s", images[n].c_str(), raw.c_str());
      return false;
    }
    const std::u16string name = Utf16(raw.string());
    constexpr int kDpi = 360;
    // Tenths of a millimetre: pixels at 360 dpi.
    const SZELSize pix_input{photo.width, photo.height};
    const SZELSize mm{(photo.width * 254 + kDpi / 2) / kDpi, (photo.height * 254 + kDpi / 2) / kDpi};
    const SZELSize pix_output{photo.width, photo.height};
    const SZELRect rect{0, 0, photo.width, photo.height};
    const int page_copies = copies.count(static_cast<int>(n + 1)) ? copies[static_cast<int>(n + 1)] : 1;
    uint32_t page_id = 0;
    const int printed = ZELAPI_Print(serial, in_task, 0, name.c_str(), 0, static_cast<uint32_t>(page_copies), 0,
                                     paper_kind, 1, kDpi, &pix_input, &mm, &pix_output, &rect, 0, 0, -1, u"", u"",
                                     magazine, source, &page_id);
    Say("call ZELAPI_Print %d task=%u page=%u copies=%d image=%s", printed, in_task, page_id, page_copies,
        images[n].filename().c_str());
    return printed == 0;
  };

  int pages = 0;
  const auto first_request = std::chrono::steady_clock::now();
  if (task_per_page) {
    for (std::size_t n = 0; n < images.size(); ++n) {
      uint32_t task = 0;
      rc = ZELAPI_BeginTask(serial, &task);
      Say("call ZELAPI_BeginTask %d task=%u", rc, task);
      if (rc != 0) break;
      {
        std::lock_guard lk(session.mu);
        session.tasks.insert(task);
      }
      if (print_page(n, task)) ++pages;
      rc = ZELAPI_EndTask(serial, 1, task);
      Say("call ZELAPI_EndTask %d task=%u", rc, task);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    std::unique_lock lk(session.mu);
    session.cv.wait_until(lk, end, [&] { return session.ends.size() == session.tasks.size(); });
    int printed_tasks = 0;
    for (const uint32_t t : session.tasks) {
      const auto it = session.ends.find(t);
      const int task_end = it == session.ends.end() ? -1 : it->second;
      if (task_end == ZELProgress_TaskPrinted && session.copies_printed[t] > 0) ++printed_tasks;
      else Say("task %u ended with %d after %d printed copies", t, task_end, session.copies_printed[t]);
    }
    const std::size_t tasks = session.tasks.size();
    lk.unlock();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first_request).count();
    Say("%d of %zu tasks printed, %.1f s from the first page's request (%.2f s a task)", printed_tasks, tasks,
        seconds, tasks ? seconds / static_cast<double>(tasks) : 0.0);
    rc = ZELAPI_ClosePrinter(serial);
    Say("call ZELAPI_ClosePrinter %d", rc);
    rc = ZELAPI_Terminate();
    Say("call ZELAPI_Terminate %d", rc);
    g_session = nullptr;
    return tasks > 0 && printed_tasks == static_cast<int>(tasks) && tasks == images.size() ? 0 : 1;
  }

  uint32_t task = 0;
  rc = ZELAPI_BeginTask(serial, &task);
  Say("call ZELAPI_BeginTask %d task=%u", rc, task);
  if (rc != 0) return 1;
  {
    std::lock_guard lk(session.mu);
    session.task = task;
  }
  for (std::size_t n = 0; n < images.size(); ++n)
    if (print_page(n, task)) ++pages;
  rc = ZELAPI_EndTask(serial, 1, task);
  Say("call ZELAPI_EndTask %d", rc);

  bool canceled = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  std::unique_lock lk(session.mu);
  // A task without pages never ends with a notice.
  while (session.task_end < 0 && pages > 0) {
    if (!session.events_on.empty()) {
      const SZELEventInfo event = session.events_on.front();
      session.events_on.pop_front();
      auto reply = replies.find(event.eID);
      if (reply == replies.end()) continue;
      lk.unlock();
      const SZELEventReplyInfo answer{event.eID, reply->second, 0};
      rc = ZELAPI_EventReaction(serial, event, answer);
      Say("call ZELAPI_EventReaction %d event=%d button=%d", rc, event.eID, reply->second);
      lk.lock();
      continue;
    }
    if (cancel_after > 0 && !canceled && session.printed_copies >= cancel_after) {
      canceled = true;
      lk.unlock();
      rc = ZELAPI_CancelPrint(serial, task);
      Say("call ZELAPI_CancelPrint %d", rc);
      lk.lock();
      continue;
    }
    if (session.cv.wait_until(lk, end) == std::cv_status::timeout) break;
  }
  const int task_end = session.task_end;
  lk.unlock();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - first_request).count();
  Say("task %u ended with %d after %d pages queued, %.1f s from the first page's request (%.1f s a page)", task,
      task_end, pages, seconds, pages ? seconds / pages : 0.0);

  rc = ZELAPI_ClosePrinter(serial);
  Say("call ZELAPI_ClosePrinter %d", rc);
  rc = ZELAPI_Terminate();
  Say("call ZELAPI_Terminate %d", rc);
  g_session = nullptr;
  const int expected = cancel_after > 0 ? ZELProgress_TaskCanceled : ZELProgress_TaskPrinted;
  return task_end == expected ? 0 : 1;
}
