#pragma once
// MeterBridge's application object: the one current instrument plug-in,
// made from the request's device name, and the entry the export runs.
#include <cstdint>
#include <memory>

#include "calibration/meterbridge/ncq_plug.h"

namespace zel::meter {

// Makes the plug-in of a device name; null for a name it does not serve.
using PlugFactory = std::unique_ptr<INCQPlug> (*)(const char16_t* device);

class CSpectrometerApp {
 public:
  CSpectrometerApp() = default;
  ~CSpectrometerApp() { ExitInstance(); }
  CSpectrometerApp(const CSpectrometerApp&) = delete;
  CSpectrometerApp& operator=(const CSpectrometerApp&) = delete;

  void ExitInstance() { ReleasePlug(); }

  // The current plug-in for the name, made when there is none; null for an
  // unknown instrument or one other than the current plug-in's.
  INCQPlug* GetPlug(const char16_t* device);
  void ReleasePlug() { plug_.reset(); }
  INCQPlug* Current() const { return plug_.get(); }

  void SetModeFlag(std::uint16_t flag) { mode_flag_ = flag; }
  bool IsDemoMode() const { return mode_flag_ == 1; }

  // A factory tried before the built-in instruments (a stand-in device).
  void SetExtraFactory(PlugFactory factory) { extra_factory_ = factory; }

 private:
  std::uint16_t mode_flag_ = 0;
  std::unique_ptr<INCQPlug> plug_;
  PlugFactory extra_factory_ = nullptr;
};

// The library's one application object; null once it is gone.
CSpectrometerApp* TheApp();

// The plug-in of a device name: the instruments the library knows.
std::unique_ptr<INCQPlug> MakePlug(const char16_t* device);

// NCQEntry: runs one command on the request.
int MeterBridgeEntry(std::int32_t command, NCQRequest* request);

}  // namespace zel::meter
