#include "mechdriver/data_channel_open_object.h"

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/printer_queue.h"

CDataChannelOpenObject::CDataChannelOpenObject(CPrinterQueue* queue, const std::u16string& printer_name)
    : m_pPrinterQueue(queue) {
  if (!m_pPrinterQueue) {
    m_nResult = zel::ZELERROR_NO_OBJECT;
  } else if ((m_nResult = m_pPrinterQueue->CreateSpoolObject(printer_name, &m_hPrinter)) == 0 &&
             (m_nResult = m_pPrinterQueue->StartDoc(m_hPrinter, u"CMD")) != 0) {
    m_pPrinterQueue->Abort(m_hPrinter);
    m_hPrinter = nullptr;
  }
  if (m_nResult != 0) ZEL_TRACE_MSG("CDataChannelOpenObject", "CDataChannelOpenObject failed (%d)", m_nResult);
}

CDataChannelOpenObject::~CDataChannelOpenObject() {
  if (!m_hPrinter) return;
  m_pPrinterQueue->EndDoc(m_hPrinter);
  m_pPrinterQueue->Abort(m_hPrinter);
}
