/*
 * Drives a printer driver's user-interface plug-in in-process, taking the spooler's part. Open
 * gets the printer handle, the plug-in module and its export table, and the instance methods then
 * call through that table with the stored handle or printer name, so a successful Open has to come
 * first. A job runs as BeginJob, the page data, then FinishJob, with each answer gathered in a
 * JobRun. The static driver methods need no open printer: they look a driver up by name and either
 * load its plug-in for one call or let the spooler raise the event and read its answer back.
 */
#include "tools/spoolharness/spool_harness.h"

#include <cstring>

#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::spoolharness {

namespace sp = zel::spooler;
using namespace zel::drvui;

SpoolHarness::~SpoolHarness() { Close(); }

// The order matters. The attribute hook captures this, so it goes first; the export pointers point
// into the module, so they are cleared before it is released. Every step tolerates a harness that
// was never opened or only partly opened, which lets Open and the destructor both call this.
void SpoolHarness::Close() {
  WatchAttributes(false);
  exports_ = {};
  plugin_.Reset();
  if (printer_) sp::ClosePrinter(printer_);
  printer_ = 0;
}

bool SpoolHarness::Open(const std::u16string& printer) {
  // Reopening drops the earlier printer and plug-in, and also ends attribute watching, so a caller
  // must turn watching on again after a second Open.
  Close();
  if (!sp::OpenPrinter(printer, &printer_)) {
    error_ = "the printer cannot be opened";
    printer_ = 0;
    return false;
  }
  // Stored only once the printer is open. A later failure here returns false with the printer
  // handle still held; the next Close releases it.
  printer_name_ = printer;
  sp::DriverInfo driver;
  if (!sp::GetPrinterDriver(printer_, 2, &driver) || driver.config_file.empty()) {
    error_ = "the printer's driver names no user-interface plug-in";
    return false;
  }
  plugin_ = zel::LoadedModule(PathFromU16(driver.config_file));
  if (!plugin_.Loaded()) {
    error_ = "the plug-in does not load: " + zel::LastModuleError();
    return false;
  }
  exports_.initialize = plugin_.Function<DllInitializeFn>("DllInitialize");
  exports_.capabilities = plugin_.Function<DrvDeviceCapabilitiesFn>("DrvDeviceCapabilities");
  exports_.document_event = plugin_.Function<DrvDocumentEventFn>("DrvDocumentEvent");
  exports_.color_profile = plugin_.Function<DrvQueryColorProfileFn>("DrvQueryColorProfile");
  exports_.job_attributes = plugin_.Function<DrvQueryJobAttributesFn>("DrvQueryJobAttributes");
  exports_.printer_event = plugin_.Function<DrvPrinterEventFn>("DrvPrinterEvent");
  exports_.driver_event = plugin_.Function<DrvDriverEventFn>("DrvDriverEvent");
  exports_.upgrade_printer = plugin_.Function<DrvUpgradePrinterFn>("DrvUpgradePrinter");
  exports_.printer_properties = plugin_.Function<PrinterPropertiesFn>("PrinterProperties");
  exports_.device_sheets = plugin_.Function<DrvSheetsFn>("DrvDevicePropertySheets");
  exports_.document_sheets = plugin_.Function<DrvSheetsFn>("DrvDocumentPropertySheets");
  exports_.document_properties = plugin_.Function<DrvDocumentPropertiesFn>("DrvDocumentProperties");
  exports_.advanced_properties = plugin_.Function<DrvAdvancedDocumentPropertiesFn>("DrvAdvancedDocumentProperties");
  exports_.convert_devmode = plugin_.Function<DrvConvertDevModeFn>("DrvConvertDevMode");
  // Runs after the lookups and before any other entry point is called; a plug-in without this
  // export is still accepted.
  if (exports_.initialize) exports_.initialize(plugin_.Handle(), 1);
  return true;
}

// Sizes are in bytes, not characters: a bin name takes 48 bytes, which is 24 UTF-16 units. A
// capability missing here gets 0, and QueryCapability then asks for no list.
std::uint32_t SpoolHarness::EntrySize(std::uint16_t capability) {
  switch (capability) {
    case DC_PAPERS:
    case DC_BINS: return 2;
    case DC_PAPERSIZE: return 8;
    case DC_PAPERNAMES:
    case DC_MEDIATYPENAMES: return 128;
    case DC_BINNAMES: return 48;
    case DC_PERSONALITY: return 64;
    case DC_MEDIATYPES: return 4;
  }
  return 0;
}

CapabilityAnswer SpoolHarness::QueryCapability(std::uint16_t capability, const void* devmode) {
  CapabilityAnswer answer;
  if (!exports_.capabilities) {
    answer.count = 0xFFFFFFFF;
    return answer;
  }
  answer.count = exports_.capabilities(printer_, printer_name_.c_str(), capability, nullptr, devmode);
  const std::uint32_t entry = EntrySize(capability);
  // With an entry size of 0 the count is itself the answer. Otherwise a count of 3 for DC_BINNAMES
  // gives a buffer of 3 * 48 = 144 bytes. The failure value must be caught before it is used as a
  // multiplier.
  if (entry == 0 || answer.count == 0xFFFFFFFF || answer.count == 0) return answer;
  answer.list.assign(static_cast<std::size_t>(answer.count) * entry, 0);
  answer.listed = exports_.capabilities(printer_, printer_name_.c_str(), capability, answer.list.data(), devmode);
  return answer;
}

int SpoolHarness::CreateDc(const void* application_record, std::vector<std::uint8_t>* record) {
  if (!exports_.document_event) return -1;
  DocEventCreateDcPre pre{nullptr, printer_name_.c_str(), application_record, 0};
  void* handed = nullptr;
  const int answer = exports_.document_event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre,
                                             sizeof handed, &handed);
  // The record is cleared even when the plug-in hands out nothing, so an empty vector tells the
  // caller there was no block. Without the document event export it is left untouched.
  if (record) {
    record->clear();
    if (answer == 1 && handed) {
      // The bytes the record's own size words cover: a driver's record may
      // be shorter than this harness's.
      const auto* bytes = static_cast<const std::uint8_t*>(handed);
      // The two 16-bit size words sit at offsets 68 and 70 and so end at byte 72. Their sum is the
      // length when it is at least 72 and below kRecordSize: 220 + 100 gives 320 bytes if
      // kRecordSize is larger. Otherwise kRecordSize is the length.
      std::uint16_t public_size = 0, private_size = 0;
      std::memcpy(&public_size, bytes + 68, 2);
      std::memcpy(&private_size, bytes + 70, 2);
      const std::size_t held = std::size_t{public_size} + private_size;
      record->assign(bytes, bytes + (held >= 72 && held < kRecordSize ? held : kRecordSize));
    }
  }
  // Raised whatever the first event answered. The copy above has to come before it, since the
  // plug-in may release its block here.
  exports_.document_event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof handed, &handed, 0, nullptr);
  return answer;
}

// True means the queue accepted the job, not that it ended well; that is in run->ended. A null run
// is allowed and discards the answers. Empty bytes still make a job, but one without a page.
bool SpoolHarness::PrintJob(const std::u16string& document, const std::vector<std::uint8_t>& record,
                            const std::string& bytes, JobRun* run) {
  JobRun local;
  JobRun& r = run ? *run : local;
  if (BeginJob(document, record, &r) == 0) return false;
  if (!bytes.empty()) {
    std::uint32_t written = 0;
    sp::StartPagePrinter(printer_);
    sp::WritePrinter(printer_, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
    sp::EndPagePrinter(printer_);
  }
  FinishJob(&r);
  return true;
}

std::uint32_t SpoolHarness::BeginJob(const std::u16string& document, const std::vector<std::uint8_t>& record,
                                     JobRun* run) {
  JobRun& r = *run;
  // Clears answers from an earlier job, so one JobRun can be reused. The run pointer must not be
  // null here or in FinishJob.
  r = {};
  if (!exports_.document_event) return 0;
  r.start_doc = exports_.document_event(printer_, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr);
  r.job_id = record.empty() ? sp::StartDocPrinter(printer_, document, u"RAW")
                            : sp::StartDocPrinter(printer_, document, u"RAW", record);
  if (r.job_id == 0) return 0;
  // The plug-in gets the address of a copy, so nothing it writes there can change the job id that
  // is returned.
  std::uint32_t job = r.job_id;
  r.start_doc_post = exports_.document_event(printer_, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0,
                                             nullptr);
  return r.job_id;
}

// ENDDOC is raised while the job is still open in the spooler, for failed jobs too; only a
// non-empty failure text selects FailDocPrinter.
bool SpoolHarness::FinishJob(JobRun* run, const std::u16string& failure) {
  JobRun& r = *run;
  r.end_doc = exports_.document_event
                  ? exports_.document_event(printer_, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr)
                  : 0;
  r.ended = failure.empty() ? sp::EndDocPrinter(printer_) : sp::FailDocPrinter(printer_, failure);
  return r.ended;
}

int SpoolHarness::ConvertDevMode(const void* input, void* output, std::int32_t* size, std::uint32_t mode) {
  if (!exports_.convert_devmode) return 0;
  return exports_.convert_devmode(printer_name_.c_str(), input, output, size, mode);
}

std::int32_t SpoolHarness::DocumentProperties(void* output, const void* input, std::uint32_t mode) {
  if (!exports_.document_properties) return -1;
  return exports_.document_properties(nullptr, printer_, printer_name_.c_str(), output, input, mode);
}

int SpoolHarness::PrinterEvent(int event) {
  if (!exports_.printer_event) return 0;
  return exports_.printer_event(printer_name_.c_str(), event, 0, nullptr);
}

int SpoolHarness::AttributesChanged(std::uint32_t old_attributes, std::uint32_t new_attributes) {
  if (!exports_.printer_event) return 0;
  // The size field counts the whole structure: three 32-bit words, 12 bytes. Equal old and new
  // values are still sent, unlike in the watching hook, which skips them.
  struct {
    std::uint32_t size;
    std::uint32_t old_attributes;
    std::uint32_t new_attributes;
  } info{3 * sizeof(std::uint32_t), old_attributes, new_attributes};
  return exports_.printer_event(printer_name_.c_str(), 7, 0, &info);
}

int SpoolHarness::UpgradePrinter(std::uint32_t level) {
  if (!exports_.upgrade_printer) return 0;
  struct {
    const char16_t* printer;
    const char16_t* old_driver_directory;
  } info{printer_name_.c_str(), u""};
  return exports_.upgrade_printer(level, &info);
}

void SpoolHarness::WatchAttributes(bool on) {
  // Without this check, closing a harness that never watched would clear a hook set by another
  // one.
  if (on == watching_) return;
  watching_ = on;
  if (!on) {
    sp::SetAttributeChangeHook(nullptr);
    return;
  }
  // The spooler raises the attribute event into the driver; the answer is its.
  sp::SetAttributeChangeHook([this](const std::u16string& printer, std::uint32_t before, std::uint32_t after) {
    // The hook is not tied to one printer, so changes to others are filtered out by name.
    if (printer == printer_name_ && before != after) attribute_answer_ = sp::LastDriverEventAnswer();
  });
}

int SpoolHarness::RaiseDriverEvent(const std::u16string& driver_name, std::uint32_t event, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return -1;
  };
  sp::DriverInfo driver;
  if (!sp::GetDriverByName(driver_name, 3, &driver)) return fail("the driver is not installed");
  if (driver.config_file.empty()) return fail("the driver names no user-interface plug-in");
  // A local module, independent of any open harness; it has to outlive the event call at the end.
  const zel::LoadedModule plugin(PathFromU16(driver.config_file));
  if (!plugin.Loaded()) return fail("the plug-in does not load");
  const auto driver_event = plugin.Function<DrvDriverEventFn>("DrvDriverEvent");
  if (!driver_event) return fail("the plug-in has no driver event");
  // Builds a double-null-terminated list: "a" and "b" become a, 0, b, 0, 0. The terminators are
  // pushed as characters because appending a null string literal would add nothing.
  std::u16string dependent;
  for (const auto& file : driver.dependent_files) {
    dependent += file;
    dependent.push_back(u'\0');
  }
  dependent.push_back(u'\0');
  // Holds borrowed pointers into driver and dependent, valid only for the duration of the call.
  DriverInfo3 info{driver.version,
                   driver.name.c_str(),
                   driver.environment.c_str(),
                   driver.driver_path.c_str(),
                   driver.data_file.c_str(),
                   driver.config_file.c_str(),
                   driver.help_file.c_str(),
                   dependent.c_str(),
                   driver.monitor_name.c_str(),
                   driver.default_datatype.c_str()};
  return driver_event(event, 3, &info, nullptr);
}

// The spooler raises the driver events of an installation and a removal.
int SpoolHarness::InstallDriver(const sp::DriverInfo& driver, std::string* error) {
  sp::DriverInfo old;
  // Has to be asked before the add, because afterwards the name is found either way.
  const bool replaced = sp::GetDriverByName(driver.name, 2, &old);
  if (!sp::AddPrinterDriver(driver)) {
    if (error) *error = "the spooler refuses the driver";
    return -1;
  }
  if (replaced) return 1;  // its printers were upgraded
  const int answer = sp::LastDriverEventAnswer();
  // The package has already been added at this point, so a negative result does not mean that it
  // is absent.
  if (answer < 0 && error) *error = "the plug-in does not load or has no driver event";
  return answer;
}

int SpoolHarness::RemoveDriver(const std::u16string& driver_name, std::string* error) {
  sp::DriverInfo driver;
  // The lookup separates a driver that is not installed from one the spooler declines to delete.
  if (!sp::GetDriverByName(driver_name, 2, &driver)) {
    if (error) *error = "the driver is not installed";
    return -1;
  }
  if (!sp::DeletePrinterDriver(driver_name)) {
    if (error) *error = "the spooler keeps the driver";
    return -1;
  }
  // Read after the deletion succeeded, so a negative answer here still leaves the driver removed.
  const int answer = sp::LastDriverEventAnswer();
  if (answer < 0 && error) *error = "the plug-in does not load or has no driver event";
  return answer;
}

}  // namespace zel::spoolharness
