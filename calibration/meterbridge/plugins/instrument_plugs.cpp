/*
 * Drives two measuring instruments through a chart measurement: opening, calibrating or
 * connecting, reading page by page, and closing. OpenInstrument has to come before Measure, since
 * it fills the measurement file's descriptor and, for the chart reader, the geometry parsed from
 * the parameter file. Measure takes each page through the base flow's expectation and
 * identification steps, the operator dialogs and AverageCopies, and moves on only when the page
 * succeeds. The close flag tells CloseInstrument whether OpenInstrument left a device open. A
 * request without live measurement takes its values from StorePageValues.
 */
#include "calibration/meterbridge/plugins/instrument_plugs.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calibration/meterbridge/devices/nvi1.h"
#include "calibration/meterbridge/dialogs/i1_dlg.h"
#include "calibration/meterbridge/dialogs/isis_dlgs.h"
#include "calibration/meterbridge/dialogs/meter_dialogs.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel::meter {
namespace {

constexpr std::size_t kMaxParameterBytes = 64 * 1024;

ui::HWND Owner(const NCQRequest* r) { return static_cast<ui::HWND>(r->OwnerWindow); }

bool Starts(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The descriptor fields both instruments fill.
void FillLayoutFields(const CTiffSettings& s, int patches, MeasHeader* h) {
  h->normalized = 0;
  h->sets = patches;
  // NumX is raised to at least 1 because it divides Num below. With Direction 1, Num 208 and NumX
  // 16 give a row length of 13; any other Direction uses NumY as it stands.
  const int num_x = s.Chart().NumX > 0 ? s.Chart().NumX : 1;
  h->row_length = s.Patch().Direction == 1 ? s.Patch().Num / num_x : s.Chart().NumY;
}

MeasureDialogParams DialogParams(MeasureContext* c, CNDPICBMP* plug, bool labels) {
  MeasureDialogParams p;
  p.context = c;
  p.plug = plug;
  const auto& patch = c->settings->Patch();
  // The settings cross over here: OrderY reverses the columns and OrderX the rows. The two
  // descending flags also need labels, so a dialog without labels gets them false whatever the
  // settings say.
  p.columns_reversed = patch.OrderY != 0;
  p.rows_reversed = patch.OrderX != 0;
  p.along_rows = patch.Direction != 0;
  p.split_cells = 0;
  p.row_numbers = labels;
  p.column_letters = labels;
  p.numbers_right = labels;
  p.letters_below = labels;
  p.numbers_descending = labels && p.rows_reversed;
  p.letters_descending = labels && p.columns_reversed;
  return p;
}

// Accepts the text only if all of it, after trimming, is one number: "12 mm" stops from_chars
// before the end and fails, and so does an empty value. *out is left untouched on failure. The
// trim includes '\r' because the caller splits at '\n' only, which leaves one on each value of a
// CRLF file.
bool Number(std::u16string_view text, double* out) {
  const std::string s = zel::ToUtf8(text);
  const char* b = s.data();
  const char* e = s.data() + s.size();
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  // from_chars also reads "inf" and "nan". They must be refused here, because a NaN makes both
  // comparisons of a range check false and would pass it.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

std::u16string ChartParameterText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string text;
    // Pairs are taken low byte first, so FF FE 41 00 gives "A". The bound on i + 1 drops an odd
    // last byte instead of reading past the end.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
  }
  return zel::ToUtf16(bytes);
}

// Works on local values and writes *g only after every key and range has passed, so a failed parse
// leaves the caller's geometry as it was.
bool ParseChartParameters(std::u16string_view text, IsisChartGeometry* g) {
  if (g == nullptr) return false;
  static constexpr const char16_t* kKeys[] = {u"NumberOfRows",  u"NumberOfColumns",       u"ChartSizeX",
                                              u"PatchSizeX",    u"PatchSizeY",            u"BarSizeX",
                                              u"BarSizeY",      u"DistancePaperEdgeToBar", u"DistBarToFirstLine",
                                              u"MarkersDistance", u"MarkerPatchDistance"};
  double values[11] = {};
  std::size_t key = 0;
  while (!text.empty() && key < 11) {
    const std::size_t end = text.find(u'\n');
    const std::u16string_view line = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
    const std::u16string_view k = kKeys[key];
    // Each line is compared with the one key now awaited, case-sensitively and with '=' directly
    // after it; other lines are skipped. A key that stands before its turn is skipped too, and the
    // parse then fails unless it appears again later. The size test comes first so that
    // line[k.size()] exists.
    if (line.size() <= k.size() || line.substr(0, k.size()) != k || line[k.size()] != u'=') continue;
    if (!Number(line.substr(k.size() + 1), &values[key])) return false;
    ++key;
  }
  if (key < 11) return false;
  // A reader's chart has at most a few hundred rows and columns.
  for (int i = 0; i < 2; ++i)
    if (values[i] < 1 || values[i] > 1000 || values[i] != std::floor(values[i])) return false;
  for (int i = 2; i < 11; ++i)
    if (values[i] < 0 || values[i] > 10000) return false;
  g->rows = static_cast<std::int32_t>(values[0]);
  g->columns = static_cast<std::int32_t>(values[1]);
  // The limit of 1000 on both factors keeps the product at 1,000,000 or less.
  g->total = g->rows * g->columns;
  // The pointers must stay in the order of kKeys from the third key on: values[2], ChartSizeX,
  // goes to chart_size_x and values[10], MarkerPatchDistance, to marker_to_patch.
  float* f[] = {&g->chart_size_x, &g->patch_size_x, &g->patch_size_y, &g->bar_size_x, &g->bar_size_y,
                &g->edge_to_bar, &g->bar_to_first_line, &g->marker_distance, &g->marker_to_patch};
  for (int i = 0; i < 9; ++i) *f[i] = static_cast<float>(values[i + 2]);
  return true;
}

// ---- Eye-One Pro

CNDPI_CBi1::~CNDPI_CBi1() {
  // Closing is done here because a base destructor can no longer reach this class's
  // CloseInstrument override.
  if (close_flag_ != 0) NVi1_Close();
}

int CNDPI_CBi1::MapDeviceError(int code) const {
  switch (code) {
    case 0: return NCQ_OK;
    case 2: return NCQ_NO_INSTRUMENT;
    case 3: return NCQ_INTERNAL;
    // Any code without a case of its own becomes a communication failure, so a new device code
    // needs a case to be told apart.
    default: return NCQ_COMMUNICATION;
  }
}

std::u16string CNDPI_CBi1::SupportFolder() {
  if (support_folder_.empty()) support_folder_ = ModuleFolder() + u"/MeterBridge/ZELCBi1";
  return support_folder_;
}

int CNDPI_CBi1::CloseInstrument(std::uint8_t* close_flag) {
  // The flag is cleared after closing, so a second call with the same flag does nothing.
  if (close_flag != nullptr && *close_flag != 0) {
    NVi1_Close();
    *close_flag = 0;
  }
  return NCQ_OK;
}

int CNDPI_CBi1::ShowChartMessage(MeasureContext* c, int kind) {
  return ShowMessageDialog(static_cast<unsigned>(kind), c != nullptr && c->request ? Owner(c->request) : nullptr);
}

// Repeats until calibration succeeds or the operator agrees to end. IDCANCEL from the end question
// means "go on", which starts the loop again; any other answer returns the error. Without live
// measurement, confirming the message is enough and the device is not called.
int CNDPI_CBi1::CalibrationPrompt(NCQRequest* r) {
  for (;;) {
    int error = NCQ_OK;
    if (ShowMessageDialog(kMsgCalibrate, Owner(r)) != ui::IDOK)
      error = NCQ_CANCELLED;
    else if (r->LiveMeasurement != 0 && NVi1_Calibrate())
      error = NCQ_COMMUNICATION;
    if (error == NCQ_OK) return NCQ_OK;
    if (AskMeasurementEnd(Owner(r), error == NCQ_COMMUNICATION ? u"COMMUNICATE_ERR" : u"") != ui::IDCANCEL)
      return error;
  }
}

int CNDPI_CBi1::OpenInstrument(MeasureContext* c, std::uint8_t* close_flag) {
  if (c == nullptr || c->request == nullptr || close_flag == nullptr) return NCQ_INTERNAL;
  NCQRequest* r = c->request;
  SetDemoKeys(r->LiveMeasurement == 0);
  if (r->LiveMeasurement != 0) {
    const std::u16string library = SupportFolder() + u"/libEyeOne.so";
    // The flag is set as soon as the library is open, before calibration, so that a cancelled
    // prompt or a failed query further down still leaves the caller knowing there is a device to
    // close.
    if (NVi1_Open(library.c_str()) != kNVi1Opened) return NCQ_NO_INSTRUMENT;
    *close_flag = 1;
  } else {
    *close_flag = 0;
  }
  int rc = CalibrationPrompt(r);
  if (rc != NCQ_OK) return rc;
  char16_t info[kNVi1InfoChars] = {};
  // info is one buffer of fixed-width entries, entry i starting at i * kNVi1InfoEntryChars. It
  // starts zeroed, so an entry that nobody fills reads as empty text.
  auto entry = [&](int i) { return std::u16string_view(info + i * kNVi1InfoEntryChars); };
  if (r->LiveMeasurement != 0) {
    if (NVi1_GetInfo(info)) return NCQ_COMMUNICATION;
  } else {
    const std::pair<int, const char16_t*> demo[] = {{kInfoFilter, u"UV"},         {kInfoIllumination, u"D50"},
                                                    {kInfoObserver, u"TwoDegree"}, {kInfoColorSpace, u"CIELab"},
                                                    {kInfoWhiteBase, u"Absolute"}, {kInfoDensityStandard, u"ANSIT"}};
    for (const auto& [i, text] : demo)
      if (!zel::U16Copy(info + i * kNVi1InfoEntryChars, kNVi1InfoEntryChars, text)) return NCQ_INTERNAL;
  }
  // Only the start of the text counts and case is ignored: "UV..." gives filter 2 and "No..."
  // gives 1. Anything else, an empty entry included, ends with NCQ_BAD_FILTER before the
  // descriptor is touched.
  const std::u16string_view filter = entry(kInfoFilter);
  if (Starts(filter, u"UV")) {
    r->FilterKind = 2;
  } else if (Starts(filter, u"No")) {
    r->FilterKind = 1;
  } else {
    r->DetailFlags = kDetailFilterKind;
    return NCQ_BAD_FILTER;
  }
  if (!zel::U16Copy(format_.instrument, 64, InstrumentName())) return NCQ_INTERNAL;
  format_.source_present = 1;
  // These descriptor fields are 0 for the expected condition and 1 for any other text, compared
  // exactly. For the white base both "Absolute" and "Automatic" count as 0.
  format_.illumination = entry(kInfoIllumination) != u"D50" ? 1 : 0;
  format_.observer = entry(kInfoObserver) != u"TwoDegree" ? 1 : 0;
  format_.white_base = entry(kInfoWhiteBase) != u"Absolute" && entry(kInfoWhiteBase) != u"Automatic" ? 1 : 0;
  format_.filter = r->FilterKind;
  if (settings_) FillLayoutFields(*settings_, patch_count_, &format_);
  return NCQ_OK;
}

int CNDPI_CBi1::Measure(MeasureContext* c, std::uint8_t* close_flag) {
  if (c == nullptr || c->request == nullptr || c->settings == nullptr) return NCQ_INVALID;
  NCQRequest* r = c->request;
  if (close_flag != nullptr) *close_flag = r->LiveMeasurement != 0 ? 1 : 0;
  c->identify_synchronous = true;
  const MeasureDialogParams params = DialogParams(c, this, true);
  int rc = NCQ_OK;
  // n advances only after AverageCopies succeeds, so a continue repeats the same page from its
  // expectations on.
  for (int n = 1; n <= c->page_count && rc == NCQ_OK;) {
    c->page = static_cast<std::uint16_t>(n);
    rc = PreparePageExpectations(c);
    if (rc == NCQ_OK) rc = IdentificationStep(c);
    if (rc == NCQ_OK && r->LiveMeasurement == 0) rc = StorePageValues(c);
    if (rc != NCQ_OK) break;
    // The first page relies on the calibration done in OpenInstrument. Later pages ask again, also
    // when such a page is repeated.
    if (n > 1 && (rc = CalibrationPrompt(r)) != NCQ_OK) break;
    const std::u16string prefix = zel::U16Field(c->id_prefix, 8);
    if (prefix.empty() || preset_.empty() || serial_.empty()) {
      rc = NCQ_INVALID;
      break;
    }
    SetChartTexts(prefix, preset_, serial_);
    if (ShowReadyChart(Owner(r)) != ui::IDOK) {
      if (AskMeasurementEnd(Owner(r), u"") == ui::IDCANCEL) continue;
      rc = NCQ_CANCELLED;
      break;
    }
    int result;
    {
      // resources is declared before the dialog and so is destroyed after it. The inner block ends
      // both before the readings are averaged.
      MeterResources resources;
      CNDPI_CBi1Dlg dlg(params, Owner(r) != nullptr ? ui::CWnd::FromHandle(Owner(r)) : nullptr);
      result = static_cast<int>(dlg.DoModal());
    }
    rc = result == ui::IDOK ? AverageCopies(c) : result;
    if (rc == NCQ_OK) ++n;
  }
  // An abort request replaces whatever code the loop ended with, so the caller learns of a
  // shutdown or logoff rather than of the dialog's result.
  if (c->abort == 1) rc = NCQ_SHUTDOWN;
  if (c->abort == 2) rc = NCQ_LOGOFF;
  return rc;
}

// ---- i1iSis

CNDPI_CBi1iSis::~CNDPI_CBi1iSis() = default;

int CNDPI_CBi1iSis::MapDeviceError(int code) const {
  switch (code) {
    case kIsisOk: return NCQ_OK;
    case kIsisNotOpen: return NCQ_NO_INSTRUMENT;
    case kIsisNoMemory: return NCQ_NO_MEMORY;
    case kIsisNoLibrary: return NCQ_ENVIRONMENT;
    case kIsisBadArgument: return NCQ_INVALID;
    case kIsisUnexpected: return NCQ_INTERNAL;
    default: return NCQ_COMMUNICATION;
  }
}

std::u16string CNDPI_CBi1iSis::SupportFolder() {
  if (support_folder_.empty()) support_folder_ = ModuleFolder() + u"/MeterBridge/ZELCBi1iSis";
  return support_folder_;
}

int CNDPI_CBi1iSis::ShowChartMessage(MeasureContext* c, int kind) {
  return ShowMessageDialog(static_cast<unsigned>(kind), c != nullptr && c->request ? Owner(c->request) : nullptr);
}

int CNDPI_CBi1iSis::DO_PREPARE(NCQRequest* request) {
  if (request == nullptr) return NCQ_INVALID;
  // The old device is released first, so two never exist together; assigning over it would build
  // the new one before destroying the old.
  device_.reset();
  try {
    device_ = std::make_unique<NVCBi1iSis>();
  } catch (...) {
    return NCQ_NO_MEMORY;
  }
  // The device watches the base class's abort field through this pointer. device_ belongs to the
  // derived class and is destroyed before context_, so the pointer stays valid for the device's
  // lifetime.
  device_->abort_state = &context_.abort;
  return CNDPICBMP::DO_PREPARE(request);
}

int CNDPI_CBi1iSis::CloseInstrument(std::uint8_t* close_flag) {
  // The device object is released even when the flag says nothing is open. OpenInstrument then
  // answers NCQ_INTERNAL until DO_PREPARE has made a new one.
  if (device_) {
    if (close_flag != nullptr && *close_flag != 0) device_->Close();
    device_.reset();
  }
  if (close_flag != nullptr) *close_flag = 0;
  return NCQ_OK;
}

int CNDPI_CBi1iSis::OpenInstrument(MeasureContext* c, std::uint8_t* close_flag) {
  if (c == nullptr || c->request == nullptr || close_flag == nullptr || !device_) return NCQ_INTERNAL;
  NCQRequest* r = c->request;
  SetDemoKeys(r->LiveMeasurement == 0);
  // Loaded by its full path: the process's current folder stays as it is.
  const std::u16string library = SupportFolder() + u"/libEyeOne_iSis.so";
  int result, code;
  {
    MeterResources resources;
    CConnectCBi1iSisDlg dlg(device_.get(), library, r->LiveMeasurement == 0,
                            Owner(r) != nullptr ? ui::CWnd::FromHandle(Owner(r)) : nullptr);
    result = static_cast<int>(dlg.DoModal());
    // The device code lives in the dialog, so it is fetched before the block ends; MapDeviceError
    // needs it below.
    code = dlg.DeviceCode();
  }
  if (result == ui::IDCANCEL) {
    *close_flag = 0;
    return NCQ_CANCELLED;
  }
  if (result == NCQ_COMMUNICATION) {
    *close_flag = 0;
    return MapDeviceError(code);
  }
  if (result != 0 && result != ui::IDOK) return result;
  *close_flag = r->LiveMeasurement != 0 ? 1 : 0;
  geometry_ = IsisChartGeometry{};
  std::u16string path;
  if (r->ExtensionRef.kind == 0 || r->ExtensionRef.data == nullptr || r->ExtensionRef.length < 2) return NCQ_INVALID;
  {
    const auto* p = static_cast<const char16_t*>(r->ExtensionRef.data);
    // length counts bytes, so half of it is the limit in characters. A length under 2 cannot hold
    // even one and was refused above.
    path.assign(p, zel::U16Len(p, r->ExtensionRef.length / 2));
  }
  std::ifstream in(zel::PathFromU16(path), std::ios::binary);
  if (!in) return NCQ_INVALID;
  // Asking for one byte more than the limit shows an oversized file without reading all of it:
  // 65536 bytes pass, while a longer file yields 65537 and is refused. A short read is normal
  // here, and gcount gives the true size.
  std::string bytes(kMaxParameterBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxParameterBytes || !ParseChartParameters(ChartParameterText(bytes), &geometry_))
    return NCQ_INVALID;
  if (!zel::U16Copy(format_.instrument, 64, InstrumentName())) return NCQ_INVALID;
  format_.source_present = 1;
  format_.illumination = 0;
  format_.observer = 0;
  format_.white_base = 0;
  format_.filter = 2;
  r->FilterKind = 2;
  if (settings_) FillLayoutFields(*settings_, patch_count_, &format_);
  return NCQ_OK;
}

int CNDPI_CBi1iSis::Measure(MeasureContext* c, std::uint8_t* close_flag) {
  if (c == nullptr || c->request == nullptr || c->settings == nullptr) return NCQ_INVALID;
  NCQRequest* r = c->request;
  const bool live = r->LiveMeasurement != 0;
  if (close_flag != nullptr) *close_flag = live ? 1 : 0;
  const MeasureDialogParams params = DialogParams(c, this, false);
  int rc = NCQ_OK;
  for (int n = 1; n <= c->page_count && rc == NCQ_OK;) {
    c->page = static_cast<std::uint16_t>(n);
    if (live) {
      if (!device_) return NCQ_INTERNAL;
      // The geometry is handed over at the start of every pass, so a repeated page sets it again
      // too.
      const int code = device_->SetChart(&geometry_);
      if (code != kIsisOk) {
        rc = MapDeviceError(code);
        break;
      }
    }
    rc = PreparePageExpectations(c);
    if (rc == NCQ_OK) rc = IdentificationStep(c);
    if (rc == NCQ_OK && !live) rc = StorePageValues(c);
    if (rc != NCQ_OK) break;
    const std::u16string prefix = zel::U16Field(c->id_prefix, 8);
    if (prefix.empty() || preset_.empty() || serial_.empty()) {
      rc = NCQ_INVALID;
      break;
    }
    SetChartTexts(prefix, preset_, serial_);
    int inserted;
    {
      MeterResources resources;
      CInsertChartCBi1iSisDlg dlg(device_.get(), !live, Owner(r) != nullptr ? ui::CWnd::FromHandle(Owner(r)) : nullptr);
      inserted = static_cast<int>(dlg.DoModal());
    }
    if (inserted == ui::IDCANCEL) {
      if (AskMeasurementEnd(Owner(r), u"") == ui::IDCANCEL) continue;
      rc = NCQ_CANCELLED;
      break;
    }
    if (inserted != 0) {
      rc = inserted;
      break;
    }
    // The context points at the geometry only while the measuring dialog runs; it is cleared
    // straight after, whatever the result.
    c->geometry = &geometry_;
    int result;
    {
      MeterResources resources;
      CNDPI_CBi1iSisDlg dlg(params, device_.get(), Owner(r) != nullptr ? ui::CWnd::FromHandle(Owner(r)) : nullptr);
      result = static_cast<int>(dlg.DoModal());
    }
    c->geometry = nullptr;
    if (result == ui::IDOK) {
      rc = AverageCopies(c);
      if (rc == NCQ_OK) ++n;
    } else if (result == NCQ_OTHER_CHART) {
      rc = NCQ_OK;  // the page is measured again
    } else {
      rc = result;
    }
    // Without this test an abort during a page that is to be measured again would leave rc at
    // NCQ_OK and start another pass.
    if (c->abort != 0) break;
  }
  if (c->abort == 1) rc = NCQ_SHUTDOWN;
  if (c->abort == 2) rc = NCQ_LOGOFF;
  return rc;
}

}  // namespace zel::meter
