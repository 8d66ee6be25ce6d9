/*
 * Owns the library's one application object and routes each command to the current plug-in. The
 * first request creates the plug-in from its device name, later ones must name the same device,
 * and DO_FINISH releases it so that another can follow.
 */
#include "calibration/meterbridge/meter_app.h"

#include "calibration/meterbridge/plugins/instrument_plugs.h"
#include "platform/text.h"

namespace zel::meter {
namespace {

// Alive from load to unload of the library.
struct AppHolder {
  CSpectrometerApp app;
  bool alive = true;
  // This body runs before app is destroyed, so code reached while app releases its plug-in gets
  // null from TheApp().
  ~AppHolder() { alive = false; }
};
AppHolder g_holder;

// The device name read within its field; false without its NUL.
bool DeviceText(const NCQRequest& r, std::u16string* out) {
  const std::size_t n = zel::U16Len(r.ChartInfo.DeviceName, 64);
  if (n >= 64) return false;
  out->assign(r.ChartInfo.DeviceName, n);
  return true;
}

}  // namespace

CSpectrometerApp* TheApp() { return g_holder.alive ? &g_holder.app : nullptr; }

std::unique_ptr<INCQPlug> MakePlug(const char16_t* device) {
  if (device == nullptr) return nullptr;
  const std::u16string_view name(device);
  if (zel::EqualsNoCase(name, u"i1") || zel::EqualsNoCase(name, u"i1(UV Cut)") || zel::EqualsNoCase(name, u"i1Pro2"))
    return std::make_unique<CNDPI_CBi1>(device);
  if (zel::EqualsNoCase(name, u"i1iSis")) return std::make_unique<CNDPI_CBi1iSis>(device);
  return nullptr;
}

// A name that yields no plug-in leaves plug_ empty, so the next request may try another. While one
// is current, a null name returns it and a different name gets null.
INCQPlug* CSpectrometerApp::GetPlug(const char16_t* device) {
  if (!plug_) {
    if (device == nullptr) return nullptr;
    if (extra_factory_) plug_ = extra_factory_(device);
    if (!plug_) plug_ = MakePlug(device);
    return plug_.get();
  }
  if (device == nullptr) return plug_.get();
  return zel::EqualsNoCase(std::u16string_view(device), plug_->DeviceName()) ? plug_.get() : nullptr;
}

int MeterBridgeEntry(std::int32_t command, NCQRequest* request) {
  try {
    if (request == nullptr) return NCQ_INVALID;
    CSpectrometerApp* app = TheApp();
    if (app == nullptr) return NCQ_INTERNAL;
    std::u16string device;
    if (!DeviceText(*request, &device)) return NCQ_INVALID;
    INCQPlug* plug = app->GetPlug(device.c_str());
    if (plug == nullptr) return NCQ_INVALID;
    switch (command) {
      case DO_PARAMETER: return plug->DO_PARAMETER(request);
      case DO_PREPARE: return plug->DO_PREPARE(request);
      case DO_START: return plug->DO_START(request);
      case DO_FILEOUT: return plug->DO_FILEOUT(request);
      // The result is taken first because ReleasePlug() destroys the plug-in; it is released even
      // when finishing failed.
      case DO_FINISH: {
        const int rc = plug->DO_FINISH(request);
        app->ReleasePlug();
        return rc;
      }
      // An unknown command succeeds without doing anything, though its device name must still be
      // served.
      default: return NCQ_OK;
    }
  } catch (...) {
    return NCQ_INTERNAL;
  }
}

}  // namespace zel::meter
