/*
 * Prints one image repeatedly as a single SDK task and reports how that task ended. SdkOpen comes
 * first, since it registers the progress callback and picks the paper kind that SdkPrintTask
 * passes on. SdkPrintTask then makes its task the one being followed, and SdkWaitTaskPrinted
 * sleeps until the callback records that task's end. Only one task is followed at a time.
 */
#include "bench/ordersdk_page_sdk.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ordersdk/order_sdk.h"
#include "platform/text.h"

namespace pagebench {
namespace {

constexpr int kDpi = 360;
constexpr std::uint32_t kPrintable = 0x10;

// mu guards task and end_type; an end_type of -1 means that the task has not ended.
struct Progress {
  std::mutex mu;
  std::condition_variable cv;
  std::uint32_t task = 0;
  int end_type = -1;
};
Progress g_progress;
int g_paper_kind = ZELPaperKind_Unknown;

// Notices for single pages are dropped. A late end notice of an earlier task wakes the waiter but
// leaves end_type alone, as the task numbers differ.
int OnProgress(std::uint32_t, std::uint32_t task, std::uint32_t page, std::int32_t type, void*) {
  if (page != 0 ||
      (type != ZELProgress_TaskPrinted && type != ZELProgress_TaskCanceled && type != ZELProgress_TaskAbnormal))
    return 0;
  std::lock_guard lk(g_progress.mu);
  if (task == g_progress.task) g_progress.end_type = type;
  g_progress.cv.notify_all();
  return 0;
}

}  // namespace

bool SdkOpen(std::uint32_t printer, std::chrono::seconds limit, std::string* why) {
  if (ZELAPI_Initialize() != 0) return (*why = "ZELAPI_Initialize failed", false);
  // The status monitor follows the printer once a client opens it while
  // its control PC is reachable: opened again until it is printable.
  const auto end = std::chrono::steady_clock::now() + limit;
  for (std::uint32_t state = 0;;) {
    ZELAPI_ClosePrinter(printer);
    if (ZELAPI_OpenPrinter(printer, &OnProgress, nullptr, nullptr) == 0 &&
        ZELAPI_GetPrinterInfo(printer, ZELTag_PrinterStatus_Status, sizeof state, &state) == 0 &&
        (state & kPrintable) != 0)
      break;
    if (std::chrono::steady_clock::now() > end) return (*why = "the printer did not become printable", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::int32_t initial[40] = {};
  if (ZELAPI_GetPrinterInfo(printer, ZELTag_PrinterInitialInfo, sizeof initial, initial) != 0)
    return (*why = "information 1100 failed", false);
  // Takes the first known kind among the first eight entries; if there is none, the kind stays
  // unknown and opening still succeeds.
  for (int i = 0; i < 8 && g_paper_kind == ZELPaperKind_Unknown; ++i)
    if (initial[i] != ZELPaperKind_Unknown) g_paper_kind = initial[i];
  return true;
}

int SdkPrintTask(std::uint32_t printer, const std::string& image, int width, int height, int paper_width, int pages) {
  std::uint32_t task = 0;
  int rc = ZELAPI_BeginTask(printer, &task);
  if (rc != 0) return rc;
  {
    std::lock_guard lk(g_progress.mu);
    // Set before the first page is sent, so the task's end cannot be missed or mistaken for the
    // previous one's.
    g_progress.task = task;
    g_progress.end_type = -1;
  }
  const std::u16string name = zel::ToUtf16(image);
  const SZELSize pix{width, height};
  // A paper width of 2154 pixels gives (2154 * 254 + 180) / 360 = 1520 tenths, or 152 mm; adding
  // half the divisor rounds to nearest.
  const SZELSize paper{paper_width, height};
  // The "millimetre" size in the printer record's unit, tenths of a millimetre.
  const SZELSize tenths{(paper_width * 254 + kDpi / 2) / kDpi, (height * 254 + kDpi / 2) / kDpi};
  const SZELRect rect{0, 0, paper_width, height};
  for (int n = 0; n < pages && rc == 0; ++n) {
    std::uint32_t page = 0;
    rc = ZELAPI_Print(printer, task, 0, name.c_str(), 0, 1, 0, g_paper_kind, 1, kDpi, &pix, &tenths, &paper, &rect, 0, 0,
                      -1, u"", u"", 0, 127, &page);
  }
  // The task is ended even after a refused page, then cancelled; the page's error takes precedence
  // over EndTask's result.
  const int end = ZELAPI_EndTask(printer, 0, task);
  if (rc != 0) ZELAPI_CancelPrint(printer, task);
  return rc != 0 ? rc : end;
}

// Returns at once if the end is already recorded. A cancelled or abnormal end also stops the wait,
// but gives false like a timeout.
bool SdkWaitTaskPrinted(std::chrono::seconds limit) {
  std::unique_lock lk(g_progress.mu);
  return g_progress.cv.wait_for(lk, limit, [] { return g_progress.end_type >= 0; }) &&
         g_progress.end_type == ZELProgress_TaskPrinted;
}

void SdkClose() { ZELAPI_Terminate(); }

}  // namespace pagebench
