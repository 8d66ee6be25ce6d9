#pragma once
// CNVIPRGApp: the preview host of one job. Its start parses the command
// line, waits for the job's shared memory, runs the preview window's module
// on a thread of its own, feeds the window the documents and pages the
// producer publishes, hands the window's answer back and ends.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/support/preview_module_abi.h"
#include "driver/support/registry_module.h"
#include "platform/module_loader.h"
#include "previewhost/command_line.h"
#include "previewhost/path_block.h"
#include "previewhost/preview_memory.h"

namespace previewhost {

inline constexpr std::int32_t kStillActive = 259;
inline constexpr std::int32_t kThreadEnded = -260;

// The job controller's eighteen preview functions, bound by name.
struct JcpFunctionTable {
  void* (*init)(const void* paths) = nullptr;
  void (*free)(void* h) = nullptr;
  std::uint32_t (*analyze_page)(void* h, const char16_t* path) = nullptr;
  int (*get_page_data)(void* h, std::uint32_t page, void* data) = nullptr;
  int (*get_object_count)(...) = nullptr;
  int (*get_object_list)(void* h, std::uint32_t page, void* list) = nullptr;
  int (*get_object)(...) = nullptr;
  int (*set_object)(...) = nullptr;
  int (*get_watermark)(void* h, void* record) = nullptr;
  int (*set_watermark)(void* h, const void* record) = nullptr;
  int (*get_page_print)(void* h, std::uint32_t page, std::int32_t* value) = nullptr;
  int (*set_page_print)(void* h, std::uint32_t page, std::int32_t value) = nullptr;
  int (*render_rect)(void* h, std::uint32_t page, const void* target, void* unread, std::int32_t x, std::int32_t y,
                     float scale) = nullptr;
  void (*cancel_render)(void* h) = nullptr;
  int (*get_render_progress)(void* h, std::uint32_t* pair) = nullptr;
  int (*duplicate_handle)(void* h, void** copy) = nullptr;
  int (*render_rect_ex)(void* h, std::uint32_t page, const void* target, void* unread, std::int32_t* rect,
                        float scale, std::int32_t e) = nullptr;
  int (*get_page_data2)(void* h, std::uint32_t page, void* data, void* binding) = nullptr;
};
static_assert(sizeof(JcpFunctionTable) == 144);

// Binds the table from a loaded module: every name but JCPGetPageData2.
bool BindJcpFunctions(const zel::LoadedModule& module, JcpFunctionTable* table);

// The window's rectangle on a monitor other than the primary one: moved by
// the work area's left and top, three quarters of its size, kept inside.
struct PlaceRect {
  std::int32_t left, top, right, bottom;
};
PlaceRect PlaceOnMonitor(const PlaceRect& window, const PlaceRect& work_area, bool primary);

// The preview start's hand-over from the preview thread to the main thread.
class CNVEvent {
 public:
  void Signal(bool window_created);
  // False when the wait failed; *window_created the flag.
  bool Wait(bool* window_created);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool signaled_ = false;
  bool created_ = false;
};

// The spooler's view of the job: the printer opens and the job exists.
bool IsJobPresent(const std::u16string& printer, std::uint32_t job_id);
// True on an NT system above version 4 (the "Global\" form of names).
bool IsTerminalServer();

class CNVIPRGApp {
 public:
  CNVIPRGApp();
  ~CNVIPRGApp();
  CNVIPRGApp(const CNVIPRGApp&) = delete;
  CNVIPRGApp& operator=(const CNVIPRGApp&) = delete;

  // The whole run for the text after the program name; false always (no
  // message loop of the host's own follows).
  bool InitInstance(const std::u16string& command_text);

  // The host of the running process, for the window's callbacks.
  static CNVIPRGApp* Current();

  // What the callbacks use.
  const PreviewCommandLine& Line() const { return line_; }
  const PreviewPathBlock& Paths() const { return paths_; }
  CNVPreviewMemory* Memory() { return memory_.get(); }
  CAUDFWrapper& Registry() { return registry_; }
  const JcpFunctionTable* Jcp() const { return jcp_bound_ ? &jcp_ : nullptr; }
  std::uint32_t ConsumedPages() const { return consumed_.load(); }
  // A copy of the handle list, or one handle (null when none).
  std::vector<void*> Handles();
  void* Handle(std::size_t index);
  // Function 9: empties the list under its lock, then frees the handles.
  void ReleaseHandles();

 private:
  bool ParseCommandLine(const std::u16string& text);
  bool WaitForSharedMemory();
  void StartPreview();
  void Supervise();
  void ConsumePages();
  void Announce(std::uint32_t count);
  void PostFinal();
  void End();
  void PreviewThreadProc(CNVEvent* event);

  PreviewCommandLine line_;
  PreviewPathBlock paths_;
  std::uint32_t dll_version_ = 0;
  std::atomic<void*> window_{nullptr};
  std::thread thread_;
  std::atomic<std::int32_t> thread_exit_{kThreadEnded};
  zel::LoadedModule jcp_module_;
  JcpFunctionTable jcp_{};
  bool jcp_bound_ = false;
  char16_t init_paths_[4][zel::drv::kPathBlockChars] = {};
  std::mutex list_lock_;
  std::vector<void*> handles_;
  std::atomic<std::uint32_t> consumed_{0};
  std::uint32_t announced_ = 0;
  std::uint32_t since_announce_ = 0;  // P
  std::int32_t grouping_ = 0;         // G of the current document
  bool final_posted_ = false;
  bool finished_seen_ = false;
  CAUDFWrapper registry_;
  std::unique_ptr<CNVPreviewMemory> memory_;
};

}  // namespace previewhost
