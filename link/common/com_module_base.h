#pragma once
// What every transport does alike: names its protocol, keeps the sink list,
// keeps the receive folder and hands out the reply blocks that the other
// side frees with ZELComIFFree.
#include <cstdint>
#include <mutex>
#include <string>

#include "link/common/com_notify_mgr.h"
#include "link/common/zel_com_module.h"

class CZELComModuleBase : public CZELComNotifyMgr, public IZELCommunicationModuleIF {
 public:
  explicit CZELComModuleBase(std::int32_t protocol) : protocol_(protocol) {}

  int ZELComIFGetSuportProtocol(std::int32_t* protocol) override;
  // Nothing to prepare unless the transport says otherwise.
  int ZELComIFInitialize(std::int32_t flag) override;
  int ZELComIFRegistNotify(IZELComNotify* sink) override { return RegistNotify(sink); }
  int ZELComIFUnregistNotify(IZELComNotify* sink) override { return UnregistNotify(sink); }
  bool ZELComIFIsRegistNotify(IZELComNotify* sink) override { return IsRegistNotify(sink); }
  // Creates the folder where it is missing and keeps it for received files.
  int ZELComIFSetReceiveFolder(const char16_t* folder) override;
  std::uint8_t* ZELComIFAllocate(std::uint32_t size) override;
  void ZELComIFFree(std::uint8_t* block) override;

 protected:
  std::u16string ReceiveFolder();

 private:
  const std::int32_t protocol_;
  std::mutex folder_lock_;  // listeners read the folder while it may be set
  std::u16string folder_;
};
