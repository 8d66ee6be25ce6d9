#include "scancorrect/scanbroker/scan_broker.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "scancorrect/scanbroker/scan_bed.h"
#include "testsupport/scansim/scan_page.h"

namespace scanbroker {
namespace {

constexpr std::size_t kMaxPath = 4096;
// The largest picture a scan makes (2 GB of grey pixels).
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 31;

class BedControl final : public IScannerControl {
 public:
  BedControl(std::filesystem::path folder, BedConfig config) : folder_(std::move(folder)), cfg_(std::move(config)) {}
  ~BedControl() { StopWorker(); }

  std::uint32_t Reserved0() override { return kErrNotSupported; }
  std::uint32_t Reserved1() override { return kErrNotSupported; }
  std::uint32_t Reserved7() override { return kErrNotSupported; }
  std::uint32_t Reserved10() override { return kErrNotSupported; }
  std::uint32_t Reserved13() override { return kErrNotSupported; }

  std::uint32_t InitDevice(EventCallback callback, std::uintptr_t context) override {
    if (auto code = Injected("InitDevice")) return code;
    if (callback == nullptr) return kErrBadValue;
    std::lock_guard lock(mu_);
    callback_ = callback;
    context_ = context;
    return kOk;
  }
  std::uint32_t ClaimDevice() override {
    if (auto code = Injected("ClaimDevice")) return code;
    std::lock_guard lock(mu_);
    if (callback_ == nullptr) return kErrNotClaimed;
    claimed_ = true;
    return kOk;
  }
  void Release() override {
    StopWorker();
    std::lock_guard lock(mu_);
    claimed_ = false;
  }
  std::uint32_t FeedPaper() override { return PaperStep("FeedPaper"); }
  std::uint32_t ClearPaper() override { return PaperStep("ClearPaper"); }

  std::uint32_t Scan(std::uint32_t number, const char* path, std::int32_t left, std::int32_t top,
                     std::int32_t right, std::int32_t bottom) override {
    if (auto code = Injected("Scan")) return code;
    if (path == nullptr) return kErrBadValue;
    const std::size_t len = strnlen(path, kMaxPath);
    if (len == 0 || len >= kMaxPath) return kErrBadValue;
    if (right <= left || bottom <= top) return kErrBadValue;
    const std::int64_t w = std::int64_t(right) - left, h = std::int64_t(bottom) - top;
    if (w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) return kErrNoMemory;
    std::unique_lock lock(mu_);
    if (!claimed_) return kErrNotClaimed;
    // Busy while a scan runs, also when asked from the scan's own thread.
    if (running_ || (worker_.joinable() && worker_.get_id() == std::this_thread::get_id())) return kErrBusy;
    const auto it = cfg_.scans.find(number);
    if (it == cfg_.scans.end()) return kErrFile;
    if (busy_answers_[number] < it->second.busy) {
      ++busy_answers_[number];
      return kErrBusy;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder_ / it->second.page, ec)) return kErrFile;
    Job job{number, std::string(path, len), {left, top, right, bottom}, it->second, res_x_, res_y_};
    lock.unlock();
    StopWorker();  // joins a finished worker
    lock.lock();
    running_ = true;
    stop_ = false;
    try {
      worker_ = std::thread(&BedControl::Run, this, std::move(job));
    } catch (const std::exception&) {
      running_ = false;
      return kErrGeneral;
    }
    return kOk;
  }
  std::uint32_t StopScan() override {
    if (auto code = Injected("StopScan")) return code;
    StopWorker();
    return kOk;
  }

  std::uint32_t GetProperty(std::uint32_t property, std::uint32_t* value) override {
    if (auto code = Injected("GetProperty")) return code;
    if (value == nullptr) return kErrBadValue;
    std::lock_guard lock(mu_);
    switch (property) {
      case kPropMedia: *value = media_; return kOk;
      case kPropPixelType: *value = pixel_type_; return kOk;
      case kPropResX: *value = res_x_; return kOk;
      case kPropResY: *value = res_y_; return kOk;
      case kPropResXMin: *value = cfg_.res_x_min; return kOk;
      case kPropResXMax: *value = cfg_.res_x_max; return kOk;
      case kPropResYMin: *value = cfg_.res_y_min; return kOk;
      case kPropResYMax: *value = cfg_.res_y_max; return kOk;
      case kPropSource: *value = source_; return kOk;
      case kPropSourceState: *value = cfg_.source_state; return kOk;
      default: return kErrNotSupported;
    }
  }
  std::uint32_t SetProperty(std::uint32_t property, std::uint32_t value, std::uint32_t) override {
    if (auto code = Injected("SetProperty")) return code;
    std::lock_guard lock(mu_);
    switch (property) {
      case kPropMedia:
        if (value != 1 && value != 2) return kErrBadValue;
        media_ = value;
        return kOk;
      case kPropPixelType:
        if (value > 2) return kErrBadValue;
        pixel_type_ = value;
        return kOk;
      case kPropResX:
        if (value < cfg_.res_x_min || value > cfg_.res_x_max) return kErrOutOfRange;
        res_x_ = cfg_.read_back_x != 0 ? cfg_.read_back_x : value;
        return kOk;
      case kPropResY:
        if (value < cfg_.res_y_min || value > cfg_.res_y_max) return kErrOutOfRange;
        res_y_ = cfg_.read_back_y != 0 ? cfg_.read_back_y : value;
        return kOk;
      case kPropSource:
        if (value == 0 || (value & (value - 1)) != 0 || (value & cfg_.sources) == 0) return kErrBadValue;
        source_ = value;
        return kOk;
      default: return kErrNotSupported;
    }
  }
  std::uint32_t GetCapabilityCurrent(std::uint32_t property, std::uint32_t* value) override {
    if (auto code = Injected("GetCapabilityCurrent")) return code;
    if (value == nullptr) return kErrBadValue;
    if (property == kPropSource) {
      *value = cfg_.sources;
      return kOk;
    }
    return GetProperty(property, value);
  }

 private:
  struct Job {
    std::uint32_t number;
    std::string path;
    scansim::ScanArea area;
    BedScan scan;
    std::uint32_t dpi_x;
    std::uint32_t dpi_y;
  };

  // An injected failure of the operation: busy for the first calls, then
  // the code the control file names.
  std::uint32_t Injected(const char* op) {
    std::lock_guard lock(mu_);
    if (busy_left_ > 0) {
      --busy_left_;
      return kErrBusy;
    }
    const auto it = cfg_.fail.find(op);
    return it == cfg_.fail.end() ? kOk : it->second;
  }

  std::uint32_t PaperStep(const char* op) {
    if (auto code = Injected(op)) return code;
    std::lock_guard lock(mu_);
    return claimed_ ? kOk : kErrNotClaimed;
  }

  void Event(std::uint32_t event, std::uint32_t value) {
    EventCallback cb;
    std::uintptr_t ctx;
    {
      std::lock_guard lock(mu_);
      cb = callback_;
      ctx = context_;
    }
    if (cb != nullptr) cb(event, value, 0, 0, 0, ctx);
  }

  static bool OnRows(void* self, std::uint32_t percent) {
    auto* c = static_cast<BedControl*>(self);
    if (c->stop_.load()) return false;
    if (c->cfg_.error_at_percent != 0 && percent >= c->cfg_.error_at_percent) {
      c->error_ = c->cfg_.error_code != 0 ? c->cfg_.error_code : kErrGeneral;
      return false;
    }
    if (percent > c->sent_percent_) {
      c->sent_percent_ = percent;
      c->Event(kEventProgress, percent);
    }
    return true;
  }

  void Run(Job job) {
    try {
      ScanJob(job);
    } catch (const std::bad_alloc&) {
      End(kEventError, kErrNoMemory);
    }
  }

  void ScanJob(const Job& job) {
    sent_percent_ = 0;
    error_ = kOk;
    const double page_dpi = job.scan.page_dpi > 0 ? job.scan.page_dpi : job.dpi_x;
    scansim::GreyPage page;
    if (!scansim::LoadPage((folder_ / job.scan.page).string(), page_dpi, &page)) return End(kEventError, kErrFile);
    if (!job.scan.print.IsIdentity()) page = scansim::ApplyPrintModel(page, job.scan.print);
    const scansim::ScanDpi dpi(job.dpi_x, job.dpi_y);
    const auto pixels = scansim::ScanPage(page, job.scan.model, dpi, job.area, &BedControl::OnRows, this);
    if (error_ != kOk) return End(kEventError, error_);
    if (stop_.load()) return End(0, 0);
    if (cfg_.never_finish) {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stop_.load(); });
      running_ = false;
      return;
    }
    const auto w = std::uint32_t(job.area.right - job.area.left);
    const auto h = std::uint32_t(job.area.bottom - job.area.top);
    const std::string part = job.path + ".part";
    const auto truth = folder_ / ("truth_" + std::to_string(job.number) + ".txt");
    const std::string text = scansim::TruthText(job.scan.model, page_dpi, dpi, job.area) +
                             scansim::PrintTruthText(job.scan.print);
    bool ok = pixels.size() == std::size_t(w) * h && scansim::SaveGrey(part, w, h, pixels);
    if (ok) {
      std::FILE* f = std::fopen((truth.string() + ".part").c_str(), "wb");
      ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
      if (f != nullptr && std::fclose(f) != 0) ok = false;
      ok = ok && std::rename((truth.string() + ".part").c_str(), truth.c_str()) == 0;
    }
    ok = ok && std::rename(part.c_str(), job.path.c_str()) == 0;
    if (!ok) {
      ::unlink(part.c_str());
      return End(kEventError, kErrFile);
    }
    End(kEventFinished, 0);
  }

  // The scan is over: a new one may start as soon as its last event is out.
  // A stopped scan sends nothing.
  void End(std::uint32_t event, std::uint32_t value) {
    bool stopped;
    {
      std::lock_guard lock(mu_);
      stopped = stop_.load();
      running_ = false;
    }
    if (!stopped && event != 0) Event(event, value);
  }

  void StopWorker() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  }

  const std::filesystem::path folder_;
  const BedConfig cfg_;
  std::mutex mu_;
  std::condition_variable cv_;
  EventCallback callback_ = nullptr;
  std::uintptr_t context_ = 0;
  bool claimed_ = false;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::uint32_t busy_left_ = cfg_.busy_calls;
  std::map<std::uint32_t, std::uint32_t> busy_answers_;  // per scan number
  std::uint32_t media_ = 2, pixel_type_ = 2;
  std::uint32_t res_x_ = 300, res_y_ = 300;
  std::uint32_t source_ = 0x1;
  std::uint32_t sent_percent_ = 0;
  std::uint32_t error_ = kOk;  // of the running scan, set by its thread
};

}  // namespace

CScannerManager::CScannerManager() = default;
CScannerManager::~CScannerManager() = default;

std::uint32_t CScannerManager::CreateControl(const char* device_name, IScannerControl** control) try {
  if (control == nullptr) return kErrBadValue;
  *control = nullptr;
  const auto folder = BedFolder(device_name);
  if (!folder) return kErrNoDevice;
  auto cfg = LoadBedConfig(*folder);
  if (!cfg) return kErrNoDevice;
  if (const auto it = cfg->fail.find("CreateControl"); it != cfg->fail.end()) return it->second;
  auto* c = new (std::nothrow) BedControl(*folder, std::move(*cfg));
  if (c == nullptr) return kErrNoMemory;
  *control = c;
  return kOk;
} catch (const std::bad_alloc&) {
  return kErrNoMemory;
}

std::uint32_t CScannerManager::DestroyControl(IScannerControl* control) {
  if (control == nullptr) return kErrBadValue;
  delete static_cast<BedControl*>(control);
  return kOk;
}

}  // namespace scanbroker
