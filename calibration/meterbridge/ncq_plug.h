#pragma once
// The measurement plug-ins: the command interface of the entry and the base
// that runs the whole command flow; instrument plug-ins fill its slots.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/tiff_settings.h"
#include "calibration/include/ncb_requests.h"
#include "calibration/meterbridge/patch_checks.h"

namespace zel::meter {

// Result codes of the entry.
enum : int {
  NCQ_OK = 0,
  NCQ_CANCELLED = -1,
  NCQ_NO_MEMORY = -9,
  NCQ_INTERNAL = -10,
  NCQ_INVALID = -11,
  NCQ_ENVIRONMENT = -12,
  NCQ_NO_INSTRUMENT = -13,
  NCQ_COMMUNICATION = -14,
  NCQ_BAD_DATA = -15,
  NCQ_BAD_LAYOUT = -16,
  NCQ_BAD_FILTER = -17,
  NCQ_OTHER_CHART = -18,
  NCQ_SHUTDOWN = -19,
  NCQ_LOGOFF = -20,
};

// DetailFlags bits.
enum : std::uint32_t {
  kDetailFilterKind = 0x8,
  kDetailInstrument = 0x10,
  kDetailSetCount = 0x80,
  kDetailZeroSteps = 0x100,
  kDetailInkCount = 0x200,
  kDetailRowLength = 0x400,
  kDetailCondition = 0x800,
  kDetailIdentify = 0x2000,
  kDetailEnvironment = 0x800000,
  kDetailGradation = 0x1000000,
  kDetailNoFilter = 0x2000000,
  kDetailUvFilter = 0x4000000,
  kDetailWrite = 0x8000000,
  kDetailExtension = 0x10000000,
};

constexpr int kPageTableSize = 9;
constexpr int kIdDigits = 17;

// File codes as the entry reports them.
int MapFileCode(int code);

class CNDPICBMP;
struct MeasureContext;
struct IsisChartGeometry;
using IdentifyCallback = int (*)(CNDPICBMP* plug, MeasureContext* context);

// What one measurement holds between DO_PREPARE and DO_FINISH.
struct MeasureContext {
  NCQRequest* request = nullptr;
  std::uint8_t abort = 0;  // 1 shutting down, 2 logging off
  std::uint16_t page = 0;  // 1-based, set by the measuring loop
  std::uint16_t page_count = 0;
  char16_t id_prefix[8] = {};
  std::int32_t page_table[kPageTableSize] = {};
  int cells = 0;
  int num_y = 0;
  int per_patch = 0;
  std::vector<CheckRecord> checks;
  std::vector<std::array<double, 3>> colours;
  std::vector<std::vector<float>> spectral;
  std::vector<std::vector<float>> stored;
  const CTiffSettings* settings = nullptr;
  std::u16string profile_path;
  IdentifyCallback identify = nullptr;
  bool identify_synchronous = false;
  bool model_targets = false;
  char16_t expected_digits[kIdDigits + 1] = {};
  const IsisChartGeometry* geometry = nullptr;  // the chart reader's page
};

class INCQPlug {
 public:
  virtual ~INCQPlug() = default;
  virtual int DO_PARAMETER(NCQRequest* request) = 0;
  virtual int DO_PREPARE(NCQRequest* request) = 0;
  virtual int DO_START(NCQRequest* request) = 0;
  virtual int DO_FINISH(NCQRequest* request) = 0;
  virtual int DO_FILEOUT(NCQRequest* request) = 0;
  // The device name the plug-in was made for.
  virtual const std::u16string& DeviceName() const = 0;
};

class CNDPICBMP : public INCQPlug {
 public:
  explicit CNDPICBMP(const char16_t* device);
  ~CNDPICBMP() override;

  int DO_PARAMETER(NCQRequest* request) override;
  int DO_PREPARE(NCQRequest* request) override;
  int DO_START(NCQRequest* request) override;
  int DO_FINISH(NCQRequest* request) override;
  int DO_FILEOUT(NCQRequest* request) override;
  const std::u16string& DeviceName() const override { return device_; }

  virtual void SetDemoMode(bool demo);
  virtual bool NeedsExtensionFile() const { return false; }
  virtual int PrepareMeasurement(MeasureContext* context, std::uint8_t* close_flag);
  virtual int OpenInstrument(MeasureContext* context, std::uint8_t* close_flag) = 0;
  virtual int Measure(MeasureContext* context, std::uint8_t* close_flag) = 0;
  virtual int CloseInstrument(std::uint8_t* close_flag) = 0;
  virtual std::u16string InstrumentName() const = 0;
  virtual void FreePageBuffers();
  virtual int ComputeTargetValues(MeasureContext* context);
  virtual int MapDeviceError(int code) const = 0;
  virtual std::u16string SupportFolder() = 0;
  virtual int PreparePageExpectations(MeasureContext* context);
  virtual int AverageCopies(MeasureContext* context);
  virtual int StorePageValues(MeasureContext* context);
  // A message box owned by owner; the answer (1 OK, 2 cancel).
  virtual int ShowMessage(void* owner, const char16_t* text, const char16_t* caption, bool error);
  // The chart dialog of kind 1 (the user may accept) or 2 (informs); the
  // answer, 2 for cancel. No dialog is built yet: the chart is refused.
  virtual int ShowChartMessage(MeasureContext* context, int kind);

  // Localized text of a key: the key itself while the message table is
  // empty.
  std::u16string Text(const char16_t* key) const { return key; }
  // The folder of the library file.
  std::u16string ModuleFolder();

  // Identification step of the current page (expected digits and cells).
  int IdentificationStep(MeasureContext* context);

  MeasureContext& Context() { return context_; }
  const CTiffSettings* Settings() const { return settings_.get(); }
  int PatchCount() const { return patch_count_; }
  const MeasHeader& Format() const { return format_; }
  const MeasChartInfo& FileHeader() const { return file_header_; }
  const std::u16string& PresetText() const { return preset_; }
  const std::u16string& SerialText() const { return serial_; }

 protected:
  int ReadTargetFile(MeasureContext* context);

  std::u16string module_folder_;
  std::u16string support_folder_;
  std::u16string saved_folder_;
  std::u16string id_prefix_;
  std::u16string preset_;
  std::u16string serial_;
  std::u16string device_;
  int patch_count_ = 0;
  int ink_count_ = 0;
  MeasHeader format_{};
  MeasChartInfo file_header_{};
  std::unique_ptr<CTiffSettings> settings_;
  MeasureContext context_;
  char16_t file_names_[5][256] = {};
  std::uint8_t close_flag_ = 0;

 private:
  int Prepare(NCQRequest* request);
  int Start(NCQRequest* request);
  int FileOut(NCQRequest* request);
};

// The identification callback installed by DO_START: decodes the measured
// identification cells; 0 accepted, -18 refused.
int IdentifyPage(CNDPICBMP* plug, MeasureContext* context);

}  // namespace zel::meter
