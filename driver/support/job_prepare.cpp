#include "driver/support/job_prepare.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/record_convert.h"
#include "driver/support/status_capture.h"
#include "driver/support/status_monitor.h"
#include "driver/support/status_storage.h"
#include "platform/private_profile.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace {

namespace sp = zel::spooler;

constexpr std::uint32_t kTempFilePath = 103, kPaperFlag = 110, kPrinterStatus = 112, kHeadId = 116,
                        kTempFilePathUser = 125, kStacker = 128, kPagePosition = 129, kOverTemperature = 130,
                        kBinInfo = 131, kInkLevel = 134, kPlatenInfo = 121, kPaperRemain = 162,
                        kStatusBits = 263;
constexpr int kBothViews = 4;

bool ReadNumber(CData* settings, std::uint32_t id, std::uint32_t* value) {
  std::uint32_t size = 4;
  return GetStoredValue(settings, nullptr, nullptr, id, nullptr, value, &size, 0) == 1;
}
std::uint32_t NumberOr(CData* settings, std::uint32_t id, std::uint32_t fallback) {
  std::uint32_t v = 0;
  return ReadNumber(settings, id, &v) ? v : fallback;
}
void WriteNumber(CData* settings, std::uint32_t id, std::uint32_t value) {
  SetStoredValue(settings, nullptr, nullptr, id, sp::kRegDword, &value, 4, kBothViews);
}

// A stored text, empty when missing.
bool ReadText(CData* settings, std::uint32_t id, std::u16string* text) {
  char16_t buffer[260] = {};
  std::uint32_t size = sizeof buffer - 2;
  if (GetStoredValue(settings, nullptr, nullptr, id, nullptr, buffer, &size, 0) != 1) return false;
  *text = buffer;
  return true;
}
void StoreTextIfChanged(CData* settings, std::uint32_t id, const std::u16string& text) {
  std::u16string stored;
  if (ReadText(settings, id, &stored) && stored == text) return;
  SetStoredValue(settings, nullptr, nullptr, id, sp::kRegSz, text.c_str(),
                 static_cast<std::uint32_t>((text.size() + 1) * 2), kBothViews);
}

bool PaperListed(CData* settings, std::int32_t id) {
  const std::uint32_t n = settings->ListPaperIds(nullptr, nullptr);
  std::vector<std::uint16_t> ids(n + 1);
  const std::uint32_t got = settings->ListPaperIds(ids.data(), nullptr);
  for (std::uint32_t i = 0; i < got && i < ids.size(); ++i)
    if (static_cast<std::int16_t>(ids[i]) == id || ids[i] == static_cast<std::uint32_t>(id)) return true;
  return false;
}

}  // namespace

std::uint32_t PrinterNumber(zel::spooler::PrinterHandle printer, const char16_t* name, std::uint32_t fallback) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (zel::spooler::GetPrinterData(printer, name, &type, &data) != 0 || data.size() < 4) return fallback;
  return zel::drv::ReadField<std::uint32_t>(data.data());
}

int ModelWordHas(CData* settings, std::uint32_t offset, std::uint32_t mask) {
  if (!settings) return 0;
  switch (offset) {
    case 20: return settings->TestModelFlags('A', mask);
    case 24: return settings->TestModelFlags('B', mask);
    case 28: return settings->TestModelFlags('C', mask);
    case 32: return settings->TestModelFlags('D', mask);
    case 36: return settings->TestInkWord(mask) != 0 ? 1 : 0;
    case 40: return settings->TestModelFlags('E', mask);
  }
  return 0;
}

std::uint32_t RecordWord(const CData* settings, std::uint32_t at) {
  return zel::drv::ReadField<std::uint32_t>(settings->CDevMode::GetRecord(), at);
}
void SetRecordWord(CData* settings, std::uint32_t at, std::uint32_t value) {
  zel::drv::WriteField<std::uint32_t>(settings->CDevMode::GetRecord(), at, value);
}

int IsFolderWritable(const char16_t* folder) {
  if (!folder) return 0;
  std::u16string path(folder);
  if (path.size() >= 260) return 0;
  if (path.size() == 2 && path[1] == u':') path += u'\\';
  try {
    std::filesystem::path made;
    if (!zel::MakeTempFileName(zel::PathFromU16(path), u"", 0, &made)) return 0;
    std::error_code ec;
    std::filesystem::remove(made, ec);
    return 1;
  } catch (...) {
    return 0;
  }
}

int PrepareJobPaths(sp::PrinterHandle printer, CData* settings) {
  if (!settings) return 0;
  std::u16string temp;
  try {
    temp = zel::UserTempFolder().u16string();
  } catch (...) {
    return 1;
  }
  if (temp.empty() || temp.size() >= 260) return 1;
  if (temp.back() != u'/') temp += u'/';
  StoreTextIfChanged(settings, kTempFilePathUser, temp);
  std::u16string job_folder = temp;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (sp::GetPrinterData(printer, u"DefaultSpoolDirectory", &type, &data) == 0 && !data.empty()) {
    if (data.size() > 520) data.resize(520);
    std::u16string spool(data.size() / 2, u'\0');
    std::memcpy(spool.data(), data.data(), spool.size() * 2);
    spool = spool.c_str();
    if (!spool.empty() && IsFolderWritable(spool.c_str())) job_folder = spool;
  }
  StoreTextIfChanged(settings, kTempFilePath, job_folder);
  return 1;
}

// No virtualised internet-cache folder exists here: nothing to remove.
void RemoveStaleUsageFile() {}

void ResetJobStatusValues(sp::PrinterHandle printer) {
  std::vector<std::uint8_t> record(kDevModeSize, 0);
  CData* settings = CData::Create(record.data(), printer, nullptr, nullptr);
  if (!settings) return;
  std::uint8_t status[20] = {};
  std::uint32_t size = sizeof status;
  if (GetStoredValue(settings, nullptr, nullptr, kPrinterStatus, nullptr, status, &size, 0) == 1) {
    std::memset(status + 16, 0, 4);
    SetStoredValue(settings, nullptr, nullptr, kPrinterStatus, sp::kRegBinary, status, 20, kBothViews);
  }
  if (ModelWordHas(settings, 28, 4)) WriteNumber(settings, kBinInfo, 0);
  if (ModelWordHas(settings, 24, 2)) WriteNumber(settings, kStacker, 0xFFFFFFFF);
  if (ModelWordHas(settings, 24, 0x1002100)) WriteNumber(settings, kPagePosition, 0xFFFFFFFF);
  if (ModelWordHas(settings, 24, 4096)) WriteNumber(settings, kOverTemperature, 0xFFFFFFFF);
  if (ModelWordHas(settings, 24, 0x80000)) WriteNumber(settings, kPaperRemain, 0xFFFFFFFF);
  std::uint32_t bits = 0;
  if (ReadNumber(settings, kStatusBits, &bits)) WriteNumber(settings, kStatusBits, 0);
  delete settings;
}

void AdjustForNetworkPrinter(sp::PrinterHandle, CData* settings, int wsd) {
  if (!settings) return;
  const std::uint32_t word = RecordWord(settings, kOptionWord2At) | 0x20;
  const bool preprint = settings->TestBits460(0x80) != 0;
  if (wsd) {
    if (preprint) SetRecordWord(settings, kOptionWord2At, word);
    return;
  }
  const std::int32_t duplex = settings->GetDmDuplex();
  if (preprint || (RecordWord(settings, kOutputFlagsAt) & 1) || duplex == 2 || duplex == 3 ||
      RecordWord(settings, kPaperHandlingAt) == 2) {
    SetRecordWord(settings, kOptionWord2At, word);
    return;
  }
  std::uint32_t current = RecordWord(settings, kOptionWord2At);
  std::int16_t second = 0;
  std::memcpy(&second, settings->CDevMode::GetRecord() + kSecondPaperAt, 2);
  if (!PaperListed(settings, settings->GetDmPaperSize()) || !PaperListed(settings, second)) current |= 0x20;
  SetRecordWord(settings, kOptionWord2At, current);
}

int ReadJobFlags(sp::PrinterHandle printer, std::uint32_t job_id, std::uint32_t* flags, CData* settings) {
  if (!flags) return 1;
  sp::JobInfo job;
  if (!sp::GetJob(printer, job_id, 2, &job)) {
    *flags = kJobWantsMonitor;
    return 1;
  }
  *flags = 0;
  if (!job.devmode.empty() && settings) {
    const std::vector<std::uint8_t> record = HeldRecord(job.devmode);
    MergeApplicationRecord(settings, record.data());
    if (settings->TestBits460(0x80)) *flags |= kJobWantsPrePrint;
    if (RecordWord(settings, kOptionWord2At) & 0x40) *flags |= kJobWantsMonitor;
  }
  return 1;
}

int StartPrePrintProgram(sp::PrinterHandle printer, const char16_t* printer_name, std::uint32_t job_id,
                         CData* settings) {
  if (!settings || !printer_name) return 0;
  char16_t program[260] = {};
  if (!settings->GetDriverFilePathByKey(u"PrePrnI", program, 260) || program[0] == 0) return 0;
  sp::DriverInfo driver;
  if (!sp::GetPrinterDriver(printer, 2, &driver)) return 0;
  const std::string argument = "NORVOPPEXNSMNAME" + std::to_string(job_id) + "," + zel::ToUtf8(driver.data_file) +
                               "," + zel::ToUtf8(printer_name) + ",2," +
                               (ModelWordHas(settings, 20, 128) ? "1" : "0") + "," +
                               std::to_string(settings->GetDmUiLanguage());
  if (argument.size() + std::char_traits<char16_t>::length(program) + 1 > 520) return 0;
  if (!RunProgram({program, zel::ToUtf16(argument)})) return 0;
  // The program reads the job's settings at its start.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return 1;
}

void CData::ApplyModelFeatureFlags(zel::spooler::PrinterHandle printer) {
  CData* settings = this;
  std::uint32_t f = Get464();
  if (ModelWordHas(settings, 36, 4096)) {
    f &= ~0x8u;
    std::uint8_t status[20] = {};
    std::uint32_t size = sizeof status;
    const bool have = GetStoredValue(settings, nullptr, nullptr, kPrinterStatus, nullptr, status, &size, 0) == 1;
    const auto fifth = zel::drv::ReadField<std::uint32_t>(status, 16);
    if (NumberOr(settings, kPaperFlag, 0) == 1 && have && fifth == 1) f |= 0x8;
  }
  if (ModelWordHas(settings, 28, 4)) {
    f &= ~(0x20u | 0x4000u);
    const std::uint32_t bins = NumberOr(settings, kBinInfo, 0);
    const std::int32_t source = GetDmDefaultSource();
    if (bins == 1 && !SourceHasFlag1(source) && !TestCurrentModeFlags(128)) f |= 0x20;
    if (bins == 2 && !SourceHasFlag2(source)) f |= 0x4000;
  }
  if (ModelWordHas(settings, 20, 0x10000000)) {
    if (!(f & 0x40)) {
      f &= ~0x80u;
    } else {
      const std::uint32_t level = NumberOr(settings, kInkLevel, 0);
      const std::uint32_t low = level & 0xFFFF, high = level >> 16;
      if (low == 1 && high == 0) {
        f &= ~0x80u;
      } else if (low == 0) {
        f = (f & ~0x40u) | 0x80u;
      } else {
        f &= ~(0x40u | 0x80u);
      }
    }
  }
  if (ModelWordHas(settings, 24, 2) && NumberOr(settings, kStacker, 0) == 1) f |= 0x100;
  else f &= ~0x100u;
  if (ModelWordHas(settings, 24, 0x1002000)) {
    const std::uint32_t position = NumberOr(settings, kPagePosition, 0xFFFFFFFF);
    if (position == 1) {
      f &= ~(0x400u | 0x800u);
    } else if (position == 0) {
      const bool was = (f & 0x200) != 0;
      f &= ~(0x200u | 0x400u | 0x800u);
      if (!was) f |= 0x400;
    } else {
      f &= ~(0x200u | 0x400u | 0x800u);
    }
  } else {
    const bool keep = ModelWordHas(settings, 24, 256) && NumberOr(settings, kPagePosition, 0xFFFFFFFF) == 1 &&
                      (f & 0x200);
    if (!keep) f &= ~0x200u;
  }
  if (!ModelWordHas(settings, 24, 32 | 64) || (RecordWord(settings, kJobOptionAt) & 0x200000) ||
      PrinterNumber(printer, u"STMSetting", 0) != 0 || !(NumberOr(settings, kPlatenInfo, 0) & 2)) {
    f &= ~0x2000u;
  } else {
    f |= 0x2000;
  }
  if (ModelWordHas(settings, 24, 4096) && NumberOr(settings, kOverTemperature, 0) == 1) f |= 0x1000;
  else f &= ~0x1000u;
  if (ModelWordHas(settings, 24, 0x80000) && NumberOr(settings, kPaperRemain, 0) == 1) f |= 0x8000;
  else f &= ~0x8000u;
  f |= NumberOr(settings, kStatusBits, 0);
  Set464(f);
}

void UpdatePrePrintStatus(sp::PrinterHandle printer, CData* settings) {
  if (!settings) return;
  if (PrinterNumber(printer, u"STMSetting", 0) == 1) {
    ApplyStatusFallback(settings);
    return;
  }
  std::uint32_t head[28] = {};
  if (ModelWordHas(settings, 36, 256)) {
    head[0] = 1;
    head[1] = settings->TestInkWord(0xFF);
  }
  if (head[0] != 1 && !ModelWordHas(settings, 36, 1024 | 4096)) return;
  std::uint32_t size = sizeof head;
  std::uint32_t stored[28] = {};
  if (GetStoredValue(settings, nullptr, nullptr, kHeadId, nullptr, stored, &size, 0) == 1 && size == sizeof stored) {
    std::memcpy(head, stored, sizeof head);
  } else {
    std::uint32_t n = head[1];
    if (ModelWordHas(settings, 40, 0x400000)) n *= 2;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (2 + i < 28) head[2 + i] = 50;
      if (ModelWordHas(settings, 36, 0x400000) && 18 + i < 28) head[18 + i] = 50;
    }
    head[12] = ModelWordHas(settings, 20, 1) ? 1 : 0;
    head[14] = ModelWordHas(settings, 20, 2) ? 1 : 0;
  }
  std::uint8_t summary[20] = {};
  if (!CaptureStatus(settings, head, summary)) return;
  head[0] = 1;
  SetStoredValue(settings, nullptr, nullptr, kHeadId, sp::kRegBinary, head, sizeof head, kBothViews);
  if (ModelWordHas(settings, 36, 4096)) {
    SetStoredValue(settings, nullptr, nullptr, kPrinterStatus, sp::kRegBinary, summary, 20, kBothViews);
    WriteNumber(settings, kPaperFlag, 1);
  }
}
