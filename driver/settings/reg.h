#pragma once
// CReg: the settings model's small persistent values by number (the
// vocabularies of reg_vocabulary.h), in the registry store and, for a few,
// in the application-data files. Keys under the local machine's
// "SOFTWARE\NORVO" go through the registry access module that the driver's
// data file names; other keys through the platform's registry functions.
// Results are registry error codes: 0, 2 (also a number without meaning, a
// missing mandatory argument, an object not initialised), 13 (an access
// module function missing), 234 (buffer too small, the size needed told).
//
// View codes: 0 default, 1 the 64-bit view, 2 the 32-bit view, 4 both (for
// writes, deletes and key creation; reads use the default view for 4).
#include <cstdint>
#include <string>

#include "driver/settings/reg_vocabulary.h"
#include "driver/support/registry_module.h"
#include "platform/registry_api.h"
#include "platform/spooler.h"

class CReg {
 public:
  using HKey = zel::reg::HKey;
  static constexpr std::size_t kKeyCapacity = 260;

  CReg();
  virtual ~CReg();
  CReg(const CReg&) = delete;
  CReg& operator=(const CReg&) = delete;

  // 0 when either name is null; otherwise binds the object (key texts,
  // access module through the printer's driver data file): 1 when the
  // module was loaded, 0 without it (the object is still usable).
  virtual int Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer);
  // The same with the printer's driver data file as its caller read it
  // (null or empty when the read failed or named none).
  int InitWithDataFile(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer,
                       const char16_t* data_file);
  // The data file of the printer's driver record; empty when it cannot be
  // read or names none.
  static std::u16string PrinterDataFile(zel::spooler::PrinterHandle printer);
  // The same for the printer's driver by its name.
  static std::u16string DriverDataFile(const std::u16string& driver_name);

  // First generation.
  virtual std::uint32_t ReadValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                  void* data, std::uint32_t* size, int view);
  virtual std::uint32_t WriteValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                   std::uint32_t type, const void* data, std::uint32_t size, int view);
  virtual std::uint32_t DeleteValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                    int view);
  // A key opened for reading with the platform's functions, or 0. For 189
  // the key text (260 characters) is also an output: the registered name
  // of a model key matched word by word.
  virtual HKey OpenKey(char16_t* key, std::uint32_t number, int view);
  virtual int EnumSubKey(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                         char16_t* cls, std::uint32_t* class_length, std::uint64_t* last_write);
  virtual int CloseKey(HKey key);

  // Table-driven.
  virtual std::uint32_t ReadNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                       void* data, std::uint32_t* size, int view);
  virtual std::uint32_t WriteNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                        std::uint32_t type, const void* data, std::uint32_t size, int view);
  virtual std::uint32_t ReadStoredValue(std::uint32_t number, void* data, std::uint32_t* size, int view);
  virtual std::uint32_t WriteStoredValue(std::uint32_t number, const void* data, std::uint32_t size, int view);

  // System values, with the platform's functions only.
  virtual std::uint32_t ReadSystemValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                        void* data, std::uint32_t* size, int view);
  virtual std::uint32_t WriteSystemValue(const char16_t* key_part, const char16_t* value_name,
                                         std::uint32_t number, std::uint32_t type, const void* data,
                                         std::uint32_t size, int view);

  // The application-data files (CNVAppIFFile), one object per call.
  virtual std::uint32_t ReadCcmFlag(const char16_t* name, std::int32_t* flag);
  virtual std::uint32_t GetCcmFilePath(const char16_t* name, char16_t* buffer, std::uint32_t* capacity);
  virtual std::uint32_t ReadKeyFileName(std::uint16_t language, char16_t* buffer, std::uint32_t* capacity);
  virtual std::uint32_t ReadDefaultPrinterFlag(std::int32_t* flag);
  virtual std::uint32_t WriteDefaultPrinterFlag(std::int32_t flag);
  virtual std::uint32_t ReadColorBaseFlag(const char16_t* a, const char16_t* b, std::int32_t* flag);
  virtual std::uint32_t ReadColorBaseFile(const char16_t* a, const char16_t* b, char16_t* buffer,
                                          std::uint32_t* capacity);
  virtual std::uint32_t ReadRemotePanelValue(std::uint32_t number, char16_t* buffer, std::uint32_t* capacity);

  // Loads the registry access module named by a driver data file (as Init
  // does through the spooler); for objects that are never initialised.
  int LoadAccessModule(const char16_t* driver_data_file);

  // The status agent's values and keys (the agent parts of the first
  // generation): 2 for a number outside the operation's set.
  std::uint32_t ReadAgentValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, void* data,
                               std::uint32_t* size, int view);
  std::uint32_t WriteAgentPortValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                    std::uint32_t type, const void* data, std::uint32_t size, int view);
  std::uint32_t DeleteAgentValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, int view);
  // 5 when the key has subkeys or values.
  std::uint32_t DeleteEmptyAgentKey(const char16_t* key_part, std::uint32_t number, int view);
  std::uint32_t DeleteAgentKeyTree(const char16_t* key_part, std::uint32_t number, int view);

  // Keys.
  std::uint32_t CreateKey(const char16_t* key_part, int kind, std::uint32_t options, std::uint32_t access,
                          const void* security, std::uint32_t* disposition, bool* plain);
  std::uint32_t CreateAgentKey(const char16_t* key_part, std::uint32_t number, std::uint32_t options,
                               std::uint32_t access, const void* security, std::uint32_t* disposition);
  std::uint32_t DeleteKeyTree(HKey root, const char16_t* path, int view, bool plain);
  std::uint32_t DeleteEmptyKeyPlain(const char16_t* path, int view);
  // 1 when the key (and "\<printer>" below it, when given) exists or was
  // made in the view(s), 0 otherwise.
  int CreateKeyWithAccessList(const char16_t* path, const char16_t* printer_name, int view, bool plain);
  int RemoveElevationPolicy(const char16_t* model_name, int program);
  int BuildCcmKeyPath(char16_t* buffer, std::size_t count, const char16_t* name);

  // The key text of a kind for the present names (empty for a kind without
  // meaning or a missing mandatory key part).
  std::u16string KeyOfKind(int kind, const char16_t* key_part) const;
  const char16_t* PrinterKey() const { return printer_key_; }
  const char16_t* ModelKey() const { return model_key_; }
  bool Initialised() const { return initialised_ != 0; }
  // How many writes and deletions went through the object so far.
  std::uint64_t Changes() const { return changes_; }

 private:
  struct Place;
  bool PlaceOf(const regvocab::Row& row, const char16_t* key_part, const char16_t* value_name, bool first_generation,
               Place* place) const;
  template <typename Pass>
  std::uint32_t ForEachView(int view, Pass&& pass);
  std::uint32_t Read(const Place& place, void* data, std::uint32_t* size, int view, bool query);
  std::uint32_t WriteOneView(const Place& place, std::uint32_t type, const void* data, std::uint32_t size,
                             std::uint32_t view_bits, bool reset_mode);
  std::uint32_t Write(const Place& place, std::uint32_t type, const void* data, std::uint32_t size, int view,
                      bool reset_mode);
  std::uint32_t Delete(const Place& place, int view);
  // The first generation's work without the initialisation check: the agent
  // operations serve objects that are never initialised.
  std::uint32_t ReadFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, void* data,
                          std::uint32_t* size, int view);
  std::uint32_t WriteFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                           std::uint32_t type, const void* data, std::uint32_t size, int view);
  std::uint32_t DeleteFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, int view);
  bool UsesModule(HKey root, const std::u16string& path, bool plain) const;
  std::int32_t OpenAny(HKey root, const std::u16string& path, std::uint32_t access, bool module, HKey* out);
  std::int32_t CreateAny(HKey root, const std::u16string& path, std::uint32_t access, bool module, HKey* out,
                         std::uint32_t* disposition);
  std::int32_t CloseAny(HKey key, bool module);
  std::int32_t QueryAny(HKey key, const char16_t* name, std::uint32_t* type, void* data, std::uint32_t* size,
                        bool module);
  std::int32_t SetAny(HKey key, const char16_t* name, std::uint32_t type, const void* data, std::uint32_t size,
                      bool module);
  std::int32_t DeleteValueAny(HKey key, const char16_t* name, bool module);
  std::int32_t DeleteKeyAny(HKey root, const std::u16string& path, std::uint32_t view_bits, bool module);
  std::int32_t QueryInfoAny(HKey key, std::uint32_t* subkeys, std::uint32_t* longest, std::uint32_t* values,
                            bool module);
  std::uint32_t DeleteIfEmpty(const std::u16string& path, std::uint32_t view_bits, bool module);
  std::uint32_t DeleteTreeOneView(HKey root, const std::u16string& path, std::uint32_t view_bits, bool plain);
  std::u16string PrinterAsKeyPart() const;
  // The first generation's keys: the fixed texts made by Init for the
  // printer, model, root, spooler and user keys.
  std::u16string FirstKeyOfKind(int kind, const char16_t* key_part) const;
  void BuildKeys();

  char16_t printer_key_[kKeyCapacity] = {};
  char16_t model_key_[kKeyCapacity] = {};
  char16_t root_key_[kKeyCapacity] = {};
  char16_t spooler_key_[2 * kKeyCapacity] = {};
  char16_t user_key_[kKeyCapacity] = {};
  std::uint16_t initialised_ = 0;
  std::uint64_t changes_ = 0;
  char16_t printer_name_[kKeyCapacity] = {};
  char16_t model_name_[kKeyCapacity] = {};
  zel::spooler::PrinterHandle printer_ = 0;
  CAUDFWrapper access_;
};
