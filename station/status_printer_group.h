#pragma once
// The status core's printers: one manager per known printer, the printers
// a client registered and those the printer list file holds. Removing an
// unregistered printer waits while any client is in a utilization period.
// Managers are shared: one a lookup returned stays usable while it is
// removed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CZELVariant;
class CZELStatusPrinterManager;
class CZELStatusSerializationIF;

class CZELStatusPrinterManagerGroup {
 public:
  using Manager = std::shared_ptr<CZELStatusPrinterManager>;
  using Map = std::map<std::int32_t, Manager>;

  // An empty path takes the printer list file of the installation.
  explicit CZELStatusPrinterManagerGroup(std::u16string path = {});
  ~CZELStatusPrinterManagerGroup();
  CZELStatusPrinterManagerGroup(const CZELStatusPrinterManagerGroup&) = delete;
  CZELStatusPrinterManagerGroup& operator=(const CZELStatusPrinterManagerGroup&) = delete;

  int Init();
  void DeleteMember();
  int CreatePrinters(const CZELVariant* variant);
  int RegisterPrinter(std::int32_t printer);
  int UnregisterPrinter(std::int32_t printer);
  int BeginUtilization();
  int QuitUtilization();
  bool IsInUtilization();
  Manager FindPrinter(std::int32_t printer);
  Manager FindRegisteredPrinter(std::int32_t printer);
  // Kinds: 0 known, 1 registered, 2 saved, 3 known and not saved.
  int GetPrinters(CZELVariant* out, std::uint32_t control_pc, int kind);
  int SearchPrinterID(std::uint32_t control_pc, const char16_t* name, std::uint32_t* out);
  // The registered printers whose control PC has the address.
  std::vector<Manager> RegisteredPrintersOf(std::uint32_t control_pc);

 private:
  int CreateNewPrinter(const CZELVariant* variant);
  int LoadSavedPrinters();
  int AddSavedPrinter(const Manager& manager);
  int SavePrinters(const Map& map, bool forced);
  int BuildSaveList(const Map& map, CZELVariant* out);
  bool IsSameSaveList(const CZELVariant& fresh, const CZELVariant& last);
  int CollectPrinterInfo(const Map& map, std::uint32_t control_pc, CZELVariant* out);
  int StartReachableChecks();
  std::unique_ptr<CZELStatusSerializationIF> CreateSerializer();
  std::u16string GetPrinterListPath();

  const std::u16string path_;
  Map known_;
  std::mutex known_mutex_;
  Map registered_;
  std::mutex registered_mutex_;
  Map saved_;
  std::mutex saved_mutex_;
  std::vector<std::int32_t> pending_;
  std::mutex pending_mutex_;
  std::int32_t utilization_ = 0;
  std::mutex utilization_mutex_;
  std::unique_ptr<CZELVariant> last_saved_;
  bool deleted_ = false;
};
