#pragma once
// The bidi object: binds the printer driver's NBAPI library and forwards to it.
#include <string>

#include "common/printer_channel_if.h"
#include "platform/module_loader.h"

class CNbapiIF final : public INbapiIF {
 public:
  static CNbapiIF& Instance();

  ~CNbapiIF() override;

  int Init(const char16_t* printer_name) override;
  int NBInitialize() override;
  int NBRelease() override;
  int NBGetDeviceID(int port_kind, const char* printer_name, char* buffer,
                    std::uint32_t* size) override;
  int NBGetAvailableChannel(int port_kind, std::intptr_t argument, void* buffer,
                            std::uint32_t* size) override;
  int NBOpenChannel(int port_kind, const char* printer_name, std::uint32_t channel_kind) override;
  int NBCloseChannel(int channel) override;
  int NBSend(int channel, const void* data, std::uint32_t size) override;
  int NBSendThrough(int channel, const void* data, std::uint32_t size) override;
  int NBReceive(int channel, void* buffer, std::uint32_t* size, std::uint32_t timeout_ms) override;
  int NBGetStatus(int channel, std::uint32_t* state, std::uint32_t* pending) override;
  int NBReceiveCancel(int channel) override;
  int NBSetOption(int channel, std::uint32_t option, std::uint32_t value) override;
  int NBGetOption(int channel, std::uint32_t option, void* buffer, std::uint32_t* size) override;
  int Reserved15(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override;
  int Reserved16(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override;
  int Reserved17(std::intptr_t) override;
  int Reserved18(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                 std::intptr_t) override;
  int Reserved19(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                 std::intptr_t) override;
  int SendThroughBidi(const char16_t* printer_name, const void* data,
                      std::uint32_t length) override;

 private:
  CNbapiIF() = default;

  // The library's functions; null when not bound.
  struct Functions {
    PFN_NBInitialize initialize = nullptr;
    PFN_NBRelease release = nullptr;
    PFN_NBGetDeviceID get_device_id = nullptr;
    PFN_NBGetAvailableChannel get_available_channel = nullptr;
    PFN_NBOpenChannel open_channel = nullptr;
    PFN_NBCloseChannel close_channel = nullptr;
    PFN_NBSetOption set_option = nullptr;
    PFN_NBGetOption get_option = nullptr;
    PFN_NBReceiveCancel receive_cancel = nullptr;
    PFN_NBGetStatus get_status = nullptr;
    PFN_NBSend send = nullptr;
    PFN_NBReceive receive = nullptr;
    PFN_NBSendThrough send_through = nullptr;
  };

  int Bind();

  zel::ModuleHandle library_ = nullptr;
  Functions fn_;
  std::string channel_name_;  // printer name of the open channel
};
