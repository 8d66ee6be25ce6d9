#include "scancorrect/scanbroker/scan_broker.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "scancorrect/scanbroker/bed_picture.h"
#include "scancorrect/scanbroker/bed_source.h"
#include "scancorrect/scanbroker/scan_bed.h"

namespace scanbroker {
namespace {

constexpr std::size_t kMaxPath = 4096;
// The largest picture a scan makes (2 GB of grey pixels).
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 31;

class BedControl final : public IScannerControl {
 public:
  BedControl(std::filesystem::path folder, BedConfig config, std::unique_ptr<IBedSource> source)
      : folder_(std::move(folder)), cfg_(std::move(config)), bed_(std::move(source)) {}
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
    if (auto code = bed_->ScanStarting(number)) return code;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder_ / it->second.page, ec)) return kErrFile;
    BedScanRequest request;
    request.number = number;
    request.page = folder_ / it->second.page;
    request.page_dpi = it->second.page_dpi > 0 ? it->second.page_dpi : res_x_;
    request.dpi_x = res_x_;
    request.dpi_y = res_y_;
    request.left = left;
    request.top = top;
    request.right = right;
    request.bottom = bottom;
    Job job{std::string(path, len), request};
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
        res_x_ = bed_->ReadBack(property, value);
        return kOk;
      case kPropResY:
        if (value < cfg_.res_y_min || value > cfg_.res_y_max) return kErrOutOfRange;
        res_y_ = bed_->ReadBack(property, value);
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
    std::string path;
    BedScanRequest request;
  };

  // The source's answer in place of the operation, or 0.
  std::uint32_t Injected(const char* op) { return bed_->Intercept(op); }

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
    const BedScanRequest& r = job.request;
    std::vector<std::uint8_t> pixels;
    const std::uint32_t code = bed_->Render(r, &BedControl::OnRows, this, &pixels);
    if (stop_.load()) return End(0, 0);
    if (code != kOk) return End(kEventError, code);
    const auto w = std::uint32_t(r.right - r.left);
    const auto h = std::uint32_t(r.bottom - r.top);
    const std::string part = job.path + ".part";
    bool ok = pixels.size() == std::size_t(w) * h && WriteGreyPicture(part, w, h, pixels);
    ok = ok && bed_->Finishing(r);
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
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  }

  const std::filesystem::path folder_;
  const BedConfig cfg_;
  const std::unique_ptr<IBedSource> bed_;  // where the pictures come from
  std::mutex mu_;
  EventCallback callback_ = nullptr;
  std::uintptr_t context_ = 0;
  bool claimed_ = false;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::uint32_t media_ = 2, pixel_type_ = 2;
  std::uint32_t res_x_ = 300, res_y_ = 300;
  std::uint32_t source_ = 0x1;
  std::uint32_t sent_percent_ = 0;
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
  std::unique_ptr<IBedSource> source;
  if (const std::uint32_t code = MakeBedSource(*folder, &source)) return code;
  if (!source) return kErrNoMemory;
  auto* c = new (std::nothrow) BedControl(*folder, std::move(*cfg), std::move(source));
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
