#pragma once
// The emulator's bidi object: channels straight into the emulated printer of
// each printer name, with the results of the printer's NBAPI library.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "common/printer_channel_if.h"
#include "emulator/emulated_printer.h"

namespace qm_emu {

// Results, as the printer's NBAPI library gives them.
inline constexpr int kNbOffline = -3;  // the printer is lost
inline constexpr int kNbMoreData = -4;
inline constexpr int kNbNotOpen = -7;
inline constexpr int kNbTimeout = -9;
inline constexpr int kNbNoResources = -13;
inline constexpr int kNbBadParameter = -15;
inline constexpr int kNbCancelled = -30;

inline constexpr int kNbPortQueue = 1;
inline constexpr std::uint32_t kNbChannelRemote = 0x10010003;
inline constexpr std::uint32_t kNbChannelD4 = 0x10000005;
inline constexpr std::uint32_t kNbOptionSendTimeout = 1;

class CEmuNbapiIF final : public INbapiIF {
 public:
  static CEmuNbapiIF& Instance();

  ~CEmuNbapiIF() override;

  int Init(const char16_t* printer_name) override;
  int NBInitialize() override;
  int NBRelease() override;
  int NBGetDeviceID(int port_kind, const char* printer_name, char* buffer, std::uint32_t* size) override;
  int NBGetAvailableChannel(int port_kind, std::intptr_t argument, void* buffer, std::uint32_t* size) override;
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
  int Reserved18(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override;
  int Reserved19(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override;
  int SendThroughBidi(const char16_t* printer_name, const void* data, std::uint32_t length) override;

 private:
  CEmuNbapiIF() = default;

  struct Reply {
    Bytes bytes;
    std::chrono::steady_clock::time_point ready;
  };
  struct Channel {
    std::shared_ptr<EmulatedPrinter> printer;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Reply> replies;
    bool lost = false;
    bool cancel = false;
    bool receiving = false;
    bool closed = false;
    std::uint32_t send_timeout_ms = 10000;
  };

  std::shared_ptr<Channel> Find(int handle);
  int Send(int handle, const void* data, std::uint32_t size);

  std::mutex mutex_;
  std::map<int, std::shared_ptr<Channel>> channels_;
  int next_ = 1;
  int users_ = 0;
  std::u16string bound_;  // the printer Init bound
  std::string open_name_;  // printer name of the channel last opened
};

}  // namespace qm_emu
