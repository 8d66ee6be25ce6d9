#include "maintenance/alertcenter/communication.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/errors.h"
#include "maintenance/alertcenter/message_dialog.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/window/messages.h"

namespace alertcenter {

using namespace zel;

namespace {
constexpr std::int32_t kNotifyEvent = 0;
constexpr int kEventBytes = static_cast<int>(sizeof(SZELEventInfo));
// How often the worker looks at the running flag.
constexpr auto kRunningPoll = std::chrono::milliseconds(50);
}  // namespace

CCommunication::CCommunication(ui::HWND window) : m_hWnd(window) {}

CCommunication::~CCommunication() {
  // Never freed under a worker that still runs: the wait has no real limit.
  Stop(std::chrono::hours(24));
}

int CCommunication::InitProc() {
  constexpr const char* kMethod = "CCommunication::InitProc";
  m_pClient = AlertClient();
  if (!m_pClient) return ZELERROR_UNKNOWN;
  m_Selector.m_hOwner = m_hWnd;
  int rc = m_pClient->LoadDLL();
  if (rc != ZELERROR_NO_ERROR) return rc;
  if ((rc = m_pClient->ZEL_ClientInit(1)) != ZELERROR_NO_ERROR) return rc;
  rc = m_pClient->ZEL_ClientAddObserver(kNotifyEvent, reinterpret_cast<void*>(&CallbackEvent), this);
  ZEL_TRACE_MSG(kMethod, "Set a callback API.(qk)");
  m_bRunning = true;
  return rc;
}

int CCommunication::WorkerProc() {
  binding_ = true;
  const int rc = InitProc();
  binding_ = false;
  if (rc != ZELERROR_NO_ERROR) return 1;
  while (m_bRunning && !stop_requested_) std::this_thread::sleep_for(kRunningPoll);
  m_pClient->ZEL_ClientRemoveAllObservers();
  // A notice that came before the removal finishes with the library bound
  // (the window's thread serves its sends meanwhile).
  while (m_nNoticesInFlight > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m_pClient->ZEL_ClientRelease();
  return m_pClient->FreeDLL() == ZELERROR_NO_ERROR ? 0 : 1;
}

void CCommunication::Start() {
  worker_done_ = false;
  worker_ = std::thread([this] {
    m_nWorkerResult = WorkerProc();
    worker_done_ = true;
    // Wakes a Stop that waits in the window's thread.
    if (m_hWnd) ui::PostMessageW(m_hWnd, ui::WM_NULL, 0, 0);
  });
}

bool CCommunication::Stop(std::chrono::milliseconds start_limit) {
  std::lock_guard lk(stop_lock_);
  stop_requested_ = true;
  m_bRunning = false;
  if (!worker_.joinable()) return true;
  const auto since = std::chrono::steady_clock::now();
  // A notice blocked in its send to this thread would hold the release.
  while (!worker_done_) {
    if (binding_ && std::chrono::steady_clock::now() - since > start_limit) {
      ZEL_TRACE_MSG("CCommunication::Stop", "The client library is still starting.(qk)");
      worker_.detach();
      return false;
    }
    ui::WaitMessageFor(20);
  }
  worker_.join();
  return true;
}

int CCommunication::GetPrinterNames(std::int32_t printer, SPrinterNames* names) {
  if (!m_pClient || !m_pClient->Loaded() || !names) return ZELERROR_UNKNOWN;
  ZELVariant h = m_pClient->ZEL_ClientVariantCreate();
  if (!h) return ZELERROR_UNKNOWN;
  const int rc = m_pClient->ZEL_ClientGetRegisteredPrinters(0, h);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "bail");
    return m_pClient->ZEL_ClientVariantDelete(h);
  }
  const int count = m_pClient->ZEL_ClientVariantGetDataCount(h);
  if (count > 0) {
    const auto* records = static_cast<const std::uint8_t*>(m_pClient->ZEL_ClientVariantGetData(h));
    if (!records) {
      ZEL_TRACE_WORD("pInfo != NULL", "bail");
      return m_pClient->ZEL_ClientVariantDelete(h);
    }
    // Only records of the printer list's size are read.
    if (m_pClient->ZEL_ClientVariantGetDataSize(h) != static_cast<int>(kPrinterRecordBytes)) {
      ZEL_TRACE_WORD("nSize == sizeof(ZELPrinterInfo)", "bail");
      return m_pClient->ZEL_ClientVariantDelete(h);
    }
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* record = records + static_cast<std::size_t>(i) * kPrinterRecordBytes;
      std::int32_t id = 0;
      std::memcpy(&id, record, sizeof id);
      if (id != printer) continue;
      names->printer = id;
      std::memcpy(names->name, record + kPrinterNameOffset, sizeof names->name);
      std::memcpy(names->identifier, record + kPrinterIdentOffset, sizeof names->identifier);
      names->name[63] = 0;
      names->identifier[15] = 0;
    }
  }
  return m_pClient->ZEL_ClientVariantDelete(h);
}

int CCommunication::DispatchEvent(const SZELEventInfo* event, std::int32_t printer, std::uint8_t on) {
  if (!event) return ZELERROR_PARAMETER;
  const std::uint32_t code = event->dwEventCode;
  CMessageDialog* dialog = m_Selector.Find(printer, code);
  if (!dialog) {
    const int rc = m_Selector.Create(printer, code);
    if (rc != ZELERROR_NO_ERROR) return rc;
    dialog = m_Selector.Find(printer, code);
    if (!dialog) return ZELERROR_UNKNOWN;
    if (!dialog->m_bWindowCreated) {
      if (m_hWnd) ui::SendMessageW(m_hWnd, UM_SHOW_ALERT, reinterpret_cast<ui::WPARAM>(dialog), code);
      dialog->m_bWindowCreated = true;
    }
  }
  if (on != 0) {
    SPrinterNames names;
    const int rc = GetPrinterNames(printer, &names);
    if (rc != ZELERROR_NO_ERROR) return rc;
    dialog->SetNames(names.name, names.identifier);
    return dialog->AddEvent(event);
  }
  const int rc = dialog->RemoveEvent(event);
  if (dialog->EventCount() > 0) return rc;
  return m_Selector.DestroyIfEmpty(printer, code);
}

int CallbackEvent(std::int32_t printer, std::int32_t on, ZELVariant event, void*, void* context) {
  auto* self = static_cast<CCommunication*>(context);
  if (!self) return ZELERROR_PARAMETER;
  struct InFlight {
    std::atomic<int>& n;
    explicit InFlight(std::atomic<int>& count) : n(count) { ++n; }
    ~InFlight() { --n; }
  } in_flight(self->m_nNoticesInFlight);
  CClientIF* client = self->m_pClient;
  if (!client || !client->Loaded()) {
    ZEL_TRACE_MSG("CallbackEvent", "Fail to get ClientIF.(qk)");
    return ZELERROR_UNKNOWN;
  }
  // One whole event record, or nothing is taken.
  const auto* info = static_cast<const SZELEventInfo*>(client->ZEL_ClientVariantGetData(event));
  if (!info || client->ZEL_ClientVariantGetDataCount(event) != 1 ||
      client->ZEL_ClientVariantGetDataSize(event) != kEventBytes) {
    ZEL_TRACE_MSG("CallbackEvent", "Fail to get EventInfo.(qk)");
    return ZELERROR_UNKNOWN;
  }
  const SZELEventInfo copy = *info;
  self->m_nLastPrinter = printer;
  self->m_nLastEvent = static_cast<std::int16_t>(copy.dwEventCode & 0xFFFF);
  const auto on_byte = static_cast<std::uint8_t>(on & 0xFF);
  const int result = self->DispatchEvent(&copy, printer, on_byte);
  char text[256];
  std::snprintf(text, sizeof text, "Received Event.(qk) PrnID=%d, EvtID=%d, EvtOn=%d", printer,
                static_cast<int>(copy.dwEventCode), on_byte);
  ZEL_TRACE_MSG("", "%s", text);
  return result;
}

}  // namespace alertcenter
