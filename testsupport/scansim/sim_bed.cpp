/*
 * Puts simulated beds behind the scan broker's bed source interface. The factory reads the
 * folder's control file and builds a source from it; the source answers device calls with the
 * failures set there, renders a page file through the print and scan models, and writes the truth
 * file when a scan finishes. The settings are constant once the source is built, so only the busy
 * counters change, and a mutex guards them.
 */
#include "testsupport/scansim/sim_bed.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "scancorrect/scanbroker/scan_bed.h"
#include "testsupport/scansim/scan_page.h"

namespace scansim {
namespace {

using scanbroker::BedScanRequest;

// Only the names listed here are read from [Fail], so an operation must be added here before it
// can be made to fail. CreateControl is answered by the factory, before there is a source.
constexpr const char* kOperations[] = {"InitDevice", "ClaimDevice", "FeedPaper",   "ClearPaper",
                                       "Scan",       "StopScan",    "GetProperty", "SetProperty",
                                       "GetCapabilityCurrent", "CreateControl"};

class SimBedSource final : public scanbroker::IBedSource {
 public:
  SimBedSource(std::filesystem::path folder, SimBed bed) : folder_(std::move(folder)), bed_(std::move(bed)) {}

  // Busy for the first calls, then the code the control file names.
  std::uint32_t Intercept(const char* op) override {
    std::lock_guard lock(mu_);
    // One count is shared by all operations and comes before their codes: with BusyCalls=2 the
    // first two calls are answered busy whatever they are, and a failure code shows from the third
    // on.
    if (busy_left_ > 0) {
      --busy_left_;
      return scanbroker::kErrBusy;
    }
    const auto it = bed_.fail.find(op);
    return it == bed_.fail.end() ? scanbroker::kOk : it->second;
  }
  std::uint32_t ScanStarting(std::uint32_t number) override {
    std::lock_guard lock(mu_);
    // With Busy=2 the first two starts of this scan number are answered busy and the third goes
    // through. The count is not reset, so later starts of the same number are not held up again.
    if (busy_answers_[number] < Scan(number).busy) {
      ++busy_answers_[number];
      return scanbroker::kErrBusy;
    }
    return scanbroker::kOk;
  }
  std::uint32_t ReadBack(std::uint32_t property, std::uint32_t value) override {
    // Every property other than the X resolution gets the Y value read back.
    const std::uint32_t back = property == scanbroker::kPropResX ? bed_.read_back_x : bed_.read_back_y;
    return back != 0 ? back : value;
  }

  std::uint32_t Render(const BedScanRequest& r, scanbroker::BedProgress progress, void* context,
                       std::vector<std::uint8_t>* pixels) override {
    const SimBedScan scan = Scan(r.number);
    GreyPage page;
    if (!LoadPage(r.page.string(), r.page_dpi, &page)) return scanbroker::kErrFile;
    // The print errors go in first, because the scanner sees the page as it was printed.
    if (!scan.print.IsIdentity()) page = ApplyPrintModel(page, scan.print);
    Progress p{this, progress, context};
    *pixels = ScanPage(page, scan.model, ScanDpi(r.dpi_x, r.dpi_y), {r.left, r.top, r.right, r.bottom},
                       &Progress::Report, &p);
    // An injected error stops the scan as well and leaves the picture empty, so it has to be
    // tested before the empty picture, or its own code would be lost.
    if (p.error != 0) return p.error;
    if (pixels->empty()) return scanbroker::kErrGeneral;  // stopped
    // The picture is complete by now, but the last per cent is reported again and again until the
    // caller stops the scan.
    if (bed_.never_finish) {
      while (progress(context, p.last)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return scanbroker::kErrGeneral;
    }
    return scanbroker::kOk;
  }

  // The truth is in place before the picture.
  bool Finishing(const BedScanRequest& r) override {
    const SimBedScan scan = Scan(r.number);
    const ScanDpi dpi(r.dpi_x, r.dpi_y);
    const std::string text = TruthText(scan.model, r.page_dpi, dpi, {r.left, r.top, r.right, r.bottom}) +
                             PrintTruthText(scan.print);
    const auto truth = folder_ / ("truth_" + std::to_string(r.number) + ".txt");
    // The text is written under another name and renamed when complete, so a reader never finds
    // half a truth file under the final name.
    const std::string part = truth.string() + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may only reach the file on closing, so a failed close counts as a failed
    // write.
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    ok = ok && std::rename(part.c_str(), truth.c_str()) == 0;
    if (!ok) ::unlink(part.c_str());
    return ok;
  }

 private:
  // The control's progress, failing at the control file's per cent.
  struct Progress {
    SimBedSource* self;
    scanbroker::BedProgress progress;
    void* context;
    std::uint32_t last = 0;
    std::uint32_t error = 0;
    static bool Report(void* p, std::uint32_t percent) {
      auto* s = static_cast<Progress*>(p);
      const SimBed& bed = s->self->bed_;
      // From the set per cent on, the caller is first asked again with the last value reported,
      // and a stop from it wins over the error. With ErrorAtPercent=50 and reports at 40 and 60,
      // the caller sees 40 twice and never 60.
      if (bed.error_at_percent != 0 && percent >= bed.error_at_percent) {
        if (!s->progress(s->context, s->last)) return false;  // stopped first
        s->error = bed.error_code != 0 ? bed.error_code : scanbroker::kErrGeneral;
        return false;
      }
      s->last = percent;
      return s->progress(s->context, percent);
    }
  };

  // A scan number without a section gets the default models and no busy answers.
  SimBedScan Scan(std::uint32_t number) const {
    const auto it = bed_.scans.find(number);
    return it == bed_.scans.end() ? SimBedScan{} : it->second;
  }

  const std::filesystem::path folder_;
  const SimBed bed_;
  std::mutex mu_;
  // Initialised from bed_, so it must stay declared after it.
  std::uint32_t busy_left_ = bed_.busy_calls;
  std::map<std::uint32_t, std::uint32_t> busy_answers_;  // per scan number
};

}  // namespace

std::optional<SimBed> LoadSimBed(const std::filesystem::path& folder) {
  const auto file = folder / "scanbed.ini";
  std::error_code ec;
  // The error code overload makes a folder that cannot be examined count as one without a control
  // file, instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  scanbroker::BedReader r(file);
  SimBed c;
  r.U32("Bed", "ReadBackResX", &c.read_back_x);
  r.U32("Bed", "ReadBackResY", &c.read_back_y);
  for (const char* op : kOperations) {
    std::uint32_t code = 0;
    r.U32("Fail", op, &code);
    // A code of 0 is the same as no entry, so the map holds real failures only.
    if (code != 0) c.fail[op] = code;
  }
  r.U32("Fail", "BusyCalls", &c.busy_calls);
  r.U32("Fail", "ErrorAtPercent", &c.error_at_percent);
  r.U32("Fail", "ErrorCode", &c.error_code);
  std::uint32_t never = 0;
  r.U32("Fail", "NeverFinish", &never);
  c.never_finish = never != 0;
  for (const auto& [n, section] : r.ScanSections()) {
    const char* s = section.c_str();
    SimBedScan scan;
    r.U32(s, "Busy", &scan.busy);
    auto& m = scan.model;
    r.Double(s, "Skew", &m.skew_deg);
    r.Double(s, "ScaleX", &m.scale_x);
    r.Double(s, "ScaleY", &m.scale_y);
    r.Double(s, "OffsetX", &m.offset_x_mm);
    r.Double(s, "OffsetY", &m.offset_y_mm);
    r.Double(s, "Travel", &m.travel_amplitude);
    r.Double(s, "TravelPeriod", &m.travel_period_mm);
    r.Double(s, "Lamp", &m.lamp_shading);
    r.Double(s, "BedWidth", &m.bed_width_mm);
    r.Double(s, "Noise", &m.noise_sigma);
    r.U32(s, "Dust", &m.dust_count);
    r.Double(s, "DustRadius", &m.dust_radius_px);
    r.U32(s, "Seed", &m.seed);
    r.List(s, "HeadGain", &scan.print.head_gain);
    r.Double(s, "Feed", &scan.print.feed_constant);
    r.U32(s, "DivisionRows", &scan.print.division_rows);
    r.List(s, "DivisionShift", &scan.print.division_shift);
    // One scan section out of range rejects the whole control file. The scales must be positive,
    // as the inverse map has to undo them.
    if (m.scale_x <= 0 || m.scale_y <= 0 || m.dust_count > 100000 || m.dust_radius_px > 1000) return std::nullopt;
    c.scans[n] = scan;
  }
  if (!r.ok()) return std::nullopt;
  return c;
}

// A missing and a broken control file both answer kErrNoDevice. The source is set only on success,
// and running out of memory becomes a code instead of an exception that leaves the factory.
std::uint32_t MakeSimBedSource(const std::filesystem::path& folder,
                               std::unique_ptr<scanbroker::IBedSource>* source) try {
  auto bed = LoadSimBed(folder);
  if (!bed) return scanbroker::kErrNoDevice;
  if (const auto it = bed->fail.find("CreateControl"); it != bed->fail.end()) return it->second;
  source->reset(new SimBedSource(folder, std::move(*bed)));
  return scanbroker::kOk;
} catch (const std::bad_alloc&) {
  return scanbroker::kErrNoMemory;
}

void UseSimulatedScanBeds() { scanbroker::SetBedSourceFactory(&MakeSimBedSource); }

}  // namespace scansim
