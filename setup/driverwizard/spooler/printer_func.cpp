#include "setup/driverwizard/spooler/printer_func.h"

#include <algorithm>

#include "platform/color/color_profile.h"
#include "platform/setupapi/inf_file.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/spooler/difx_func.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"

namespace driverwizard {

namespace sp = zel::spooler;

namespace {

constexpr char kClass[] = "CPrinterFunc";

std::string U8(std::u16string_view s) { return zel::ToUtf8(s); }

// The folder as the caller's 260-character buffer takes it.
int CopyFolder(const std::filesystem::path& folder, std::u16string* out) {
  const std::u16string text = folder.u16string();
  if (!out || text.size() >= kMaxPath) return 0;
  *out = text;
  return 1;
}

std::u16string Quoted(std::u16string_view s) { return u"\"" + std::u16string(s) + u"\""; }

}  // namespace

#define LOG_IN(method, ...) \
  do {                      \
    if (log_) log_->PublicIn(kClass, method, __VA_ARGS__); \
  } while (0)
#define LOG_OUT(method, result) \
  do {                          \
    if (log_) log_->PublicOut(kClass, method, "%u", static_cast<unsigned>(result)); \
  } while (0)

int CPrinterFunc::GetPrinterUsePort(std::u16string_view queue, std::u16string* port) {
  LOG_IN("GetPrinterUsePort", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  PrinterInfo p;
  int r = 0;
  if (!queue.empty() && m.GetQueueInfoByName(queue, 2, &p)) {
    if (port) *port = p.port_name;
    r = 1;
  }
  LOG_OUT("GetPrinterUsePort", r);
  return r;
}

int CPrinterFunc::PrinterQueueToPrinterDriver(std::u16string_view queue, std::u16string* driver) {
  LOG_IN("PrinterQueueToPrinterDriver", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  DriverInfo d;
  int r = 0;
  if (!queue.empty()) {
    if (m.GetDriverInfoByName(queue, nullptr, 2, &d)) {
      if (driver) *driver = d.name;
      r = 1;
    } else if (m.LastError() == sp::kErrorAccessDenied || m.LastError() == 1722) {
      std::vector<PrinterInfo> all;
      if (m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 2, &all))
        for (const auto& p : all)
          if (zel::EqualsNoCase(p.name, queue)) {
            if (driver) *driver = p.driver_name;
            r = 1;
            break;
          }
    }
  }
  LOG_OUT("PrinterQueueToPrinterDriver", r);
  return r;
}

int CPrinterFunc::EnumPrintersEx(CPtrArrayEx* out) {
  LOG_IN("EnumPrintersEx", "%s", "");
  CSpoolMgr m;
  std::vector<PrinterInfo> all;
  if (out && m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 1, &all))
    for (const auto& p : all) out->AddString(p.name);
  const int r = out && !out->IsEmpty() ? 1 : 0;
  LOG_OUT("EnumPrintersEx", r);
  return r;
}

int CPrinterFunc::EnumPrinterDriversEx(CPtrArrayEx* out) {
  LOG_IN("EnumPrinterDriversEx", "%s", "");
  CSpoolMgr m;
  std::vector<DriverInfo> all;
  if (out && m.EnumDriverList(nullptr, nullptr, 1, &all))
    for (const auto& d : all) out->AddString(d.name);
  const int r = out && !out->IsEmpty() ? 1 : 0;
  LOG_OUT("EnumPrinterDriversEx", r);
  return r;
}

int CPrinterFunc::EnumPortsEx(CPtrArrayEx* out, bool with_description) {
  LOG_IN("EnumPortsEx", "bDescription=%d", with_description ? 1 : 0);
  CSpoolMgr m;
  std::vector<PortInfo> ports;
  if (out && m.EnumPortList(nullptr, 2, &ports))
    for (const auto& p : ports)
      out->AddString(with_description && !p.address.empty() ? p.name + u"\t(" + p.address + u")" : p.name);
  const int r = out && !out->IsEmpty() ? 1 : 0;
  LOG_OUT("EnumPortsEx", r);
  return r;
}

int CPrinterFunc::EnumQueueWithSpecificDriver(std::u16string_view driver, CPtrArrayEx* out) {
  LOG_IN("EnumQueueWithSpecificDriver", "lpszDriverName=%s", U8(driver).c_str());
  CSpoolMgr m;
  std::vector<PrinterInfo> all;
  if (out && !driver.empty() && m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 2, &all))
    for (const auto& p : all)
      if (p.driver_name == driver) out->AddString(p.name);
  const int r = out && !out->IsEmpty() ? 1 : 0;
  LOG_OUT("EnumQueueWithSpecificDriver", r);
  return r;
}

int CPrinterFunc::GetInfPrinterName(std::u16string_view inf, CPtrArrayEx* out, const char16_t* prefix) {
  LOG_IN("GetInfPrinterName", "lpszInfPath=%s", U8(inf).c_str());
  int r = 0;
  if (out && !inf.empty())
    if (auto file = zel::setupapi::InfFile::Load(FsPath(inf))) {
      const std::u16string_view pre = prefix ? std::u16string_view(prefix) : std::u16string_view();
      for (const auto& model : zel::setupapi::ReadModels(*file)) {
        if (!pre.empty() && (model.description.size() < pre.size() ||
                             !zel::EqualsNoCase(std::u16string_view(model.description).substr(0, pre.size()), pre)))
          continue;
        if (out->AddString(model.description)) r = 1;
      }
    }
  LOG_OUT("GetInfPrinterName", r);
  return r;
}

int CPrinterFunc::GetPrintProcessorDirectoryEx(std::u16string* folder) {
  LOG_IN("GetPrintProcessorDirectoryEx", "%s", "");
  const int r = CopyFolder(sp::PrintProcessorDirectory(), folder);
  LOG_OUT("GetPrintProcessorDirectoryEx", r);
  return r;
}

int CPrinterFunc::GetColorDirectoryEx(std::u16string* folder) {
  LOG_IN("GetColorDirectoryEx", "%s", "");
  const int r = CopyFolder(zel::color::ColorDirectory(), folder);
  LOG_OUT("GetColorDirectoryEx", r);
  return r;
}

int CPrinterFunc::GetPrinterDriverDirectoryEx(std::u16string* folder) {
  LOG_IN("GetPrinterDriverDirectoryEx", "%s", "");
  const int r = CopyFolder(sp::PrinterDriverDirectory(), folder);
  LOG_OUT("GetPrinterDriverDirectoryEx", r);
  return r;
}

int CPrinterFunc::GetPrinterDrvierVersionDirectory(std::u16string_view queue, std::u16string* folder) {
  LOG_IN("GetPrinterDrvierVersionDirectory", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  DriverInfo d;
  int r = 0;
  if (!queue.empty() && m.GetDriverInfoByName(queue, nullptr, 2, &d) && !d.driver_path.empty())
    r = CopyFolder(FsPath(d.driver_path).parent_path(), folder);
  LOG_OUT("GetPrinterDrvierVersionDirectory", r);
  return r;
}

void CPrinterFunc::GetIdealPrinterName(std::u16string_view base, std::u16string* name) {
  LOG_IN("GetIdealPrinterName", "lpszBaseName=%s", U8(base).c_str());
  CSpoolMgr m;
  std::size_t needed = 0;
  m.MakeUniqueQueueName(base, nullptr, 0, &needed);
  std::u16string candidate;
  if (needed > 0 && m.MakeUniqueQueueName(base, &candidate, needed, &needed) == 1 && name) *name = candidate;
  if (log_) log_->PublicOut(kClass, "GetIdealPrinterName", "%s", name ? U8(*name).c_str() : "");
}

int CPrinterFunc::GetDefaultPrinterEx(std::u16string* name) {
  LOG_IN("GetDefaultPrinterEx", "%s", "");
  std::u16string n;
  const int r = sp::GetDefaultPrinter(&n) ? 1 : 0;
  if (r && name) *name = n;
  LOG_OUT("GetDefaultPrinterEx", r);
  return r;
}

int CPrinterFunc::IsNetworkPrinter(std::u16string_view queue) {
  LOG_IN("IsNetworkPrinter", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  PrinterInfo p;
  int r = 0;
  if (!queue.empty()) {
    if (m.GetQueueInfoByName(queue, 2, &p)) {
      r = (p.attributes & sp::kAttributeNetwork) ? 1 : 0;
    } else if (m.LastError() == sp::kErrorAccessDenied || m.LastError() == 1722) {
      std::vector<PrinterInfo> all;
      if (m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 2, &all))
        for (const auto& q : all)
          if (zel::EqualsNoCase(q.name, queue)) r = (q.attributes & sp::kAttributeNetwork) ? 1 : 0;
    }
  }
  LOG_OUT("IsNetworkPrinter", r);
  return r;
}

int CPrinterFunc::IsLocalPrinter(std::u16string_view queue) {
  LOG_IN("IsLocalPrinter", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  PrinterInfo p;
  const int r = !queue.empty() && m.GetQueueInfoByName(queue, 2, &p) && (p.attributes & sp::kAttributeLocal) ? 1 : 0;
  LOG_OUT("IsLocalPrinter", r);
  return r;
}

int CPrinterFunc::IsWSDPrinter(std::u16string_view queue) {
  LOG_IN("IsWSDPrinter", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  PrinterInfo p;
  const int r = !queue.empty() && m.GetQueueInfoByName(queue, 2, &p) && p.port_name.rfind(u"WSD-", 0) == 0 ? 1 : 0;
  LOG_OUT("IsWSDPrinter", r);
  return r;
}

int CPrinterFunc::isPort(std::u16string_view port) {
  LOG_IN("isPort", "lpszPort=%s", U8(port).c_str());
  int r = 0;
  if (!port.empty()) {
    CPtrArrayEx ports;
    EnumPortsEx(&ports, false);
    for (std::size_t i = 0; i < ports.GetSize() && !r; ++i) {
      const std::u16string_view name = ports.StringAt(i);
      r = name.size() >= port.size() && zel::EqualsNoCase(name.substr(0, port.size()), port) ? 1 : 0;
    }
  }
  LOG_OUT("isPort", r);
  return r;
}

std::u16string CPrinterFunc::GetShareName(std::u16string_view queue) {
  LOG_IN("GetShareName", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  PrinterInfo p;
  std::u16string share;
  if (!queue.empty() && m.GetQueueInfoByName(queue, 2, &p) && (p.attributes & sp::kAttributeShared))
    share = p.share_name;
  if (log_) log_->PublicOut(kClass, "GetShareName", "%s", U8(share).c_str());
  return share;
}

int CPrinterFunc::IsUninstallQueue(std::u16string_view queue) {
  LOG_IN("IsUninstallQueue", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  int r = 0;
  if (PrinterHandle h = queue.empty() ? 0 : m.OpenQueue(queue, kDeleteAccess)) {
    sp::ClosePrinter(h);
    r = 1;
  }
  LOG_OUT("IsUninstallQueue", r);
  return r;
}

int CPrinterFunc::IsUninstallDriver(std::u16string_view driver) {
  LOG_IN("IsUninstallDriver", "lpszDriverName=%s", U8(driver).c_str());
  CSpoolMgr m;
  std::vector<PrinterInfo> all;
  int r = 0;
  if (!driver.empty() && m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 2, &all)) {
    bool any = false, every = true;
    for (const auto& p : all) {
      if (p.driver_name != driver) continue;
      any = true;
      if (!IsUninstallQueue(p.name)) {
        every = false;
        break;
      }
    }
    r = any && every ? 1 : 0;
  }
  LOG_OUT("IsUninstallDriver", r);
  return r;
}

int CPrinterFunc::SetPrinterExtraData(std::u16string_view queue, const PrinterDataRecord& record) {
  LOG_IN("SetPrinterExtraData", "lpszPrnName=%s, lpszValueName=%s", U8(queue).c_str(), U8(record.value_name).c_str());
  CSpoolMgr m;
  int r = 0;
  if (PrinterHandle h = queue.empty() ? 0 : m.OpenQueue(queue, kPrinterAccessAdminister)) {
    r = sp::SetPrinterData(h, record.value_name, record.type, record.data) == 0 ? 1 : 0;
    sp::ClosePrinter(h);
  }
  LOG_OUT("SetPrinterExtraData", r);
  return r;
}

int CPrinterFunc::GetPrinterExtraData(std::u16string_view queue, std::u16string_view value,
                                      std::vector<std::uint8_t>* out) {
  LOG_IN("GetPrinterExtraData", "lpszPrnName=%s, lpszValueName=%s", U8(queue).c_str(), U8(value).c_str());
  CSpoolMgr m;
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  int r = 0;
  if (!queue.empty() && m.GetQueueDataByName(queue, value, &data, &type)) {
    if (type == sp::kRegSz) data.insert(data.end(), {0, 0});  // always ended, whatever was stored
    if (out) *out = std::move(data);
    r = 1;
  }
  LOG_OUT("GetPrinterExtraData", r);
  return r;
}

int CPrinterFunc::RemovePrinterData(std::u16string_view queue, std::u16string_view value) {
  LOG_IN("RemovePrinterData", "lpszPrnName=%s, lpszValueName=%s", U8(queue).c_str(), U8(value).c_str());
  CSpoolMgr m;
  int r = 0;
  if (PrinterHandle h = queue.empty() ? 0 : m.OpenQueue(queue, kPrinterAccessAdminister)) {
    r = sp::DeletePrinterData(h, std::u16string(value)) == 0 ? 1 : 0;
    sp::ClosePrinter(h);
  }
  LOG_OUT("RemovePrinterData", r);
  return r;
}

int CPrinterFunc::SetLinkedAppName(std::u16string_view driver, std::u16string_view application) {
  LOG_IN("SetLinkedAppName", "lpszDriverName=%s, lpszAppName=%s", U8(driver).c_str(), U8(application).c_str());
  int r = 0;
  CPtrArrayEx queues;
  EnumPrintersEx(&queues);
  for (std::size_t i = 0; i < queues.GetSize(); ++i) {
    const std::u16string queue(queues.StringAt(i));
    std::u16string queue_driver;
    if (!PrinterQueueToPrinterDriver(queue, &queue_driver) || queue_driver != driver) continue;
    CPtrArrayEx linked;
    GetLinkedAppName(queue, &linked, u"LinkedAppName");
    std::u16string value;
    if (linked.IsEmpty()) {
      value = Quoted(application);
    } else if (linked.FindString(application, true)) {
      continue;
    } else {
      for (std::size_t k = 0; k < linked.GetSize(); ++k) value += (k ? u"," : u"") + Quoted(linked.StringAt(k));
      value += u"," + Quoted(application);
    }
    PrinterDataRecord record{u"LinkedAppName", sp::kRegSz, ValueOfText(value)};
    r = SetPrinterExtraData(queue, record);
  }
  LOG_OUT("SetLinkedAppName", r);
  return r;
}

int CPrinterFunc::GetLinkedAppName(std::u16string_view queue, CPtrArrayEx* out, std::u16string_view value_name) {
  LOG_IN("GetLinkedAppName", "lpszPrnName=%s", U8(queue).c_str());
  int r = 0;
  CSpoolMgr m;
  PrinterHandle h = queue.empty() ? 0 : m.OpenQueue(queue, 0);
  std::vector<std::uint8_t> data;
  if (h) {
    sp::ClosePrinter(h);
    if (out && GetPrinterExtraData(queue, value_name, &data)) {
      const std::u16string text = TextOfValue(data);
      std::vector<std::u16string> items(1);
      bool quoted = false;
      for (char16_t c : text) {
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
          items.emplace_back();
          continue;
        }
        items.back().push_back(c);
      }
      for (auto& item : items) {
        const std::size_t first = item.find(u'"'), last = item.rfind(u'"');
        if (first != std::u16string::npos && last > first) item = item.substr(first + 1, last - first - 1);
        if (!item.empty()) out->AddString(item);
      }
      r = out->IsEmpty() ? 0 : 1;
    }
  }
  LOG_OUT("GetLinkedAppName", r);
  return r;
}

int CPrinterFunc::SavePrinterDataValues(std::u16string_view queue, const CPtrArrayEx& names,
                                        std::vector<PrinterDataRecord>* out) {
  LOG_IN("SavePrinterDataValues", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  int r = 0;
  if (PrinterHandle h = queue.empty() || !out ? 0 : m.OpenQueue(queue, 0)) {
    for (std::size_t i = 0; i < names.GetSize(); ++i) {
      PrinterDataRecord rec;
      rec.value_name = std::u16string(names.StringAt(i));
      if (!m.GetQueueData(h, rec.value_name, &rec.data, &rec.type)) continue;
      out->push_back(std::move(rec));
      r = 1;
    }
    sp::ClosePrinter(h);
  }
  LOG_OUT("SavePrinterDataValues", r);
  return r;
}

void CPrinterFunc::RestorePrinterDataValues(std::u16string_view queue, std::vector<PrinterDataRecord>* records) {
  LOG_IN("RestorePrinterDataValues", "lpszPrnName=%s", U8(queue).c_str());
  if (records) {
    for (const auto& rec : *records) SetPrinterExtraData(queue, rec);
    records->clear();
  }
  if (log_) log_->PublicOut(kClass, "RestorePrinterDataValues", "%s", "");
}

int CPrinterFunc::AssociateColorProfile(std::u16string_view queue, std::u16string_view profile) {
  LOG_IN("AssociateColorProfile", "lpszPrnName=%s, lpszProfile=%s", U8(queue).c_str(), U8(profile).c_str());
  const int r = zel::color::AssociateColorProfileWithDevice(nullptr, profile, queue) ? 1 : 0;
  if (log_)
    log_->Message("カラープロファイルの関連付けを行いました。que=%s, clr=%s, sts=%d", U8(queue).c_str(), U8(profile).c_str(), r);
  LOG_OUT("AssociateColorProfile", r);
  return r;
}

void CPrinterFunc::InstallAndAssociateColorProfile(std::u16string_view driver, std::u16string_view profile, int mode) {
  LOG_IN("InstallAndAssociateColorProfile", "lpszDriverName=%s, lpszProfile=%s, nMode=%d", U8(driver).c_str(),
         U8(profile).c_str(), mode);
  if (mode == 1 || mode == 2) {
    const bool installed = zel::color::InstallColorProfile(nullptr, profile);
    if (installed && mode == 1) {
      CPtrArrayEx queues;
      EnumPrintersEx(&queues);
      for (std::size_t i = 0; i < queues.GetSize(); ++i) {
        std::u16string queue_driver;
        if (PrinterQueueToPrinterDriver(queues.StringAt(i), &queue_driver) && queue_driver == driver)
          AssociateColorProfile(queues.StringAt(i), profile);
      }
    }
  }
  if (log_) log_->PublicOut(kClass, "InstallAndAssociateColorProfile", "%s", "");
}

int CPrinterFunc::GetAssociateColorProfile(std::u16string_view queue, CPtrArrayEx* out) {
  LOG_IN("GetAssociateColorProfile", "lpszPrnName=%s", U8(queue).c_str());
  std::vector<std::u16string> names;
  int r = 0;
  if (out && zel::color::EnumDeviceColorProfiles(nullptr, queue, &names)) {
    r = 1;
    // The options' colour folder; before the run set one, the system's.
    const std::u16string folder = options_ && !options_->color_folder.empty()
                                      ? options_->color_folder
                                      : zel::color::ColorDirectory().u16string();
    for (const auto& n : names) {
      std::u16string path;
      if (JoinPath(folder, &path, n, kMaxPath)) out->AddString(path);
    }
  }
  LOG_OUT("GetAssociateColorProfile", r);
  return r;
}

int CPrinterFunc::SetSharedPrinter(std::u16string_view queue, std::u16string_view share_name) {
  LOG_IN("SetSharedPrinter", "lpszPrnName=%s, lpszShareName=%s", U8(queue).c_str(), U8(share_name).c_str());
  CSpoolMgr m;
  int r = 0;
  if (!queue.empty() && !share_name.empty())
    if (PrinterHandle h = m.OpenQueue(queue, kPrinterAllAccess)) {
      PrinterInfo p;
      if (m.GetQueueInfo(h, 2, &p)) {
        p.attributes |= sp::kAttributeShared;
        p.share_name = std::u16string(share_name);
        r = sp::SetPrinter(h, 2, p) ? 1 : 0;
      }
      sp::ClosePrinter(h);
    }
  LOG_OUT("SetSharedPrinter", r);
  return r;
}

int CPrinterFunc::ChangePor(std::u16string_view queue) {
  LOG_IN("ChangePor", "lpszPrnName=%s", U8(queue).c_str());
  CSpoolMgr m;
  int r = 0;
  if (PrinterHandle h = queue.empty() ? 0 : m.OpenQueue(queue, kPrinterAllAccess)) {
    PrinterInfo p;
    if (m.GetQueueInfo(h, 2, &p))
      for (const char16_t* port : {u"LPT1:", u"COM1:", u"FILE:"}) {
        p.port_name = port;
        r = sp::SetPrinter(h, 2, p) ? 1 : 0;
        if (r) break;
      }
    sp::ClosePrinter(h);
  }
  LOG_OUT("ChangePor", r);
  return r;
}

bool CPrinterFunc::DriverListed(std::u16string_view driver) {
  CSpoolMgr m;
  std::vector<DriverInfo> all;
  if (!m.EnumDriverList(nullptr, nullptr, 1, &all)) return false;
  return std::any_of(all.begin(), all.end(), [&](const DriverInfo& d) { return zel::EqualsNoCase(d.name, driver); });
}

bool CPrinterFunc::QueueListed(std::u16string_view queue) {
  CSpoolMgr m;
  std::vector<PrinterInfo> all;
  if (!m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 1, &all)) return false;
  return std::any_of(all.begin(), all.end(), [&](const PrinterInfo& p) { return zel::EqualsNoCase(p.name, queue); });
}

int CPrinterFunc::InstallLocalPrinter(std::u16string_view inf, std::u16string_view driver) {
  LOG_IN("InstallLocalPrinter", "lpszInfPath=%s, lpszDriverName=%s", U8(inf).c_str(), U8(driver).c_str());
  CPrintUIFunc ui(log_, main_window_);
  int r = ui.InstallPrinterDriver(driver, inf);
  // The print UI answers 1 whatever happened; the spooler's list tells.
  if (r && !DriverListed(driver)) r = 0;
  LOG_OUT("InstallLocalPrinter", r);
  return r;
}

int CPrinterFunc::InstallLocalPrinter(std::u16string_view inf, std::u16string_view driver, const char16_t* port,
                                      const char16_t* queue, bool queue_only) {
  LOG_IN("InstallLocalPrinter", "lpszInfPath=%s, lpszDriverName=%s, lpszPort=%s, lpszQueue=%s, %d", U8(inf).c_str(),
         U8(driver).c_str(), port ? U8(port).c_str() : "(null)", queue ? U8(queue).c_str() : "(null)",
         queue_only ? 1 : 0);
  CPtrArrayEx ports;
  int r = 0;
  if (!EnumPortsEx(&ports, false)) {
    if (log_) log_->Message("ポートを検出できませんでした。");
  } else {
    auto starting = [&](std::u16string_view prefix) -> std::u16string {
      for (std::size_t i = 0; i < ports.GetSize(); ++i) {
        const std::u16string_view name = ports.StringAt(i);
        if (name.size() >= prefix.size() && zel::EqualsNoCase(name.substr(0, prefix.size()), prefix))
          return std::u16string(name);
      }
      return {};
    };
    std::u16string chosen;
    if (port && port[0]) chosen = starting(port);
    for (const char16_t* fallback : {u"USB", u"LPT", u"FILE"})
      if (chosen.empty()) chosen = starting(fallback);
    CPrintUIFunc ui(log_, main_window_);
    r = ui.InstallLocalPrinter(driver, inf, chosen, queue, queue_only);
    // The print UI answers 1 whatever happened; the spooler's lists tell.
    const std::u16string name = queue ? std::u16string(queue) : std::u16string(driver);
    if (r && (!DriverListed(driver) || !QueueListed(name))) r = 0;
  }
  LOG_OUT("InstallLocalPrinter", r);
  return r;
}

int CPrinterFunc::InstallNetworkPrinter(std::u16string_view inf, std::u16string_view driver,
                                        std::u16string_view network_printer, const char16_t* queue) {
  LOG_IN("InstallNetworkPrinter", "lpszInfPath=%s, lpszDriverName=%s, lpszNetPrinter=%s", U8(inf).c_str(),
         U8(driver).c_str(), U8(network_printer).c_str());
  CPrintUIFunc ui(log_, main_window_);
  int r = ui.InstallNetworkPrinter(network_printer, driver, inf, queue);
  if (r && !QueueListed(network_printer)) r = 0;
  LOG_OUT("InstallNetworkPrinter", r);
  return r;
}

int CPrinterFunc::UninstallPrinterQueue(std::u16string_view queue, bool network) {
  LOG_IN("UninstallPrinterQueue", "lpszPrnName=%s, bNetwork=%d", U8(queue).c_str(), network ? 1 : 0);
  int r = 0;
  if (IsUninstallQueue(queue)) {
    if (options_ && (options_->switch_flags & kSwRcp)) {
      CPtrArrayEx profiles;
      GetAssociateColorProfile(queue, &profiles);
      for (std::size_t i = 0; i < profiles.GetSize(); ++i)
        zel::color::DisassociateColorProfileFromDevice(nullptr, profiles.StringAt(i), queue);
    }
    if (network) {
      if (log_) log_->PublicIn(kClass, "UninstallNetowrkPrinter", "lpszPrnName=%s", U8(queue).c_str());
      r = sp::DeletePrinterConnection(std::u16string(queue)) ? 1 : 0;
      LOG_OUT("UninstallNetowrkPrinter", r);
    } else {
      CPrintUIFunc ui(log_, main_window_);
      r = ui.UninstallLocalPrinter(queue);
    }
  }
  LOG_OUT("UninstallPrinterQueue", r);
  return r;
}

int CPrinterFunc::UninstallPrinterDriver(std::u16string_view driver) {
  LOG_IN("UninstallPrinterDriver", "lpszDriverName=%s", U8(driver).c_str());
  std::u16string switches;
  const OsRecord os = options_ ? options_->GetOsVersion() : OsRecord{};
  if (options_ && os.major == 5 && os.minor == 0) {
    switches = u"/h intel /v \"windows 2000\"";
  } else {
    CSpoolMgr m;
    std::vector<DriverInfo> all;
    if (m.EnumDriverList(nullptr, nullptr, 2, &all))
      for (const auto& d : all)
        if (zel::EqualsNoCase(d.name, driver)) {
          switches = u"/K /v " + zel::ToUtf16(std::to_string(d.version));
          break;
        }
  }
  CPrintUIFunc ui(log_, main_window_);
  const int r = ui.DriverUninstall(driver, switches.empty() ? nullptr : switches.c_str());
  LOG_OUT("UninstallPrinterDriver", r);
  return r;
}

int CPrinterFunc::SetDefaultPrinterEx(std::u16string_view queue) {
  LOG_IN("SetDefaultPrinterEx", "lpszPrnName=%s", U8(queue).c_str());
  CPrintUIFunc ui(log_, main_window_);
  const int r = !queue.empty() && sp::SetDefaultPrinter(std::u16string(queue)) ? 1 : 0;
  LOG_OUT("SetDefaultPrinterEx", r);
  return r;
}

namespace {

const char16_t* DifxPath(const CSetupOptions* options) {
  return options && !options->difx_library.empty() ? options->difx_library.c_str() : nullptr;
}
bool Legacy(const CSetupOptions* options) { return !options || !(options->switch_flags & kSwNlm); }
bool SilentRun(const CSetupOptions* options) { return options && options->Silent(); }

}  // namespace

int CPrinterFunc::GetPackagePath(std::u16string_view oem_inf, std::u16string* store_inf) {
  LOG_IN("GetPackagePath", "lpszOemInf=%s", U8(oem_inf).c_str());
  CDIFxFunc difx(log_, DifxPath(options_), main_window_);
  const int r = difx.DriverPackageGetPathEx(oem_inf, store_inf) == 0 ? 1 : 0;
  LOG_OUT("GetPackagePath", r);
  return r;
}

std::uint32_t CPrinterFunc::InstallPackage(std::u16string_view inf) {
  LOG_IN("InstallPackage", "lpszInfPath=%s", U8(inf).c_str());
  CDIFxFunc difx(log_, DifxPath(options_), main_window_);
  std::uint32_t r = difx.DriverPackagePreinstallEx(inf, true, Legacy(options_));
  if (r == kDifxNoSuchDevinst) r = difx.DriverPackagePreinstallEx(inf, false, Legacy(options_));
  if (log_) log_->PublicOut(kClass, "InstallPackage", "%#x", r);
  return r;
}

std::uint32_t CPrinterFunc::InstallPackage_NODEV(std::u16string_view inf) {
  LOG_IN("InstallPackage_NODEV", "lpszInfPath=%s", U8(inf).c_str());
  CDIFxFunc difx(log_, DifxPath(options_), main_window_);
  const std::uint32_t r = difx.DriverPackagePreinstallEx(inf, false, Legacy(options_));
  if (log_) log_->PublicOut(kClass, "InstallPackage_NODEV", "%#x", r);
  return r;
}

std::uint32_t CPrinterFunc::InstallDriver(std::u16string_view inf, bool only_if_device_present) {
  LOG_IN("InstallDriver", "lpszInfPath=%s, bOnlyIfDevicePresent=%d", U8(inf).c_str(), only_if_device_present ? 1 : 0);
  CDIFxFunc difx(log_, DifxPath(options_), main_window_);
  const std::uint32_t r = difx.DriverPackageInstallEx(inf, SilentRun(options_), only_if_device_present, Legacy(options_));
  if (log_) log_->PublicOut(kClass, "InstallDriver", "%#x", r);
  return r;
}

int CPrinterFunc::UninstallPackage(std::u16string_view inf) {
  LOG_IN("UninstallPackage", "lpszInfPath=%s", U8(inf).c_str());
  CDIFxFunc difx(log_, DifxPath(options_), main_window_);
  const int r = difx.DriverPackageUninstallEx(inf, SilentRun(options_)) == 0 ? 1 : 0;
  LOG_OUT("UninstallPackage", r);
  return r;
}

std::uint32_t CPrinterFunc::InstallAlternativeDriver(std::u16string_view inf, std::u16string_view driver,
                                                     std::u16string* other_driver) {
  LOG_IN("InstallAlternativeDriver", "lpszInfPath=%s, lpszDriverName=%s", U8(inf).c_str(), U8(driver).c_str());
  CDeviceMgr devices(log_);
  DriverRecord other;
  std::uint32_t r = devices.QueryAlternativeOEMInf(inf, driver, &other);
  if (r == kStateDiffers) {
    r = InstallDriver(inf, false);
    if (r == kDifxNoSuchDevinst) r = InstallPackage(inf);
    if (other_driver) *other_driver = other.description;
  }
  if (log_) log_->PublicOut(kClass, "InstallAlternativeDriver", "%#x", r);
  return r;
}

int CPrinterFunc::EnumDriverInformationFilesEx(std::u16string_view driver, CPtrArrayEx* out) {
  LOG_IN("EnumDriverInformationFilesEx", "lpszDriverName=%s", U8(driver).c_str());
  CDeviceMgr devices(log_);
  std::vector<std::u16string> files;
  if (out && devices.EnumDriverInfFilesByClassName(u"printer", nullptr, driver, &files))
    for (const auto& f : files) out->AddString(f);
  const int r = out && !out->IsEmpty() ? 1 : 0;
  LOG_OUT("EnumDriverInformationFilesEx", r);
  return r;
}

int CPrinterFunc::GetDriverBackupDirectroyEx(std::u16string_view inf, std::u16string_view driver,
                                             std::u16string* folder) {
  LOG_IN("GetDriverBackupDirectroyEx", "lpszInfPath=%s, lpszDriverName=%s", U8(inf).c_str(), U8(driver).c_str());
  CDeviceMgr devices(log_);
  std::vector<std::u16string> folders;
  int r = 0;
  if (devices.GetDriverBackupDirectories(inf, driver, &folders) && !folders.empty() && folders[0].size() < kMaxPath) {
    if (folder) *folder = folders[0];
    r = 1;
  }
  LOG_OUT("GetDriverBackupDirectroyEx", r);
  return r;
}

std::uint32_t CPrinterFunc::IsPreUninstall(std::u16string_view inf, std::u16string_view driver,
                                           std::u16string* other_driver, std::u16string* hardware_id,
                                           DriverRecord* record, const char16_t* model) {
  LOG_IN("IsPreUninstall", "lpszInfPath=%s, lpszDriverName=%s", U8(inf).c_str(), U8(driver).c_str());
  const OsRecord os = options_ ? options_->GetOsVersion() : OsRecord{};
  std::uint32_t flags = (options_ && os.major < 6) ? kPreuninstallAlways : (kPreuninstallAlways | kPreuninstallInbox);
  if (options_ && (options_->switch_flags & kSwFdp)) flags |= kPreuninstallForced;
  CDeviceMgr devices(log_);
  const std::uint32_t r = devices.QueryPreuninstallState(inf, driver, flags, other_driver, hardware_id, record, model);
  LOG_OUT("IsPreUninstall", r);
  return r;
}

void CPrinterFunc::UninstallOemInfFiles(std::u16string_view oem_inf) {
  LOG_IN("UninstallOemInfFiles", "lpszInfPath=%s", U8(oem_inf).c_str());
  CDeviceMgr devices(log_);
  devices.UninstallOEMInf(oem_inf);
  if (log_) log_->PublicOut(kClass, "UninstallOemInfFiles", "%s", "");
}

void CPrinterFunc::SetConfigFlagReinstall(std::u16string_view inf, std::u16string_view driver) {
  LOG_IN("SetConfigFlagReinstall", "lpszInfPath=%s, lpszDriverName=%s", U8(inf).c_str(), U8(driver).c_str());
  CDeviceMgr devices(log_);
  devices.SetConfigFlagReinstall(inf, driver);
  if (log_) log_->PublicOut(kClass, "SetConfigFlagReinstall", "%s", "");
}

}  // namespace driverwizard
