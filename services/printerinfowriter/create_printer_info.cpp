/*
 * Fills a set of text fields about the printer and the computer and keeps them in an INI file.
 * Run() chooses the way: without a file, MakeAll() makes the values and writes a whole new file;
 * with one, UpdatePrinterInfo() reads the values back, makes the rejected ones again and writes
 * only those. Both ways share the member fields, which Entries() turns into keys for writing.
 * HasControlPC must be settled before USBPort, because the port is handled only when that flag is
 * "0".
 */
#include "services/printerinfowriter/create_printer_info.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/adapter_info.h"
#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr char16_t kSection[] = u"Printer";
// Passed to GetString() as the default; a field equal to it is treated like an empty one, as a
// value still to be made.
constexpr char16_t kMissing[] = u"ERR_STRING";
constexpr std::u16string_view kDriverPrefix = u"Print Monitor for QM-8200";
// Also the offset of the model name: "Print Monitor for QM-8200" cut at 18 leaves "QM-8200".
constexpr std::size_t kPrefixChars = 18;  // "Print Monitor for "

// Capacities of the fields, with the NUL.
constexpr int kIdChars = 11;
constexpr int kNameChars = 33;
// The longest dotted address has 15 characters, plus the NUL.
constexpr int kIpChars = 16;
constexpr int kSerialChars = 17;
// Each byte of the address has its own key in decimal, at most "255" and the NUL.
constexpr int kMacChars = 4;
constexpr int kFlagChars = 2;
constexpr int kPortChars = 64;
// A signed 64-bit number takes up to 20 characters with its sign.
constexpr int kDateChars = 21;

std::u16string Num(long long v) { return ToUtf16(std::to_string(v)); }

// Names longer than their field are cut to it.
std::u16string Fit(std::u16string s, int chars) {
  // One place is left for the NUL, so a 33-character field holds 32. A value written this way fits
  // the buffer that later reads it back.
  if (s.size() > static_cast<std::size_t>(chars - 1)) s.resize(static_cast<std::size_t>(chars - 1));
  return s;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

CCreatePrinterInfo::CCreatePrinterInfo() : CCreatePrinterInfo(Options{}) {}

CCreatePrinterInfo::CCreatePrinterInfo(Options options) : options_(std::move(options)) {
  // From here on the clock can be called without a check, as CreatePrinterID() and GetSetupDate()
  // do.
  if (!options_.now) options_.now = [] { return static_cast<long long>(std::time(nullptr)); };
}

// An empty result means that the folder could not be found; Run() tests for it before going on.
std::u16string CCreatePrinterInfo::FilePath() {
  char16_t folder[1024] = {};
  if (ZELUtilGetAppDataPath(2, folder) != ZELERROR_NO_ERROR) return {};
  return std::u16string(folder) + u"/ZELPrinterInfo.ini";
}

// Takes the first queue whose driver name starts with the prefix, ignoring case. Waiting applies
// only while the system lists no printers at all: a list without a matching driver ends the search
// at once, with success and three empty strings.
int CCreatePrinterInfo::FindPrinter(bool wait, std::u16string* queue, std::u16string* driver,
                                    std::u16string* port) {
  std::vector<spooler::PrinterInfo> printers = spooler::EnumPrinters();
  if (wait) {
    int tries = 0;
    while (printers.empty()) {
      // The enumeration before the loop counts as the first try. With 50 tries and 6 seconds
      // between them there are 49 waits, so the call can block for 294 seconds before it fails.
      if (++tries >= options_.enum_tries) {
        ZEL_TRACE_MSG("CCreatePrinterInfo::FindPrinter", "1. EnumPrinters() Failed.");
        return ZELERROR_UNKNOWN;
      }
      std::this_thread::sleep_for(options_.enum_wait);
      printers = spooler::EnumPrinters();
    }
  }
  for (const auto& p : printers) {
    if (!StartsWithNoCase(p.driver_name, kDriverPrefix)) continue;
    *queue = p.name;
    *driver = p.driver_name;
    *port = p.port_name;
    return ZELERROR_NO_ERROR;
  }
  queue->clear();
  driver->clear();
  port->clear();
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::CreatePrinterID() {
  // The printer ID is a 32-bit time.
  m_szPrinterID = Num(static_cast<std::int32_t>(options_.now()));
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::CreatePrinterName() {
  std::u16string queue, driver, port;
  int rc = FindPrinter(true, &queue, &driver, &port);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // The driver is empty when no queue matched, and the model then stays empty too, so a later
  // start tries again.
  std::u16string model = driver.size() > kPrefixChars ? driver.substr(kPrefixChars) : u"";
  m_szPrinterName = Fit(model, kNameChars);
  m_szModelName = Fit(model, kNameChars);
  // The DriverName key holds the name of the queue; the driver's own name is used only to get the
  // model.
  m_szDriverName = Fit(queue, kNameChars);
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::GetIPAddress() {
  // The address is taken apart from the highest byte down, so a top byte of 0x7F is printed first,
  // as "127".
  std::uint32_t ip = ZELUtilGetLocalIPAddress();
  m_szIPAddress = ToUtf16(std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
                          std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255));
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::GetMACAddress() {
  std::uint8_t mac[8] = {};  // the 8-byte field the address is copied into
  // A failed lookup is no error here: the bytes are cleared, so nothing half filled is used, and
  // six "0" values result.
  if (ZELUtilGetLocalMacAddress(mac) != ZELERROR_NO_ERROR)
    for (auto& b : mac) b = 0;
  for (int i = 0; i < 6; ++i) m_szMACAddress[i] = Num(mac[i]);
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::GetControlPC() {
  bool control = false;
  int rc = ZELUtilHasControlPC(control);
  if (rc != ZELERROR_NO_ERROR) return rc;
  m_szHasControlPC = control ? u"1" : u"0";
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::GetUSBPort() {
  std::u16string queue, driver, port;
  // No waiting here: if no printer is listed, the port is simply empty.
  int rc = FindPrinter(false, &queue, &driver, &port);
  if (rc != ZELERROR_NO_ERROR) return rc;
  m_szUSBPort = Fit(port, kPortChars);
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::GetSetupDate() {
  // All 64 bits: the low 32 bits alone break in 2038.
  m_szSetupDate = Num(options_.now());
  return ZELERROR_NO_ERROR;
}

// An error in one step is only traced, and the file is still written with what could be found. A
// field left empty is made again at a later start by UpdatePrinterInfo().
int CCreatePrinterInfo::MakeAll() {
  auto step = [](int rc) {
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CCreatePrinterInfo::MakeAll", "Error %d", rc);
  };
  step(CreatePrinterID());
  step(CreatePrinterName());
  step(GetIPAddress());
  m_szSerialNo.clear();
  step(GetMACAddress());
  step(GetControlPC());
  // If GetControlPC() failed on a new object the flag is still empty, so the port is skipped as
  // well.
  if (m_szHasControlPC == u"0") step(GetUSBPort());
  step(GetSetupDate());
  return CreatePrinterInfoFile();
}

int CCreatePrinterInfo::UpdatePrinterInfo() {
  std::u16string path = FilePath();
  CZELFileUtility file;
  ZEL_CHECK_OK(file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE));
  // Returns true when the value can be kept. The field is set in either case, so a rejected value
  // has to be replaced by redo() or cleared.
  auto read = [&](const char16_t* key, int chars, std::u16string* field) {
    std::u16string buf(static_cast<std::size_t>(chars), u'\0');
    int rc = file.GetString(kSection, key, kMissing, buf.data(), chars);
    *field = rc == ZELERROR_NO_ERROR ? std::u16string(buf.c_str()) : std::u16string(kMissing);
    return !(rc != ZELERROR_NO_ERROR || *field == kMissing || field->empty());
  };
  // Keys whose values were made again; only they are written, so values
  // others wrote meanwhile (the print server's serial number) stay.
  std::vector<std::u16string> made;
  // Makes a group of values again when its reads were not all good, and notes the keys of the
  // group for writing.
  auto redo = [&](bool ok, int (CCreatePrinterInfo::*make)(), std::initializer_list<std::u16string> keys) {
    if (ok) return;
    ZEL_CHECK_OK((this->*make)());
    made.insert(made.end(), keys);
  };
  redo(read(u"PrinterID", kIdChars, &m_szPrinterID), &CCreatePrinterInfo::CreatePrinterID, {u"PrinterID"});
  // The three reads stand on their own lines so that each one fills its field; joined directly by
  // &&, the first bad one would skip the rest. One bad name renews all three, since
  // CreatePrinterName() sets them together.
  bool name = read(u"PrinterName", kNameChars, &m_szPrinterName);
  bool model = read(u"ModelName", kNameChars, &m_szModelName);
  bool driver = read(u"DriverName", kNameChars, &m_szDriverName);
  redo(name && model && driver, &CCreatePrinterInfo::CreatePrinterName,
       {u"PrinterName", u"ModelName", u"DriverName"});
  redo(read(u"IPAddress", kIpChars, &m_szIPAddress), &CCreatePrinterInfo::GetIPAddress, {u"IPAddress"});
  // The serial number belongs to the print server: read, never made or written here.
  if (!read(u"SerialNo", kSerialChars, &m_szSerialNo) && m_szSerialNo == kMissing) m_szSerialNo.clear();
  bool mac = true;
  for (int i = 0; i < 6; ++i) {
    std::u16string key = u"MACAddress" + Num(i);
    // read() stands before && so that it runs for each of the six bytes, even after an earlier one
    // was rejected.
    mac = read(key.c_str(), kMacChars, &m_szMACAddress[i]) && mac;
  }
  redo(mac, &CCreatePrinterInfo::GetMACAddress,
       {u"MACAddress0", u"MACAddress1", u"MACAddress2", u"MACAddress3", u"MACAddress4", u"MACAddress5"});
  redo(read(u"HasControlPC", kFlagChars, &m_szHasControlPC), &CCreatePrinterInfo::GetControlPC,
       {u"HasControlPC"});
  // The flag is tested after its own redo(), so a value made just now already decides about the
  // port.
  if (m_szHasControlPC == u"0")
    redo(read(u"USBPort", kPortChars, &m_szUSBPort), &CCreatePrinterInfo::GetUSBPort, {u"USBPort"});
  else
    m_szUSBPort.clear();
  redo(read(u"SetupDate", kDateChars, &m_szSetupDate), &CCreatePrinterInfo::GetSetupDate, {u"SetupDate"});
  // With nothing made again the file isn't written at all.
  if (made.empty()) return ZELERROR_NO_ERROR;
  std::vector<ProfileEntry> entries;
  // Entries() gives the full list in file order, and only the keys noted in made are taken. The
  // list is a temporary that lives as long as the loop, so its elements can be moved out.
  for (ProfileEntry& e : Entries())
    if (std::find(made.begin(), made.end(), e.key) != made.end()) entries.push_back(std::move(e));
  // One atomic change of the existing file.
  ZEL_CHECK(ProfileWriteEntries(PathFromU16(path), entries, false), ZELERROR_SYSTEM);
  return ZELERROR_NO_ERROR;
}

std::vector<ProfileEntry> CCreatePrinterInfo::Entries() const {
  std::vector<ProfileEntry> entries = {
      {kSection, u"PrinterID", m_szPrinterID},     {kSection, u"PrinterName", m_szPrinterName},
      {kSection, u"ModelName", m_szModelName},     {kSection, u"DriverName", m_szDriverName},
      {kSection, u"IPAddress", m_szIPAddress},     {kSection, u"SerialNo", m_szSerialNo},
  };
  for (int i = 0; i < 6; ++i) entries.push_back({kSection, u"MACAddress" + Num(i), m_szMACAddress[i]});
  entries.push_back({kSection, u"HasControlPC", m_szHasControlPC});
  // With any flag other than "0" the key is left out, not written empty.
  if (m_szHasControlPC == u"0") entries.push_back({kSection, u"USBPort", m_szUSBPort});
  entries.push_back({kSection, u"SetupDate", m_szSetupDate});
  return entries;
}

int CCreatePrinterInfo::CreatePrinterInfoFile() {
  std::u16string path = FilePath();
  ZEL_CHECK(!path.empty(), ZELERROR_READ_FILE);
  // At a first start the folder may not exist yet, so it is made before the file is written.
  ZEL_CHECK_OK(CZELFileUtility().CreateFolders(path.c_str()));
  // The file is made anew with every key in one step: a reader never sees
  // part of it.
  ZEL_CHECK(ProfileWriteEntries(PathFromU16(path), Entries(), true), ZELERROR_SYSTEM);
  return ZELERROR_NO_ERROR;
}

int CCreatePrinterInfo::Run() {
  return ZelGuard([&] {
    std::u16string path = FilePath();
    ZEL_CHECK(!path.empty(), ZELERROR_READ_FILE);
    std::error_code ec;
    // With the error_code form a failed lookup counts as no file and leads to MakeAll() instead of
    // throwing.
    if (!std::filesystem::exists(std::filesystem::path(ToUtf8(path)), ec)) return MakeAll();
    return UpdatePrinterInfo();
  });
}
