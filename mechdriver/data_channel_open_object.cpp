#include "mechdriver/data_channel_open_object.h"

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/printer_queue.h"

CDataChannelOpenObject::CDataChannelOpenObject(CPrinterQueue* queue, const std::u16string& printer_name)
    : m_pPrinterQueue(queue) {
  if (!m_pPrinterQueue) return;
  CSpoolerObject* spool = nullptr;
  int rc = m_pPrinterQueue->CreateSpoolObject(printer_name, &spool);
  if (rc == zel::ZELERROR_NO_ERROR) {
    rc = m_pPrinterQueue->StartDoc(spool, u"CMD");
    if (rc != zel::ZELERROR_NO_ERROR) m_pPrinterQueue->Abort(spool);
  }
  if (rc != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataChannelOpenObject", "CDataChannelOpenObject failed (%d)", rc);
    return;
  }
  m_hSpool = spool;
}

CDataChannelOpenObject::~CDataChannelOpenObject() {
  if (!m_hSpool) return;
  m_pPrinterQueue->EndDoc(m_hSpool);
  m_pPrinterQueue->Abort(m_hSpool);
}
