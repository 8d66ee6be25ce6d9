#pragma once
// The SDK object behind the 14 functions: the argument checks, the
// StationAgent procedure each function calls and what it does with the
// answer, and the callback registry the deliveries read.
#include <cstdint>

#include "ordersdk/callback_buffer.h"
#include "ordersdk/order_sdk.h"

class CZELIF {
 public:
  static CZELIF& Instance();

  int Initialize();
  int Finalize();
  int GetPrinterCount(std::int32_t* count);
  int GetPrinterList(std::int32_t count, SZELPrinterInfo* records);
  int Open(std::uint32_t serial, ZELAPI_ProgressCallback progress, ZELAPI_StateChangeCallback state_change,
           void* param);
  int Close(std::uint32_t serial);
  int GetInfo(std::uint32_t serial, std::int32_t id, std::uint32_t size, void* out);
  int GetPrintCountInformation(std::uint32_t serial, std::int32_t* unsent, std::int32_t* queued, std::int32_t* sent,
                               std::int32_t* received);
  int Begin(std::uint32_t serial, std::uint32_t* task);
  int End(std::uint32_t serial, std::uint8_t sorter_up, std::uint32_t task);
  int Print(std::uint32_t serial, std::uint32_t task, std::int32_t image_type, const char16_t* image_name,
            std::uint32_t map_offset, std::uint32_t print_num, std::int32_t paper_type, std::int32_t paper_surface,
            std::int32_t quality, std::uint32_t resolution, const SZELSize* pix_input, const SZELSize* mm_output,
            const SZELSize* pix_output, const SZELRect* pix_rect, std::uint8_t borderless, std::int32_t fitting,
            std::int32_t rotate, const char16_t* back_print1, const char16_t* back_print2, std::int32_t magazine_id,
            std::int32_t magazine_select, std::uint32_t* page_id);
  int Cancel(std::uint32_t serial, std::uint32_t task);
  int SetCallbackEvent(std::uint32_t serial, ZELAPI_EventCallback event);
  int EventReaction(std::uint32_t serial, const SZELEventInfo& event, const SZELEventReplyInfo& reply);

  // Deliveries from the callback server.
  int CallbackProgress(std::uint32_t serial, std::int32_t type, std::uint32_t task, std::uint32_t page);
  int CallbackStateChange(std::uint32_t serial, const SZELStatusInfo& now, const SZELStatusInfo& before);
  int CallbackEvent(std::uint32_t serial, std::uint8_t on, const SZELEventInfo& event);

  // The least buffer size of an information ID; 0 for an unknown ID.
  static std::uint32_t InfoSize(std::int32_t id);

 private:
  CZELIF();
  CZELCallbackBuffer m_CallbackBuffer;
};
