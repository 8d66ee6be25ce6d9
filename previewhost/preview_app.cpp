/*
 * Runs one preview job on two threads. The main thread parses the command line, waits for the
 * producer's control block, then polls shared memory, passes new pages to the job controller and
 * posts a message to the window for each finished preview page. The second thread loads the
 * window's module, creates the window and runs it. The two meet through an event for the window's
 * creation, the atomic window and exit values, and the handle list under its lock. The thread is
 * joined before the shared memory and the job controller are released.
 */
#include "previewhost/preview_app.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/os_version.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/window/messages.h"
#include "previewhost/host_callbacks.h"

namespace previewhost {

namespace abi = zel::drv;
namespace sp = zel::spooler;
using namespace std::chrono_literals;

namespace {

std::atomic<CNVIPRGApp*> g_current{nullptr};

constexpr auto kControlPoll = 100ms;
constexpr auto kSupervisePoll = 200ms;
// Counted in Supervise only while window_ is null, so an open window has no time limit.
constexpr std::uint32_t kCyclesAfterClose = 108000;  // 6 hours of 200 ms

template <typename T>
T At(const std::uint8_t* b, std::size_t at) {
  // Copied byte by byte because a field's offset need not be aligned for T. The caller keeps at +
  // sizeof v inside the buffer.
  T v{};
  std::memcpy(&v, b + at, sizeof v);
  return v;
}

zel::ui::HWND Window(void* w) { return static_cast<zel::ui::HWND>(w); }

// The driver's most is 4 pages a sheet and posters of 16: a grouping value
// of larger magnitude is as invalid as 0, and closes no group.
bool ValidGroup(std::int32_t g) { return g != 0 && g >= -16 && g <= 16; }

}  // namespace

// On false the table may be partly filled, so users go by jcp_bound_ and not by single pointers.
bool BindJcpFunctions(const zel::LoadedModule& module, JcpFunctionTable* t) {
  *t = JcpFunctionTable{};
  t->init = module.Function<decltype(t->init)>("JCPInit");
  t->free = module.Function<decltype(t->free)>("JCPFree");
  t->analyze_page = module.Function<decltype(t->analyze_page)>("JCPAnalyzePage");
  t->get_page_data = module.Function<decltype(t->get_page_data)>("JCPGetPageData");
  t->get_object_count = module.Function<decltype(t->get_object_count)>("JCPGetObjectCount");
  t->get_object_list = module.Function<decltype(t->get_object_list)>("JCPGetObjectList");
  t->get_object = module.Function<decltype(t->get_object)>("JCPGetObject");
  t->set_object = module.Function<decltype(t->set_object)>("JCPSetObject");
  t->get_watermark = module.Function<decltype(t->get_watermark)>("JCPGetWatermark");
  t->set_watermark = module.Function<decltype(t->set_watermark)>("JCPSetWatermark");
  t->get_page_print = module.Function<decltype(t->get_page_print)>("JCPGetPagePrint");
  t->set_page_print = module.Function<decltype(t->set_page_print)>("JCPSetPagePrint");
  t->render_rect = module.Function<decltype(t->render_rect)>("JCPRenderRect");
  t->cancel_render = module.Function<decltype(t->cancel_render)>("JCPCancelRender");
  t->get_render_progress = module.Function<decltype(t->get_render_progress)>("JCPGetRenderProgress");
  t->duplicate_handle = module.Function<decltype(t->duplicate_handle)>("JCPDuplicateHandle");
  t->render_rect_ex = module.Function<decltype(t->render_rect_ex)>("JCPRenderRectEx");
  // May stay null after a successful bind, so a caller has to test this pointer first.
  t->get_page_data2 = module.Function<decltype(t->get_page_data2)>("JCPGetPageData2");
  // Every name but the second page-data function must be there.
  void* const required[] = {reinterpret_cast<void*>(t->init), reinterpret_cast<void*>(t->free),
                            reinterpret_cast<void*>(t->analyze_page), reinterpret_cast<void*>(t->get_page_data),
                            reinterpret_cast<void*>(t->get_object_count), reinterpret_cast<void*>(t->get_object_list),
                            reinterpret_cast<void*>(t->get_object), reinterpret_cast<void*>(t->set_object),
                            reinterpret_cast<void*>(t->get_watermark), reinterpret_cast<void*>(t->set_watermark),
                            reinterpret_cast<void*>(t->get_page_print), reinterpret_cast<void*>(t->set_page_print),
                            reinterpret_cast<void*>(t->render_rect), reinterpret_cast<void*>(t->cancel_render),
                            reinterpret_cast<void*>(t->get_render_progress),
                            reinterpret_cast<void*>(t->duplicate_handle), reinterpret_cast<void*>(t->render_rect_ex)};
  for (void* f : required)
    if (!f) return false;
  return true;
}

PlaceRect PlaceOnMonitor(const PlaceRect& window, const PlaceRect& work, bool primary) {
  if (primary) return window;
  const std::int32_t width = (work.right - work.left) * 3 / 4, height = (work.bottom - work.top) * 3 / 4;
  PlaceRect r{window.left + work.left, window.top + work.top, 0, 0};
  r.right = r.left + width;
  r.bottom = r.top + height;
  if (r.right > work.right) {
    r.left -= r.right - work.right;
    r.right = work.right;
  }
  if (r.bottom > work.bottom) {
    r.top -= r.bottom - work.bottom;
    r.bottom = work.bottom;
  }
  return r;
}

// The flag stays set when nobody waits yet, so an early signal is not lost. Notifying under the
// lock keeps the waiter from returning, and destroying the event, before notify_all is done.
void CNVEvent::Signal(bool window_created) {
  std::lock_guard lk(lock_);
  created_ = window_created;
  signaled_ = true;
  cv_.notify_all();
}

bool CNVEvent::Wait(bool* window_created) {
  std::unique_lock lk(lock_);
  cv_.wait(lk, [&] { return signaled_; });
  signaled_ = false;  // auto-reset
  *window_created = created_;
  return true;
}

// A printer that does not open counts as a missing job, which ends the wait in
// WaitForSharedMemory.
bool IsJobPresent(const std::u16string& printer, std::uint32_t job_id) {
  sp::PrinterHandle h{};
  if (!sp::OpenPrinter(printer, &h)) return false;
  sp::JobInfo info;
  const bool present = sp::GetJob(h, job_id, 1, &info);
  sp::ClosePrinter(h);
  return present;
}

// The answer rests on the version alone: NT 5.0 or 10.0 gives true, NT 4.0 false.
bool IsTerminalServer() {
  const zel::OsVersion v = zel::GetOsVersion();
  // NT 4's Terminal Server edition is not a system this host runs on.
  return v.platform == zel::kPlatformNt && v.major > 4;
}

CNVIPRGApp::CNVIPRGApp() { g_current = this; }

CNVIPRGApp::~CNVIPRGApp() {
  // Destroying a std::thread that is still joinable would terminate the process.
  if (thread_.joinable()) thread_.join();
  CNVIPRGApp* self = this;
  // Clears the pointer only if it still names this object; a host constructed later keeps its
  // place.
  g_current.compare_exchange_strong(self, nullptr);
}

CNVIPRGApp* CNVIPRGApp::Current() { return g_current.load(); }

std::vector<void*> CNVIPRGApp::Handles() {
  std::lock_guard lk(list_lock_);
  return handles_;
}

// An index past the end gives null. That covers size() - 1 on an empty list, which wraps to the
// largest size_t.
void* CNVIPRGApp::Handle(std::size_t index) {
  std::lock_guard lk(list_lock_);
  return index < handles_.size() ? handles_[index] : nullptr;
}

// The swap empties the list before the first handle is freed, and the frees run without the lock.
// A second call finds nothing to free.
void CNVIPRGApp::ReleaseHandles() {
  std::vector<void*> gone;
  {
    std::lock_guard lk(list_lock_);
    gone.swap(handles_);
  }
  if (jcp_bound_)
    for (void* h : gone) jcp_.free(h);
}

bool CNVIPRGApp::ParseCommandLine(const std::u16string& text) {
  line_ = ParsePreviewCommandLine(text);
  return FillPathBlock(line_, &registry_, &paths_);
}

// Each round tries the "Global\" name and then the plain one, and goes on without a time limit
// while the job exists. The form that opens stays as the base, so the later mutex and block names
// are built from it.
bool CNVIPRGApp::WaitForSharedMemory() {
  const std::string plain = zel::ToUtf8(line_.base_name);
  const std::string full = IsTerminalServer() ? "Global\\" + plain : plain;
  memory_ = std::make_unique<CNVPreviewMemory>(full);
  while (!memory_->Open()) {
    std::this_thread::sleep_for(kControlPoll);
    memory_->SetBase(full);
    if (memory_->Open()) break;
    memory_->SetBase(plain);
    if (memory_->Open()) break;
    // Asked only after both names have failed, so a block that is already there wins over a job
    // that has just gone.
    if (!IsJobPresent(line_.printer, line_.job_id)) {
      ZEL_TRACE_MSG("CNVIPRGApp::InitInstance", "job %u of %s is gone", line_.job_id,
                    zel::ToUtf8(line_.printer).c_str());
      return false;
    }
    // The loop condition opens under the current base, so the full form has to be put back first.
    memory_->SetBase(full);
  }
  return memory_->TakeLiveness();
}

void CNVIPRGApp::PreviewThreadProc(CNVEvent* event) {
  zel::LoadedModule module(zel::PathFromU16(paths_.Get(kPreviewUi)));
  if (!module.Loaded()) {
    event->Signal(false);
    thread_exit_ = kThreadEnded;
    return;
  }
  // The version function is optional; without it dll_version_ stays 0.
  if (auto version = module.Function<abi::GetDLLVersionFn>(abi::kGetDLLVersion)) dll_version_ = version();
  void* window = nullptr;
  if (auto init = module.Function<abi::InitPreviewFn>(abi::kInitPreview))
    window = init(0, HostCallbacks(), line_.init_flag, &paths_.text[0][0], paths_.text[kStampResource]);
  // Stored before the signal, so the main thread finds the window as soon as its wait returns.
  window_ = window;
  // The event lives on StartPreview's stack and may be gone once this is signalled, so it is not
  // touched afterwards. A missing init function ends here as false too.
  event->Signal(window != nullptr);
  if (window)
    if (auto start = module.Function<abi::StartPreviewFn>(abi::kStartPreview)) start();
  module.Reset();
  // Set last, after the module is unloaded, because Supervise stops looping on this value.
  thread_exit_ = kThreadEnded;
}

void CNVIPRGApp::StartPreview() {
  CNVEvent event;
  // Set before the thread starts. Set later, it could overwrite the kThreadEnded of a thread that
  // had already finished, and Supervise would go on waiting for it.
  thread_exit_ = kStillActive;
  try {
    thread_ = std::thread([this, &event] { PreviewThreadProc(&event); });
  } catch (...) {
    thread_exit_ = kThreadEnded;
    memory_->SetRequest(-1);
    return;
  }
  bool created = false;
  if (event.Wait(&created) && !created) {
    memory_->SetRequest(-1);
    return;
  }
  jcp_module_ = zel::LoadedModule(zel::PathFromU16(paths_.Get(kJobController)));
  // A failed load or bind does not end the preview. Jcp() then gives null and ConsumePages counts
  // the pages without analyzing or announcing them.
  if (jcp_module_.Loaded() && BindJcpFunctions(jcp_module_, &jcp_)) {
    jcp_bound_ = true;
    const int from[4] = {kPrePrnUmr, kPrePrnImmd, kEmpty, kDriverUi};
    // Copies slots 6 to 9 of the path block, each a whole 260-character string, into the four
    // consecutive strings that init receives.
    for (int i = 0; i < 4; ++i) std::memcpy(init_paths_[i], paths_.text[from[i]], sizeof init_paths_[i]);
  } else {
    ZEL_TRACE_MSG("CNVIPRGApp::InitInstance", "no preview functions from %s",
                  zel::ToUtf8(paths_.Get(kJobController)).c_str());
  }
  // The window layer has one screen, the primary one: the window keeps its
  // place (PlaceOnMonitor serves the other case).
  Supervise();
}

// Numbers run on across documents, starting at 1: after 10 announced pages, a count of 4 posts 11,
// 12, 13 and 14.
void CNVIPRGApp::Announce(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    ++announced_;
    zel::ui::PostMessageW(Window(window_.load()), abi::kPreviewPageReady, announced_, 0);
  }
}

// The -1 in both parameters cannot be taken for a page number, since those start at 1. The flag
// keeps Supervise from posting it twice.
void CNVIPRGApp::PostFinal() {
  zel::ui::PostMessageW(Window(window_.load()), abi::kPreviewPageReady, static_cast<zel::ui::WPARAM>(-1), -1);
  final_posted_ = true;
}

void CNVIPRGApp::ConsumePages() {
  std::uint8_t block[abi::kPageBlockMax];
  while (consumed_ < memory_->PageCount() && window_.load()) {
    // Counted before the read, so a page block that cannot be read is skipped and not tried again.
    const std::uint32_t n = ++consumed_;
    ++since_announce_;
    std::uint32_t length = sizeof block;
    // The length test also keeps the subtraction for the path below from wrapping.
    if (!memory_->ReadPageBlock(n, block, &length) || length < abi::kPageBlockPath) continue;
    const bool have_document = !Handles().empty();
    if (At<std::uint32_t>(block, abi::kPageBlockNewDocument) != 0) {
      // The last group of the document before is made whole.
      if (since_announce_ > 1 && jcp_bound_ && have_document && ValidGroup(grouping_) && grouping_ > 0 &&
          since_announce_ <= static_cast<std::uint32_t>(grouping_)) {
        std::uint32_t done = 0;
        for (std::uint32_t p = since_announce_; p <= static_cast<std::uint32_t>(grouping_); ++p)
          done = jcp_.analyze_page(Handle(Handles().size() - 1), nullptr);
        if (done != 0) {
          Announce(1);
          since_announce_ = 1;
        }
      }
      if (jcp_bound_) {
        if (void* h = jcp_.init(init_paths_)) {
          std::size_t count = 0;
          {
            std::lock_guard lk(list_lock_);
            handles_.push_back(h);
            // The size after the push serves as the document's number from 1: the second handle
            // reads document block 2.
            count = handles_.size();
          }
          std::uint8_t doc[abi::kDocumentBlockSize];
          std::uint32_t doc_length = sizeof doc;
          if (memory_->ReadDocumentBlock(static_cast<std::uint32_t>(count), doc, &doc_length) && doc_length >= 20)
            grouping_ = At<std::int32_t>(doc, abi::kDocumentBlockGrouping);
        }
      }
    }
    if (jcp_bound_ && !Handles().empty()) {
      // The page file's path ends at its terminator within its field.
      char16_t path[abi::kPageBlockPathChars + 1] = {};
      const std::size_t chars = std::min<std::size_t>((length - abi::kPageBlockPath) / 2, abi::kPageBlockPathChars);
      std::memcpy(path, block + abi::kPageBlockPath, chars * 2);
      if (jcp_.analyze_page(Handle(Handles().size() - 1), path) != 0) {
        const std::int32_t g = ValidGroup(grouping_) ? grouping_ : 0;
        // A negative grouping means several preview pages from one spooled page: -4 announces 4. A
        // grouping of 2 gives max(1, -2), so 1, and an invalid one counts as 0 and also gives 1.
        Announce(static_cast<std::uint32_t>(std::max(1, -g)));
        since_announce_ = 0;
      }
    }
  }
}

// Runs on the main thread until the preview thread ends or the limit after closing is reached. A
// status of 2 or 3 stops the page work for good, but the loop goes on so that the thread has time
// to finish.
void CNVIPRGApp::Supervise() {
  std::uint32_t cycles_closed = 0;
  while (thread_exit_.load() == kStillActive) {
    if (!finished_seen_) {
      const std::int32_t status = memory_->GetStatus();
      if (status == 2 || status == 3) {
        finished_seen_ = true;
        // The exchange takes the window away before the close is sent, so nothing more is posted
        // to it from here.
        if (void* w = window_.exchange(nullptr)) {
          zel::ui::SendMessageW(Window(w), abi::kPreviewClose, 0, 0);
        } else {
          break;
        }
      }
    }
    if (!finished_seen_) {
      ConsumePages();
      const std::uint32_t g = static_cast<std::uint32_t>(grouping_);
      if (memory_->Complete() && !final_posted_ && consumed_ >= memory_->PageCount() && jcp_bound_ &&
          !Handles().empty() && window_.load()) {
        if (since_announce_ == 0) {
          PostFinal();
        } else if (ValidGroup(grouping_) && grouping_ > 0 && since_announce_ < g) {
          // No unread page is counted here, unlike in ConsumePages, so the loop stops at g - 1.
          // With a grouping of 4 and six pages, since_announce_ is 2 and the passes for 2 and 3
          // add the two missing pages.
          std::uint32_t done = 0;
          for (std::uint32_t p = since_announce_; p <= g - 1; ++p)
            done = jcp_.analyze_page(Handle(Handles().size() - 1), nullptr);
          if (done != 0) {
            Announce(1);
            since_announce_ = 0;
            PostFinal();
          }
        }
      }
    }
    std::this_thread::sleep_for(kSupervisePoll);
    if (!window_.load() && ++cycles_closed >= kCyclesAfterClose) break;
  }
}

// The handles are freed while the module is still loaded, because jcp_.free points into it. The
// table is cleared before the module goes, so no pointer into it is left.
void CNVIPRGApp::End() {
  memory_.reset();  // releases the liveness mutex and the control block
  if (jcp_bound_) ReleaseHandles();
  jcp_bound_ = false;
  jcp_ = JcpFunctionTable{};
  jcp_module_.Reset();
}

bool CNVIPRGApp::InitInstance(const std::u16string& command_text) {
  if (!ParseCommandLine(command_text)) {
    ZEL_TRACE_MSG("CNVIPRGApp::InitInstance", "the registry module does not load");
    return false;
  }
  if (!WaitForSharedMemory()) {
    End();
    return false;
  }
  // Without this flag no thread is started and the run goes straight to End.
  if (line_.flags & kShowPreview) StartPreview();
  // The thread object goes before the shared memory: the window's callbacks
  // use it to the end.
  if (thread_.joinable()) thread_.join();
  End();
  return false;
}

}  // namespace previewhost
