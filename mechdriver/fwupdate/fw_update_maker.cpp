#include "mechdriver/fwupdate/fw_update_maker.h"

#include <cstdio>
#include <ctime>

std::string MakeFWUpdateDateCode(int year, int month, int day) {
  if (year < 2000 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  char text[32];
  std::snprintf(text, sizeof text, "K0%02d%X%X\n", day, static_cast<unsigned>(year - 2000),
                static_cast<unsigned>(month));
  return text;
}

FWUpdateMaker::FWUpdateMaker(FWUpdateClock clock)
    : clock_(clock ? std::move(clock) : FWUpdateClock([] { return std::chrono::system_clock::now(); })),
      data_(std::make_unique<CFWUpdateData>()) {}

FWUpdateMaker::~FWUpdateMaker() = default;

int FWUpdateMaker::Init(const IFWUpdatePrinter& board) {
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_());
  std::tm local{};
  std::string code;
  if (localtime_r(&now, &local))
    code = MakeFWUpdateDateCode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return data_->Init(board, code.empty() ? nullptr : code.c_str());
}

int FWUpdateMaker::AddInstallProgram(const char16_t* path) {
  return data_->AddInstallProgram(path);
}

int FWUpdateMaker::AddCorrectionDataKind2(const char16_t* path, std::uint32_t address) {
  return data_->AddCorrectionDataKind2(path, address);
}

int FWUpdateMaker::AddCorrectionDataKind1(const char16_t* path, std::uint32_t address) {
  return data_->AddCorrectionDataKind1(path, address);
}

const std::uint8_t* FWUpdateMaker::GetStreamData() {
  const auto& s = data_->GetStream();
  return s.empty() ? nullptr : s.data();
}

std::size_t FWUpdateMaker::GetStreamSize() { return data_->GetStream().size(); }
