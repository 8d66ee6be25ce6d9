// A caller's settings record, command record or document settings record,
// from the input, through the settings API's export bodies on a printer of
// the staged QM-8200 model: every call answers one of the API's codes, a
// refused settings record leaves the instance's settings as they were, and
// nothing is written past the records given.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settingsapi/instance/pic_frame.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/root_state.h"

namespace {

namespace pic = zel::pic;

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kFill = 0xA5;
constexpr std::int32_t kSizes[] = {1040, 2064, 1032, 1040, 2064, 1024, 16};

zel::fuzz::RootState& SetUp() {
  static zel::fuzz::RootState state;
  return state;
}

// The printer's stored settings record, as the driver writes it when its
// defaults are set: the driver's own built-in defaults for the printer.
// Every settings object made for the printer then starts from the stored
// record, as on a printer whose defaults were ever set, instead of
// building the same defaults again.
void StoreDefaults() {
  zel::spooler::PrinterHandle printer = 0;
  FUZZ_CHECK(zel::spooler::OpenPrinter(u"QM-8200 Photos", &printer) && printer);
  {
    CData data(nullptr, printer, nullptr, nullptr);
    FUZZ_CHECK(data.WritePrinterRecord(data.CDevMode::GetRecord(), kDevModeSize) == 1);
  }
  zel::spooler::ClosePrinter(printer);
}

void WarmUp() {
  pic::InstanceRecord record{};
  if (pic::CreateInstance(&record, 2600, pic::kSettingsInstance) != 0) return;
  std::uint8_t printer[272] = {};
  if (pic::PrinterSpecifiesW(&record, printer, u"QM-8200 Photos") == 0) {
    std::int32_t size = 0;
    pic::GetDevMode(&record, nullptr, &size, false);
    pic::SettingsRecordW settings{};
    pic::GetDataW(&record, nullptr, &settings);
  }
  pic::DisposeInstance(&record);
}

// The driver package and the model's data, installed once for the process.
bool Installed() {
  static const bool ready = [] {
    zel::fuzz::Root();
    zel::test::DriverPackage package;
    if (!zel::test::InstallDriverPackage(u"QM-8200 Photos",
                                         std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines,
                                         &package))
      return false;
    zel::test::CopyIntoPackage(package, {"DriverUiText64.res"});
    std::ifstream in(zel::fuzz::SourceDir() / "data/driver/QM8200.model");
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zel::drv::ModelDataFile file;
    std::string error;
    if (!zel::drv::BuildModelData(model, &file, &error)) return false;
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    // A first printer made before the root is taken: what any binding
    // leaves (the model files folder and its recorded path, the user paper
    // and watermark files) is there for every input, which then restores
    // only what it changed itself.
    StoreDefaults();
    WarmUp();
    SetUp().Take();
    return true;
  }();
  return ready;
}

// An instance made and bound to the printer for one input, disposed after
// it: nothing an input sets reaches the next, so a kept input replays alone.
class Bound {
 public:
  Bound() {
    std::uint8_t printer[272] = {};
    ok_ = Installed() && pic::CreateInstance(&record_, 2600, pic::kSettingsInstance) == 0;
    made_ = ok_;
    ok_ = ok_ && pic::PrinterSpecifiesW(&record_, printer, u"QM-8200 Photos") == 0;
  }
  ~Bound() {
    if (made_) pic::DisposeInstance(&record_);
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  pic::InstanceRecord* get() { return ok_ ? &record_ : nullptr; }

 private:
  pic::InstanceRecord record_{};
  bool made_ = false, ok_ = false;
};

bool KnownCode(std::int32_t rc) {
  static constexpr std::int32_t kCodes[] = {0, 4, 5, 6, 8, 10, 13, 14, 15, 19};
  return std::find(std::begin(kCodes), std::end(kCodes), rc) != std::end(kCodes);
}

bool Untouched(const std::uint8_t* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == kFill; });
}

std::vector<std::uint8_t> CurrentDevMode(pic::InstanceRecord* record, bool ansi) {
  std::int32_t size = 0;
  FUZZ_CHECK(pic::GetDevMode(record, nullptr, &size, ansi) == 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  FUZZ_CHECK(pic::GetDevMode(record, bytes.data(), &size, ansi) == 0);
  return bytes;
}

// Input bytes over the record from its start, at most its size.
void Overlay(std::vector<std::uint8_t>* bytes, std::size_t at, const std::uint8_t* data, std::size_t size) {
  if (at >= bytes->size()) return;
  std::memcpy(bytes->data() + at, data, std::min(size, bytes->size() - at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  // Declared before the instance, so it runs after its disposal: what the
  // calls stored goes.
  struct Restore {
    ~Restore() { SetUp().Restore(); }
  } restore;
  Bound bound;
  pic::InstanceRecord* record = bound.get();
  FUZZ_CHECK(record != nullptr);
  const std::uint8_t op = data[0] % 3, arg = data[1];
  data += 2;
  size -= 2;
  if (op == 0) {
    // A settings record over the current one.
    std::vector<std::uint8_t> settings(sizeof(pic::SettingsRecordW) + kGuard, kFill);
    pic::SettingsRecordW before{};
    FUZZ_CHECK(pic::GetDataW(record, nullptr, &before) == 0);
    std::memcpy(settings.data(), &before, sizeof before);
    settings.resize(sizeof before);
    Overlay(&settings, arg % 64 * 16, data, size);
    settings.resize(sizeof before + kGuard, kFill);
    const std::int32_t rc = pic::SetDataW(record, nullptr, settings.data());
    FUZZ_CHECK(KnownCode(rc));
    FUZZ_CHECK(Untouched(settings.data() + sizeof before, kGuard));
    if (rc != 0) {
      pic::SettingsRecordW after{};
      FUZZ_CHECK(pic::GetDataW(record, nullptr, &after) == 0);
      FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0);
    }
    return 0;
  }
  if (op == 1) {
    // An extended command: its fixed part and, for the loads, the current
    // record behind it, both overlaid by the input.
    const std::int32_t command = arg % 7;
    const std::int32_t fixed = kSizes[command];
    const bool ansi = command == 0 || command == 3;
    std::vector<std::uint8_t> devmode;
    if (command == 0 || command == 1 || command == 3 || command == 4) devmode = CurrentDevMode(record, ansi);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fixed) + devmode.size(), 0);
    const std::size_t size_at = ansi ? 36 : 68, extra_at = ansi ? 38 : 70;
    if (!devmode.empty()) {
      std::uint16_t dm_size = 0, dm_extra = 0;
      std::memcpy(&dm_size, devmode.data() + size_at, 2);
      std::memcpy(&dm_extra, devmode.data() + extra_at, 2);
      const std::int64_t field = dm_size + dm_extra;
      std::memcpy(bytes.data() + 8, &field, 8);
      std::memcpy(bytes.data() + fixed, devmode.data(), devmode.size());
    }
    Overlay(&bytes, (arg & 0x80) ? static_cast<std::size_t>(fixed) + (arg & 0x7F) * 4 : 0, data, size);
    const std::size_t n = bytes.size();
    bytes.resize(n + kGuard, kFill);
    const std::int32_t rc = pic::ExtendedCommand(record, command, fixed, bytes.data(), 0, nullptr);
    FUZZ_CHECK(KnownCode(rc));
    FUZZ_CHECK(Untouched(bytes.data() + n, kGuard));
    return 0;
  }
  // A document settings record: the current one overlaid by the input.
  const bool ansi = arg & 1;
  std::vector<std::uint8_t> devmode = CurrentDevMode(record, ansi);
  Overlay(&devmode, (arg >> 1) * 8, data, size);
  const std::size_t n = devmode.size();
  devmode.resize(n + kGuard, kFill);
  const std::int32_t rc = pic::SetDevMode(record, devmode.data(), ansi);
  FUZZ_CHECK(KnownCode(rc));
  FUZZ_CHECK(Untouched(devmode.data() + n, kGuard));
  return 0;
}
