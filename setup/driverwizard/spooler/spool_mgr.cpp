#include "setup/driverwizard/spooler/spool_mgr.h"

#include <algorithm>

#include "platform/color/color_profile.h"
#include "platform/os_version.h"
#include "platform/print_ui/print_ui.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"

namespace driverwizard {

namespace sp = zel::spooler;

namespace {

constexpr std::uint32_t kMaxCopyNumber = 9999;

// The pattern with its one argument: %d takes the number, %s the text, %%
// is one %; anything else stays as it is.
std::u16string FormatOne(std::u16string_view pattern, std::uint32_t number, std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
      out.push_back(pattern[i]);
      continue;
    }
    const char16_t k = pattern[i + 1];
    if (k == u'%') out.push_back(u'%');
    else if (k == u'd') out += zel::ToUtf16(std::to_string(number));
    else if (k == u's') out += text;
    else {
      out.push_back(u'%');
      continue;
    }
    ++i;
  }
  return out;
}

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

std::u16string TextOfValue(const std::vector<std::uint8_t>& data) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::vector<std::uint8_t> ValueOfText(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool CSpoolMgr::EnumDriverList(const char16_t* server, const char16_t* environment, std::uint32_t level,
                               std::vector<DriverInfo>* out) {
  (void)server;
  (void)environment;
  std::vector<DriverInfo> all;
  for (const auto& d : sp::EnumPrinterDrivers()) {
    DriverInfo full;
    if (level >= 2 && sp::GetDriverByName(d.name, level >= 3 ? 3 : 2, &full))
      all.push_back(std::move(full));
    else
      all.push_back(d);
  }
  last_error_ = all.empty() ? kErrorNoMoreItems : 0;
  if (all.empty()) return false;
  if (out) *out = std::move(all);
  return true;
}

bool CSpoolMgr::EnumPrinterList(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                                std::vector<PrinterInfo>* out) {
  (void)name;
  (void)level;
  std::vector<PrinterInfo> kept;
  for (auto& p : sp::EnumPrinters()) {
    const bool connection = (p.attributes & sp::kAttributeNetwork) != 0;
    if ((connection && (flags & kPrinterEnumConnections)) || (!connection && (flags & kPrinterEnumLocal)))
      kept.push_back(std::move(p));
  }
  last_error_ = kept.empty() ? kErrorNoMoreItems : 0;
  if (kept.empty()) return false;
  if (out) *out = std::move(kept);
  return true;
}

bool CSpoolMgr::EnumPortList(const char16_t* server, std::uint32_t level, std::vector<PortInfo>* out) {
  (void)server;
  (void)level;
  auto ports = sp::EnumPorts();
  last_error_ = ports.empty() ? kErrorNoMoreItems : 0;
  if (ports.empty()) return false;
  if (out) *out = std::move(ports);
  return true;
}

PrinterHandle CSpoolMgr::OpenQueue(std::u16string_view queue, std::uint32_t access) {
  (void)access;  // the stand-in grants every right to whoever opens
  PrinterHandle h = 0;
  if (queue.empty() || !sp::OpenPrinter(std::u16string(queue), &h)) {
    last_error_ = queue.empty() ? sp::kErrorInvalidPrinterName : sp::SpoolerLastError();
    return 0;
  }
  last_error_ = 0;
  return h;
}

bool CSpoolMgr::GetDriverInfo(PrinterHandle printer, const char16_t* environment, std::uint32_t level,
                              DriverInfo* out) {
  (void)environment;
  DriverInfo d;
  if (!sp::GetPrinterDriver(printer, level < 2 ? 2 : level, &d)) {
    last_error_ = sp::SpoolerLastError();
    return false;
  }
  last_error_ = 0;
  if (out) *out = std::move(d);
  return true;
}

bool CSpoolMgr::GetDriverInfoByName(std::u16string_view queue, const char16_t* environment, std::uint32_t level,
                                    DriverInfo* out) {
  const PrinterHandle h = OpenQueue(queue, kPrinterAllAccess);
  if (!h) return false;
  const bool ok = GetDriverInfo(h, environment, level, out);
  sp::ClosePrinter(h);
  return ok;
}

bool CSpoolMgr::GetQueueInfo(PrinterHandle printer, std::uint32_t level, PrinterInfo* out) {
  PrinterInfo p;
  if (!sp::GetPrinter(printer, level == 1 || level == 5 ? level : 2, &p)) {
    last_error_ = sp::SpoolerLastError();
    return false;
  }
  last_error_ = 0;
  if (out) *out = std::move(p);
  return true;
}

bool CSpoolMgr::GetQueueInfoByName(std::u16string_view queue, std::uint32_t level, PrinterInfo* out) {
  const PrinterHandle h = OpenQueue(queue, kPrinterAllAccess);
  if (!h) return false;
  const bool ok = GetQueueInfo(h, level, out);
  sp::ClosePrinter(h);
  return ok;
}

bool CSpoolMgr::GetQueueData(PrinterHandle printer, std::u16string_view value, std::vector<std::uint8_t>* data,
                             std::uint32_t* type) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t t = 0;
  last_error_ = sp::GetPrinterData(printer, std::u16string(value), &t, &bytes);
  if (last_error_ != 0) return false;
  if (data) *data = std::move(bytes);
  if (type) *type = t;
  return true;
}

bool CSpoolMgr::GetQueueDataByName(std::u16string_view queue, std::u16string_view value,
                                   std::vector<std::uint8_t>* data, std::uint32_t* type) {
  const PrinterHandle h = OpenQueue(queue, kPrinterAllAccess);
  if (!h) return false;
  const bool ok = GetQueueData(h, value, data, type);
  sp::ClosePrinter(h);
  return ok;
}

bool CSpoolMgr::GetLinkedQueueList(std::uint32_t flags, const char16_t* name, const char16_t* prefix,
                                   std::u16string_view application, std::vector<std::u16string>* out) {
  std::vector<PrinterInfo> queues;
  if (!EnumPrinterList(flags, name, 2, &queues)) return false;
  const std::u16string_view pre = prefix ? std::u16string_view(prefix) : std::u16string_view();
  std::vector<std::u16string> kept;
  for (const auto& q : queues) {
    if (q.name.empty()) continue;
    if (!pre.empty() && (q.name.size() < pre.size() || !zel::EqualsNoCase(std::u16string_view(q.name).substr(0, pre.size()), pre)))
      continue;
    std::vector<std::uint8_t> value;
    if (GetQueueDataByName(q.name, u"LinkedAppName", &value) && IsNameInList(TextOfValue(value), application))
      kept.push_back(q.name);
  }
  if (kept.empty()) {
    last_error_ = kErrorNoMoreItems;
    return false;
  }
  last_error_ = 0;
  if (out) *out = std::move(kept);
  return true;
}

int CSpoolMgr::MakeUniqueQueueName(std::u16string_view base, std::u16string* buffer, std::size_t capacity,
                                   std::size_t* needed) {
  auto give = [&](const std::u16string& name) {
    if (buffer && name.size() < capacity) *buffer = name;
    if (needed) *needed = name.size() + 1;
  };
  PrinterHandle h = OpenQueue(base, kPrinterAllAccess);
  if (!h) {
    give(std::u16string(base));
    last_error_ = 0;
    return 1;
  }
  sp::ClosePrinter(h);
  void* module = zel::printui::LoadPrintUI();
  if (!module) {
    last_error_ = kErrorModNotFound;
    return 0;
  }
  const zel::OsVersion os = zel::GetOsVersion();
  const unsigned id = os.major >= 6 ? zel::printui::kCopyPatternId : zel::printui::kCopyPatternIdBefore6;
  const char16_t* stored = nullptr;
  const int length = zel::ui::LoadStringW(static_cast<zel::ui::HINSTANCE>(module), id,
                                          reinterpret_cast<char16_t*>(&stored), 0);
  const std::u16string pattern = stored && length > 0 ? std::u16string(stored, static_cast<std::size_t>(length)) : u"";
  std::uint32_t copy = (os.platform == zel::kPlatformNt && os.major == 5 && os.minor == 0) ? 2 : 1;
  std::u16string candidate;
  bool free = false;
  while (copy <= kMaxCopyNumber) {
    candidate = FormatOne(FormatOne(pattern, copy, u""), 0, base);
    ++copy;
    PrinterHandle c = OpenQueue(candidate, kPrinterAllAccess);
    if (!c) {
      free = true;
      break;
    }
    sp::ClosePrinter(c);
  }
  give(candidate);
  last_error_ = free ? 0 : sp::kErrorPrinterExists;
  return free ? 1 : 0;
}

std::uint32_t CSpoolMgr::RemoveDeviceProfiles(const char16_t* machine, std::u16string_view device, bool delete_file) {
  std::vector<std::u16string> profiles;
  if (!EnumDeviceProfiles(machine, this, device, &profiles)) {
    last_error_ = kErrorNoMoreItems;
    return 0;
  }
  std::uint32_t count = 0, error = 0;
  for (const auto& p : profiles) {
    if (zel::color::DisassociateColorProfileFromDevice(machine, p, device) &&
        zel::color::UninstallColorProfile(machine, p, delete_file))
      ++count;
    else
      error = zel::color::ColorLastError();
  }
  last_error_ = error;
  return count;
}

int CSpoolMgr::RemoveProfileFromQueues(const char16_t* machine, std::u16string_view profile, bool delete_file) {
  std::vector<PrinterInfo> queues;
  if (!EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, machine, 2, &queues)) {
    last_error_ = kErrorNoMoreItems;
    return 0;
  }
  int hits = 0;
  std::uint32_t error = 0;
  for (const auto& q : queues) {
    std::vector<std::u16string> profiles;
    if (!EnumDeviceProfiles(machine, this, q.name, &profiles)) continue;
    for (const auto& p : profiles) {
      if (!zel::EqualsNoCase(p, profile)) continue;
      ++hits;
      if (!zel::color::DisassociateColorProfileFromDevice(machine, p, q.name) ||
          !zel::color::UninstallColorProfile(machine, profile, delete_file))
        error = zel::color::ColorLastError();
    }
  }
  last_error_ = hits ? error : kErrorNoMoreItems;
  return hits ? 1 : 0;
}

int CSpoolMgr::InstallAndAssociateProfile(const char16_t* machine, std::u16string_view profile,
                                          std::u16string_view device) {
  if (zel::color::InstallColorProfile(machine, profile) &&
      zel::color::AssociateColorProfileWithDevice(machine, profile, device)) {
    last_error_ = 0;
    return 1;
  }
  last_error_ = zel::color::ColorLastError();
  return 0;
}

bool IsNameInList(std::u16string_view list, std::u16string_view name) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && Blank(list[i])) ++i;
    if (i >= list.size()) break;
    std::u16string_view item;
    if (list[i] == u'"') {
      const std::size_t close = list.find(u'"', i + 1);
      if (close == std::u16string_view::npos) return false;
      item = list.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      std::size_t end = list.find_first_of(u",=", i);
      if (end == std::u16string_view::npos) end = list.size();
      item = list.substr(i, end - i);
      i = end;
    }
    if (zel::EqualsNoCase(item, name)) return true;
    // The rest of the item (a value after "=") up to the next comma.
    const std::size_t comma = list.find(u',', i);
    if (comma == std::u16string_view::npos) break;
    i = comma + 1;
  }
  return false;
}

bool EnumDeviceProfiles(const char16_t* machine, CSpoolMgr* manager, std::u16string_view device,
                        std::vector<std::u16string>* out) {
  std::vector<std::u16string> list;
  if (!zel::color::EnumDeviceColorProfiles(machine, device, &list)) {
    if (manager) manager->SetLastError(zel::color::ColorLastError());
    return false;
  }
  if (list.empty()) {
    if (manager) manager->SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  if (manager) manager->SetLastError(0);
  if (out) *out = std::move(list);
  return true;
}

bool IsQueueOfModel(std::u16string_view model, std::u16string_view queue, CSpoolMgr* manager) {
  if (model.empty() || !manager) return false;
  std::vector<std::uint8_t> value;
  std::u16string id;
  if (manager->GetQueueDataByName(queue, u"NorvoDeviceID", &value))
    id = TextOfValue(value);
  else if (auto bidi = QueryDeviceIdByBidi(queue))
    id = *bidi;
  if (id.empty()) return false;
  const std::size_t at = id.find(u"MDL:");
  if (at == std::u16string::npos) return false;
  const std::size_t start = at + 4;
  const std::size_t end = id.find(u';', start);
  const std::u16string_view field =
      std::u16string_view(id).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  return field.size() == model.size() && zel::EqualsNoCase(field, model);
}

std::optional<std::u16string> QueryDeviceIdByBidi(std::u16string_view queue) {
  (void)queue;
  return std::nullopt;
}

}  // namespace driverwizard
