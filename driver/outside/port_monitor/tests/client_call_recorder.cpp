// The client interface functions of the hand-over, logging each call with
// its arguments to "<root>/fixtures/ClientCalls.log". The printer
// 192.168.0.10 "QM-8200" has ID 7; a product path holding "refuse" fails.
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/module_loader.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

void Log(const std::string& line) {
  std::ofstream(zel::MachineRoot() / "fixtures" / "ClientCalls.log", std::ios::app) << line << "\n";
}
std::string Text(const void* p) { return p ? zel::ToUtf8(static_cast<const char16_t*>(p)) : "(null)"; }

}  // namespace

extern "C" {
ZEL_EXPORT int ZEL_ClientInit(std::int32_t mode) {
  Log("Init " + std::to_string(mode));
  return 0;
}
ZEL_EXPORT int ZEL_ClientRelease() {
  Log("Release");
  return 0;
}
ZEL_EXPORT int ZEL_ClientSearchPrinterID(std::uint32_t address, const void* name, std::uint32_t* out) {
  Log("SearchPrinterID " + std::to_string(address) + " " + Text(name));
  if (address != 0xC0A8000A || Text(name) != "QM-8200") return -1;
  *out = 7;
  return 0;
}
ZEL_EXPORT int ZEL_ClientLock(std::uint32_t printer, std::int32_t kind) {
  Log("Lock " + std::to_string(printer) + " " + std::to_string(kind));
  return 0;
}
ZEL_EXPORT int ZEL_ClientUnlock(std::uint32_t printer, std::int32_t kind) {
  Log("Unlock " + std::to_string(printer) + " " + std::to_string(kind));
  return 0;
}
ZEL_EXPORT int ZEL_ClientSendProductData(std::uint32_t printer, std::int32_t kind, const void* path) {
  Log("SendProductData " + std::to_string(printer) + " " + std::to_string(kind) + " " + Text(path));
  return Text(path).find("refuse") != std::string::npos ? -2 : 0;
}
ZEL_EXPORT int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t* id, std::int32_t page_kind,
                                       const void* page, std::int32_t image_kind, const char16_t* image,
                                       std::int32_t last) {
  Log("SendPrintData " + std::to_string(printer) + " " + Text(id) + " " + std::to_string(page_kind) + " " +
      Text(page) + " " + std::to_string(image_kind) + " " + Text(image) + " " + std::to_string(last));
  return 0;
}
}
