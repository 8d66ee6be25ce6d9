// The printer unit's copies of the printer's flash data (correction table,
// colour base and head-shading data per media and quality), their backups,
// the expansion of the correction table, the gray adjustment files, and the
// per-printer record files handed to the maintenance engine.
//
// Every file here is replaced atomically (a temporary file beside it, then
// a rename): an interrupted write never leaves a partial data file or
// backup, and never removes the previous one.
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_info.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "printdata/phototune/phototune.h"
#include "printhub/correction/quell_table.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"

namespace fs = std::filesystem;
using printhub_unit::U8;
using printhub_unit::UnitStep;
using zel::ZELERROR_NO_ERROR;

namespace {

// Kinds of flash data files and the media property file types naming them.
enum : std::int32_t { kKindBrs = 0, kKindCb = 1, kKindCbFlash = 2, kKindShm = 3 };
// The second colour base backup and the gray file have a type but no kind, so GetFlashRomFileInfo
// cannot look them up. The gray and backup methods pass these types themselves.
enum : std::int32_t {
  kTypeBrs = 0,
  kTypeCb = 1,
  kTypeCbFlash = 2,
  kTypeCbBackup = 3,
  kTypeShm = 4,
  kTypeGray = 5,
};
// An event the unit holds when the printer's NVRAM could not be read.
constexpr std::int32_t kEventNvramFailed = 7501;
constexpr int kDataControllerBackup = 15;
// The controller's version file is missing.
constexpr int kNoVersionFile = -1012;

fs::path PathOf(const std::u16string& s) { return fs::path(zel::ToUtf8(s)); }

bool Exists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(PathOf(path), ec);
}

void Remove(const std::u16string& path) {
  std::error_code ec;
  fs::remove(PathOf(path), ec);
}

// Writes the bytes as the whole file; -1001 when it cannot be written.
int WriteWhole(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
  const bool ok = zel::WriteFileAtomic(
      PathOf(path), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!ok) ZEL_TRACE_CHECK("!ofs.fail()", zel::ZELERROR_SYSTEM);
  return ok ? ZELERROR_NO_ERROR : zel::ZELERROR_SYSTEM;
}

// Replaces the backup by a copy of the file; -1001 when that fails.
int Copy(const std::u16string& from, const std::u16string& to) {
  return zel::CopyFileAtomic(PathOf(from), PathOf(to)) ? ZELERROR_NO_ERROR : zel::ZELERROR_SYSTEM;
}

// The reply data of a machine-control request (element size x count bytes).
int TakeReplyData(const CZELVariant& reply, std::vector<std::uint8_t>& out) {
  // The size is widened to long long before the multiplication, so a large product does not
  // overflow int; 4 bytes x 1000 elements gives 4000. A null data pointer is an error even for
  // size 0. The bytes are copied because the reply is a local of the caller and is gone once the
  // caller returns.
  const auto* data = static_cast<const std::uint8_t*>(reply.GetData());
  const long long size = static_cast<long long>(reply.GetDataSize()) * reply.GetDataCount();
  ZEL_CHECK(data != nullptr && size >= 0, zel::ZELERROR_MEMORY);
  out.assign(data, data + size);
  return ZELERROR_NO_ERROR;
}

// The return type is a string, so the code of a failed check cannot be returned from here. Call it
// inside a ZelGuard or UnitStep block, as GetWorkingRecordFile and CopyVersionFile do.
std::u16string FolderOf(int data_id) {
  char16_t folder[kZELPathChars] = {};
  ZEL_CHECK_OK(ZELUtilGetAppDataPath(data_id, folder));
  return zel::U16Field(folder, kZELPathChars);
}

}  // namespace

// Finds the file for a kind, media and quality through the media properties and the printer's
// serial number. False has two meanings: the lookup failed, which is traced, or it answered
// ZELERROR_PARAMETER, which is not. A caller cannot tell them apart from the result.
bool CPrinterUnitCtrl::GetFlashRomFileInfo(const ZELFlashRomFileProperty& stFileProperty,
                                           ZELFlashRomFileInfo& stFileInfo) {
  bool found = false;
  int nErrCode = zel::ZelGuard(
      [&]() -> int {
        // Translates a kind into a property file type. Kinds 0, 1 and 2 keep their number, but
        // kind 3 becomes type 4, because type 3 is a colour base backup. The range check below has
        // to come before the table is indexed.
        static constexpr std::int32_t kTypes[] = {kTypeBrs, kTypeCb, kTypeCbFlash, kTypeShm};
        ZEL_CHECK(stFileProperty.kind >= kKindBrs && stFileProperty.kind <= kKindShm, zel::ZELERROR_PARAMETER);
        PrintQualityMode* pMediaProperty = GetPrintQualityMode();
        ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
        char16_t serial[16] = {};
        int rc = GetPrinterSerialNoString(serial);
        ZEL_CHECK(rc == ZELERROR_NO_ERROR, rc);
        MediaFileProperty property;
        std::memset(&property, 0, sizeof property);
        rc = pMediaProperty->GetFileProperty(stFileProperty.media_id, stFileProperty.quality,
                                             kTypes[stFileProperty.kind], serial, property);
        ZEL_CHECK(rc == ZELERROR_NO_ERROR || rc == zel::ZELERROR_PARAMETER, rc);
        stFileInfo.kind = stFileProperty.kind;
        stFileInfo.media_id = stFileProperty.media_id;
        stFileInfo.quality = stFileProperty.quality;
        stFileInfo.path = zel::U16Field(property.path, kMediaFilePathChars);
        found = rc == ZELERROR_NO_ERROR;
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CPrinterUnitCtrl::GetFlashRomFileInfo", "Error=%d", nErrCode);
    return false;
  }
  return found;
}

// Turns a false from GetFlashRomFileInfo into ZELERROR_SYSTEM and then leaves *path unwritten. The
// path can be empty on success, which is why CreateFlashData tests for it.
int CPrinterUnitCtrl::FlashFilePath(std::int32_t kind, std::int32_t media_id, std::int32_t quality,
                                    std::u16string* path) {
  ZELFlashRomFileInfo stFileInfo;
  const ZELFlashRomFileProperty stFileProperty{kind, media_id, quality};
  if (!GetFlashRomFileInfo(stFileProperty, stFileInfo)) {
    ZEL_TRACE_CHECK("GetFlashRomFileInfo( stFileProperty, stFileInfo ) != false", zel::ZELERROR_SYSTEM);
    return zel::ZELERROR_SYSTEM;
  }
  *path = stFileInfo.path;
  return ZELERROR_NO_ERROR;
}

// Reading the data from the printer.

std::int32_t CPrinterUnitCtrl::GetBrsData(IMachineCtrlIF* mc, std::int32_t media_id, std::vector<std::uint8_t>& out) {
  // The table is requested by the key that ConvertMediaID makes from the media id. Quality plays
  // no part, so the files of one media in several qualities are all filled by the same request.
  return zel::ZelGuard([&]() -> int {
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
    ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
    std::uint64_t key = 0;
    ZEL_CHECK_OK(pMediaProperty->ConvertMediaID(static_cast<std::uint32_t>(media_id), key, false));
    const SZELMCBRSParam param{key};
    CZELVariant in, reply;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_BRSParam, sizeof param, 1, &param));
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_ST_GET_BRS, &in, &reply));
    return TakeReplyData(reply, out);
  });
}

// Works like GetBrsData, but the request also carries the quality, in param.kind, so the colour
// base is read per media and quality.
std::int32_t CPrinterUnitCtrl::GetCbData(IMachineCtrlIF* mc, std::int32_t media_id, std::int32_t quality,
                                         std::vector<std::uint8_t>& out) {
  return zel::ZelGuard([&]() -> int {
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
    ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
    std::uint64_t key = 0;
    ZEL_CHECK_OK(pMediaProperty->ConvertMediaID(static_cast<std::uint32_t>(media_id), key, false));
    SZELMCCBParam param{};
    param.key = key;
    param.kind = static_cast<std::uint32_t>(quality);
    CZELVariant in, reply;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_CBParam, sizeof param, 1, &param));
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_ST_GET_COLORBASE, &in, &reply));
    return TakeReplyData(reply, out);
  });
}

// The request carries no input, so neither media nor quality affects the reply, although
// CreateSHMData stores it under a path looked up for both.
std::int32_t CPrinterUnitCtrl::GetShmData(IMachineCtrlIF* mc, std::vector<std::uint8_t>& out) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
    CZELVariant in, reply;
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_PFECCENTRIC, &in, &reply));
    return TakeReplyData(reply, out);
  });
}

// Creating the data files that are missing.

int CPrinterUnitCtrl::CreateFlashData(std::int32_t kind, std::int32_t media_id, std::int32_t quality, bool* created) {
  // kind indexes this table before the guarded block starts, so it must be valid on entry. The
  // three wrappers below pass 0, 1 and 3. Quality selects the file and, for the colour base, is
  // part of the request.
  static constexpr const char* kNames[] = {"BRS", "CB", "CB", "SHM"};
  const char* name = kNames[kind];
  // Cleared on entry, so SaveFlashRomData can use one variable for its four calls without carrying
  // a true over from the one before.
  if (created) *created = false;
  int nErrCode = zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* pMachineCtrlIF = GetMachineCtrl();
    ZEL_CHECK(NULL != pMachineCtrlIF, zel::ZELERROR_NO_OBJECT);
    std::u16string path;
    ZEL_CHECK_OK(FlashFilePath(kind, media_id, quality, &path));
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateFlashData", "%s MediaID=%d Quality=%d FileName=%s ", name, media_id,
                  quality, U8(path).c_str());
    // An existing file is kept and the printer is not asked, so fresh data needs the file deleted
    // first. *created stays false, which makes SaveFlashRomData skip the backup and, for the
    // correction table, the expansion.
    if (path.empty() || Exists(path)) return static_cast<int>(ZELERROR_NO_ERROR);
    std::vector<std::uint8_t> data;
    if (kind == kKindBrs) ZEL_CHECK_OK(GetBrsData(pMachineCtrlIF, media_id, data));
    else if (kind == kKindCb) ZEL_CHECK_OK(GetCbData(pMachineCtrlIF, media_id, quality, data));
    else ZEL_CHECK_OK(GetShmData(pMachineCtrlIF, data));
    ZEL_CHECK_OK(WriteWhole(path, data));
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateFlashData", "Create %s FileName=%s ", name, U8(path).c_str());
    if (created) *created = true;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateFlashData", "Error=%d", nErrCode);
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::CreateBRSData(std::int32_t media_id, std::int32_t quality, bool* created) {
  return CreateFlashData(kKindBrs, media_id, quality, created);
}

std::int32_t CPrinterUnitCtrl::CreateCBData(std::int32_t media_id, std::int32_t quality, bool* created) {
  return CreateFlashData(kKindCb, media_id, quality, created);
}

std::int32_t CPrinterUnitCtrl::CreateSHMData(std::int32_t media_id, std::int32_t quality, bool* created) {
  return CreateFlashData(kKindShm, media_id, quality, created);
}

// Needs nothing from the printer but its serial number: a new gray file is nDataSize zero bytes,
// so a size of 16 would give 16 zeros. An existing file is kept, so values already stored in it
// survive.
std::int32_t CPrinterUnitCtrl::CreateGrayData(std::int32_t media_id, std::int32_t quality, bool* created) {
  if (created) *created = false;
  int nErrCode = zel::ZelGuard([&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    ZEL_CHECK_OK(pMediaProperty->GetFileProperty(media_id, quality, kTypeGray, serial, property));
    const std::u16string path = zel::U16Field(property.path, kMediaFilePathChars);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateGrayData", "Gray MediaID=%d Quality=%d FileName=%s ", media_id, quality,
                  U8(path).c_str());
    if (path.empty() || Exists(path)) return static_cast<int>(ZELERROR_NO_ERROR);
    std::int32_t nDataSize = 0;
    ZEL_CHECK(ZELPTN_SUCCESS == ZELPTN_GetGrayDataSize(&nDataSize) && nDataSize >= 0, zel::ZELERROR_NO_OBJECT);
    ZEL_CHECK_OK(WriteWhole(path, std::vector<std::uint8_t>(static_cast<std::size_t>(nDataSize), 0)));
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateGrayData", "Create Gray FileName=%s ", U8(path).c_str());
    if (created) *created = true;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::CreateGrayData", "Error=%d", nErrCode);
  return nErrCode;
}

// Backups.

int CPrinterUnitCtrl::BackupTo(const std::u16string& source, const std::u16string& backup, const char* text,
                               std::int32_t media_id, std::int32_t quality) {
  // Source and backup can be the same path; that counts as done and nothing is copied. text is
  // used as a format and must take the media id, the quality and the file name in that order.
  if (backup == source) return ZELERROR_NO_ERROR;
  ZEL_CHECK_OK(Copy(source, backup));
  ZEL_TRACE_MSG("CPrinterUnitCtrl::Backup", text, media_id, quality, U8(backup).c_str());
  return ZELERROR_NO_ERROR;
}

// Copies the file as it stands, so it has to run before ExpandBrsData if the backup is to hold the
// unexpanded table. An empty backup path is a success with nothing copied, while a missing data
// file makes the copy fail.
std::int32_t CPrinterUnitCtrl::BackupBrsData(std::int32_t media_id, std::int32_t quality) {
  return UnitStep("CPrinterUnitCtrl::BackupBrsData", [&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    std::u16string path;
    ZEL_CHECK_OK(FlashFilePath(kKindBrs, media_id, quality, &path));
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
    const std::u16string strBackupPath =
        CPrintServerConfig::get().GetFlashBackupFilePath(pMediaProperty, media_id, quality, serial, kTypeBrs);
    if (strBackupPath.empty()) {
      ZEL_TRACE_WORD("!strBackupPath.empty()", "bail");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    return BackupTo(path, strBackupPath, "BackUp BRS MediaID=%d Quality=%d FileName=%s ", media_id, quality);
  });
}

// Makes two backups of the one colour base file, under the types kTypeCb and kTypeCbBackup.
// Missing media properties found here end it with success and nothing copied, whereas
// BackupBrsData treats them as an error.
std::int32_t CPrinterUnitCtrl::BackupCBData(std::int32_t media_id, std::int32_t quality) {
  return UnitStep("CPrinterUnitCtrl::BackupCBData", [&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    std::u16string strCbPath;
    ZEL_CHECK_OK(FlashFilePath(kKindCb, media_id, quality, &strCbPath));
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    if (!pMediaProperty) {
      ZEL_TRACE_WORD("NULL != pMediaProperty", "bail");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    CPrintServerConfig& config = CPrintServerConfig::get();
    // Both targets are worked out and tested before the first copy, so an empty second path cannot
    // leave a single backup behind. If the second copy itself fails, the first stays in place.
    const std::u16string strBackupPath =
        config.GetFlashBackupFilePath(pMediaProperty, media_id, quality, serial, kTypeCb);
    const std::u16string strBackupFlPath =
        config.GetFlashBackupFilePath(pMediaProperty, media_id, quality, serial, kTypeCbBackup);
    for (auto [empty, text] : {std::pair{strCbPath.empty(), "!strCbPath.empty()"},
                               {strBackupPath.empty(), "!strBackupPath.empty()"},
                               {strBackupFlPath.empty(), "!strBackupFlPath.empty()"}}) {
      if (empty) {
        ZEL_TRACE_WORD(text, "bail");
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
    }
    ZEL_CHECK_OK(BackupTo(strCbPath, strBackupPath, "BackUp CB MediaID=%d Quality=%d FileName=%s ", media_id, quality));
    return BackupTo(strCbPath, strBackupFlPath, "BackUp CB_Flash MediaID=%d Quality=%d FileName=%s ", media_id,
                    quality);
  });
}

// Checks that the file exists, so a missing source gives ZELERROR_READ_FILE here. The overload
// that takes a source path goes on to the copy, which reports ZELERROR_SYSTEM.
std::int32_t CPrinterUnitCtrl::BackupShmData(std::int32_t media_id, std::int32_t quality) {
  return UnitStep("CPrinterUnitCtrl::BackupShmData", [&]() -> int {
    std::u16string path;
    ZEL_CHECK_OK(FlashFilePath(kKindShm, media_id, quality, &path));
    ZEL_CHECK(Exists(path), zel::ZELERROR_READ_FILE);
    return BackupShmData(path, media_id, quality);
  });
}

std::int32_t CPrinterUnitCtrl::BackupShmData(const std::u16string& source, std::int32_t media_id,
                                             std::int32_t quality) {
  return OptionalBackup("CPrinterUnitCtrl::BackupShmData", source, media_id, quality, kTypeShm,
                        "SHM BackUp FileName = %s ");
}

// The gray file has no kind, so its path comes from GetFileProperty with kTypeGray instead of
// FlashFilePath. The serial number is fetched here for the source and again in OptionalBackup for
// the target.
std::int32_t CPrinterUnitCtrl::BackupGrayData(std::int32_t media_id, std::int32_t quality) {
  return UnitStep("CPrinterUnitCtrl::BackupGrayData", [&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    if (!pMediaProperty) {
      ZEL_TRACE_WORD("NULL != pMediaProperty", "bail");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    ZEL_CHECK_OK(pMediaProperty->GetFileProperty(media_id, quality, kTypeGray, serial, property));
    return OptionalBackup("CPrinterUnitCtrl::BackupGrayData", zel::U16Field(property.path, kMediaFilePathChars),
                          media_id, quality, kTypeGray, "Gray BackUp FileName = %s ");
  });
}

// Does the work for the head-shading and gray backups. Missing media properties, an empty target
// or a target equal to the source end it with success and no copy; a failed copy is an error. text
// must be a format with a single %s, unlike the one BackupTo takes.
int CPrinterUnitCtrl::OptionalBackup(const char* method, const std::u16string& source, std::int32_t media_id,
                                     std::int32_t quality, std::int32_t file_type, const char* text) {
  return UnitStep(method, [&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    PrintQualityMode* pMediaProperty = GetPrintQualityMode();
    if (!pMediaProperty) {
      ZEL_TRACE_WORD("NULL != pMediaProperty", "bail");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    const std::u16string strBackupPath =
        CPrintServerConfig::get().GetFlashBackupFilePath(pMediaProperty, media_id, quality, serial, file_type);
    if (strBackupPath.empty()) {
      ZEL_TRACE_WORD("!strBackupPath.empty()", "bail");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    if (strBackupPath == source) return static_cast<int>(ZELERROR_NO_ERROR);
    ZEL_CHECK_OK(Copy(source, strBackupPath));
    ZEL_TRACE_MSG(method, text, U8(strBackupPath).c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// The correction table, expanded in place.

std::int32_t CPrinterUnitCtrl::ExpandBrsData(std::int32_t media_id, std::int32_t quality) {
  // Finds the file and hands it to the overload that takes a path. The file must still be in the
  // form the printer delivered; SaveFlashRomData sees to this by expanding a table right after it
  // was created and not on later runs.
  return UnitStep("CPrinterUnitCtrl::ExpandBrsData", [&]() -> int {
    std::u16string path;
    ZEL_CHECK_OK(FlashFilePath(kKindBrs, media_id, quality, &path));
    ZEL_CHECK(Exists(path), zel::ZELERROR_READ_FILE);
    return ExpandBrsData(path);
  });
}

// Calls QuellTblExpansionSized twice: first with a null output pointer to learn nSize, then with a
// buffer of that size to fill. If the second call reports less, say 900 after 1000, the buffer is
// cut and 900 bytes are written. An empty input file is a read error.
std::int32_t CPrinterUnitCtrl::ExpandBrsData(const std::u16string& in_wstrFilePath) {
  return UnitStep("CPrinterUnitCtrl::ExpandBrsData", [&]() -> int {
    ZEL_CHECK(!in_wstrFilePath.empty(), zel::ZELERROR_READ_FILE);
    std::string table;
    ZEL_CHECK(zel::ReadWholeFile(PathOf(in_wstrFilePath), &table), zel::ZELERROR_READ_FILE);
    const std::size_t nCurrentFileSize = table.size();
    ZEL_CHECK(0 != nCurrentFileSize, zel::ZELERROR_READ_FILE);
    QuellEpxInfo stQuellEpxInfo{reinterpret_cast<const std::uint8_t*>(table.data()), nullptr, 0};
    unsigned nRetQuell = QuellTblExpansionSized(&stQuellEpxInfo, nCurrentFileSize);
    ZEL_CHECK(QUELLEM_RES_OK == nRetQuell && stQuellEpxInfo.nSize > 0, zel::ZELERROR_UNKNOWN);
    std::vector<std::uint8_t> expanded(static_cast<std::size_t>(stQuellEpxInfo.nSize));
    stQuellEpxInfo.pExCorrectTbl = expanded.data();
    nRetQuell = QuellTblExpansionSized(&stQuellEpxInfo, nCurrentFileSize);
    ZEL_CHECK(QUELLEM_RES_OK == nRetQuell, zel::ZELERROR_UNKNOWN);
    expanded.resize(static_cast<std::size_t>(stQuellEpxInfo.nSize));
    // The expanded table replaces the file in one step: a failure leaves
    // the table as the printer delivered it.
    return WriteWhole(in_wstrFilePath, expanded);
  });
}

// Deleting the data files.

std::int32_t CPrinterUnitCtrl::DeleteBrsData(std::int32_t media_id, std::int32_t quality) {
  return DeleteFlashFile(kKindBrs, media_id, quality);
}

std::int32_t CPrinterUnitCtrl::DeleteShmData(std::int32_t media_id, std::int32_t quality) {
  return DeleteFlashFile(kKindShm, media_id, quality);
}

// A file that is not there counts as deleted, so the call can be repeated. Backups are not
// touched.
int CPrinterUnitCtrl::DeleteFlashFile(std::int32_t kind, std::int32_t media_id, std::int32_t quality) {
  int nErrCode = zel::ZelGuard(
      [&]() -> int {
        std::u16string path;
        ZEL_CHECK_OK(FlashFilePath(kind, media_id, quality, &path));
        if (Exists(path)) Remove(path);
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
  if (nErrCode != ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CPrinterUnitCtrl::DeleteFlashFile", "in_eKind=%d Error=%d", kind, nErrCode);
  return nErrCode;
}

// Works like DeleteFlashFile for the colour base, but first checks the quality against the media's
// properties. The call fails if those properties cannot be read.
std::int32_t CPrinterUnitCtrl::DeleteCBData(std::int32_t media_id, std::int32_t quality) {
  int nErrCode = zel::ZelGuard(
      [&]() -> int {
        PrintQualityMode* pMediaProperty = GetPrintQualityMode();
        ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
        MediaPropertyInfo info{};
        ZEL_CHECK_OK(pMediaProperty->GetMediaProperty(media_id, info));
        // Only a quality among the media's quality bits names a file.
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(quality));
        // With capability 0x7, quality 2 passes, while quality 8 leaves 8 & ~0x7 = 8, so the call
        // ends with success before a path is looked up. A negative quality is sign-extended and
        // sets the high bits as well.
        if ((bits & ~info.capability) != 0) return static_cast<int>(ZELERROR_NO_ERROR);
        std::u16string path;
        ZEL_CHECK_OK(FlashFilePath(kKindCb, media_id, quality, &path));
        if (Exists(path)) Remove(path);
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
  if (nErrCode != ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CPrinterUnitCtrl::DeleteCBData", "in_eKind=%d in_eQuality=%d Error=%d", kKindCb, quality,
                  nErrCode);
  return nErrCode;
}

// The whole printer: every media of the panel and every quality it supports.

int CPrinterUnitCtrl::ForEachLoadedMediaQuality(const std::function<int(std::int32_t, std::int32_t)>& step) {
  // Walks 2 rolls x 4 places, so 8 slots, and calls step for each supported quality of the media
  // found there; media id -2 skips the slot. The first failed lookup or step ends the walk. There
  // is no guard here, so callers wrap the walk in ZelGuard.
  PrintQualityMode* pMediaProperty = GetPrintQualityMode();
  ZEL_CHECK(NULL != pMediaProperty, zel::ZELERROR_MEMORY);
  for (int roll = 0; roll < 2; ++roll) {
    for (int place = 0; place < 4; ++place) {
      const std::int32_t media = GetMediaID4Mc(roll, place);
      if (media == -2) continue;
      MediaPropertyInfo info{};
      ZEL_CHECK_OK(pMediaProperty->GetMediaProperty(media, info));
      std::uint32_t count = 0;
      ZEL_CHECK_OK(pMediaProperty->GetSupportQualityNum(media, count));
      std::vector<std::int32_t> pSupportQualityList(count);
      // With count 0 the vector has no elements to fill, so the call is skipped and the loop below
      // does nothing.
      if (count > 0) ZEL_CHECK_OK(pMediaProperty->GetSupportQuality(media, count, pSupportQualityList.data()));
      // A media loaded in two slots is visited twice. That does no harm: on the second visit
      // creating finds the files and deleting finds none.
      for (std::int32_t quality : pSupportQualityList) ZEL_CHECK_OK(step(media, quality));
    }
  }
  return ZELERROR_NO_ERROR;
}

// Creates the data files that are missing for the loaded media and backs up those it created;
// files already present are left alone. *new_data becomes true for a new correction table or
// colour base, not for gray or head-shading files. It is not set to false here, so the caller must
// initialise it.
std::int32_t CPrinterUnitCtrl::SaveFlashRomData(bool* new_data) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::SaveFlashRomData");
  int nErrCode = zel::ZelGuard(
      [&]() -> int {
        char16_t serial[16] = {};
        ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
        return ForEachLoadedMediaQuality([&](std::int32_t media, std::int32_t quality) -> int {
          bool created = false;
          ZEL_CHECK_OK(CreateBRSData(media, quality, &created));
          if (created) {
            // The order matters: the table is expanded in place, so the backup has to be taken
            // first to hold what the printer delivered. Swapped, both files would hold the
            // expanded form.
            ZEL_CHECK_OK(BackupBrsData(media, quality));
            ZEL_CHECK_OK(ExpandBrsData(media, quality));
            if (new_data) *new_data = true;
          }
          ZEL_CHECK_OK(CreateCBData(media, quality, &created));
          if (created) {
            ZEL_CHECK_OK(BackupCBData(media, quality));
            if (new_data) *new_data = true;
          }
          ZEL_CHECK_OK(CreateGrayData(media, quality, &created));
          if (created) ZEL_CHECK_OK(BackupGrayData(media, quality));
          ZEL_CHECK_OK(CreateSHMData(media, quality, &created));
          if (created) ZEL_CHECK_OK(BackupShmData(media, quality));
          return static_cast<int>(ZELERROR_NO_ERROR);
        });
      },
      zel::ZELERROR_MEMORY);
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::SaveFlashRomData", "Error=%d", nErrCode);
  return nErrCode;
}

// Removes the correction, colour base and head-shading files of the loaded media; gray files and
// backups stay. The next SaveFlashRomData then reads the removed data from the printer again.
std::int32_t CPrinterUnitCtrl::DeleteFlashRomDataFile() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::DeleteFlashRomDataFile");
  int nErrCode = zel::ZelGuard(
      [&]() -> int {
        int last = ZELERROR_NO_ERROR;
        ZEL_CHECK_OK(ForEachLoadedMediaQuality([&](std::int32_t media, std::int32_t quality) -> int {
          // The step reports success whatever the deletions return, so one failed deletion does
          // not keep the walk from reaching the remaining qualities and media.
          DeleteBrsData(media, quality);
          DeleteCBData(media, quality);
          last = DeleteShmData(media, quality);
          return static_cast<int>(ZELERROR_NO_ERROR);
        }));
        return last;
      },
      zel::ZELERROR_MEMORY);
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::DeleteFlashRomDataFile", "Error=%d", nErrCode);
  return nErrCode;
}

// Per-printer record files and the version file.

std::u16string CPrinterUnitCtrl::GetWorkingRecordFile(std::int32_t kind) {
  // Returns the path of a record file, refreshing its content first for two kinds: 0 is a new
  // NVRAM dump, 1 the working record with new counters, 2 the operation info, 3 the maintenance
  // info. An empty result means an error, which is traced, or an NVRAM already known to be
  // unreadable.
  std::u16string path;
  int nErrCode = zel::ZelGuard([&]() -> int {
    switch (kind) {
      case 0: {
        std::int32_t count = 0;
        PSEventRecord events[kPSMaxEvents] = {};
        ZEL_CHECK_OK(GetEventInfo(&count, events));
        for (int i = 0; i < static_cast<int>(kPSMaxEvents) && i < count; ++i) {
          // With this event in the status record the printer is not asked for its NVRAM again.
          // path is still empty here, and the block itself ends as a success.
          if (events[i].nEventID == kEventNvramFailed) {
            ZEL_TRACE_MSG("CPrinterUnitCtrl::GetWorkingRecordFile", "Failed getting NVRAM file");
            return static_cast<int>(ZELERROR_NO_ERROR);
          }
        }
        IMachineCtrlIF* mc = GetMachineCtrl();
        ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
        CZELVariant in, reply;
        ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_NVRAMALL, &in, &reply));
        std::vector<std::uint8_t> data;
        ZEL_CHECK_OK(TakeReplyData(reply, data));
        char16_t serial[16] = {};
        ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
        const std::u16string folder = FolderOf(kDataControllerBackup);
        std::error_code ec;
        // The error code is not looked at: if the folder could not be made, the write below fails
        // and reports it.
        fs::create_directories(PathOf(folder), ec);
        const std::u16string file = folder + u"/" + CPrintServerConfig::get().GetNVRAMFilePath(serial);
        ZEL_CHECK_OK(WriteWhole(file, data));
        path = file;
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
      case 1: {
        IMachineCtrlIF* mc = GetMachineCtrl();
        ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
        std::uint32_t counters[2] = {};
        // Asks for history items 0 and 1. The first four bytes of the replies become the total
        // print count and the print count. A shorter reply is refused, because the memcpy would
        // read past its end.
        for (std::int32_t number = 0; number < 2; ++number) {
          CZELVariant in, reply;
          ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_INT, sizeof number, 1, &number));
          ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_HISTORYINFO, &in, &reply));
          std::vector<std::uint8_t> data;
          ZEL_CHECK_OK(TakeReplyData(reply, data));
          ZEL_CHECK(data.size() >= sizeof(std::int32_t), zel::ZELERROR_MEMORY);
          std::memcpy(&counters[number], data.data(), sizeof counters[number]);
        }
        COperationInfoManager* info = GetOperationInfoManager();
        CWorkingRecordFile* record = GetWorkingRecordFile();
        ZEL_CHECK(info != nullptr && record != nullptr, zel::ZELERROR_STATE);
        SZELOperationInfo operation{};
        ZEL_CHECK_OK(info->GetOperationInfo(&operation));
        WorkingCounters values;
        values.nTotalPrintCount = counters[0];
        values.nPrintCount = counters[1];
        values.nHeadCleaningCount = static_cast<std::uint32_t>(operation.CleaningAccumCount);
        ZEL_CHECK_OK(record->SetCounters(values));
        path = record->GetFilePath();
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
      case 2:
        path = CPrintServerConfig::get().GetOperationInfoFilePath(GetPrinterID());
        return static_cast<int>(ZELERROR_NO_ERROR);
      case 3: {
        char16_t serial[16] = {};
        ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
        CZELMaintenanceInfo info(1, serial);
        const char16_t* file = info.GetFilePath(0);
        ZEL_CHECK(file != nullptr, zel::ZELERROR_READ_FILE);
        // The path is copied into the string while info still exists, so the result does not
        // depend on a buffer that info may own.
        path = file;
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
      default:
        return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
  });
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CPrinterUnitCtrl::GetWorkingRecordFile", "Error=%d", nErrCode);
    return {};
  }
  return path;
}

// Keeps a copy of the controller's version file under a name made from the printer's serial
// number. Without force, an existing copy ends the call before the source is looked for, so a
// missing source gives kNoVersionFile just when a copy is due. With force, the old copy is
// replaced.
std::int32_t CPrinterUnitCtrl::CopyVersionFile(bool force) {
  return UnitStep("CPrinterUnitCtrl::CopyVersionFile", [&]() -> int {
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    const std::u16string target =
        FolderOf(kDataControllerBackup) + u"/" + CPrintServerConfig::get().GetVersionFilePath(serial);
    if (Exists(target) && !force) return static_cast<int>(ZELERROR_NO_ERROR);
    char16_t source[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, 100, 1, source));
    const std::u16string oVersionFilePath = zel::U16Field(source, kZELPathChars);
    ZEL_CHECK(Exists(oVersionFilePath), kNoVersionFile);
    std::error_code ec;
    fs::create_directories(PathOf(target).parent_path(), ec);
    return Copy(oVersionFilePath, target);
  });
}
