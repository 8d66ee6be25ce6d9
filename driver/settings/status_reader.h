#pragma once
// CStatusReader: what a printer last said about itself. Made for one
// printer, it takes a status reply (live through the maker's status
// library, or the copy stored as "NB_STATUS"), parses its binary
// ("@BDC ST2") or text ("@BDC ST") form and answers questions about the
// parsed fields. Used by one thread.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/settings/flnx.h"
#include "driver/settings/reg.h"
#include "platform/spooler.h"

// The ink level record that GetInkLevels fills (at most ten inks a row).
struct InkLevelRecord {
  std::int32_t valid;
  std::int32_t count;
  std::int32_t first_row[10];
  std::int32_t cd_g_flag;
  std::int32_t cd_g_value;
  std::int32_t paper_path_flag;
  std::int32_t paper_path_value;
  std::int32_t untouched[2];
  std::int32_t second_row[10];
};

// The status items that the driver entry points store and test, and the
// reply field each is read from:
//   first status block   field 32 (the whole field: type, length, data)
//   identification block field 31 (serial number text and its length + 1)
//   ink bytes            field 11 (ink-remaining list: count, then one byte per ink)
//   tray status value    field 20
//   status byte          field 1
//   extended block       field 36 (length, then data)
//   ink tables           field 15 (ink codes and ink levels)
//   bin information      field 10 (CD block: the kind is the class, byte C the value)
//   page position        field 28 (one byte)
//   temperature          field 29 (one byte)
//   roll value           field 40 (32-bit value)
//   answer mark          the status library's flag
enum class StatusItem {
  FirstBlock, Identification, InkBytes, TrayStatus, StatusByte, ExtendedBlock, InkTables,
  BinInfo, PagePosition, Temperature, RollValue
};
inline constexpr struct {
  StatusItem item;
  std::uint8_t field;
} kStatusItemFields[] = {
    {StatusItem::FirstBlock, 32}, {StatusItem::Identification, 31}, {StatusItem::InkBytes, 11},
    {StatusItem::TrayStatus, 20}, {StatusItem::StatusByte, 1},      {StatusItem::ExtendedBlock, 36},
    {StatusItem::InkTables, 15},  {StatusItem::BinInfo, 10},        {StatusItem::PagePosition, 28},
    {StatusItem::Temperature, 29}, {StatusItem::RollValue, 40},
};
constexpr std::uint8_t StatusItemField(StatusItem item) {
  for (const auto& row : kStatusItemFields)
    if (row.item == item) return row.field;
  return 0;
}

class CStatusReader {
 public:
  static constexpr std::uint32_t kNameCapacity = 260;
  // Ink kinds (bit sets).
  static constexpr std::uint32_t kInkRe = 1, kInkWe = 2, kInkNa = 4, kInkCi = 8, kInkLevel = 0x10;

  CStatusReader() = default;
  ~CStatusReader() = default;
  CStatusReader(const CStatusReader&) = delete;
  CStatusReader& operator=(const CStatusReader&) = delete;

  // Binds the reader; with either name null it stays unbound. ink_summary:
  // the model's 16-byte ink summary (slots at byte 4, rows at byte 8).
  CStatusReader* Init(const char16_t* driver_name, const char16_t* printer_name, const void* ink_summary,
                      zel::spooler::PrinterHandle printer);

  // The reply length (above 0), or 0 when no reply was had.
  std::int32_t RefreshPrinterStatus();
  void LoadStoredStatus();
  // -1, 1 (the library has no information), 2, 3 or 4; path holds 260.
  int GetStatusModulePath(int program_type, char16_t* path);
  // 0 or -1.
  int ParseReply();
  // Replaces the reply buffer by a copy of the bytes (as a refresh does).
  int SetReply(const void* reply, std::uint32_t length);
  // The reply bytes and a terminating 0 (empty before any reply).
  const std::vector<std::uint8_t>& Reply() const { return reply_; }

  std::uint32_t GetInkStateFlags() const;
  void GetInkLevels(InkLevelRecord* record) const;
  int GetRawInkField(void* destination, std::uint32_t* length) const;
  int CopyField21(std::uint8_t* destination8) const { return CopyShortBlock(21, destination8); }
  int CopyField27(std::uint8_t* destination8) const { return CopyShortBlock(27, destination8); }

  // ---- Parsed fields ----
  bool IsBinary() const { return binary_; }
  // Single-byte fields (types 1, 2, 20, 24, 28, 29, 39, 49): 1 and the
  // value when present.
  int GetByteField(int type, std::uint8_t* out) const;
  // Block fields (types 14, 21, 27, 36, 41, 42) and the whole field 32:
  // null when absent.
  const std::vector<std::uint8_t>* GetBlockField(int type) const;
  const std::vector<std::uint8_t>* GetWarnings() const { return warnings_present_ ? &warnings_ : nullptr; }
  const std::uint8_t* GetPaperPath() const { return paper_path_; }
  bool HasPaperPath() const { return paper_path_present_; }
  struct CdBlock {
    std::uint8_t kind = 0;
    std::uint16_t word_a = 0, word_b = 0;
    std::uint8_t c = 0, d = 0, e = 0, f = 0, g = 0;
  };
  bool HasCdBlock() const { return cd_present_; }
  const CdBlock& GetCdBlock() const { return cd_; }
  bool HasInkRemaining() const { return ink_remaining_present_; }
  std::uint8_t GetInkLead() const { return ink_lead_; }
  const std::vector<std::uint8_t>& GetInkRemaining() const { return ink_remaining_; }
  bool HasMiValue() const { return mi_present_; }
  std::uint8_t GetMiValue() const { return mi_value_; }
  // Element 0 the count, then the codes; null when absent.
  const std::vector<std::uint32_t>* GetInkCodes() const { return ink_codes_present_ ? &ink_codes_ : nullptr; }
  const std::vector<std::uint8_t>* GetInkLevelList() const { return ink_levels_present_ ? &ink_levels_ : nullptr; }
  // Element 0 the count, then one kind per level.
  const std::vector<std::uint32_t>* GetInkKinds() const { return ink_levels_present_ ? &ink_kinds_ : nullptr; }
  const std::vector<std::uint32_t>* GetColourList() const { return colours_present_ ? &colours_ : nullptr; }
  // NUL-terminated; the length counts "SB:" and the NUL.
  const std::string* GetSbText() const { return sb_present_ ? &sb_text_ : nullptr; }
  // NUL-terminated; the length counts the NUL.
  const std::string* GetSerialNumber() const { return serial_present_ ? &serial_ : nullptr; }
  int GetValue40(std::uint32_t* out) const;

  // ---- Status items (see the table above) ----
  int HasItem(StatusItem item) const;
  std::uint8_t GetLibraryFlag() const { return library_flag_; }
  std::uint32_t HasSecondInterface() const { return second_interface_; }

  const char16_t* PrinterName() const { return printer_name_; }
  const char16_t* DriverName() const { return driver_name_; }
  const char16_t* DriverDirectory() const { return driver_dir_; }
  bool HasInkLayout() const { return has_layout_; }

 private:
  void ResetFields();
  void ApplyDefaults();
  int ParseBinary(const std::uint8_t* body, std::size_t length);
  int ParseText(const std::uint8_t* body, std::size_t length);
  int CopyShortBlock(int type, std::uint8_t* destination8) const;
  std::uint32_t InkSlots() const;
  std::uint32_t InkRows() const;
  int GroupOf(std::size_t position) const;

  char16_t printer_name_[kNameCapacity] = {};
  char16_t driver_name_[kNameCapacity] = {};
  std::int32_t position_ = 0;
  std::size_t body_ = 0;
  std::int32_t body_length_ = 0;
  std::vector<std::uint8_t> reply_;
  bool binary_ = false;
  CFlnx flnx_;
  CReg reg_;
  std::uint8_t ink_layout_[16] = {};
  bool has_layout_ = false;
  std::uint32_t second_interface_ = 0;
  std::uint8_t library_flag_ = 0;
  char16_t driver_dir_[kNameCapacity] = {};

  bool byte_present_[50] = {};
  std::uint8_t byte_value_[50] = {};
  bool block_present_[50] = {};
  std::vector<std::uint8_t> block_[50];
  bool warnings_present_ = false;
  std::vector<std::uint8_t> warnings_;
  bool paper_path_present_ = false;
  std::uint8_t paper_path_[2] = {255, 255};
  bool cd_present_ = false;
  CdBlock cd_;
  bool ink_remaining_present_ = false;
  std::uint8_t ink_lead_ = 0;
  std::vector<std::uint8_t> ink_remaining_;
  bool mi_present_ = false;
  std::uint8_t mi_value_ = 255;
  bool ink_codes_present_ = false;
  std::vector<std::uint32_t> ink_codes_;
  bool ink_levels_present_ = false;
  std::vector<std::uint8_t> ink_levels_;
  std::vector<std::uint32_t> ink_kinds_;
  bool colours_present_ = false;
  std::vector<std::uint32_t> colours_;
  bool sb_present_ = false;
  std::string sb_text_;
  bool serial_present_ = false;
  std::string serial_;
  bool value40_present_ = false;
  std::uint32_t value40_ = 0;
};
