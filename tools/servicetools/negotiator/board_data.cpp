// The negotiator's board data file operations: where each file is found,
// the NVRAM checks and the adjustment, firmware and NVRAM transfers.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/data_archiver.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "maintenance/uikit/nvf_file_find.h"
#include "mechdriver/mc_fa_records.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/negotiator/initial_data_key.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kModuleDTC = 95;
constexpr std::uint32_t kModuleMC1 = 96;
constexpr std::uint32_t kModuleMC2 = 97;
constexpr std::uint32_t kModuleFirmware = 106;
constexpr int kDataController = 2;
constexpr int kDataBackup = 15;
constexpr int kDataToolTemporary = 31;

constexpr std::size_t kPathRecordBytes = 2048;
constexpr std::uintmax_t kNvramImageBytes = 12288;
constexpr std::uintmax_t kNvramBackupBytes = 24577;
constexpr std::uint8_t kNvramSignature[8] = {0x66, 0x28, 0x13, 0x21, 0x66, 0x28, 0x96, 0x35};
constexpr char kNvramSignatureText[] = "6628132166289635";

constexpr char16_t kDefaultCBFile[] = u"ZELCBDM.bin";
constexpr char16_t kDefaultBRSFile[] = u"ZELIQADM.bin";
constexpr char16_t kInitialDataArchive[] = u"ZELINITDT_M8200.bin";

CBUError& Err() { return CBUError::Instance(); }

int DataPath(int id, std::u16string* out) {
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetAppDataPath(id, path);
  if (rc == 0) *out = zel::U16Field(path, kZELPathChars);
  return rc;
}

int ModulePath(std::uint32_t id, char16_t* out) { return ZELUtilGetModulePath(ZELSide_Controller, id, 1, out); }

// Data paths end with a separator; patterns put one of their own.
std::u16string NoTrailingSlash(std::u16string s) {
  while (s.size() > 1 && s.back() == u'/') s.pop_back();
  return s;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  return NoTrailingSlash(folder) + u"/" + name;
}

fs::path PathOf(const std::u16string& s) { return fs::path(zel::ToUtf8(s)); }

std::string Narrow(const std::u16string& s) { return zel::ToUtf8(s); }

// The file type of the media property file for a data type; -1 unknown.
int FileTypeOf(int data_type) {
  switch (data_type) {
    case kDataSHM: return 4;
    case kDataCB: return 3;
    case kDataBRS: return 0;
    default: return -1;
  }
}

std::u16string Hex2(int v) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}

void CopyPath(char16_t* field, const std::u16string& path) {
  const std::size_t n = std::min(path.size(), kAdjustPathChars - 1);
  std::memcpy(field, path.data(), n * sizeof(char16_t));
}

// Deletes the folder and everything in it; false when something stays.
bool RemoveTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  return !ec && !fs::exists(folder, ec);
}

}  // namespace

bool CMCNegotiator::FindDataFile(std::u16string* out, const std::u16string& pattern) {
  zel::uikit::CNvfFileFind finder;
  zel::ui::BOOL more = finder.FindFile(pattern.c_str());
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    if (out) *out = finder.GetFilePath();
    return true;
  }
  return false;
}

bool CMCNegotiator::IsQualitySupported(int paper_id, int quality) {
  if (paper_id == 0x60 || paper_id == 0x70 || paper_id == 0x80 || paper_id == 0x90) return true;
  if (quality != 1 && quality != 2) return false;
  MediaPropertyInfo info{};
  if (Media()->GetMediaProperty(paper_id, info) != 0) return false;
  return (info.capability & static_cast<std::uint64_t>(quality)) != 0;
}

bool CMCNegotiator::NamesDataFile(int data_type, int paper_id, int quality) {
  const int file_type = FileTypeOf(data_type);
  if (file_type < 0) return false;
  auto property = std::make_unique<MediaFileProperty>();
  std::memset(property.get(), 0, sizeof(MediaFileProperty));
  return Media()->GetFileProperty(paper_id, quality, file_type, u"*", *property) == 0 && property->path[0] != 0;
}

bool CMCNegotiator::MakeFileName(int data_type, int use_backup, int paper_id, int quality, std::u16string* out) {
  if (out) out->clear();
  const int file_type = FileTypeOf(data_type);
  if (file_type < 0) {
    ZEL_TRACE_MSG("CMCNegotiator::MakeFileName", "MakeFileName() is called with unknown data type %x.\n", data_type);
    return false;
  }
  auto property = std::make_unique<MediaFileProperty>();
  std::memset(property.get(), 0, sizeof(MediaFileProperty));
  Media()->GetFileProperty(paper_id, quality, file_type, u"*", *property);
  std::u16string folder;
  if (DataPath(use_backup ? kDataBackup : kDataController, &folder) != 0) return false;
  std::u16string base = fs::path(Narrow(zel::U16Field(property->path, kMediaFilePathChars))).stem().u16string();
  const std::u16string pattern = Join(folder, base + (file_type == 0 ? u".da_" : u".dat"));
  std::u16string found;
  if (base.empty() || !FindDataFile(&found, pattern)) {
    ZEL_TRACE_MSG("CMCNegotiator::MakeFileName", "MakeFileName() cound not find file for \"%s\".\n",
                  Narrow(pattern).c_str());
    return false;
  }
  if (out) *out = found;
  return true;
}

bool CMCNegotiator::MakeInitialDataFileName(int data_type, int paper_id, int file_number, std::u16string* out) {
  if (out) out->clear();
  const std::u16string name = u"4150" + zel::ToUtf16(std::to_string(data_type)) +
                              zel::ToUtf16(std::to_string(file_number)) + Hex2(paper_id) + u".bin";
  std::u16string folder;
  const int rc = DataPath(kDataToolTemporary, &folder);
  if (rc != 0) {
    Err().SetErrorData(rc);
    Err().SetError(kBUErrorTemporaryFolder);
    return false;
  }
  const std::u16string path = Join(folder, name);
  std::u16string found;
  if (!FindDataFile(&found, path)) {
    Err().SetErrorString(path);
    Err().SetError(kBUErrorFileNotFound);
    return false;
  }
  if (out) *out = found;
  return true;
}

bool CMCNegotiator::GetFWUpdateFilePath(char16_t (*paths)[1024]) {
  static const std::uint32_t ids[3] = {kModuleDTC, kModuleMC1, kModuleMC2};
  static const char* const texts[3] = {"Failed to get file path for DTC.\n", "Failed to get file path for MC1.\n",
                                       "Failed to get file path for MC2.\n"};
  for (int i = 0; i < 3; ++i) std::memset(paths[i], 0, sizeof paths[i]);
  for (int i = 0; i < 3; ++i) {
    const int rc = ModulePath(ids[i], paths[i]);
    if (rc != 0) {
      ZEL_TRACE_MSG("CMCNegotiator::GetFWUpdateFilePath", "%s", texts[i]);
      Err().SetErrorData(rc);
      Err().SetError(kBUErrorCorrectionPath);
      return false;
    }
  }
  return true;
}

bool CMCNegotiator::GetNVRAMBackupPath(std::u16string* out) {
  std::u16string folder;
  const int rc = DataPath(kDataBackup, &folder);
  if (rc != 0) {
    Err().SetErrorData(rc);
    Err().SetError(kBUErrorBackupFolder);
    ZEL_TRACE_MSG("CMCNegotiator::GetNVRAMBackupPath", "Failed to get backup folder name.\n");
    return false;
  }
  const std::u16string pattern = Join(folder, u"ZEL_NVRAM_*.dat");
  // The connected printer's own backup first; without it the only one there.
  std::u16string found;
  if (!preferred_serial_.empty() && FindDataFile(&found, Join(folder, u"ZEL_NVRAM_" + preferred_serial_ + u".dat"))) {
    if (out) *out = found;
    return true;
  }
  zel::uikit::CNvfFileFind finder;
  int files = 0;
  zel::ui::BOOL more = finder.FindFile(pattern.c_str());
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    if (++files == 1) found = finder.GetFilePath();
  }
  if (files != 1) {
    Err().SetErrorString(pattern);
    Err().SetError(kBUErrorFileNotFound);
    ZEL_TRACE_MSG("CMCNegotiator::GetNVRAMBackupPath", "Backup file for NVRAM is not found \"%s\".\n",
                  Narrow(pattern).c_str());
    return false;
  }
  if (out) *out = found;
  return true;
}

bool CMCNegotiator::GetFirmwareBackupPath(std::u16string* out) {
  char16_t path[kZELPathChars] = {};
  const int rc = ModulePath(kModuleFirmware, path);
  if (rc != 0) {
    Err().SetErrorData(rc);
    Err().SetError(kBUErrorFirmwarePath);
    ZEL_TRACE_MSG("CMCNegotiator::GetFirmwareBackupPath", "Failed to get backup folder name.\n");
    return false;
  }
  const std::u16string file = zel::U16Field(path, kZELPathChars);
  std::error_code ec;
  if (!fs::is_regular_file(PathOf(file), ec)) {
    Err().SetErrorString(file);
    Err().SetError(kBUErrorFileNotFound);
    ZEL_TRACE_MSG("CMCNegotiator::GetFirmwareBackupPath", "Backup file for FW is not found \"%s\".\n",
                  Narrow(file).c_str());
    return false;
  }
  if (out) *out = file;
  return true;
}

bool CheckNVRAMFile(bool text_form, const std::u16string& path) {
  const std::uintmax_t expected = text_form ? kNvramBackupBytes : kNvramImageBytes;
  std::error_code ec;
  const fs::path file = PathOf(path);
  std::uintmax_t size = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
  if (ec) size = 0;
  if (size != expected) {
    ZEL_TRACE_MSG("CheckNVRAMFile", "File size of NVRAM backup is not correct =%d.\n", static_cast<int>(expected));
    Err().SetError(kBUErrorNvramSize);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Err().SetErrorString(path);
    ZEL_TRACE_MSG("CheckNVRAMFile", "Failed to open NVRAM backup file \"%s\".\n", Narrow(path).c_str());
    Err().SetError(kBUErrorFileOpen);
    return false;
  }
  const std::size_t need = text_form ? 16 : 8;
  char head[16] = {};
  in.read(head, static_cast<std::streamsize>(need));
  const bool match = static_cast<std::size_t>(in.gcount()) == need &&
                     std::memcmp(head, text_form ? static_cast<const void*>(kNvramSignatureText)
                                                 : static_cast<const void*>(kNvramSignature),
                                 need) == 0;
  if (!match) {
    ZEL_TRACE_MSG("CheckNVRAMFile", "Magic number of NVRAM backup is not correct \"%s\".", Narrow(path).c_str());
    Err().SetError(kBUErrorNvramSignature);
    return false;
  }
  return true;
}

bool ConvertToHexText(const std::u16string& binary_path, const std::u16string& text_path) {
  std::ifstream in(PathOf(binary_path), std::ios::binary);
  if (!in) {
    Err().SetErrorString(binary_path);
    Err().SetError(kBUErrorFileOpen);
    return false;
  }
  std::ofstream out(PathOf(text_path), std::ios::binary | std::ios::trunc);
  if (!out) {
    Err().SetErrorString(text_path);
    Err().SetError(kBUErrorFileOpen);
    return false;
  }
  static const char digits[] = "0123456789ABCDEF";
  char block[1024];
  char text[2048];
  while (in) {
    in.read(block, sizeof block);
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    for (std::streamsize i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(block[i]);
      text[2 * i] = digits[b >> 4];
      text[2 * i + 1] = digits[b & 0xF];
    }
    out.write(text, 2 * n);
  }
  out.close();
  return static_cast<bool>(out);
}

bool CMCNegotiator::SendPathRequest(IMachineCtrlIF* handle, std::uint32_t code, const std::u16string& path) {
  std::uint8_t record[kPathRecordBytes] = {};
  const std::size_t chars = std::min(path.size(), kPathRecordBytes / 2 - 1);
  std::memcpy(record, path.data(), chars * sizeof(char16_t));
  SMCRequestBlock block;
  block.code = code;
  block.in.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(kPathRecordBytes), 1, record);
  return RunRequest(handle, &block);
}

bool CMCNegotiator::WriteFirmware(IMachineCtrlIF* handle, const char16_t* path) {
  ZEL_TRACE_IN("CMCNegotiator::WriteFirmware");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG("CMCNegotiator::WriteFirmware", "Called with NULL handler.\n");
    return false;
  }
  std::u16string file = path ? std::u16string(path) : std::u16string();
  if (!path && !GetFirmwareBackupPath(&file)) return false;
  ZEL_TRACE_MSG("CMCNegotiator::WriteFirmware", "FW file is \"%s\".\n", Narrow(file).c_str());
  SetProgress(kProgressFirmware, 1, 1);
  const bool ok = SendPathRequest(handle, ZEL_MC_REQ_FA_WRITEFIRMWARE, file);
  if (!ok) ZEL_TRACE_MSG("CMCNegotiator::WriteFirmware", "Failed to write FW.\n");
  SetProgress(kProgressIdle, 0, 0);
  return ok;
}

bool CMCNegotiator::WriteNVRAM(IMachineCtrlIF* handle, const char16_t* path) {
  ZEL_TRACE_IN("CMCNegotiator::WriteNVRAM");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG("CMCNegotiator::WriteNVRAM", "Called with NULL handle.\n");
    return false;
  }
  std::u16string file = path ? std::u16string(path) : std::u16string();
  if (!path && !GetNVRAMBackupPath(&file)) return false;
  ZEL_TRACE_MSG("CMCNegotiator::WriteNVRAM", "NVRAM fileis \"%s\".\n", Narrow(file).c_str());
  SetProgress(kProgressNVRAM, 1, 0);
  const bool ok = SendPathRequest(handle, ZEL_MC_REQ_FA_SET_NVRAMALL, file);
  if (!ok) ZEL_TRACE_MSG("CMCNegotiator::WriteNVRAM", "Failed to write NVRAM.\n");
  SetProgress(kProgressIdle, 0, 0);
  return ok;
}

bool CMCNegotiator::SendAdjustRecord(IMachineCtrlIF* handle, int paper_index, int data_kind,
                                     const std::u16string& first, const std::u16string& second) {
  auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
  std::memset(record.get(), 0, sizeof(SZELMCAdjustDataUpdateInfo));
  if (!GetFWUpdateFilePath(record->install_program)) return false;
  record->value = static_cast<std::uint64_t>(static_cast<std::uint32_t>(paper_index)) << 32;
  record->kind = data_kind;
  CopyPath(record->data_file, first);
  CopyPath(record->second_data_file, second);
  SMCRequestBlock block;
  block.code = ZEL_MC_REQ_FA_SET_ADJUSTDATA;
  block.in.Set(ZELTag_MCRequest_AdjustDataUpdateInfo, sizeof(SZELMCAdjustDataUpdateInfo), 1, record.get());
  return RunRequest(handle, &block);
}

bool CMCNegotiator::WriteAdjustData(IMachineCtrlIF* handle, int data_kind, int use_files, int from_initial_data) {
  const bool cb = data_kind == kDataCB;
  const char* method = cb ? "CMCNegotiator::WriteCalibration" : "CMCNegotiator::WriteBRS";
  ZEL_TRACE_IN(method);
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG(method, cb ? "Called with NULL handler.\n" : "Called with NULL handle.\n");
    return false;
  }
  default_files_sent_ = 0;
  SetProgress(cb ? kProgressCB : kProgressBRS, kPaperCount, 0);
  const fs::path tool = tool_folder_;
  if (tool.empty()) {
    ZEL_TRACE_MSG(method, cb ? "Failed to get app folder.\n" : "Failed to get App folder.\n");
    Err().SetError(kBUErrorToolFolder);
    SetProgress(kProgressIdle, 0, 0);
    return false;
  }
  const std::u16string default_file = Join(tool.u16string(), cb ? kDefaultCBFile : kDefaultBRSFile);
  // One file of the paper: the default, the initial data's or the backup's.
  auto choose = [&](int paper, int quality, std::u16string* out) {
    if (!use_files) {
      *out = default_file;
      return true;
    }
    if (from_initial_data) return MakeInitialDataFileName(data_kind, paper, quality, out);
    if (!MakeFileName(data_kind, 1, paper, quality, out)) {
      *out = default_file;
      // A paper the media property file names a data file for had a backup
      // to restore; for the others the default is their data.
      if (NamesDataFile(data_kind, paper, quality)) ++default_files_sent_;
    }
    return true;
  };
  bool ok = true;
  for (int i = 0; i < kPaperCount && ok; ++i) {
    const int paper = kPaperTable[i];
    RaiseProgress();
    std::u16string first, second;
    ok = choose(paper, 1, &first);
    if (ok && cb && IsQualitySupported(paper, 2)) ok = choose(paper, 2, &second);
    if (!ok) break;
    ZEL_TRACE_MSG(method, cb ? "CB files for paper %x are \"%s\" and \"%s\".\n"
                             : "BRS files for paper %x are \"%s\" and \"%s\".\n",
                  paper, Narrow(first).c_str(), Narrow(second).c_str());
    ok = SendAdjustRecord(handle, i, data_kind, first, second);
    if (!ok) ZEL_TRACE_MSG(method, cb ? "Failed to write CB.\n" : "Failed to write BRS.\n");
  }
  SetProgress(kProgressIdle, 0, 0);
  return ok;
}

bool CMCNegotiator::WriteCalibration(IMachineCtrlIF* handle, int use_files, int from_initial_data) {
  return WriteAdjustData(handle, kDataCB, use_files, from_initial_data);
}

bool CMCNegotiator::WriteBRS(IMachineCtrlIF* handle, int use_files, int from_initial_data) {
  return WriteAdjustData(handle, kDataBRS, use_files, from_initial_data);
}

bool CMCNegotiator::WriteSHM(IMachineCtrlIF* handle, int /*ignored*/, int from_initial_data) {
  ZEL_TRACE_IN("CMCNegotiator::WriteSHM");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG("CMCNegotiator::WriteSHM", "Called with NULL handle.\n");
    return false;
  }
  SetProgress(kProgressSHM, 1, 1);
  std::u16string file;
  bool ok = from_initial_data ? MakeInitialDataFileName(kDataSHM, 0, 1, &file) : MakeFileName(kDataSHM, 1, 0, 1, &file);
  if (ok) {
    ZEL_TRACE_MSG("CMCNegotiator::WriteSHM", "SHM file is \"%s\".\n", Narrow(file).c_str());
    ok = SendAdjustRecord(handle, 0, kDataSHM, file, u"");
    if (!ok) ZEL_TRACE_MSG("CMCNegotiator::WriteSHM", "Failed to write.\n");
  }
  SetProgress(kProgressIdle, 0, 0);
  return ok;
}

bool CMCNegotiator::WriteInitialAdjustData(IMachineCtrlIF* handle) {
  ZEL_TRACE_IN("CMCNegotiator::WriteInitialAdjustData");
  bool ok = WriteBRS(handle, 1, 1);
  if (ok) ok = WriteSHM(handle, 1, 1);
  if (ok) ok = WriteCalibration(handle, 1, 1);
  std::u16string folder;
  if (DataPath(kDataToolTemporary, &folder) != 0) return false;
  RemoveTree(PathOf(NoTrailingSlash(folder)));
  return ok;
}

bool CMCNegotiator::WriteDefaultAdjustData(IMachineCtrlIF* handle) {
  ZEL_TRACE_IN("CMCNegotiator::WriteDefaultAdjustData");
  return WriteBRS(handle, 0, 0) && WriteCalibration(handle, 0, 0);
}

bool CMCNegotiator::CheckBackupData(IMachineCtrlIF* handle) {
  ZEL_TRACE_IN("CMCNegotiator::CheckBackupData");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  std::u16string shm;
  if (!MakeFileName(kDataSHM, 1, 0, 1, &shm)) {
    ZEL_TRACE_MSG("CMCNegotiator::CheckBackupData", "SHM file is not found \"%s\"\n", Narrow(shm).c_str());
    return false;
  }
  std::u16string firmware, nvram;
  return GetFirmwareBackupPath(&firmware) && GetNVRAMBackupPath(&nvram) && CheckNVRAMFile(true, nvram);
}

bool CMCNegotiator::CheckBackupFileForMalfunctioningBorad(IMachineCtrlIF* handle) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG("CMCNegotiator::CheckBackupFileForMalfunctioningBorad", "Called with NULL handle.\n");
    return false;
  }
  std::u16string firmware;
  return GetFirmwareBackupPath(&firmware);
}

bool CMCNegotiator::ExtractInitialData(const std::u16string& selected_path) {
  ZEL_TRACE_IN("CMCNegotiator::ExtractInitialData");
  const std::u16string folder_of_selection = PathOf(selected_path).parent_path().u16string();
  std::u16string archive;
  if (!FindDataFile(&archive, Join(folder_of_selection, kInitialDataArchive))) return false;
  std::u16string folder;
  if (DataPath(kDataToolTemporary, &folder) != 0) return false;
  std::u16string password;
  if (!ReadInitialDataKey(tool_folder_, &password)) return false;
  CZELDataArchiver archiver;
  return archiver.Extract(archive, NoTrailingSlash(folder), password) == 0;
}
