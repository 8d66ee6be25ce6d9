#include "scancorrect/chartscanner/info.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/named_objects.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/performance.h"

namespace scancorrect {
namespace {

void CopyFolder(char* dst, const char* src) {
  if (src == nullptr) return;
  const std::size_t n = strnlen(src, CInfo::kFolderSize - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

template <typename T>
T Read(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Write(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

CInfo::CInfo(const char* param_folder, const char* log_folder) {
  CopyFolder(param_folder_, param_folder);
  CopyFolder(log_folder_, log_folder);
  log_.reset(new (std::nothrow) CLog(log_folder_));
  std::memset(printer_id_, '0', 18);
  run_event_ = zel::NamedEvent::Create(kRunEventName, true, true);
  performance_.reset(new (std::nothrow) CPerformance());
}

CInfo::~CInfo() {
  tables_.Free(&param_.Ini);
  FreeDustLimit();
  FreeLineLimit();
}

int CInfo::RunLoader(Loader loader, CConfigFile* config, const char* folder, std::uint32_t id) {
  if (!log_) return kParamNoMemory;
  switch (loader) {
    case Loader::kIni:
      return scancorrect::LoadIniFile(*config, folder, &param_, &tables_);
    case Loader::kInf:
      return scancorrect::LoadInfFile(*config, *log_, folder, id, &param_);
    case Loader::kDef:
      return scancorrect::LoadDefFile(*config, *log_, folder, id, &param_);
    case Loader::kChk:
      return scancorrect::LoadChkFile(*config, *log_, folder, id, &param_);
    case Loader::kRid:
      return scancorrect::LoadRidFile(*config, *log_, folder, id, &param_);
    case Loader::kLogSetting: {
      CConfigFile own(*log_);
      return scancorrect::LoadLogSetting(own, folder, &param_.Ini);
    }
  }
  return kParamNoMemory;
}

int CInfo::LoadIniFile(CConfigFile& config) { return RunLoader(Loader::kIni, &config, param_folder_, 0); }
int CInfo::LoadInfFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kInf, &config, param_folder_, id);
}
int CInfo::LoadDefFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kDef, &config, param_folder_, id);
}
int CInfo::LoadChkFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kChk, &config, param_folder_, id);
}
int CInfo::LoadRidFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kRid, &config, param_folder_, id);
}
int CInfo::LoadLogSetting() { return RunLoader(Loader::kLogSetting, nullptr, param_folder_, 0); }

int CInfo::LoadConfigFiles(CConfigFile& config, const char* function, std::uint32_t scanner_id,
                           std::uint32_t ink_id) {
  if (!log_) return kParamNoMemory;
  if (int rc = CheckConfigIds(*log_, function, param_.Ini, scanner_id, ink_id)) return rc;
  if (int rc = LoadInfFile(config, scanner_id)) return rc;
  if (int rc = LoadDefFile(config, ink_id)) return rc;
  if (int rc = LoadChkFile(config, ink_id)) return rc;
  return LoadRidFile(config, ink_id);
}

int CInfo::LoadParamFile(std::uint32_t scanner_id, std::uint32_t ink_id) {
  if (!log_) return kParamNoMemory;
  std::unique_ptr<CConfigFile> config(new (std::nothrow) CConfigFile(*log_));
  if (!config) return log_->WriteLog("LoadParamFile", kParamNoMemory, "  Details : %s", "new CConfigFile");
  if (int rc = LoadIniFile(*config)) return rc;
  if (int rc = LoadConfigFiles(*config, "LoadParamFile", scanner_id, ink_id)) return rc;
  return InitProgressInfo();
}

int CInfo::InitProgressInfo() {
  const DefData& d = param_.Def;
  if (d.InkCnt == 0 || d.ScanCnt == 0) {
    return log_ ? log_->WriteLog("InitProgressInfo", kParamMissing, "  Details : %s",
                                 "DefData.InkCnt or DefData.ScanCnt is incorrect.")
                : kParamMissing;
  }
  weights_[kWeightScanStep] = (50 / d.ScanCnt) / 4;
  weights_[kWeightInkStep] = (50 / d.InkCnt) / 8;
  weights_[kWeightScaleStep] =
      (d.SCAN_RES_X != param_.Chk.ScanResX || d.SCAN_RES_Y != param_.Chk.ScanResY) ? 3 : 6;
  weights_[kWeightLocationStep] = 3;
  weights_[kWeightCheckStep] = 6;
  weights_[kWeightDispersionStep] = 4;
  weights_[kWeightIdScanStep] = 12;
  weights_[kWeightIdStep] = 8;
  weights_[kWeightLineLimitScan] = 12;
  weights_[kWeightLineStep] = d.PATTERN_VERSION != 0 ? 7 : 50 / (d.InkCnt * 10);
  return 0;
}

std::uint32_t CInfo::ProgressWeight(int index) const {
  return index >= 0 && index < kWeightCount ? weights_[index] : 0;
}

int CInfo::SetStatus(int index, const void* value) {
  if (value == nullptr) return 0;
  switch (index) {
    case kStatusState:
      // The correction table takes its result size once it is ready.
      state_ = Read<std::uint32_t>(value);
      if (state_ == 3) correct_table_.FixResultSize();
      return 1;
    case kStatusTotal: total_ = Read<std::uint32_t>(value); return 1;
    case kStatusDone: done_ = Read<std::uint32_t>(value); return 1;
    case kStatusProgress: progress_ = Read<std::uint32_t>(value); return 1;
    case kStatusError: error_ = Read<std::uint32_t>(value); return 1;
    case kStatusIdArea: id_area_ = Read<std::uint32_t>(value); return 1;
    case kStatusPrinterId: {
      const char* text = static_cast<const char*>(value);
      const std::size_t n = strnlen(text, kPrinterIdSize - 1);
      std::memcpy(printer_id_, text, n);
      printer_id_[n] = '\0';
      return 1;
    }
    case kStatusDustSize: dust_size_item_ = Read<std::uint32_t>(value); return 1;
    case kStatusDustData: dust_address_ = Read<void*>(value); return 1;
    default: return 0;
  }
}

int CInfo::GetStatus(int index, void* dest) {
  if (dest == nullptr) return 0;
  switch (index) {
    case kStatusState: Write(dest, state_); return 1;
    case kStatusTotal: Write(dest, total_); return 1;
    case kStatusDone: Write(dest, done_); return 1;
    case kStatusProgress: Write(dest, progress_); return 1;
    case kStatusResultSize:
      Write(dest, correct_table_.HasBlock() ? correct_table_.ResultSize() : std::uint32_t{0});
      return 1;
    case kStatusError: Write(dest, error_); return 1;
    case kStatusIdArea: Write(dest, id_area_); return 1;
    case kStatusPrinterId: {
      const std::size_t n = strnlen(printer_id_, kPrinterIdSize - 1);
      std::memcpy(dest, printer_id_, n);
      static_cast<char*>(dest)[n] = '\0';
      return 1;
    }
    case kStatusDustSize: Write(dest, dust_size_item_); return 1;
    case kStatusDustData: Write(dest, dust_address_); return 1;
    default: return 0;
  }
}

void CInfo::LockStatus() { status_lock_.acquire(); }
void CInfo::UnlockStatus() { status_lock_.release(); }

int CInfo::SetDebugParam(const DebugParams* params) {
  if (params == nullptr) return 1;
  debug_ = *params;
  return 0;
}

bool CInfo::RunEventSet() const { return run_event_ && run_event_->Wait(0) == zel::WaitResult::Signaled; }

void CInfo::ResetRunEvent() {
  if (run_event_) run_event_->Reset();
}

void CInfo::SetLog(std::unique_ptr<CLog> log) { log_ = std::move(log); }

int CInfo::AllocDustLimit() {
  FreeDustLimit();
  const DefData& d = param_.Def;
  if (d.InkCnt == 0 || d.InkCnt > kMaxInks) return kParamMissing;
  std::uint64_t patterns = 0;
  for (std::uint32_t i = 0; i < d.InkCnt; ++i) {
    patterns += std::min<std::uint32_t>(d.aPatternConcentCnt[i], kMaxConcents);
  }
  const std::size_t size = scancorrect::DustLimitSize(d.InkCnt, patterns);
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]());
  if (!block) return kParamNoMemory;
  auto* head = reinterpret_cast<QSCN_DUSTLIMIT_DATA*>(block.get());
  auto* inks = reinterpret_cast<QSCN_DUSTLIMIT_INK*>(block.get() + sizeof(QSCN_DUSTLIMIT_DATA));
  auto* entries = reinterpret_cast<QSCN_DUSTLIMIT_ENTRY*>(block.get() + sizeof(QSCN_DUSTLIMIT_DATA) +
                                                          d.InkCnt * sizeof(QSCN_DUSTLIMIT_INK));
  head->ink_count = d.InkCnt;
  head->inks = inks;
  for (std::uint32_t i = 0; i < d.InkCnt; ++i) {
    inks[i].count = std::min<std::uint32_t>(d.aPatternConcentCnt[i], kMaxConcents);
    inks[i].entries = entries;
    entries += inks[i].count;
  }
  dust_block_ = std::move(block);
  dust_size_ = size;
  dust_size_item_ = static_cast<std::uint32_t>(size);
  dust_address_ = dust_block_.get();
  return 0;
}

void CInfo::FreeDustLimit() {
  dust_block_.reset();
  dust_size_ = 0;
  dust_size_item_ = 0;
  dust_address_ = nullptr;
}

int CInfo::SetDust(int group, std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value) {
  if (!dust_block_ || part > 2) return 0;
  auto* head = reinterpret_cast<QSCN_DUSTLIMIT_DATA*>(dust_block_.get());
  if (ink >= head->ink_count || pattern >= head->inks[ink].count) return 0;
  head->inks[ink].entries[pattern].value[3 * group + part] = value;
  return 1;
}

int CInfo::SetDustLimit(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value) {
  return SetDust(0, ink, pattern, part, value);
}
int CInfo::SetLightDust(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value) {
  return SetDust(1, ink, pattern, part, value);
}
int CInfo::SetDarkDust(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part, std::uint32_t value) {
  return SetDust(2, ink, pattern, part, value);
}

std::uint32_t CInfo::GetDustLimit(std::uint32_t ink, std::uint32_t pattern, std::uint32_t part) const {
  if (!dust_block_ || part > 2) return 0;
  const auto* head = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(dust_block_.get());
  if (ink >= head->ink_count || pattern >= head->inks[ink].count) return 0;
  return head->inks[ink].entries[pattern].value[part];
}

int CInfo::CopyDustLimit(void* dest, std::size_t size) const {
  if (!dust_block_) return kNoDustLimit;
  if (dest == nullptr || size < dust_size_) return kParamNoMemory;
  auto* out = static_cast<unsigned char*>(dest);
  std::memcpy(out, dust_block_.get(), dust_size_);
  // Addresses inside the block move with it. The caller's buffer need not
  // be aligned, so every address is written bytewise.
  const auto* base = dust_block_.get();
  const auto rebase = [&](const void* p) { return out + (static_cast<const unsigned char*>(p) - base); };
  const auto* head = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(base);
  Write(out + offsetof(QSCN_DUSTLIMIT_DATA, inks), rebase(head->inks));
  const std::size_t table = sizeof(QSCN_DUSTLIMIT_DATA);
  for (std::uint32_t i = 0; i < head->ink_count; ++i) {
    Write(out + table + i * sizeof(QSCN_DUSTLIMIT_INK) + offsetof(QSCN_DUSTLIMIT_INK, entries),
          rebase(head->inks[i].entries));
  }
  return 0;
}

int CInfo::AllocLineLimit() {
  FreeLineLimit();
  if (param_.Def.InkCnt == 0) return kParamMissing;
  line_limit_.reset(new (std::nothrow) QSCN_LINELIMIT_DATA{});
  return line_limit_ ? 0 : kParamNoMemory;
}

void CInfo::FreeLineLimit() { line_limit_.reset(); }

int CInfo::SetLineLimit(int word, std::uint32_t value) {
  if (!line_limit_ || word < 0 || word > 3) return 0;
  line_limit_->value[word] = value;
  return 1;
}

std::uint32_t CInfo::GetLineLimit() const { return line_limit_ ? line_limit_->value[0] : 0xFFFFFFFFu; }

int CInfo::CopyLineLimit(void* dest, std::size_t size) const {
  if (!line_limit_) return kNoLineLimit;
  if (dest == nullptr || size < sizeof(QSCN_LINELIMIT_DATA)) return kParamNoMemory;
  std::memcpy(dest, line_limit_.get(), sizeof(QSCN_LINELIMIT_DATA));
  return 0;
}

void CInfo::SetDustLimitInputs(const std::uint32_t margins[3], const std::uint32_t measure[10]) {
  if (margins != nullptr) std::memcpy(dust_margins_, margins, sizeof dust_margins_);
  if (measure != nullptr) std::memcpy(dust_measure_, measure, sizeof dust_measure_);
}

void CInfo::SetScanImageInputs(std::uint32_t scan_index, const char* file_name) {
  scan_image_index_ = scan_index;
  scan_image_file_[0] = '\0';
  CopyFolder(scan_image_file_, file_name);
}

void CInfo::SetLineLimitInputs(std::uint32_t first, std::uint32_t second) {
  line_inputs_[0] = first;
  line_inputs_[1] = second;
}

}  // namespace scancorrect

namespace scancorrect {

int CInfo::BuildCorrectTable() {
  const DefData& d = param_.Def;
  // The lists the table reads hold no more entries than these.
  if (d.SAMPLING_CNT > kMaxSamplings || d.InkCnt > kMaxInks)
    return log_ ? log_->WriteLog("CorrectDataNew", kTableInvalid, "  Details : %s", "Invalid parameter")
                : kTableInvalid;
  CorrectTableSetup s{};
  s.stored[0] = d.UPPER_OFFSET;
  s.stored[1] = d.NORMAL_OFFSET;
  s.stored[2] = d.LOWER_OFFSET;
  s.valid[0] = d.UPPER_VALID;
  s.valid[1] = d.NORMAL_VALID;
  s.valid[2] = d.LOWER_VALID;
  s.rasters[0] = d.UPPER_RASTER;
  s.rasters[1] = d.NORMAL_RASTER;
  s.rasters[2] = d.LOWER_RASTER;
  s.ink_count = d.InkCnt;
  s.sampling_count = d.SAMPLING_CNT;
  s.in_out_resolution = d.IN_OUT_RESOLUTION;
  s.sampling = d.SAMPLING;
  s.color_codes = d.COLOR_CODE_ORDER;
  s.log = log_.get();
  return correct_table_.CorrectDataNew(s);
}

int CInfo::ResourceGet(void* buffer, std::uint32_t* size) {
  const int rc = correct_table_.GetCorrectData(buffer, size != nullptr ? *size : 0);
  if (rc != 0) return log_ ? log_->WriteLog("ResourceGet", rc, nullptr) : rc;
  if (size != nullptr) *size = correct_table_.ResultSize();
  correct_table_.CorrectDataDelete();
  LockStatus();
  state_ = total_ = done_ = progress_ = error_ = 0;
  UnlockStatus();
  return 0;
}

}  // namespace scancorrect
