#pragma once
// EventRelay's main object: binds LinkHost with the table of request
// handlers and the print-server channel, and turns every request LinkHost
// decodes into one call of the print server.
#include <cstdint>

#include "eventrelay/call_server_function.h"
#include "link/linkhost/com_server_handlers.h"
#include "platform/module_loader.h"

class IZELComServer;
class CZELVariant;

class CZELComNotifyMain {
 public:
  CZELComNotifyMain() = default;
  ~CZELComNotifyMain();
  CZELComNotifyMain(const CZELComNotifyMain&) = delete;
  CZELComNotifyMain& operator=(const CZELComNotifyMain&) = delete;

  // Loads LinkHost, hands it the handlers and the receive folder, binds the
  // print server; 0 or the failing step's code.
  int Start();
  // Releases LinkHost's server object, then the channel; always 0, any
  // number of times.
  int Stop();

  // The handlers, as the table's entries call them.
  int OnREGISTTERMINAL(const ZELComClientRecord* client);
  int OnUNREGISTTERMINAL(const ZELComClientRecord* client);
  int OnLOCK(const ZELComClientRecord* client, std::int32_t printer, std::int32_t lock_type);
  int OnUNLOCK(const ZELComClientRecord* client, std::int32_t printer, std::int32_t lock_type);
  int OnBOOTCTRLPC();
  int OnCHECKUP(const ZELComClientRecord* client, std::int32_t printer, std::int32_t value);
  int OnMAINTENANCEORDER(const ZELComClientRecord* client, CZELVariant* order);
  int OnGETPRINTERSTATUS(const ZELComClientRecord* client, std::int32_t printer, std::uint8_t* status,
                         std::int32_t kind);
  int OnSENDPRODUCTDATA(const ZELComClientRecord* client, std::int32_t printer, const std::uint8_t* product);
  int OnSENDPRINTDATA(const ZELComClientRecord* client);
  int OnCTRLPRINTINGSTATUS(const ZELComClientRecord* client, std::int32_t printer, const char16_t* product_id,
                           std::int32_t kind, std::int32_t cancel_kind, const char16_t* text);
  int OnCTRLPCTIME(std::int32_t kind, std::uint64_t* time);
  int OnPRINTERREQUEST(const ZELComClientRecord* client, std::int32_t printer, std::int32_t kind,
                       CZELVariant* data);
  int OnREPLYEVENT(const ZELComClientRecord* client, std::int32_t printer, const std::uint8_t* reply);
  int OnGETCTRLPCINFO(std::uint8_t* info);
  int OnGETMAGAZINELIST(const ZELComClientRecord* client, std::int32_t printer, std::uint8_t* list);
  int OnGETSOFTWAREVERSIONINFO(const ZELComClientRecord* client, std::uint8_t* versions);
  int OnGETPRINTHISTORY(const ZELComClientRecord* client, char16_t* path);
  int OnDISCOVERYSERVER(const std::uint32_t* sender);
  int OnNOTIFYFROMCLIENT(std::uint32_t sender, std::uint32_t version, std::int32_t request_id,
                         CZELVariant* request, CZELVariant* reply);
  int OnGETFIRMWAREVERSIONINFO(const ZELComClientRecord* client, std::int32_t printer, std::uint8_t* versions);
  int OnCOMMUNICATIONERROROCCURRED(const std::uint32_t* peer);

  // The table as Start fills it, with this object as its context.
  const ComServerHandlerTable& HandlerTable() const { return m_HandlerTable; }
  // A table whose entries go to the object named by the context (null
  // context: -1004 from every entry).
  static ComServerHandlerTable MakeHandlerTable(CZELComNotifyMain* context);

 private:
  using CreateFn = IZELComServer* (*)();
  using DeleteFn = void (*)(IZELComServer*);
  struct ComIf {
    zel::ModuleHandle hModule = nullptr;
    CreateFn fnSIGCreateInstance = nullptr;
    DeleteFn fnSIGDeleteInstance = nullptr;
    IZELComServer* pServer = nullptr;
  };

  int LoadLinkHost();

  CCallServerFunction m_CallServer;
  ComIf m_stComIf;
  ComServerHandlerTable m_HandlerTable{};
};
