/*
 * Decides whether the printer needs the installation's firmware and has the driver library write
 * it. Run chains the steps through one result code: the first failure skips the remaining steps,
 * and the clean-up follows in either case. The steps depend on their order, since CheckOption
 * fills the printer name, CheckPath the firmware path, and CreateMCInstance the driver instance
 * that the later requests go through.
 */
#include "tools/firmwareflasher/worker/firmware_flasher.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "platform/path_contain.h"
#include "platform/text.h"

namespace zel::flasher {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kModuleOwn = 107;
constexpr std::uint32_t kModuleFirmware = 106;
constexpr std::uint32_t kModuleVersionFile = 100;
constexpr std::uint32_t kModuleController = 98;
constexpr std::uint32_t kModuleMechDriver = 57;
constexpr std::uint32_t kModuleServerConfig = 50;

constexpr std::uint32_t kRequestStatus = 0x2000B;
constexpr std::uint32_t kRequestVersion = 0x20012;
constexpr std::uint32_t kRequestIchVersion = 0x20022;
constexpr std::uint32_t kRequestWriteFirmware = 0x4002F;
// The second version reply lands on bytes 16 to 20 of the printer's version, so that buffer must
// hold at least 21 bytes.
constexpr std::size_t kIchOffset = 16;
constexpr std::size_t kIchBytes = 5;
constexpr std::size_t kFirmwarePathBytes = 2048;

// Leaves *out untouched when the lookup fails, so callers must look at the result first.
int ModulePath(std::uint32_t id, std::u16string* out) {
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetModulePath(ZELSide_Controller, id, 1, path);
  if (rc == 0) *out = U16Field(path, kZELPathChars);
  return rc;
}

fs::path PathOf(const std::u16string& text) { return fs::path(ToUtf8(text)); }

}  // namespace

// Logs all arguments before judging them, so a refused command line can still be read in the log.
// The last "-printer" counts: with "-printer QM-8200 -printer" the first pair sets the name and
// the third argument clears it again. A value may not begin with '-', so a name is never itself
// taken for an option.
int CFirmwareFlasher::CheckOption() {
  for (std::size_t i = 0; i < args_.size(); ++i) {
    log_->Line(__LINE__, "CheckOption", "option[%d] %s\n", static_cast<int>(i), args_[i].c_str());
  }
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] != "-printer") continue;
    if (i + 1 < args_.size() && !args_[i + 1].empty() && args_[i + 1][0] != '-') {
      printer_ = ToUtf16(args_[i + 1]);
    } else {
      printer_.clear();  // the last pair counts, and it names no printer
    }
  }
  return printer_.empty() ? kParameter : 0;
}

// Accepts only the registered program, then finds the firmware file. firmware_file_ is set here
// for UpdateFirm, and only after the program's own path has matched.
int CFirmwareFlasher::CheckPath() {
  std::u16string registered;
  int rc = ModulePath(kModuleOwn, &registered);
  if (rc != 0) return rc;
  if (own_path_.empty()) return kParameter;
  // Compared as canonical paths: links and "." or ".." do not tell them apart.
  if (CanonicalPath(PathOf(registered)) != CanonicalPath(own_path_)) {
    log_->Line(__LINE__, "CheckPath", "CheckPath():ZELERROR_FU_WRONG_DIR_ERROR");
    return kFuWrongDir;
  }
  rc = ModulePath(kModuleFirmware, &firmware_file_);
  if (rc != 0) return rc;
  std::error_code ec;
  // With the error code the test returns false instead of throwing, so a path that cannot be
  // examined is reported as a missing file too.
  if (!fs::is_regular_file(PathOf(firmware_file_), ec)) {
    log_->Line(__LINE__, "CheckPath", "CheckPath():ZELERROR_FILE_NOT_EXISTS");
    return kFileNotExists;
  }
  return 0;
}

int CFirmwareFlasher::GetEmulatorMode(bool* emulator) {
  std::u16string config;
  const int rc = ModulePath(kModuleServerConfig, &config);
  if (rc != 0) return rc;
  CZELFileUtility file(config.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  // The result of GetBool is not looked at. Starting from false keeps normal mode when the lookup
  // writes nothing.
  bool value = false;
  file.GetBool(u"PrinterControl", u"PrinterEmulatorMode", false, value);
  *emulator = value;
  return 0;
}

int CFirmwareFlasher::CreateMCInstance() {
  std::u16string library;
  int rc = ModulePath(kModuleMechDriver, &library);
  if (rc != 0) return rc;
  module_ = LoadModule(PathOf(library));
  if (!module_) {
    log_->Line(__LINE__, "CreateMCInstance", "DLL Loading Error %d\n", kFuDllLoad);
    return kFuDllLoad;
  }
  auto create = GetModuleFunction<ZEL_MC_CreateInstance_t>(module_, "ZEL_MC_CreateInstance");
  delete_instance_ = GetModuleFunction<ZEL_MC_DeleteInstance_t>(module_, "ZEL_MC_DeleteInstance");
  // Both functions are required before an instance is made, so that none exists without the means
  // to delete it.
  if (!create || !delete_instance_) {
    log_->Line(__LINE__, "CreateMCInstance", "DLL Loading Error %d\n", kFuDllLoad);
    return kFuDllLoad;
  }
  rc = create(printer_.c_str(), &mc_);
  bool emulator = false;
  const int mode_rc = GetEmulatorMode(&emulator);
  if (mode_rc != 0) return mode_rc;
  // In emulator mode the result of Reinitialize replaces that of create. Without an instance, or
  // in normal mode, create's own result stands.
  if (emulator && mc_) rc = mc_->Reinitialize(printer_.c_str(), 1);
  if (rc != 0) log_->Line(__LINE__, "CreateMCInstance", "create instance %d", rc);
  return rc;
}

// Needs the instance from CreateMCInstance. The status is the second byte of the reply, so a reply
// of 00 F0 gives 0xF0, and anything shorter than two bytes is refused.
int CFirmwareFlasher::GetStatus(std::uint8_t* status) {
  CZELVariant in, out;
  const int rc = mc_->Request(kRequestStatus, &in, &out);
  if (rc != 0) return rc;
  if (out.GetDataCount() < 1 || out.GetDataSize() < 2 || !out.GetData()) {
    log_->Line(__LINE__, "GetStatus", "status reply empty");
    return kFuNoStatus;
  }
  *status = static_cast<const std::uint8_t*>(out.GetData())[1];
  return 0;
}

// A reply without data is no error here: it gives an empty vector and 0, and the caller decides
// what that means.
int CFirmwareFlasher::VersionReply(std::uint32_t code, std::vector<std::uint8_t>* bytes) {
  CZELVariant in, out;
  const int rc = mc_->Request(code, &in, &out);
  if (rc != 0) return rc;
  const auto* data = static_cast<const std::uint8_t*>(out.GetData());
  const int size = out.GetDataCount() > 0 ? out.GetDataSize() : 0;
  bytes->assign(data, data + (data ? size : 0));
  return 0;
}

// Puts the printer's version together from two replies, the second written over the first from
// byte 16. The buffer is zeroed beforehand, so a short reply leaves zeros and not stray bytes in
// the later comparison. A three-byte second reply changes bytes 16 to 18 only.
int CFirmwareFlasher::GetPrinterFirmVersion(std::uint8_t (&version)[kVersionBytes + 1]) {
  std::memset(version, 0, sizeof version);
  std::vector<std::uint8_t> reply;
  int rc = VersionReply(kRequestVersion, &reply);
  if (rc != 0) return rc;
  // The first reply is copied whole, so one larger than the buffer has to be turned away before
  // the copy.
  if (reply.size() > sizeof version) return kNoMemory;
  std::copy(reply.begin(), reply.end(), version);
  rc = VersionReply(kRequestIchVersion, &reply);
  if (rc != 0) return rc;
  std::copy_n(reply.begin(), std::min(reply.size(), kIchBytes), version + kIchOffset);
  return 0;
}

int CFirmwareFlasher::GetInstallerFirmVersion(std::uint8_t (&version)[kVersionBytes]) {
  std::u16string file;
  int rc = ModulePath(kModuleVersionFile, &file);
  if (rc != 0) return rc;
  CZELVersionFile versions;
  rc = versions.Open(file.c_str());
  if (rc != 0) return rc;
  ZELFirmwareVersion fw{};
  rc = versions.GetFirmwareVersion(fw);
  if (rc != 0) return rc;
  std::memcpy(version, fw.text, kVersionBytes);
  return 0;
}

int CFirmwareFlasher::UpdateFirm() {
  std::uint8_t element[kFirmwarePathBytes] = {};
  // The element holds 1024 UTF-16 units. At most 1023 are copied, so the last stays zero and ends
  // the string; a path of 30 units fills 60 bytes.
  const std::size_t chars = std::min(firmware_file_.size(), kFirmwarePathBytes / 2 - 1);
  std::memcpy(element, firmware_file_.data(), chars * sizeof(char16_t));
  CZELVariant in, out;
  int rc = in.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(kFirmwarePathBytes), 1, element);
  if (rc != 0) return rc;
  rc = mc_->Request(kRequestWriteFirmware, &in, &out);
  if (rc != 0) log_->Line(__LINE__, "UpdateFirm", "write firmware %d", rc);
  return rc;
}

// The instance goes before the library, because the function that deletes it lives in that
// library. The cleared pointers make a second call harmless.
void CFirmwareFlasher::DeleteMCInstance() {
  if (mc_ && delete_instance_) delete_instance_(mc_);
  mc_ = nullptr;
  if (module_) FreeModule(module_);
  module_ = nullptr;
  delete_instance_ = nullptr;
}

int CFirmwareFlasher::Run() {
  int rc = CheckOption();
  if (rc == 0) rc = CheckPath();
  if (rc == 0) {
    std::u16string controller;
    rc = ModulePath(kModuleController, &controller);
    std::error_code ec;
    // The working folder is changed before the driver library is loaded. A failed change is left
    // in ec and does not end the run.
    if (rc == 0) fs::current_path(PathOf(controller), ec);
  }
  if (rc == 0) rc = CreateMCInstance();
  std::uint8_t status = 0;
  if (rc == 0) rc = GetStatus(&status);
  // Only these two states may be written to. A printer in normal operation, with status 0, ends
  // here before its version is even asked for.
  if (rc == 0 && status != kStatusTiny && status != kStatusRecovery) {
    log_->Line(__LINE__, "Run", "status [0x%08x] ZELERROR_FU_STATUS_MISMATCH", status);
    rc = kFuStatusMismatch;
  }
  // Left unset on purpose of order: they are read only when rc is still 0, after both calls have
  // filled them.
  std::uint8_t printer_version[kVersionBytes + 1];
  std::uint8_t installer_version[kVersionBytes];
  if (rc == 0) rc = GetPrinterFirmVersion(printer_version);
  if (rc == 0) rc = GetInstallerFirmVersion(installer_version);
  // Any difference leads to a write, whichever version is the newer. Equal versions end with 0 and
  // send nothing.
  if (rc == 0 && std::memcmp(printer_version, installer_version, kVersionBytes) != 0) {
    log_->Line(__LINE__, "Run", "update firmware");
    rc = UpdateFirm();
  }
  // Reached after failures as well, so a library loaded before a later step failed is still
  // released.
  DeleteMCInstance();
  return rc;
}

}  // namespace zel::flasher
