#pragma once
// Spooler stand-in: printer queues with their printer data under
// <root>/spool, RAW jobs written to a queue and delivered to the printer's
// port. A port is "unix:<socket path>" (a printer or the printer emulator
// listening there, one connection per job) or a device or file path that the
// job's bytes are appended to.
//
// Functions follow the operating system's spooler calls: a bool or id result,
// and the reason of a failure from SpoolerLastError() (thread-local).
//
// A job is delivered by the process that wrote it while that process lives
// (a lock file per job shows who delivers it). A job whose process ended is
// taken up by the next process that opens the queue or starts a job on it:
// delivered when it was complete and nothing of it had reached the port yet,
// otherwise ended with an error. A job whose port connection breaks also ends
// with an error: it stays in the queue, marked, until it is deleted, and the
// queue goes on with the next job. Nothing is sent again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zel::spooler {

using PrinterHandle = std::uintptr_t;

// Error reasons.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorInvalidData = 13;  // a queue file holds a bad value
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidLevel = 124;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorTimeout = 1460;
inline constexpr std::uint32_t kErrorInvalidPrinterName = 1801;
inline constexpr std::uint32_t kErrorPrinterExists = 1802;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;  // the spooler is stopped
inline constexpr std::uint32_t kErrorBidiDeviceOffline = 13004;
// A send-through failure carries its reason in the low 16 bits.
inline constexpr std::uint32_t kSendThroughFailure = 0x80070000;

inline constexpr std::uint32_t kErrorPrintCancelled = 63;
inline constexpr std::uint32_t kErrorUnknownPrinterDriver = 1797;
inline constexpr std::uint32_t kErrorUnknownPort = 1796;
inline constexpr std::uint32_t kErrorUnknownPrintMonitor = 3000;
inline constexpr std::uint32_t kErrorPrintMonitorAlreadyInstalled = 3006;
inline constexpr std::uint32_t kErrorPrintMonitorInUse = 3008;
inline constexpr std::uint32_t kErrorInvalidPrinterCommand = 1803;

// Printer attributes.
inline constexpr std::uint32_t kAttributeQueued = 0x2;  // deliver only complete jobs
inline constexpr std::uint32_t kAttributeDefault = 0x4;
inline constexpr std::uint32_t kAttributeShared = 0x8;
inline constexpr std::uint32_t kAttributeNetwork = 0x10;
inline constexpr std::uint32_t kAttributeLocal = 0x40;

// Job status bits.
inline constexpr std::uint32_t kJobStatusPaused = 0x1;
inline constexpr std::uint32_t kJobStatusError = 0x2;
inline constexpr std::uint32_t kJobStatusDeleting = 0x4;
inline constexpr std::uint32_t kJobStatusSpooling = 0x8;
inline constexpr std::uint32_t kJobStatusPrinting = 0x10;

// Job commands.
inline constexpr std::uint32_t kJobPause = 1;
inline constexpr std::uint32_t kJobResume = 2;
inline constexpr std::uint32_t kJobCancel = 3;
inline constexpr std::uint32_t kJobDelete = 5;

// Printer data types.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct PrinterInfo {
  std::u16string name;
  std::u16string driver_name;
  std::u16string port_name;  // one port or several, separated by commas; jobs go to the first
  std::u16string driver_path;  // the driver's main file; its folder holds the driver's libraries
  std::uint32_t attributes = 0;
  std::uint32_t jobs = 0;  // jobs in the queue (filled by GetPrinter and EnumPrinters)
  std::vector<std::uint8_t> devmode;  // the printer's settings record (level 2), empty when none
  std::u16string share_name;  // level 2; the name clients connect by while kAttributeShared is set
};

struct JobInfo {
  std::uint32_t id = 0;
  std::u16string document;
  std::u16string datatype;
  std::uint32_t pages = 0;
  std::uint64_t size = 0;
  bool complete = false;  // the writer has ended the document
  bool paused = false;
  bool error = false;  // delivery ended without the whole job reaching the printer
  std::u16string printer_name;
  std::u16string user_name;
  std::uint32_t status = 0;  // kJobStatus* bits
  std::vector<std::uint8_t> devmode;  // the job's settings record (level 2 only)
};

// A printer driver package. Paths are full paths of the installed files.
struct DriverInfo {
  std::uint32_t version = 3;
  std::u16string name;
  std::u16string environment = u"Windows x64";
  std::u16string driver_path;
  std::u16string data_file;
  std::u16string config_file;  // the driver's user-interface plug-in
  // Level 3 only:
  std::u16string help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string monitor_name;
  std::u16string default_datatype;
};

// DRIVER_INFO_3: a driver package as the spooler hands it to the driver's
// DrvDriverEvent.
struct DriverInfo3 {
  std::uint32_t version;
  const char16_t* name;
  const char16_t* environment;
  const char16_t* driver_path;
  const char16_t* data_file;
  const char16_t* config_file;
  const char16_t* help_file;
  const char16_t* dependent_files;  // names each ended by a 0, then a 0
  const char16_t* monitor_name;
  const char16_t* default_datatype;
};

// The driver events DrvDriverEvent takes, with a DriverInfo3 at level 3.
inline constexpr std::uint32_t kDriverEventInitialize = 1, kDriverEventDelete = 2;

// The printer events DrvPrinterEvent takes.
inline constexpr int kPrinterEventAddConnection = 1, kPrinterEventInitialize = 3, kPrinterEventDelete = 4,
                     kPrinterEventAttributesChanged = 7;

// PRINTER_EVENT_ATTRIBUTES_INFO: the data of kPrinterEventAttributesChanged.
struct PrinterEventAttributesInfo {
  std::uint32_t size;
  std::uint32_t old_attributes;
  std::uint32_t new_attributes;
};

// DRIVER_UPGRADE_INFO_1: what DrvUpgradePrinter takes at level 1.
struct DriverUpgradeInfo1 {
  const char16_t* printer_name;
  const char16_t* old_driver_directory;
};

struct PortInfo {
  std::u16string name;
  std::u16string address;  // "unix:<socket path>" or a device or file path
  std::u16string monitor;  // the port monitor that added it; empty for others
};

std::uint32_t SpoolerLastError();

// The spooler service, machine-wide: while it is stopped no queue takes a
// job (StartDocPrinter fails with kErrorServiceNotActive); jobs already
// written go on. Stop and start report whether the state was set.
bool StopSpooler();
bool StartSpooler();
bool SpoolerRunning();
// Sets the reason a caller layered on these functions reports.
void SetSpoolerLastError(std::uint32_t error);

// Queues (installers and tests create them). A queue name is a folder name:
// not empty, not "." or "..", without '/', '\\' or NUL, at most 200 bytes;
// other names fail with kErrorInvalidPrinterName.
bool AddPrinter(const PrinterInfo& info);
// Also removes the printer's key below kPrintersKey (HKLM).
bool DeletePrinter(const std::u16string& name);
inline constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
// A connection to the queue, as a client of a shared printer makes one;
// kErrorInvalidPrinterName when there is no such queue.
//
// A name "\\host\share" is a connection of its own, kept in the root's
// list of connections: it reaches the queue of this root shared under that
// share name (compared without regard to case), whatever the host. Such a
// connection is listed by EnumPrinters with kAttributeNetwork, and opens
// (OpenPrinter) on the shared queue: GetPrinter then gives the connection's
// name and kAttributeNetwork in place of kAttributeLocal.
bool AddPrinterConnection(const std::u16string& name);
// Removes a connection of the list; kErrorInvalidPrinterName when the list
// does not hold it.
bool DeletePrinterConnection(const std::u16string& name);
// The connections of the list, as they were added.
std::vector<std::u16string> EnumPrinterConnections();
// The answer of the driver's entry that the thread's last spooler call
// raised (see above); -1 when none answered.
int LastDriverEventAnswer();
// Queues whose files read well, then the connections of the list whose
// shared queue is still there; kErrorInvalidData as last error when a queue
// was left out for a bad value.
std::vector<PrinterInfo> EnumPrinters();

bool OpenPrinter(const std::u16string& name, PrinterHandle* handle);
bool ClosePrinter(PrinterHandle h);
// kErrorInvalidData when the queue's printer.ini holds a bad value.
bool GetPrinter(PrinterHandle h, PrinterInfo* info);
bool SetPrinterAttributes(PrinterHandle h, std::uint32_t attributes);
// Printer information by level: 1 (name), 2 (everything, the settings
// record included) or 5 (name, ports, attributes); kErrorInvalidLevel else.
bool GetPrinter(PrinterHandle h, std::uint32_t level, PrinterInfo* info);
// Level 2 sets the settings record, the attributes, the ports (when given)
// and the share name; other levels fail with kErrorInvalidLevel. A port
// that is neither registered nor a path fails with kErrorUnknownPort.
bool SetPrinter(PrinterHandle h, std::uint32_t level, const PrinterInfo& info);
// Heard in the process that changes a printer's attributes (SetPrinter,
// SetPrinterAttributes), after the change; an empty function removes it.
using AttributeChangeHook =
    std::function<void(const std::u16string& printer, std::uint32_t before, std::uint32_t after)>;
void SetAttributeChangeHook(AttributeChangeHook hook);

// Driver packages, machine-wide; AddPrinterDriver replaces a driver of the
// same name (names compare without regard to case).
//
// As the system's spooler does, the stand-in calls the driver's
// user-interface library (the driver's configuration file) in the calling
// process: DrvDriverEvent (level 3) with DRIVER_EVENT_INITIALIZE when a
// driver is added and DRIVER_EVENT_DELETE before it is deleted;
// DrvUpgradePrinter (level 1) for each of its printers when it is replaced;
// DrvPrinterEvent with PRINTER_EVENT_INITIALIZE when a printer is added,
// PRINTER_EVENT_ADD_CONNECTION for AddPrinterConnection,
// PRINTER_EVENT_ATTRIBUTES_CHANGED (with the old and new attributes) when
// its attributes change and PRINTER_EVENT_DELETE before it is deleted. A
// library that does not load or lacks the entry is passed over.
// <root>/Windows/System32/spool/drivers/x64: version-3 drivers lie in its "3".
std::filesystem::path PrinterDriverDirectory();
// <root>/Windows/System32/spool/prtprocs/x64.
std::filesystem::path PrintProcessorDirectory();
bool AddPrinterDriver(const DriverInfo& info);
bool DeletePrinterDriver(const std::u16string& name);
// The package a driver was installed from (its INF and the INF's driver
// version, four 16-bit words), kept with the driver and gone with it;
// kErrorUnknownPrinterDriver for a driver that is not installed.
bool SetPrinterDriverPackage(const std::u16string& name, const std::u16string& inf, std::uint64_t version);
bool GetPrinterDriverPackage(const std::u16string& name, std::u16string* inf, std::uint64_t* version);
std::vector<DriverInfo> EnumPrinterDrivers();
// The driver of that name at level 2 or 3.
bool GetDriverByName(const std::u16string& name, std::uint32_t level, DriverInfo* info);
// The printer's driver at level 2 (version, name, environment, the three
// paths) or 3 (also help file, dependent files, monitor and datatype);
// kErrorUnknownPrinterDriver when it is not installed.
bool GetPrinterDriver(PrinterHandle h, std::uint32_t level, DriverInfo* info);

// Ports registered by name with a delivery address. A port name that is
// not registered is its own address (the "unix:" and path forms).
bool AddPort(const std::u16string& name, const std::u16string& address);
bool DeletePort(const std::u16string& name);
std::vector<PortInfo> EnumPorts();
std::u16string PortAddress(const std::u16string& port);

// Port monitors: a name and its core module, a file of the system folder
// that must exist. Adding a registered name fails with
// kErrorPrintMonitorAlreadyInstalled; deleting an unknown one with
// kErrorUnknownPrintMonitor, one that a port names with
// kErrorPrintMonitorInUse.
struct MonitorInfo {
  std::u16string name;
  std::u16string environment;  // empty: the current one
  std::u16string dll_name;     // file name in SystemFolder()
};
bool AddMonitor(const MonitorInfo& info);
bool DeleteMonitor(const std::u16string& name);
std::vector<MonitorInfo> EnumMonitors();

// A monitor's core module tells its user-interface module (a file name of
// the system folder) through this export, as the spooler asks a monitor
// through XcvData "MonitorUI".
inline constexpr const char* kMonitorUiModuleSymbol = "ZelMonitorUiModule";
using MonitorUiModuleFn = const char16_t* (*)();
// The user-interface module's dialog for a new port: shows it with owner as
// its parent and, on OK, adds the port through AddMonitorPort; nonzero then.
inline constexpr const char* kAddPortUiSymbol = "AddPortUI";
using AddPortUiFn = int (*)(const char16_t* server, void* owner, const char16_t* monitor);

// Adds a port through the monitor's own dialog: loads its core module,
// asks it for its user-interface module, loads that from the system folder
// and calls its AddPortUI. kErrorUnknownPrintMonitor for an unknown
// monitor, kErrorFileNotFound when a module or export is missing,
// kErrorPrintCancelled when the dialog was cancelled.
bool AddPort(void* owner, const std::u16string& monitor);
// What a monitor's dialog calls on OK: the port, named by that monitor.
bool AddMonitorPort(const std::u16string& monitor, const std::u16string& name, const std::u16string& address);

// The default printer of the process's user, kept as the system keeps it:
// "Device" = "<name>,winspool,<port>" under the user's
// "Software\Microsoft\Windows NT\CurrentVersion\Windows", beside the
// per-printer values "<name>" = "winspool,<port>" of "...\Devices" that
// AddPrinter writes. kErrorFileNotFound when there is none.
bool GetDefaultPrinter(std::u16string* name);
bool SetDefaultPrinter(const std::u16string& name);

// Printer data values. Results are error codes: 0, or kErrorFileNotFound.
std::uint32_t GetPrinterData(PrinterHandle h, const std::u16string& value, std::uint32_t* type,
                             std::vector<std::uint8_t>* data);
std::uint32_t SetPrinterData(PrinterHandle h, const std::u16string& value, std::uint32_t type,
                             const std::vector<std::uint8_t>& data);
// Names of the printer's data values, sorted.
// Values written before names were kept come back in lower case.
std::uint32_t EnumPrinterData(PrinterHandle h, std::vector<std::u16string>* names);
// 0, or kErrorFileNotFound when the printer has no such value.
std::uint32_t DeletePrinterData(PrinterHandle h, const std::u16string& value);

// Jobs: one document at a time per handle. StartDocPrinter returns the job id, 0 on failure.
// The job's settings record is the given one, else the printer's.
std::uint32_t StartDocPrinter(PrinterHandle h, const std::u16string& document,
                              const std::u16string& datatype);
std::uint32_t StartDocPrinter(PrinterHandle h, const std::u16string& document,
                              const std::u16string& datatype, const std::vector<std::uint8_t>& devmode);
bool StartPagePrinter(PrinterHandle h);
// Fails with kErrorPrintCancelled once the job was cancelled or deleted.
bool WritePrinter(PrinterHandle h, const void* data, std::uint32_t size, std::uint32_t* written);
bool EndPagePrinter(PrinterHandle h);
bool EndDocPrinter(PrinterHandle h);
bool AbortPrinter(PrinterHandle h);
// Ends the document as failed, as the spooler does when the job's print
// processor fails: nothing more of it reaches the port, and it stays in the
// queue with kJobStatusError and the reason until it is deleted (not
// holding the queue up). False when the failure could not be recorded (the
// job then goes as by AbortPrinter).
bool FailDocPrinter(PrinterHandle h, const std::u16string& reason);

// The queue's jobs; jobs being deleted are left out (GetJob still shows them).
bool EnumJobs(PrinterHandle h, std::vector<JobInfo>* jobs);
// Cancel and delete remove the job whatever its state (at once when no
// process delivers it, else by its delivering process).
//
// A job cancelled or deleted while its writer still holds it stays, for
// GetJob, with kJobStatusDeleting until the writer ends it (EndDocPrinter,
// AbortPrinter, ClosePrinter); nothing more of it reaches the port.
bool SetJob(PrinterHandle h, std::uint32_t job_id, std::uint32_t command);
// With information: level 1 sets the document name, level 2 also the
// settings record (when one is given); then the command, if any.
bool SetJob(PrinterHandle h, std::uint32_t job_id, std::uint32_t level, const JobInfo* info,
            std::uint32_t command);
// One job at level 1 or 2 (level 2 with its settings record);
// kErrorInvalidParameter for a job that is not in the queue.
bool GetJob(PrinterHandle h, std::uint32_t job_id, std::uint32_t level, JobInfo* info);

// Send-through: hands one block of bytes straight to the printer over the
// bidirectional side of its port (platform/bidi_port.h) as one frame, and
// waits for the printer's answer, which is dropped. Returns 0 with the bytes
// sent in *sent, or kSendThroughFailure | reason: kErrorBidiDeviceOffline
// (nobody listens, or the printer hung up before answering), kErrorBusy (the
// printer takes no more connections), kErrorNotSupported (a device or file
// port), kErrorTimeout (no answer in time), kErrorGenFailure (a broken
// answer or a failing system call), kErrorInvalidPrinterName,
// kErrorInvalidParameter (no bytes, or more than a frame holds).
std::uint32_t SendThrough(const std::u16string& printer, const void* data, std::uint32_t size,
                          std::uint32_t* sent);

// Waits until the queue holds no job or the time runs out; true when empty.
bool WaitQueueEmpty(PrinterHandle h, int timeout_ms);

}  // namespace zel::spooler
