#pragma once
// Keeps a print document "CMD" open on the printer queue for the life of the
// object, as the printer wants while its flash or NVRAM is read: made with
// the printer name, it opens a spool object and starts the document; at the
// end of its scope it ends the document and closes the spool object.
#include <string>

class CPrinterQueue;
class CSpoolerObject;

class CDataChannelOpenObject {
 public:
  CDataChannelOpenObject(CPrinterQueue* queue, const std::u16string& printer_name);
  ~CDataChannelOpenObject();
  CDataChannelOpenObject(const CDataChannelOpenObject&) = delete;
  CDataChannelOpenObject& operator=(const CDataChannelOpenObject&) = delete;

  // 0 when the document is open, else why it is not (the object is empty).
  int Result() const { return m_nResult; }

 private:
  CPrinterQueue* m_pPrinterQueue;
  CSpoolerObject* m_hPrinter = nullptr;
  int m_nResult = 0;
};
