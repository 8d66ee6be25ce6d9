#pragma once
// Holds a document "CMD" open on the printer queue for as long as it lives,
// so that the queue stays claimed during a long command exchange.
#include <string>

class CPrinterQueue;
class CSpoolerObject;

class CDataChannelOpenObject {
 public:
  // Creates a spool object for the printer and starts the document; a
  // failure is traced and leaves the object empty.
  CDataChannelOpenObject(CPrinterQueue* queue, const std::u16string& printer_name);
  // Ends the document and closes the spool object.
  ~CDataChannelOpenObject();
  CDataChannelOpenObject(const CDataChannelOpenObject&) = delete;
  CDataChannelOpenObject& operator=(const CDataChannelOpenObject&) = delete;

  bool IsOpen() const { return m_hSpool != nullptr; }

 private:
  CPrinterQueue* m_pPrinterQueue;
  CSpoolerObject* m_hSpool = nullptr;
};
