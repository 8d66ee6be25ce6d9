#pragma once
// CCfgDat: the printer model's data, read once from the binary model data
// file that the driver data file names, checked against the file's size,
// filtered to the paper kinds loaded in the printer, and answered from
// memory through small queries by record kind, offset and access.
// Results 1 or 0 unless told; every query loads the data on demand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/settings/cfg_dat_queries.h"
#include "driver/settings/flnx.h"
#include "driver/settings/reg.h"
#include "driver/support/client_link.h"

namespace cfgdat {

// Record kinds, each with its own bound.
enum class Kind {
  PrintSetting, Paper, Table1, Source, Table3, Level, PaperKind, RawPaperKind, Table6, Mode, Lfp, Extension, Index
};

inline constexpr std::uint16_t kVersion = 0x810;
inline constexpr std::size_t kHeaderMax = 32;
inline constexpr std::size_t kCfgHeader = 16;
inline constexpr std::size_t kDatHeader = 144;
inline constexpr std::size_t kIndexEntry = 40;
inline constexpr std::size_t kLfpHeader = 16;
inline constexpr std::size_t kExtHeader = 8;
inline constexpr std::size_t kPrintSetting = 128;
inline constexpr std::size_t kTableRecord[8] = {56, 16, 72, 16, 8, 56, 8, 320};
inline constexpr int kInstalledMax = 12;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

template <typename T>
using Wide = std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>;

// The loaded counts and tables. A plain structure: a query reaches its
// record through it in one step.
struct Tables {
  std::uint32_t cfg_version_ = 0, dat_version_ = 0;
  std::uint32_t count_[5] = {};  // A to E
  std::uint32_t sum_ab_ = 0, sum_abc_ = 0, sum_abcd_ = 0;
  std::uint32_t table_count_[8] = {};
  std::size_t table_start_[8] = {};
  std::vector<std::uint8_t> print_settings_;
  std::vector<std::uint8_t> dat_header_;
  std::vector<std::uint8_t> tables_;
  std::vector<std::uint8_t> raw_paper_kinds_;
  std::uint32_t raw_paper_kind_count_ = 0;
  std::vector<std::uint8_t> index_;
  std::uint32_t index_count_ = 0;
  std::vector<std::uint8_t> lfp_records_;
  std::uint32_t lfp_count_ = 0;
  std::vector<std::uint8_t> ext_records_;
  std::uint32_t ext_count_ = 0;

  bool Loaded() const { return cfg_version_ && dat_version_; }
  std::uint32_t Bound(Kind kind) const;
  std::uint8_t* Record(Kind kind, std::uint16_t index);
  std::uint32_t DatWord(std::size_t offset, int width) const;
};

}  // namespace cfgdat

class CCfgDat {
 public:
  CCfgDat();
  virtual ~CCfgDat();
  CCfgDat(const CCfgDat&) = delete;
  CCfgDat& operator=(const CCfgDat&) = delete;

  // Binds the driver file locations and the registry member to a printer.
  int Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer);
  CFlnx& Flnx() { return flnx_; }
  CReg& Reg() { return reg_; }

  int EnsureLoaded();
  int LoadModelData();
  // The load for the index entry of a 16-byte model key, whatever the
  // printer's ink key says.
  int LoadModelDataForKey(const std::uint8_t* key16);
  void ReleaseModelData();
  void RefreshIndex();
  int LoadIndex();
  void GetPrinterInkKey(std::uint8_t* record32);
  std::uint16_t FindIndexEntry(const std::uint8_t* key16);
  void BuildFileSuffix(std::uint16_t entry, char16_t* suffix64);
  // Without a buffer the file's size, with one the bytes read; 0 when the
  // file cannot be opened.
  std::uint64_t ReadModelFile(void* buffer, std::uint64_t size);
  // The same for the index entry of a model key (null: the ink key's).
  std::uint64_t ReadModelFileForKey(void* buffer, std::uint64_t size, const std::uint8_t* key16);
  virtual void ReportError(const char16_t* message);

  // The load from a file image in memory (steps after the read). The index
  // comes from LoadIndex, or from LoadIndexFromImage for an image alone.
  int LoadFromImage(const std::uint8_t* image, std::uint64_t size);
  int LoadIndexFromImage(const std::uint8_t* image, std::uint64_t size);

  int InitInstalledPapers();
  int ReadInstalledPapers();
  void ForgetInstalledPapers();
  int IsPaperKindInstalled(const std::uint32_t* pairs, std::uint32_t pair_count, std::uint32_t kind) const;
  int GetInstalledPapers(std::uint32_t* count, std::uint32_t* list, std::uint32_t capacity);

  // The client status link the installed-paper list is asked of.
  virtual int BindClientStatusLink(const char16_t* printer_name);
  virtual std::uint32_t GetLoadedPaperKinds(std::int32_t* list12);
  virtual void ReleaseClientStatusLink();

  // ---- Field queries ----
#define CFG_DAT_DECLARE(access, name, kind, offset, type) CFG_DAT_DECLARE_##access(name, type)
#define CFG_DAT_DECLARE_R(name, type) int name(std::uint16_t index, cfgdat::Wide<type>* out);
#define CFG_DAT_DECLARE_T(name, type) int name(std::uint16_t index, std::uint32_t mask);
#define CFG_DAT_DECLARE_W(name, type) int name(std::uint16_t index, const cfgdat::Wide<type>* in);
#define CFG_DAT_DECLARE_B(name, length) int name(std::uint16_t index, void* out, std::uint32_t size);
#define CFG_DAT_DECLARE_P(name, length) int name(std::uint16_t index, const void* in, std::uint32_t size);
  CFG_DAT_QUERIES(CFG_DAT_DECLARE)
#undef CFG_DAT_DECLARE
#undef CFG_DAT_DECLARE_R
#undef CFG_DAT_DECLARE_T
#undef CFG_DAT_DECLARE_W
#undef CFG_DAT_DECLARE_B
#undef CFG_DAT_DECLARE_P

  int EqualsCfg128Block0(std::uint16_t index, const void* block, std::uint32_t size);
  int GetCfgRecordFlag(std::uint16_t index);
  // Byte 16 of a print-setting record; null outside 0 to A + B + C + D - 1.
  std::uint8_t* GetPrintSettingPointer(std::int16_t index);
  int GetTable72Ptr(std::uint16_t index, void* out8);
  int GetModelKey(std::uint16_t entry, void* out16);
  std::uint8_t* GetModeSubRecord(std::uint16_t index, int colour_mode);
  int GetModeSourceValue(std::uint16_t index, std::uint32_t* out, int colour_mode, int source_id);
  int IsModeSourceAllowed(std::uint16_t index, int colour_mode, int source_id);

  // ---- Header and count queries ----
  int GetCfgVersion(std::uint32_t* out);
  int GetCountA(std::uint32_t* out);
  int GetCountB(std::uint32_t* out);
  int GetCountC(std::uint32_t* out);
  int GetCountD(std::uint32_t* out);
  int GetCountE(std::uint32_t* out);
  int GetSumABCD(std::uint32_t* out);
  int GetSumABC(std::uint32_t* out);
  // Leaves the destination when the data cannot be loaded.
  int GetStoredCount(std::uint32_t* out);
  int GetSumAB(std::uint32_t* out);
  int GetFirstTwoGroups(std::uint32_t* out);
  int GetPaperCount(std::uint32_t* out);
  // The first paper record (of at most 65536) with the id whose source bits
  // meet the mask: 1 and its index, else 0.
  int FindPaperWithSources(std::int32_t id, std::uint32_t mask, std::uint16_t* index);
  int GetSourceCount(std::uint32_t* out);
  int GetTable3Count(std::uint32_t* out);
  int GetLevelCount(std::uint32_t* out);
  int GetPaperKindCount(std::uint32_t* out);
  int GetTable6Count(std::uint32_t* out);
  int GetModeCount(std::uint32_t* out);
  int GetLfpCount(std::uint32_t* out);
  // Records of the extension part (the duplex-density table).
  int GetExtensionCount(std::uint32_t* out);
  int GetRawPaperKindCount(std::uint32_t* out);
  int GetFieldMask(std::uint32_t* out);
  int TestFieldMask(std::uint32_t mask);
  // Flags A to G by letter.
  int TestModelFlags(char which, std::uint32_t mask);
  int GetModelFlagsF(std::uint32_t* out);
  std::uint32_t GetInkCount();
  std::uint32_t GetInkWordLowByte();
  std::uint32_t TestInkWord(std::uint32_t mask);
  int GetModelWord62(std::uint32_t* out);
  int GetModelShort64(std::int32_t* out);
  int GetModelShort66(std::int32_t* out);
  int GetModelByte(int offset, std::uint32_t* out);  // 76, 77 or 78
  int GetModelKeyEntry(std::uint32_t* out);          // 120
  int GetDefaultEntry(std::uint32_t* out);           // 122
  int GetKeyMask(std::uint32_t* out);                // 124
  int GetModelFlag(std::uint32_t* out);              // 128: 1 = set
  int GetPrinterKind(std::uint32_t* out);            // 129: 1 or 2
  // 1 for printer kind 1 or 2, the kinds a settings API instance binds to.
  int HasKnownPrinterKind();
  int GetModelNumber(std::uint32_t* out);            // 132: 0 = none
  int CopyModelBlock88(void* out, std::uint32_t size);
  int CopyModelBlock104(void* out, std::uint32_t size);
  int GetModelBlockByte(int i, std::uint32_t* out);  // bytes 88 to 97
  int GetModelFlagBit();
  int GetLfpWord0(std::uint32_t* out);
  int GetLfpWord2(std::uint32_t* out);
  int GetLfpDword4(std::uint32_t* out);
  int TestLfpDword4(std::uint32_t mask);
  int GetInkSummary(void* out16);

  // A whole record of any kind; size must be the record's size.
  int CopyRecord(cfgdat::Kind kind, std::uint16_t index, void* out, std::uint32_t size);

  int IsValidIndex(cfgdat::Kind kind, std::uint16_t index, const void* dst);
  int IsValidIndexLoaded(cfgdat::Kind kind, std::uint16_t index);
  std::uint32_t IndexCount() const { return t_.index_count_; }

 protected:
  // The whole bytes of a model file as they are now, kept from the last
  // read while its stamp stays the same; null when it is not there or
  // cannot be read.
  static std::shared_ptr<const std::string> KeptFile(const char16_t* path);

 private:
  template <typename T>
  int Read(cfgdat::Kind kind, std::uint16_t index, std::size_t offset, cfgdat::Wide<T>* out);
  template <typename T>
  int Test(cfgdat::Kind kind, std::uint16_t index, std::size_t offset, std::uint32_t mask);
  template <typename T>
  int Write(cfgdat::Kind kind, std::uint16_t index, std::size_t offset, const cfgdat::Wide<T>* in);
  int Block(cfgdat::Kind kind, std::uint16_t index, std::size_t offset, std::size_t length, void* out,
            std::uint32_t size);
  int PutBlock(cfgdat::Kind kind, std::uint16_t index, std::size_t offset, std::size_t length, const void* in,
               std::uint32_t size);
  // The value is read after the load, so it names a member.
  int HeaderCount(const std::uint32_t& value, std::uint32_t* out);
  void ApplyInstalledPaperFilter();
  void FreeExtension();
  // The model file's path for the index entry of a model key (null: the
  // ink key's); false when there is none.
  bool ModelFilePath(char16_t* path, const std::uint8_t* key16);

  CFlnx flnx_;
  CReg reg_;
  ClientLink link_;

  cfgdat::Tables t_;
  std::uint8_t header_[cfgdat::kHeaderMax] = {};
  std::uint8_t cfg_header_[cfgdat::kCfgHeader] = {};

  std::uint32_t key_mask_ = 0, default_entry_ = 0, key_length_ = 0;
  std::vector<std::uint8_t> lfp_header_;
  std::uint32_t lfp_value_ = 0;
  std::vector<std::uint8_t> ext_header_;

  std::uint32_t installed_count_ = 0;
  std::uint32_t installed_[cfgdat::kInstalledMax];
};
