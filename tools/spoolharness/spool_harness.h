#pragma once
// SpoolHarness: plays the spooler for a printer's driver user-interface
// plug-in. It loads the plug-in that the queue's driver names and calls its
// entry points in the order the spooler does: capability queries (count,
// then list), DC creation, the document events around a job written to the
// queue, record conversion and document-properties requests.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/support/driver_ui_abi.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"

namespace zel::spoolharness {

struct PluginExports {
  drvui::DllInitializeFn initialize = nullptr;
  drvui::DrvDeviceCapabilitiesFn capabilities = nullptr;
  drvui::DrvDocumentEventFn document_event = nullptr;
  drvui::DrvQueryColorProfileFn color_profile = nullptr;
  drvui::DrvQueryJobAttributesFn job_attributes = nullptr;
  drvui::DrvPrinterEventFn printer_event = nullptr;
  drvui::DrvDriverEventFn driver_event = nullptr;
  drvui::DrvUpgradePrinterFn upgrade_printer = nullptr;
  drvui::PrinterPropertiesFn printer_properties = nullptr;
  drvui::DrvSheetsFn device_sheets = nullptr;
  drvui::DrvSheetsFn document_sheets = nullptr;
  drvui::DrvDocumentPropertiesFn document_properties = nullptr;
  drvui::DrvAdvancedDocumentPropertiesFn advanced_properties = nullptr;
  drvui::DrvConvertDevModeFn convert_devmode = nullptr;
};

// A capability as the spooler asks for it: the count query, then the list
// query into a buffer of that many entries.
struct CapabilityAnswer {
  std::uint32_t count = 0;  // 0xFFFFFFFF: failed
  std::uint32_t listed = 0;
  std::vector<std::uint8_t> list;
};

// The document events of one job and what they answered.
struct JobRun {
  int start_doc = 0;
  std::uint32_t job_id = 0;
  int start_doc_post = 0;
  int end_doc = 0;
  bool ended = false;  // EndDocPrinter
};

class SpoolHarness {
 public:
  SpoolHarness() = default;
  ~SpoolHarness();
  SpoolHarness(const SpoolHarness&) = delete;
  SpoolHarness& operator=(const SpoolHarness&) = delete;

  // Opens the printer and loads its driver's plug-in (the driver's
  // configuration file); every export the plug-in lacks stays null. False
  // with the reason in error() when the printer, its driver or the plug-in
  // cannot be had.
  bool Open(const std::u16string& printer);
  const std::string& error() const { return error_; }
  drvui::PrinterHandle printer() const { return printer_; }
  const PluginExports& exports() const { return exports_; }
  // Another export of the plug-in by name; null when it has none.
  void* PluginSymbol(const char* name) const { return plugin_.Loaded() ? zel::GetModuleSymbol(plugin_.Handle(), name) : nullptr; }

  // Entry size of a capability's list (0 for the value capabilities).
  static std::uint32_t EntrySize(std::uint16_t capability);
  CapabilityAnswer QueryCapability(std::uint16_t capability, const void* devmode = nullptr);

  // DOCUMENTEVENT_CREATEDCPRE with the application's record, then
  // CREATEDCPOST with the handed-out block, copied into record first. The
  // pre event's answer.
  int CreateDc(const void* application_record, std::vector<std::uint8_t>* record);

  // DOCUMENTEVENT_STARTDOC, StartDocPrinter with the record stored with the
  // job, DOCUMENTEVENT_STARTDOCPOST with the job id, the job's bytes,
  // DOCUMENTEVENT_ENDDOC and EndDocPrinter. False when the queue refuses
  // the job.
  bool PrintJob(const std::u16string& document, const std::vector<std::uint8_t>& record, const std::string& bytes,
                JobRun* run);
  // The two halves of PrintJob for a caller that writes the job itself:
  // STARTDOC, StartDocPrinter and STARTDOCPOST (the job id, 0 when the queue
  // refuses the job); ENDDOC and EndDocPrinter (EndDocPrinter's result),
  // or, with a failure's reason, ENDDOC and FailDocPrinter (its result).
  std::uint32_t BeginJob(const std::u16string& document, const std::vector<std::uint8_t>& record, JobRun* run);
  bool FinishJob(JobRun* run, const std::u16string& failure = {});

  // The conversion and document-properties requests.
  int ConvertDevMode(const void* input, void* output, std::int32_t* size, std::uint32_t mode);
  std::int32_t DocumentProperties(void* output, const void* input, std::uint32_t mode);

  // The printer events as the spooler raises them: a connection (1), the
  // printer added (3), deleted (4), its attributes changed (7, with the old
  // and new attributes); the upgrade at level 1 (or the level given).
  int PrinterEvent(int event);
  int AttributesChanged(std::uint32_t old_attributes, std::uint32_t new_attributes);
  int UpgradePrinter(std::uint32_t level = 1);

  // While watched, a change of the printer's attributes made in this
  // process (SetPrinter, SetPrinterAttributes) raises the attribute event
  // as the spooler does; the last answer is kept. Watching ends with the
  // harness.
  void WatchAttributes(bool on);
  int LastAttributeAnswer() const { return attribute_answer_; }

  // Driver packages added and removed through the spooler, which raises
  // the plug-in's DrvDriverEvent (DRIVER_EVENT_INITIALIZE after the add,
  // DRIVER_EVENT_DELETE before the removal; a replaced package upgrades its
  // printers instead and answers 1). The event's answer, -1 when the
  // package or its plug-in cannot be had (the reason in error).
  static int InstallDriver(const zel::spooler::DriverInfo& driver, std::string* error = nullptr);
  static int RemoveDriver(const std::u16string& driver_name, std::string* error = nullptr);
  // The driver event alone for an installed package (1 or 2).
  static int RaiseDriverEvent(const std::u16string& driver_name, std::uint32_t event, std::string* error = nullptr);

 private:
  void Close();

  drvui::PrinterHandle printer_ = 0;
  std::u16string printer_name_;
  zel::LoadedModule plugin_;
  PluginExports exports_;
  std::string error_;
  bool watching_ = false;
  int attribute_answer_ = 0;
};

}  // namespace zel::spoolharness
