/*
 * Stands between the application's API calls and the channel to the agent. A method checks its
 * arguments, traces them, makes the channel calls and turns a failure or an exception into a
 * result code. One process-wide object keeps the application's callback functions by printer
 * serial: Open adds them, Close removes them. Notices come the other way, from the channel through
 * the three Deliver functions to that object, which looks up the serial and calls the application.
 */
#include "ordersdk/zel_if.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "ordersdk/sdk_channel.h"
#include "ordersdk/sdk_trace.h"

namespace {

constexpr const char* kSource = "ZELIF";

// Makes text fit for the trace: null becomes "(null)", a unit outside ASCII becomes '?', and the
// text is cut after 300 units. A character made of a surrogate pair therefore shows as two
// question marks.
std::string Narrow(const char16_t* text) {
  std::string out;
  if (!text) return "(null)";
  for (std::size_t i = 0; text[i] && i < 300; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

// Traces an exception under the operation's name; -1999.
int Caught(const char* method) {
  // Call it only from inside a catch block: the bare throw raises the current exception again so
  // that the handlers here can sort it by type. With no exception in flight it would end the
  // process.
  try {
    throw;
  } catch (const std::system_error& e) {
    // This handler has to stand before the one for std::exception, the base class of
    // std::system_error, which would otherwise take these too.
    SDK_TRACE(kSource, method, "exception: ", "boost::lock_error \"%s\"", e.what());
  } catch (const std::exception& e) {
    SDK_TRACE(kSource, method, "exception: ", "std::exception \"%s\" LastError:[%u]", e.what(),
              static_cast<unsigned>(errno));
  } catch (...) {
    SDK_TRACE(kSource, method, "exception: ", "\"unknown\" LastError:[%u]", static_cast<unsigned>(errno));
  }
  return ZELAPI_ERROR_UNKNOWN;
}

// Hands rc back unchanged, so a method can trace and return in one expression.
int Out(const char* method, int rc) {
  SDK_TRACE(kSource, method, "out: ", "nRet:[%d]", rc);
  return rc;
}

// A failed check: traced and refused with -1004.
int Refuse(const char* method, const char* check) {
  // The check is passed as text, worded as the condition that had to hold, so the trace names the
  // one that did not.
  SDK_BAIL(kSource, check);
  return Out(method, ZELAPI_ERROR_PARAMETER);
}

// Wraps a channel call: it traces a failure and passes the code through, success or not, without
// changing the flow.
int Failed(int rc) {
  if (rc != ZELAPI_NO_ERROR) SDK_BAIL(kSource, "nRet == ZELERROR_NO_ERROR");
  return rc;
}

int DeliverProgress(std::uint32_t serial, std::int32_t type, std::uint32_t task, std::uint32_t page) {
  return CZELIF::Instance().CallbackProgress(serial, type, task, page);
}
// The record arrives as bare bytes and is copied into a typed, aligned local. That local ends with
// this call, so the application must copy whatever it wants to keep of the event.
int DeliverEvent(std::uint32_t serial, std::uint8_t on, const void* event48) {
  SZELEventInfo event;
  std::memcpy(&event, event48, sizeof event);
  return CZELIF::Instance().CallbackEvent(serial, on, event);
}
int DeliverStateChange(std::uint32_t serial, const void* now2992, const void* before2992) {
  // Both states are copies that live until the callback returns; a reference kept by the
  // application would dangle afterwards.
  SZELStatusInfo now, before;
  std::memcpy(&now, now2992, sizeof now);
  std::memcpy(&before, before2992, sizeof before);
  return CZELIF::Instance().CallbackStateChange(serial, now, before);
}

}  // namespace

// The first call builds the object, once even when several threads come together, as C++
// guarantees for a local static.
CZELIF& CZELIF::Instance() {
  // Kept for the process's life: callbacks may arrive while it ends.
  static CZELIF* instance = new CZELIF;
  return *instance;
}

// Registered at construction, so the deliveries are in place before Initialize, a member, can open
// the channel that brings notices.
CZELIF::CZELIF() { ordersdk::SetDeliveries({&DeliverProgress, &DeliverEvent, &DeliverStateChange}); }

// The least buffer size in bytes that GetInfo accepts for an id. 0 means the id is not known and
// makes GetInfo refuse it, so a new id needs a row here before it can be asked for.
std::uint32_t CZELIF::InfoSize(std::int32_t id) {
  switch (id) {
    case 1000: return 2992;
    case 1001: return 4;
    case 1002: return 8;
    case 1003: return 4;
    case 1004: return 4;
    case 1005: return 4;
    case 1006: return 1536;
    case 1007: return 332;
    case 1008: return 172;
    case 1009: return 608;
    case 1010: return 28;
    case 1011: return 104;
    case 1012: return 10;
    case 1013: return 164;
    case 1100: return 160;
    case 1101: return 576;
    case 2000: return 4;
    case 2001: return 6144;
    case 3000: return 4;
    case 3001: return 56;
    default: return 0;
  }
}

int CZELIF::Initialize() {
  static const char* const kMethod = "CZELIF::Initialize";
  SDK_TRACE(kSource, kMethod, "in: ", "void");
  try {
    // ChannelOpen tells only yes or no, so a channel that does not open is reported as the unknown
    // error.
    return Out(kMethod, ordersdk::ChannelOpen() ? ZELAPI_NO_ERROR : ZELAPI_ERROR_UNKNOWN);
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

// Reports success whatever happens: an exception while closing is traced and goes no further.
int CZELIF::Finalize() {
  static const char* const kMethod = "CZELIF::Finalize";
  SDK_TRACE(kSource, kMethod, "in: ", "void");
  try {
    ordersdk::ChannelClose();
  } catch (...) {
    Caught(kMethod);
  }
  return Out(kMethod, ZELAPI_NO_ERROR);
}

int CZELIF::GetPrinterCount(std::int32_t* count) {
  static const char* const kMethod = "CZELIF::GetPrinterCount";
  SDK_TRACE(kSource, kMethod, "in: ", "out_pnPrinterCount:[%p]", static_cast<void*>(count));
  // Checked before the first write through the pointer; a refused call makes no channel call.
  if (!count) return Refuse(kMethod, "out_pnPrinterCount != NULL");
  int rc = ZELAPI_ERROR_UNKNOWN;
  try {
    *count = 0;
    rc = Failed(ordersdk::CallGetPrinterNum(count));
  } catch (...) {
    rc = Caught(kMethod);
  }
  // A call that failed may have written a number already. Clearing it keeps the rule that a
  // failure gives 0 printers, and the trace below reads it.
  if (rc != ZELAPI_NO_ERROR) *count = 0;
  SDK_TRACE(kSource, kMethod, "param: ", "*out_pnPrinterCount:[%d]", *count);
  return Out(kMethod, rc);
}

// The array must have room for count records, as all of them are cleared before the first is asked
// for. A count of 0 succeeds without a channel call, but the pointer must still not be null.
int CZELIF::GetPrinterList(std::int32_t count, SZELPrinterInfo* records) {
  static const char* const kMethod = "CZELIF::GetPrinterList";
  SDK_TRACE(kSource, kMethod, "in: ", "in_nPrinterCount:[%d] pstPrinterInfo:[%p]", count, static_cast<void*>(records));
  if (count < 0) return Refuse(kMethod, "in_nPrinterCount >= 0");
  if (!records) return Refuse(kMethod, "out_pstPrinterInfo != NULL");
  // Relies on the check for a negative count above: cast to size_t, -1 would become a huge length
  // for memset. Three records of 608 bytes give 1824.
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(SZELPrinterInfo);
  int rc = ZELAPI_NO_ERROR;
  try {
    // The loop condition ends the listing at the first failure, so later indexes are not asked
    // for.
    std::memset(records, 0, bytes);
    for (std::int32_t i = 0; i < count && rc == ZELAPI_NO_ERROR; ++i)
      rc = Failed(ordersdk::CallGetPrinterList(i, &records[i]));
  } catch (...) {
    rc = Caught(kMethod);
  }
  // All or nothing: if index 2 fails, the good records 0 and 1 are wiped as well.
  if (rc != ZELAPI_NO_ERROR) std::memset(records, 0, bytes);
  return Out(kMethod, rc);
}

int CZELIF::Open(std::uint32_t serial, ZELAPI_ProgressCallback progress, ZELAPI_StateChangeCallback state_change,
                 void* param) {
  static const char* const kMethod = "CZELIF::Open";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] Progress:[%p] StateChange:[%p] Param:[%p]", serial,
            reinterpret_cast<void*>(progress), reinterpret_cast<void*>(state_change), param);
  try {
    // One entry per serial: opening a printer that is already open is refused with the parameter
    // error, without asking the agent.
    if (m_CallbackBuffer.Exists(serial)) return Refuse(kMethod, "!m_CallbackBuffer.Exists(in_serial)");
    const int rc = Failed(ordersdk::CallOpenPrinter(serial));
    // Stored only once the agent has opened the printer, so a failed Open leaves no entry and may
    // be tried again. The null is the event function, which SetCallbackEvent fills in later.
    if (rc == ZELAPI_NO_ERROR) m_CallbackBuffer.Add({progress, state_change, nullptr, param}, serial);
    return Out(kMethod, rc);
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

int CZELIF::Close(std::uint32_t serial) {
  static const char* const kMethod = "CZELIF::Close";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u]", serial);
  try {
    const int rc = Failed(ordersdk::CallClosePrinter(serial));
    // The entry goes only when the agent has closed the printer. After a failed Close the
    // callbacks stay registered, and another Open of the serial is still refused.
    if (rc == ZELAPI_NO_ERROR) m_CallbackBuffer.Remove(serial);
    return Out(kMethod, rc);
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

// The buffer may be larger than the id needs but not smaller: id 1012 needs 10 bytes, so a size of
// 8 is refused and 16 is accepted. A refusal leaves the buffer untouched.
int CZELIF::GetInfo(std::uint32_t serial, std::int32_t id, std::uint32_t size, void* out) {
  static const char* const kMethod = "CZELIF::GetInfo";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_eInfoId:[%d] in_unByteSize:[%u] out_pstInfo:[%p]", serial, id,
            size, out);
  if (!out) return Refuse(kMethod, "out_pstInfo != NULL");
  const std::uint32_t least = InfoSize(id);
  if (least == 0) return Refuse(kMethod, "mapDataSize.find(in_eInfoId) != mapDataSize.end()");
  if (least > size) return Refuse(kMethod, "mapDataSize[in_eInfoId] <= in_unByteSize");
  int rc = ZELAPI_ERROR_UNKNOWN;
  try {
    // Clears the whole size the caller gave, not just the least size, so bytes past the answer do
    // not hold old data.
    std::memset(out, 0, size);
    rc = Failed(ordersdk::CallGetPrinterInformation(serial, id, size, out));
  } catch (...) {
    rc = Caught(kMethod);
  }
  if (rc != ZELAPI_NO_ERROR) std::memset(out, 0, size);
  return Out(kMethod, rc);
}

// Quieter than its neighbours: it traces no entry, and success returns without an "out:" line.
// Refusals and failures are traced.
int CZELIF::GetPrintCountInformation(std::uint32_t serial, std::int32_t* unsent, std::int32_t* queued,
                                     std::int32_t* sent, std::int32_t* received) {
  static const char* const kMethod = "CZELIF::GetPrintCountInformation";
  if (!unsent) return Refuse(kMethod, "out_pnClientUnsentCount != NULL");
  if (!queued) return Refuse(kMethod, "out_pnServerQueCount != NULL");
  if (!sent) return Refuse(kMethod, "out_pnServerSentCount != NULL");
  if (!received) return Refuse(kMethod, "out_pnClientReceivedCount != NULL");
  int rc = ZELAPI_ERROR_UNKNOWN;
  try {
    rc = Failed(ordersdk::CallGetPrintCountInformation(serial, unsent, queued, sent, received));
  } catch (...) {
    rc = Caught(kMethod);
  }
  // The four counts are valid together or all 0, never a mix from a call that broke off.
  if (rc != ZELAPI_NO_ERROR) {
    *unsent = *queued = *sent = *received = 0;
    Out(kMethod, rc);
  }
  return rc;
}

// Locks the printer's queue for a task. The id it gives is what Print, Cancel and End take to name
// the task.
int CZELIF::Begin(std::uint32_t serial, std::uint32_t* task) {
  static const char* const kMethod = "CZELIF::Begin";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] out_punTaskId:[%p]", serial, static_cast<void*>(task));
  if (!task) return Refuse(kMethod, "out_punTaskId != NULL");
  int rc = ZELAPI_ERROR_UNKNOWN;
  try {
    rc = Failed(ordersdk::CallLockPrinterQue(serial, task));
  } catch (...) {
    rc = Caught(kMethod);
  }
  // Also gives the trace below a defined value when the call failed or threw.
  if (rc != ZELAPI_NO_ERROR) *task = 0;
  SDK_TRACE(kSource, kMethod, "param: ", "*out_punTaskId:[%d]", static_cast<int>(*task));
  return Out(kMethod, rc);
}

int CZELIF::End(std::uint32_t serial, std::uint8_t sorter_up, std::uint32_t task) {
  static const char* const kMethod = "CZELIF::End";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_bIsSorterUp:[%u] in_unTaskId:[%u]", serial,
            static_cast<unsigned>(sorter_up), task);
  try {
    // Held to the end of the method, over the tray move and the unlock, so the two are made under
    // one lock.
    auto lock = ordersdk::LockCalls();
    if (sorter_up != 0) {
      // The tray moves while the task still holds the queue. If that fails its code is returned
      // and the unlock is not called, so success means that each requested step succeeded.
      const int rc = Failed(ordersdk::CallMoveUpSorterTray(serial, task));
      if (rc != ZELAPI_NO_ERROR) return Out(kMethod, rc);
    }
    return Out(kMethod, Failed(ordersdk::CallUnLockPrinterQue(serial, task)));
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

// Checks run from cheap to costly: pointers, name and choices first, then the two questions to the
// printer about paper size and surface. The first check that fails decides the refusal, and
// nothing is sent to print before all have passed.
int CZELIF::Print(std::uint32_t serial, std::uint32_t task, std::int32_t image_type, const char16_t* image_name,
                  std::uint32_t map_offset, std::uint32_t print_num, std::int32_t paper_type,
                  std::int32_t paper_surface, std::int32_t quality, std::uint32_t resolution,
                  const SZELSize* pix_input, const SZELSize* mm_output, const SZELSize* pix_output,
                  const SZELRect* pix_rect, std::uint8_t borderless, std::int32_t fitting, std::int32_t rotate,
                  const char16_t* back_print1, const char16_t* back_print2, std::int32_t magazine_id,
                  std::int32_t magazine_select, std::uint32_t* page_id) {
  static const char* const kMethod = "CZELIF::Print";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_unTaskId:[%u]", serial, task);
  // Traced before the null checks, so image_name may still be null here; Narrow copes with that.
  SDK_TRACE(kSource, kMethod, "param: ", "in_eImageType:[%d] in_strImageName:[%s] in_unMapOffset:[%u]", image_type,
            Narrow(image_name).c_str(), map_offset);
  SDK_TRACE(kSource, kMethod, "param: ",
            "in_unPrintNum:[%u] in_ePaperType:[%d] in_ePaperSurface:[%d] in_eImageQuality:[%d]", print_num,
            paper_type, paper_surface, quality);
  if (!pix_input) return Refuse(kMethod, "in_pstPixInputImageSize != NULL");
  if (!pix_output) return Refuse(kMethod, "in_pstPixOutputPaperSize != NULL");
  if (!pix_rect) return Refuse(kMethod, "in_pstPixOutputPaperRect != NULL");
  if (!page_id) return Refuse(kMethod, "out_punPageId != NULL");
  if (!mm_output) return Refuse(kMethod, "in_pstMmOutputPaperSize != NULL");
  if (!back_print1) return Refuse(kMethod, "in_strBackPrint1 != NULL");
  if (!back_print2) return Refuse(kMethod, "in_strBackPrint2 != NULL");
  if (!image_name) return Refuse(kMethod, "in_strImageName != NULL");
  // Counting stops at 1024, so a name without an end is not read further. A name of 1023 units
  // passes; one of 1024 is refused, as there the count no longer shows where it ends.
  std::size_t name_length = 0;
  while (image_name[name_length] && name_length < 1024) ++name_length;
  if (name_length == 0) return Refuse(kMethod, "wcslen(in_strImageName) != 0");
  if (name_length >= 1024) return Refuse(kMethod, "wcslen(in_strImageName) < 1024");
  // Reads through the size and rectangle pointers, so it has to stay below their null checks.
  SDK_TRACE(kSource, kMethod, "param: ",
            "in_unInputResolution:[%u] PixImageSize:[%d,%d] MmPaperSize:[%d,%d] PixPaperSize:[%d,%d] "
            "PixPaperRect:[%d,%d,%d,%d]",
            resolution, pix_input->nWidth, pix_input->nHeight, mm_output->nWidth, mm_output->nHeight,
            pix_output->nWidth, pix_output->nHeight, pix_rect->nLeft, pix_rect->nTop, pix_rect->nRight,
            pix_rect->nBottom);
  SDK_TRACE(kSource, kMethod, "param: ",
            "in_bIsBorderless:[%u] in_eFitting:[%d] in_eRotate:[%d] in_strBackPrint1:[%s] in_strBackPrint2:[%s] "
            "in_eMagazineId:[%d] in_eMagazineSelect:[%d] out_punPageId:[%p]",
            static_cast<unsigned>(borderless), fitting, rotate, Narrow(back_print1).c_str(),
            Narrow(back_print2).c_str(), magazine_id, magazine_select, static_cast<void*>(page_id));
  // The surface is compared for equality with the printer's own list further down, so it has to
  // name one definite kind and not a wildcard.
  if (paper_surface == ZELPaperKind_Unknown) return Refuse(kMethod, "in_ePaperSurface != ZELPaperKind_Unknown");
  if (paper_surface == ZELPaperKind_Mask) return Refuse(kMethod, "in_ePaperSurface != ZELPaperKind_Mask");
  if (paper_surface == ZELPaperKind_Any) return Refuse(kMethod, "in_ePaperSurface != ZELPaperKind_Any");
  if (magazine_id == ZELMagazine_Unknown) return Refuse(kMethod, "in_eMagazineId != ZELMagazine_Unknown");
  if (quality == ZELQuality_ServerSetting) return Refuse(kMethod, "in_eImageQuality != ZELQuality_ServerSetting");
  try {
    SZELPrinterInfo printer;
    // The printer is asked anew for each page. On failure its own code goes back to the caller,
    // with the page id set to 0.
    int rc = GetInfo(serial, ZELTag_PrinterStatus_PrinterInfo, sizeof printer, &printer);
    if (rc != ZELAPI_NO_ERROR) {
      *page_id = 0;
      return Out(kMethod, rc);
    }
    // The limits and the output size are in the printer record's unit.
    if (!(printer.nPaperMinWidth <= mm_output->nWidth && mm_output->nWidth <= printer.nPaperMaxWidth))
      return Refuse(kMethod,
                    "(stPrinterInfo.nPaperMinWidth <= in_pstMmOutputPaperSize->nWidth) && "
                    "(in_pstMmOutputPaperSize->nWidth <= stPrinterInfo.nPaperMaxWidth)");
    // Both ends of the range are allowed: with limits of 100 and 300, 300 passes and 301 is
    // refused. The output's height is measured against the paper's length.
    if (!(printer.nPaperMinLength <= mm_output->nHeight && mm_output->nHeight <= printer.nPaperMaxLength))
      return Refuse(kMethod,
                    "(stPrinterInfo.nPaperMinLength <= in_pstMmOutputPaperSize->nHeight) && "
                    "(in_pstMmOutputPaperSize->nHeight <= stPrinterInfo.nPaperMaxLength)");
    // Forty 32-bit numbers make 160 bytes; only the first eight are searched for the surface.
    std::int32_t initial[40] = {};
    // If this question fails, the page is refused like one whose surface is not there; the code
    // GetInfo returned shows only in the trace.
    bool available = GetInfo(serial, ZELTag_PrinterInitialInfo, sizeof initial, initial) == ZELAPI_NO_ERROR;
    if (available) {
      // Until here the flag meant that the question was answered. It starts again at false so that
      // only a match in the list can set it.
      available = false;
      for (int i = 0; i < 8; ++i) available = available || initial[i] == paper_surface;
    }
    if (!available) return Refuse(kMethod, "isAvailableSurface");
    // The sizes and the rectangle go in as the caller's own pointers, so they must stay valid
    // until CallPrintPage returns.
    ordersdk::PageRequest page;
    page.serial = serial;
    page.task = task;
    page.image_type = image_type;
    page.image_name = image_name;
    page.map_offset = map_offset;
    page.print_num = print_num;
    page.paper_type = paper_type;
    page.paper_surface = paper_surface;
    page.quality = quality;
    page.resolution = resolution;
    page.pix_input = pix_input;
    page.mm_output = mm_output;
    page.pix_output = pix_output;
    page.pix_rect = pix_rect;
    page.borderless = borderless;
    page.fitting = fitting;
    page.rotate = rotate;
    page.back_print1 = back_print1;
    page.back_print2 = back_print2;
    page.magazine_id = magazine_id;
    page.magazine_select = magazine_select;
    rc = Failed(ordersdk::CallPrintPage(page, page_id));
    // Progress notices name the page by this id, so a failed call must not leave a number that
    // looks like one.
    if (rc != ZELAPI_NO_ERROR) *page_id = 0;
    SDK_TRACE(kSource, kMethod, "param: ", "*out_punPageId:[%d]", static_cast<int>(*page_id));
    return Out(kMethod, rc);
  } catch (...) {
    *page_id = 0;
    return Out(kMethod, Caught(kMethod));
  }
}

// Only passes the request on. The callback entry stays, so notices for the printer still reach the
// application after a cancel.
int CZELIF::Cancel(std::uint32_t serial, std::uint32_t task) {
  static const char* const kMethod = "CZELIF::Cancel";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_unTaskId:[%u]", serial, task);
  try {
    return Out(kMethod, Failed(ordersdk::CallPrintCancel(serial, task, 0)));
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

int CZELIF::SetCallbackEvent(std::uint32_t serial, ZELAPI_EventCallback event) {
  static const char* const kMethod = "CZELIF::SetCallbackEvent";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] Event:[%p]", serial, reinterpret_cast<void*>(event));
  try {
    SZELCallbackEntry entry;
    m_CallbackBuffer.Get(&entry, serial);
    // The first function set stays: a later call with another one reports success and changes
    // nothing until Close removes the entry.
    if (!entry.Event) {
      entry.Event = event;
      // The entry here is a local copy, so it has to be stored again; the other functions and
      // Param go back with it unchanged.
      m_CallbackBuffer.Add(entry, serial);
    }
    return Out(kMethod, ZELAPI_NO_ERROR);
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

// Sends the application's reply to a printer event. The event goes along with the reply so that
// the agent gets both in one call.
int CZELIF::EventReaction(std::uint32_t serial, const SZELEventInfo& event, const SZELEventReplyInfo& reply) {
  static const char* const kMethod = "CZELIF::EventReaction";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] Event:[%d] ReplyButton:[%d]", serial, event.eID,
            reply.eEventID);
  try {
    return Out(kMethod, Failed(ordersdk::CallSetPrinterEventReaction(serial, &event, &reply)));
  } catch (...) {
    return Out(kMethod, Caught(kMethod));
  }
}

// The order changes on the way: type comes second here but fourth in the application's function,
// after the task and the page.
int CZELIF::CallbackProgress(std::uint32_t serial, std::int32_t type, std::uint32_t task, std::uint32_t page) {
  static const char* const kMethod = "CZELIF::CallbackProgress";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_nCompEventType:[%d] in_unTaskId:[%u] in_unClientUniquePageId:[%u]",
            serial, type, task, page);
  try {
    // Works on a copy of the entry, so the application may close the printer from inside its
    // callback without the entry vanishing during the call.
    SZELCallbackEntry entry;
    m_CallbackBuffer.Get(&entry, serial);
    // An application may open a printer without this function; the notice is then dropped and
    // still answered with success.
    if (entry.Progress) entry.Progress(serial, task, page, type, entry.Param);
  } catch (...) {
    // An exception from the application's function ends here as a result code and does not travel
    // on into the channel that delivered the notice.
    return Caught(kMethod);
  }
  return Out(kMethod, ZELAPI_NO_ERROR);
}

// The application gets the new state first and the old one second, while the trace line shows them
// the other way round, old to new.
int CZELIF::CallbackStateChange(std::uint32_t serial, const SZELStatusInfo& now, const SZELStatusInfo& before) {
  static const char* const kMethod = "CZELIF::CallbackStateChange";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] Status:[%#010x/%#04x]->[%#010x/%#04x]", serial,
            before.ePrinterStatus, static_cast<unsigned>(before.ePrinterInnerStatus), now.ePrinterStatus,
            static_cast<unsigned>(now.ePrinterInnerStatus));
  try {
    SZELCallbackEntry entry;
    m_CallbackBuffer.Get(&entry, serial);
    if (entry.StateChange) entry.StateChange(serial, now, before, entry.Param);
  } catch (...) {
    return Caught(kMethod);
  }
  return Out(kMethod, ZELAPI_NO_ERROR);
}

int CZELIF::CallbackEvent(std::uint32_t serial, std::uint8_t on, const SZELEventInfo& event) {
  static const char* const kMethod = "CZELIF::CallbackEvent";
  SDK_TRACE(kSource, kMethod, "in: ", "in_serial:[%u] in_bEventOn:[%d] Event:[%d]", serial, on, event.eID);
  try {
    SZELCallbackEntry entry;
    m_CallbackBuffer.Get(&entry, serial);
    // Unlike the other two functions this one is not given Param, so the application has to find
    // its context by the serial.
    if (entry.Event) entry.Event(serial, on, event);
  } catch (...) {
    return Caught(kMethod);
  }
  return Out(kMethod, ZELAPI_NO_ERROR);
}
