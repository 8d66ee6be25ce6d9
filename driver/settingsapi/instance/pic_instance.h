#pragma once
// PicInstance: the state behind one settings API instance record. The bind
// reads the printer's model through its settings object and fills the
// 272-byte printer record handed to the application.
#include <cstddef>
#include <cstdint>

class CData;

class PicInstance {
 public:
  static constexpr std::size_t kPrinterRecordSize = 272;
  static constexpr std::size_t kFunctionTableSize = 1040;
  // Printer record fields (wide form).
  static constexpr std::size_t kVersionAt = 0;
  static constexpr std::size_t kPrinterKindAt = 4;
  static constexpr std::size_t kVariantAt = 8;
  static constexpr std::size_t kTableFlagAAt = 12;
  static constexpr std::size_t kModelNumberAt = 16;
  static constexpr std::size_t kFunctionTableAt = 32;
  static constexpr std::size_t kModelFlagAt = 40;
  static constexpr std::size_t kProfileMediaAt = 44;
  static constexpr std::size_t kCapabilityFlagsAt = 52;
  static constexpr std::size_t kInterfaceFlagsAt = 232;

  // The interface bits are the version divided by 100.
  explicit PicInstance(std::uint32_t interface_version);
  PicInstance(const PicInstance&) = delete;
  PicInstance& operator=(const PicInstance&) = delete;

  // The bound printer's settings object (not owned); null unbinds it.
  void SetSettingsObject(CData* settings) { settings_ = settings; }
  CData* SettingsObject() const { return settings_; }
  // The printer was bound with its install defaults.
  void SetInstallDefaults(int on) { install_defaults_ = on ? 1 : 0; }

  // 0 with the record filled; 10 without a settings object, when the model
  // data cannot be read or its printer kind is neither 1 nor 2 (the record
  // then stays as it was).
  std::int32_t FillPrinterRecord();

  std::uint32_t InterfaceVersion() const { return interface_version_; }
  std::int32_t InterfaceBits() const { return interface_bits_; }
  const std::uint8_t* PrinterRecord() const { return printer_record_; }
  const std::uint8_t* WideFunctionTable() const { return wide_table_; }
  const std::uint8_t* AnsiFunctionTable() const { return ansi_table_; }

 private:
  std::uint32_t interface_version_;
  std::int32_t interface_bits_;
  CData* settings_ = nullptr;
  std::int32_t install_defaults_ = 0;
  std::uint8_t printer_record_[kPrinterRecordSize] = {};
  // The first 8 bytes of each table hold the instance's address.
  std::uint8_t wide_table_[kFunctionTableSize] = {};
  std::uint8_t ansi_table_[kFunctionTableSize] = {};
};
