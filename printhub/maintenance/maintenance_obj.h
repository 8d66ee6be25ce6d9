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
#include <string>
#include <thread>

class CMaintenanceEndMonitor;
class CMaintenanceFacade;
class CNotifyStatus;
class CZELVariant;
class IPrinterUnitFacade;
struct PSPrinterStatus;

// Maintenance IDs the engine names.
enum : std::int32_t {
  ZELMaintenanceID_ExecuteCheckup = 1,
  ZELMaintenanceID_MechanismShutDown = 2,
  ZELMaintenanceID_SystemShutDown = 3,
  ZELMaintenanceID_ClearCutCount = 4,
  ZELMaintenanceID_SetPrinterName = 5,
  ZELMaintenanceID_SetInstallDate = 6,
  ZELMaintenanceID_GetBackPrintThickness = 7,
  ZELMaintenanceID_SetBackPrintThickness = 8,
  ZELMaintenanceID_TestBackPrint = 9,
  ZELMaintenanceID_SetEcoSetting = 12,
  ZELMaintenanceID_SetBuzzerMode = 13,
  ZELMaintenanceID_SetSettingByte = 14,
  ZELMaintenanceID_SetPrintQuality = 15,
  ZELMaintenanceID_ClearReply = 16,
  ZELMaintenanceID_SetPaperRemain = 17,
  ZELMaintenanceID_InvalidRequest = 18,
  ZELMaintenanceID_AutomaticHeadCleaning = 19,
  ZELMaintenanceID_CheckNozzle = 20,
  ZELMaintenanceID_PrintNozzleCheckPattern = 21,
  ZELMaintenanceID_HeadCleaningNormal = 22,
  ZELMaintenanceID_HeadCleaningStrong = 23,
  ZELMaintenanceID_SetAIDMode = 24,
  ZELMaintenanceID_GetWorkingRecordFile = 25,
  ZELMaintenanceID_SetMoistureControlUnit = 29,
  ZELMaintenanceID_SetSorterUnit = 30,
  ZELMaintenanceID_ReceiveUpdateArchive = 34,
  ZELMaintenanceID_ReceiveSoftVersionFile = 35,
  ZELMaintenanceID_SoftwareUpdate = 36,
  ZELMaintenanceID_FirmwareUpdate = 37,
  ZELMaintenanceID_GetSoftVersionFilePath = 38,
  ZELMaintenanceID_SystemShutDownSS = 39,
  ZELMaintenanceID_GetFatalErrorCode = 42,
  ZELMaintenanceID_UpdateInstallVersion = 43,
  ZELMaintenanceID_SetDateFormat = 44,
  ZELMaintenanceID_SetOverstackPreventionBuzzer = 45,
  ZELMaintenanceID_HeadCleaningStrongEX = 46,
  ZELMaintenanceID_SetLongPrintMessage = 70,
  ZELMaintenanceID_GetLongPrintMessage = 71,
  ZELMaintenanceID_DriverUpdate = 72,
  ZELMaintenanceID_SetLongPrintSpeed = 150,
  ZELMaintenanceID_GetLongPrintSpeed = 151,
};

// Information tag of a checkup's level.
inline constexpr std::uint32_t ZELTag_Maintenance_MaintenanceLevel = 7121;
// Information tag of the completion record of a power cycle: {u32
// maintenance ID; 12 bytes 0}.
inline constexpr std::uint32_t ZELTag_Maintenance_CompleteInfo = 7161;

// Results of the maintenance engine.
enum : int {
  ZELERROR_PS_MAINTENANCE_ABORTED = -8009,
  ZELERROR_PS_MAINTENANCE_ERROR = -8012,
  ZELERROR_PS_MAINTENANCE_PRINT_ERROR = -8013,
  ZELERROR_PS_MAINTENANCE_PRINTING = -8014,
  ZELERROR_PS_AID_FAIL_WARNING = -8016,
  ZELERROR_PS_CHECKUP_FAILED = -8017,
  ZELERROR_PS_CLIENT_UNREACHABLE = -7004,
  ZELERROR_PS_WAKE_UP_TIMEOUT = -9009,
  ZELERROR_PS_ORDER_NOT_BUILT = -1007,  // an order the engine cannot run (the value of ZELERROR_NO_UNIT)
};

class CEventReplyWaiter;
class IMachineCtrlIF;

// The printer status record of machine control (request 0x2000b).
inline constexpr std::size_t kMcStatusRecordSize = 116;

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
  // True when the order is held back: an ink-using order whose periodic
  // notice is due runs on a reply waiter once the operator has answered.
  virtual bool PreMaintenanceCheck();
  // -1004 without unit, notifier or facade; -1999 when no client holds the
  // printer (the notice would have nowhere to go).
  virtual int Init(IPrinterUnitFacade* unit, std::int32_t maintenance_id, const CZELVariant* request,
                   CNotifyStatus* notifier, CMaintenanceFacade* facade);
  // Stops and waits for the reply waiter, waits for the end monitor's
  // thread and frees the request.
  virtual void Release();
  // Wakes a sleeping printer and waits until it is up; -9009 when it is
  // not up within the bound.
  virtual int WakeUpPrinter();
  // Sets the abort flag that the end monitor polls.
  virtual int AbortEndMonitor();
  virtual bool IsAbortEndMonitor();

  // The printer's power steps: the mechanism off (the printer then shows
  // 242), the system off (then 240, the update state; returns once the
  // printer answers again, after at most ten reads) and the start-up.
  virtual int PowerOffMechanism();
  virtual int PowerOffSystem();
  virtual int PowerOn();
  // The order's part of a power cycle with a data step, which the end
  // monitor drives: before the mechanism goes off; the data step while the
  // printer is off (its result is reported once the printer is up again);
  // once the printer is idle again, with the reply of the notice (the
  // completion record unless an order says otherwise; with_reply false for
  // none); after an error ends the cycle (printer_off: the system was off
  // and not yet on again).
  virtual int DataSetPrepare();
  virtual int DataSetWrite();
  virtual int DataSetFinish(const PSPrinterStatus& record, CZELVariant* reply, bool* with_reply);
  virtual void DataSetAbandon(bool printer_off);
  // After the completion notice of a power cycle has gone out.
  virtual void DataSetNotified();
  // Asks the end monitor to stop watching (no notice follows).
  void StopEndMonitor();

  // 0 when the printer's state allows the maintenance ID; -8012 printer
  // error, -8013 splice paper, -8014 busy printing for a print order.
  static int CheckPrinterState(IPrinterUnitFacade* unit, std::int32_t maintenance_id);
  static bool IsInkUsingMaintenanceID(std::int32_t maintenance_id, bool without_charts);

  // The machine-control status record, read from the printer; a reply of
  // another kind leaves it as it was.
  int GetPrinterStatusRecord(std::uint8_t* record);
  // The printer's state (byte 1 of that record).
  int GetUnitValue(int* value);

  // Services of the operations and the end monitor.
  // Sends a pattern file to the printer from the paper source; the end
  // monitor counts the printed length when the print is over.
  int PrintPrnFile(const char16_t* path, IMachineCtrlIF* mc, std::int32_t paper_source, std::int32_t length);
  // The printer's own count of printed pages (its total-prints history
  // counter).
  int GetPrinterPrintCount(std::int64_t* count);
  // Whether the printer counted a page since the pattern was sent: a page
  // that came out between two status polls is known by it.
  bool PrintedSincePatternSent();
  // A copy of the pattern file in the temporary folder with the two lines
  // written at their offsets (without terminators).
  int WriteBackPrintPrnFile(const char16_t* path, const char* line1, int offset1, const char* line2, int offset2,
                            std::u16string* new_path);
  // The printer's regular back-print lines for the pattern name written
  // into a copy; path becomes the copy's.
  int WriteBackPrintTestFile(std::u16string* path, int offset1, int offset2, const char16_t* pattern_name);
  // The cover and door sensors (48-byte record, one byte a flag).
  int GetCoverSensorInfo(std::uint8_t* record);
  // Records the maintenance in the printer's maintenance information file.
  int UpdateMaintenanceInfo(std::int32_t maintenance_id, std::int32_t item1, std::int32_t item2, std::int32_t item3,
                            std::int64_t time);
  static int CopyFileUtil(const char16_t* source, const char16_t* target);
  static int MoveFileUtil(const char16_t* source, const char16_t* target);
  static int RemoveFileUtil(const char16_t* path);
  static int RemoveFolderAll(const char16_t* path);
  static bool IsRegularFile(const char16_t* path);
  // A client's file in the controller's temporary folder: only a bare
  // name that stays inside that folder, else -1004.
  static int BuildWorkFilePath(const char16_t* name, std::u16string* path);
  IMachineCtrlIF* GetMachineCtrl();
  int GetPrinterSerialNoString(char16_t* serial);

  std::int32_t GetMaintenanceID() const { return m_nMaintenanceID; }
  CZELVariant* GetRequest() const { return m_VariantRef.get(); }
  CNotifyStatus* GetNotifier() const { return m_pNotifier; }
  IPrinterUnitFacade* GetPrinterUnit() const { return m_pPrinterUnit; }
  CMaintenanceFacade* GetFacade() const { return m_pFacade; }
  std::uint32_t GetClientIP() const { return m_unClientIP; }
  std::int32_t GetPrintedLength() const { return m_nPrintedLength; }
  std::int32_t GetPaperSourceNo() const { return m_nPaperSourceNo; }
  bool GetChartRecordFlag() const { return m_bChartRecord; }
  void SetChartRecordFlag(bool flag) { m_bChartRecord = flag; }

 private:
  class ReplyWaiterTarget;

  // Starts the end monitor's thread on body; without monitor or thread the
  // client is told -1003 at once.
  template <typename Body>
  void StartEndMonitor(Body&& body);
  // Joins the reply waiter's thread after stopping the waiter.
  void StopReplyWaiter();

  std::int32_t m_nMaintenanceID = 0;
  std::unique_ptr<CZELVariant> m_VariantRef;
  CNotifyStatus* m_pNotifier = nullptr;
  IPrinterUnitFacade* m_pPrinterUnit = nullptr;
  CMaintenanceFacade* m_pFacade = nullptr;
  std::mutex m_MonitorLock;  // the end monitor and its thread
  std::shared_ptr<CMaintenanceEndMonitor> m_spEndMonitor;
  std::shared_ptr<std::thread> m_spEndMonitorThread;
  std::unique_ptr<ReplyWaiterTarget> m_pReplyTarget;
  std::shared_ptr<CEventReplyWaiter> m_spReplyWaiter;
  std::shared_ptr<std::thread> m_spReplyWaitThread;
  std::atomic<std::int32_t> m_nPrintedLength{0};
  std::atomic<std::int32_t> m_nPaperSourceNo{127};
  // The printer's page count before the pattern was sent; -1: unknown.
  std::atomic<std::int64_t> m_nPrintCountBeforePattern{-1};
  std::uint32_t m_unClientIP = 0;
  std::atomic<bool> m_bChartRecord{true};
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
  // Aborts the orders still watched (each ends with one error notice),
  // then releases and destroys every object, oldest first; the newest
  // object's maintenance ID before that (0 when there was none).
  std::int32_t DeleteMaintenanceObjects();
  // Sets the abort flag of the newest object when it runs the ID; true
  // when it did.
  bool AbortNewest(std::int32_t maintenance_id);
  std::size_t Count();
  // Stops every end monitor and waits for it.
  void StopAll();

 private:
  // Releases and destroys every object, oldest first.
  std::int32_t Release();

  std::mutex m_Lock;
  std::deque<std::unique_ptr<CMaintenanceObj>> m_queMaintenance;
};
