#include "printhub/service/pss_service_module.h"

#include "common/rpc_binding_info.h"
#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/service_host.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/service/pss_registration.h"
#include "printhub/service/rpc_pss_service.h"

std::int32_t CPssServiceModule::PreMessageLoop(int) {
  if (CRpcPssService::GetInstance()->Initialize() != 1) {
    zel::ReportEvent(kPssEventSource, zel::EventType::Error, 0, 1, "CRpcPssService::GetInstance()->Initialize()");
    return kPssFail;
  }
  CRpcBindingInfo info;
  info.Set(u"ncacn_np", u"", printserver::kEndpoint);
  if (CRpcPssService::GetInstance()->Binding(&printserver::kServerInterface, info, 10) != 1) return kPssFail;
  return kPssOk;
}

std::int32_t CPssServiceModule::Run(int show_command) {
  zel::ServiceCallbacks cb;
  cb.start = [&] { return static_cast<int>(PreMessageLoop(show_command)); };
  cb.running = [] { CRpcPssService::GetInstance()->Listen(1, 1234, true); };
  // Stop listening, then unregister once the calls in progress have ended.
  cb.stop = [] { CRpcPssService::GetInstance()->Finalize(true); };
  // Without "LocalService" the server runs as a plain process.
  cb.report_status = printserver::IsRegisteredAsService();
  return zel::RunService(kPssServiceName, cb);
}
