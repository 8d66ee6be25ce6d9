#pragma once
// One running maintenance order of one printer, and the list of the orders
// the maintenance facade has created. The unit runs an object in a fixed
// order: PreMaintenanceCheck, DoMaintenance, then WaitCompleteMaintenance
// (an end monitor watches the printer and sends the completion notice) or
// AsyncNotifyCompleteMaintenance (the notice goes out at once).
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CMaintenanceEndMonitor;
class CMaintenanceFacade;
class CNotifyStatus;
class CZELVariant;
class IPrinterUnitFacade;

// Maintenance IDs the engine names.
enum : std::int32_t {
  ZELMaintenanceID_ExecuteCheckup = 1,
  ZELMaintenanceID_MechanismShutDown = 2,
  ZELMaintenanceID_SystemShutDown = 3,
  ZELMaintenanceID_SystemShutDownSS = 39,
};

// Information tag of a checkup's level.
inline constexpr std::uint32_t ZELTag_Maintenance_MaintenanceLevel = 7121;

// Results of the maintenance engine.
enum : int {
  ZELERROR_PS_MAINTENANCE_ABORTED = -8009,
  ZELERROR_PS_MAINTENANCE_ERROR = -8012,
  ZELERROR_PS_MAINTENANCE_PRINT_ERROR = -8013,
  ZELERROR_PS_MAINTENANCE_PRINTING = -8014,
  ZELERROR_PS_CHECKUP_FAILED = -8017,
  ZELERROR_PS_ORDER_NOT_BUILT = -1007,  // an order the engine cannot run (the value of ZELERROR_NO_UNIT)
};

class CMaintenanceObj {
 public:
  CMaintenanceObj();
  // Does not join the threads; Release does.
  virtual ~CMaintenanceObj();
  CMaintenanceObj(const CMaintenanceObj&) = delete;
  CMaintenanceObj& operator=(const CMaintenanceObj&) = delete;

  // Starts a thread that sends the completion notice with the result.
  virtual void AsyncNotifyCompleteMaintenance(int result);
  // Starts the end monitor that watches the printer until the order is done.
  virtual void WaitCompleteMaintenance();
  // Starts the order's operation; wait tells whether the end monitor must
  // watch the printer.
  virtual int DoMaintenance(bool* wait) = 0;
  // True when the order is held back (nothing to run now).
  virtual bool PreMaintenanceCheck();
  // -1004 without unit, notifier or facade; -1999 when no client holds the
  // printer (the notice would have nowhere to go).
  virtual int Init(IPrinterUnitFacade* unit, std::int32_t maintenance_id, const CZELVariant* request,
                   CNotifyStatus* notifier, CMaintenanceFacade* facade);
  // Waits for the end monitor's thread and frees the request.
  virtual void Release();
  // Asks the end monitor to stop watching (no notice follows).
  void StopEndMonitor();
  // Sets the abort flag that the end monitor polls.
  virtual int AbortEndMonitor();
  virtual bool IsAbortEndMonitor();

  // 0 when the printer's state allows the maintenance ID; -8012 printer
  // error, -8013 splice paper, -8014 busy printing for a print order.
  static int CheckPrinterState(IPrinterUnitFacade* unit, std::int32_t maintenance_id);
  static bool IsInkUsingMaintenanceID(std::int32_t maintenance_id, bool without_charts);

  std::int32_t GetMaintenanceID() const { return m_nMaintenanceID; }
  CZELVariant* GetRequest() const { return m_VariantRef.get(); }
  CNotifyStatus* GetNotifier() const { return m_pNotifier; }
  IPrinterUnitFacade* GetPrinterUnit() const { return m_pPrinterUnit; }
  CMaintenanceFacade* GetFacade() const { return m_pFacade; }
  std::uint32_t GetClientIP() const { return m_unClientIP; }

 private:
  // Starts the end monitor's thread on body; false when it cannot start.
  template <typename Body>
  void StartEndMonitor(Body&& body);

  std::int32_t m_nMaintenanceID = 0;
  std::unique_ptr<CZELVariant> m_VariantRef;
  CNotifyStatus* m_pNotifier = nullptr;
  IPrinterUnitFacade* m_pPrinterUnit = nullptr;
  CMaintenanceFacade* m_pFacade = nullptr;
  std::shared_ptr<CMaintenanceEndMonitor> m_spEndMonitor;
  std::shared_ptr<std::thread> m_spEndMonitorThread;
  std::uint32_t m_unClientIP = 0;
  std::atomic<bool> m_bAbort{false};
};

// The maintenance facade's running orders, oldest first. Owns the objects.
class CMaintenanceAnalyze {
 public:
  CMaintenanceAnalyze() = default;
  ~CMaintenanceAnalyze();
  CMaintenanceAnalyze(const CMaintenanceAnalyze&) = delete;
  CMaintenanceAnalyze& operator=(const CMaintenanceAnalyze&) = delete;

  // Whether the engine has an operation for the maintenance ID.
  static bool Builds(std::int32_t maintenance_id);
  // Creates and initialises the object of the maintenance ID and appends
  // it. -1007 for an ID without an operation, -1003 when it cannot be
  // made, else Init's code. out may be null.
  int CreateMaintenanceObject(IPrinterUnitFacade* unit, std::int32_t maintenance_id, const CZELVariant* request,
                              CNotifyStatus* notifier, CMaintenanceFacade* facade, CMaintenanceObj** out);
  // Releases and destroys every object, oldest first; the newest object's
  // maintenance ID before that (0 when there was none).
  std::int32_t DeleteMaintenanceObjects();
  // Sets the abort flag of the newest object when it runs the ID; true
  // when it did.
  bool AbortNewest(std::int32_t maintenance_id);
  std::size_t Count();
  // Stops and joins the end monitors of this list before the printer units
  // are released at process exit; call once the units exist.
  void StopAtExit();
  // Stops every end monitor and waits for it.
  void StopAll();

 private:
  std::mutex m_Lock;
  std::deque<std::unique_ptr<CMaintenanceObj>> m_queMaintenance;
};
