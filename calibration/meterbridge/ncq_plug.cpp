/*
 * Carries out the commands that the instrument plug-ins share. Preparing reads the gradations,
 * opens the instrument, obtains target values and lays out the page table; starting measures the
 * pages and closes the instrument; file output writes the averaged values, and finishing frees
 * them. The page methods work on one MeasureContext whose buffers hold a single page and are
 * reused for the next, while the value sets of the whole chart hang on the request. Those sets are
 * allocated by NewSet and freed with the count kept beside them, so a count must not change before
 * its set is freed. Command bodies run inside Guard, which turns exceptions into result codes.
 */
#include "calibration/meterbridge/ncq_plug.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

#include "calibration/chartmaker/chart_id.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/meterbridge/color_converter.h"
#include "calibration/meterbridge/meter_app.h"
#include "maintenance/uikit/locale.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"

namespace zel::meter {
namespace {

// A request text read within its field; false without its NUL there.
bool FieldText(const char16_t* field, std::size_t cap, std::u16string* out) {
  const std::size_t n = zel::U16Len(field, cap);
  if (n >= cap) return false;
  out->assign(field, n);
  return true;
}

// The path of a data reference of a path kind, read within its length.
bool RefPath(const NCBDataRef& ref, std::u16string* out) {
  // The length is in bytes: 10 allows at most five UTF-16 units, and the text may end earlier at a
  // NUL. Kind 0 is not a path.
  if (ref.kind == 0 || ref.data == nullptr || ref.length < 2) return false;
  const auto* p = static_cast<const char16_t*>(ref.data);
  out->assign(p, zel::U16Len(p, ref.length / 2));
  return !out->empty();
}

bool FileExists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(zel::PathFromU16(path), ec);
}

// Returns count zeroed rows of values floats each, with at least one element in both directions.
// The caller owns them and must free them with FreeSet and the same count.
float** NewSet(std::uint32_t count, std::uint32_t values) {
  auto** rows = new float*[count > 0 ? count : 1]();
  try {
    for (std::uint32_t i = 0; i < count; ++i) rows[i] = new float[values > 0 ? values : 1]();
  } catch (...) {
    // Rows not yet allocated are null from the zeroed array, so deleting all of them is harmless.
    for (std::uint32_t i = 0; i < count; ++i) delete[] rows[i];
    delete[] rows;
    throw;
  }
  return rows;
}

// Count must be the one the set was made with. The pointer is nulled, so freeing twice does
// nothing.
void FreeSet(float**& rows, std::uint32_t count) {
  if (rows == nullptr) return;
  for (std::uint32_t i = 0; i < count; ++i) delete[] rows[i];
  delete[] rows;
  rows = nullptr;
}

// Runs a command body: a thrown code is the result, lack of memory -9, any
// other exception -10.
template <typename F>
int Guard(F&& f) noexcept {
  try {
    return f();
  } catch (int code) {
    return code;
  } catch (const std::bad_alloc&) {
    return NCQ_NO_MEMORY;
  } catch (...) {
    return NCQ_INTERNAL;
  }
}

// Strips blanks, tabs and quotes at both ends, so that a quoted instrument name in a file compares
// equal to the plain one. A text of nothing else becomes empty.
std::u16string TrimInstrument(std::u16string_view text) {
  const auto b = text.find_first_not_of(u" \t\"");
  if (b == std::u16string_view::npos) return {};
  const auto e = text.find_last_not_of(u" \t\"");
  return std::u16string(text.substr(b, e - b + 1));
}

// Six pages in two copies give 3. With no valid copy count, or more copies than pages, all pages
// count as one copy.
int PagesPerCopy(const MeasureContext& c) {
  const int copies = c.request ? c.request->ChartInfo.Copies : 1;
  return copies > 0 && c.page_count >= copies ? c.page_count / copies : c.page_count;
}

// Index of the page's first patch in the sets: the patches of the pages of
// its copy before it.
int FirstSetOfPage(const MeasureContext& c, int within) {
  // With 100, 100 and 50 patches on the pages, within = 2 gives 200. The first copy's entries
  // serve for every copy, since Prepare repeats the same counts for each.
  int first = 0;
  for (int i = 0; i < within && i < kPageTableSize; ++i) first += c.page_table[i];
  return first;
}

}  // namespace

// Folds the data file classes' codes into command results; a code not listed becomes NCQ_INTERNAL.
int MapFileCode(int code) {
  switch (code) {
    case 0: return NCQ_OK;
    case -10:
    case -8: return NCQ_ENVIRONMENT;
    case -3: return NCQ_INVALID;
    case -2: return NCQ_NO_MEMORY;
    default: return NCQ_INTERNAL;
  }
}

CNDPICBMP::CNDPICBMP(const char16_t* device) : device_(device ? device : u"") {}

CNDPICBMP::~CNDPICBMP() { CNDPICBMP::FreePageBuffers(); }

std::u16string CNDPICBMP::ModuleFolder() {
  if (module_folder_.empty()) {
    Dl_info info{};
    // The address of a function in this library makes dladdr report the library's own file, not
    // the host program's. If the lookup fails the folder stays empty and is tried again at the
    // next call.
    if (dladdr(reinterpret_cast<void*>(&MapFileCode), &info) != 0 && info.dli_fname != nullptr) {
      module_folder_ = zel::ToUtf16(std::filesystem::path(info.dli_fname).parent_path().string());
    }
  }
  return module_folder_;
}

void CNDPICBMP::SetDemoMode(bool demo) {
  if (CSpectrometerApp* app = TheApp()) app->SetModeFlag(demo ? 1 : 0);
}

int CNDPICBMP::ShowMessage(void* owner, const char16_t* text, const char16_t* caption, bool error) {
  return zel::ui::MessageBoxW(static_cast<zel::ui::HWND>(owner), text, caption,
                              zel::ui::MB_OK | (error ? zel::ui::MB_ICONERROR : zel::ui::MB_ICONINFORMATION));
}

// The answer 2 means no to IdentifyPage, so a plug-in that does not override this refuses a chart
// whose digits differ.
int CNDPICBMP::ShowChartMessage(MeasureContext*, int) { return 2; }

int CNDPICBMP::DO_PARAMETER(NCQRequest* request) {
  return Guard([&]() -> int {
    if (request == nullptr || request->Version != kNCQVersion) return NCQ_INVALID;
    request->Magic = kNCQMagic;
    std::u16string language, country, folder, file, images;
    // The sizes include the NUL, so language and country hold at most two characters.
    if (!FieldText(request->Language, 3, &language) || !FieldText(request->Country, 3, &country) ||
        !FieldText(request->ResourceFolder, 260, &folder) || !FieldText(request->ResourceFile, 260, &file) ||
        !FieldText(request->ImageFolder, 260, &images))
      return NCQ_INVALID;
    const zel::uikit::CLocale locale(language, country, u"");
    // The accessor adds the extension itself.
    if (file.size() > 4 && zel::EqualsNoCase(std::u16string_view(file).substr(file.size() - 4), u".xml"))
      file.resize(file.size() - 4);
    // The accessor is shared by the library; DO_FINISH unloads it.
    auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
    if (!res->Load(folder, file, locale)) return NCQ_ENVIRONMENT;
    res->SetImageFolder(images);
    return res->SetLogFolder(ModuleFolder() + u"/MeterBridge/Log") ? NCQ_OK : NCQ_ENVIRONMENT;
  });
}

int CNDPICBMP::DO_PREPARE(NCQRequest* request) {
  return Guard([&] { return Prepare(request); });
}

// Validates the request and its files before the instrument is opened, then computes the page
// table. Each failure in the files sets DetailFlags where a closer reason is known. A repeated
// call frees the sets of the one before.
int CNDPICBMP::Prepare(NCQRequest* request) {
  if (request == nullptr) return NCQ_INVALID;
  if (request->ChartInfo.Copies < 1 || request->ChartInfo.Copies > 10) return NCQ_INVALID;
  request->DetailFlags = 0;
  std::u16string preset, serial, device;
  if (!FieldText(request->PresetId, 32, &preset) || !FieldText(request->PrinterSerial, 33, &serial) ||
      !FieldText(request->ChartInfo.DeviceName, 64, &device))
    return NCQ_INVALID;
  if (preset.size() != 4 || serial.empty()) return NCQ_INVALID;
  CHeronPBInfo info;
  if (info.GetDeviceFileNames(request->ChartInfo.ChartType, device.c_str(), file_names_) != NCB_OK)
    return NCQ_INVALID;
  if (support_folder_.empty()) support_folder_ = SupportFolder();
  // The same file becomes context_.profile_path in Start, so its absence is reported here, before
  // any measuring.
  if (!FileExists(support_folder_ + u"/" + file_names_[3])) {
    request->DetailFlags = kDetailEnvironment;
    return NCQ_ENVIRONMENT;
  }
  if (NeedsExtensionFile()) {
    std::u16string ext;
    // With kind 0 a non-null pointer is enough; for other kinds the reference must be the path of
    // an existing file.
    const bool ok = request->ExtensionRef.data != nullptr &&
                    (request->ExtensionRef.kind == 0 || (RefPath(request->ExtensionRef, &ext) && FileExists(ext)));
    if (!ok) {
      request->DetailFlags = kDetailExtension;
      return NCQ_ENVIRONMENT;
    }
  }
  SetDemoMode(request->LiveMeasurement == 0);

  // The gradation file: set A.
  char16_t names[CPrinterBaseInfo::kInkNameChars];
  if (info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, request->ChartInfo.ChartType) != NCB_OK)
    return NCQ_INVALID;
  CGradFile grad;
  int rc = grad.Read(&request->GradationRef, names);
  GradHeader head{};
  if (rc == NCB_OK) rc = grad.GetHeader(&head);
  if (rc != NCB_OK) {
    std::uint32_t word = 0;
    grad.GetErrorFlags(&word);
    request->DetailFlags = word | kDetailGradation;
    return MapFileCode(rc);
  }
  if (head.sets <= 0) {
    request->DetailFlags = kDetailSetCount;
    return NCQ_BAD_DATA;
  }
  // Rejects a count outside 1 to 16 before it is used to walk the steps and to size the rows.
  if (head.ink_number <= 0 || head.ink_number > 16) {
    request->DetailFlags = kDetailInkCount;
    return NCQ_BAD_DATA;
  }
  for (int i = 0; i < head.ink_number; ++i) {
    if (head.steps[i] == 0) {
      request->DetailFlags = kDetailZeroSteps;
      return NCQ_BAD_DATA;
    }
  }
  if (head.ink_number != info.GetInkCount(request->ChartInfo.ChartType)) return NCQ_BAD_DATA;
  if (grad.GetRowCount() != head.sets) {
    // The values would not come out; nothing is allocated for sets the
    // file does not hold.
    std::uint32_t word = 0;
    grad.GetErrorFlags(&word);
    request->DetailFlags = word | 0x40 | kDetailGradation;
    return MapFileCode(NCB_ERR_VALUES);
  }
  patch_count_ = head.sets;
  ink_count_ = head.ink_number;
  // Runs while GradationCount still describes the old set; the new count is written further down.
  FreeSet(request->GradationData, request->GradationCount);
  request->GradationData = NewSet(static_cast<std::uint32_t>(head.sets), static_cast<std::uint32_t>(head.ink_number));
  request->GradationKind = 2;
  request->GradationCount = static_cast<std::uint32_t>(head.sets);
  request->GradationValues = static_cast<std::uint32_t>(head.ink_number);
  // If this fails the set stays on the request with its count already set, so DO_FINISH can free
  // it.
  rc = grad.GetData(request->GradationData);
  if (rc != NCB_OK) {
    std::uint32_t word = 0;
    grad.GetErrorFlags(&word);
    request->DetailFlags = word | kDetailGradation;
    return MapFileCode(rc);
  }

  settings_.reset();
  // Loaded before PrepareMeasurement, which takes the cell grid from it.
  settings_ = std::make_unique<CTiffSettings>(request->ChartInfo.ChartType);
  if (settings_->Load(&request->TiffSettingsRef) != NCB_OK) {
    request->DetailFlags = kDetailEnvironment;
    return NCQ_ENVIRONMENT;
  }
  request->reserved3 = 0;
  if (request->LiveMeasurement == 0) ShowMessage(request->OwnerWindow, u"Demo mode", Text(u"ColorBaseDemo").c_str(), false);

  close_flag_ = 0;
  FreePageBuffers();
  // A fresh context drops the page, abort state and table of an earlier measurement.
  context_ = MeasureContext{};
  context_.request = request;
  context_.abort = 0;
  // The inner Guard turns a throw into a code, so that the close below still runs. What the close
  // returns is dropped, to report the first failure.
  rc = Guard([&] { return PrepareMeasurement(&context_, &close_flag_); });
  if (rc != NCQ_OK) Guard([&] { return CloseInstrument(&close_flag_); });
  // A shutdown or logoff outranks whatever else the preparation returned.
  if (context_.abort == 1) rc = NCQ_SHUTDOWN;
  if (context_.abort == 2) rc = NCQ_LOGOFF;
  if (rc != NCQ_OK) {
    FreePageBuffers();
    return rc;
  }
  const int per_page = settings_->Patch().Num;
  if (per_page < 1) return NCQ_BAD_LAYOUT;
  const int count = static_cast<int>(request->GradationCount);
  // Rounds up: 250 patches at 100 a page make (250 + 99) / 100 = 3 pages. The table then holds
  // 100, 100 and 250 - 200 = 50, repeated for each copy, so two copies give six entries.
  const int pages = (count + per_page - 1) / per_page;
  const int copies = request->ChartInfo.Copies;
  // The page table has nine entries: a longer measurement does not fit.
  if (pages * copies > kPageTableSize) return NCQ_INVALID;
  context_.page_count = static_cast<std::uint16_t>(pages * copies);
  std::fill(std::begin(context_.page_table), std::end(context_.page_table), 0);
  for (int j = 0; j < copies; ++j)
    for (int i = 0; i < pages; ++i)
      context_.page_table[j * pages + i] = i + 1 < pages ? per_page : count - per_page * (pages - 1);
  id_prefix_ = context_.id_prefix;
  // Kept for the chart information that Start composes after a successful measurement.
  preset_ = preset;
  serial_ = serial;
  return NCQ_OK;
}

// Opens the instrument, fills the target set and allocates the measured set to match it. On
// failure it returns with the instrument as it is; Prepare does the closing.
int CNDPICBMP::PrepareMeasurement(MeasureContext* c, std::uint8_t* close_flag) {
  if (c == nullptr || c->request == nullptr) return NCQ_INVALID;
  NCQRequest* r = c->request;
  int rc = OpenInstrument(c, close_flag);
  if (rc != NCQ_OK) return rc;
  // Without a target file the expected colours are computed from the inks. model_targets remembers
  // this, because PreparePageExpectations chooses its checks by it.
  if (!NCBIsValidDataRef(&r->TargetMeasureRef)) {
    rc = ComputeTargetValues(c);
    c->model_targets = true;
  } else {
    rc = ReadTargetFile(c);
    c->model_targets = false;
  }
  if (rc != NCQ_OK) return rc;
  // Demo mode cannot deliver spectra from Lab targets. Computed targets are Lab too, so a spectral
  // demo needs a target file with spectra. StorePageValues refuses the same pair of settings.
  if (r->LiveMeasurement == 0 && r->TargetKind == 1 && r->ColorimetryMethod == 0) {
    ShowMessage(r->OwnerWindow, u"デモモードは基準測色値がLab値の場合に分光反射率で測色できません。", u"ColorBaseDemo", true);
    return NCQ_INVALID;
  }
  if (settings_ == nullptr) return NCQ_INTERNAL;
  // Multiplied as long long so that large dimensions cannot overflow. A grid of 2000 by 2000 is
  // 4,000,000 cells, above the limit of 1,048,576, and is rejected.
  const long long cells = static_cast<long long>(settings_->Chart().NumX) * settings_->Chart().NumY;
  if (cells < 0 || cells > 1 << 20) return NCQ_BAD_LAYOUT;
  c->cells = static_cast<int>(cells);
  c->num_y = settings_->Chart().NumY;
  c->per_patch = r->ColorimetryMethod != 0 ? 3 : 36;
  FreeSet(r->MeasuredData, r->MeasuredCount);
  // One row per target, not per cell: the set covers all pages of a copy, and further copies are
  // averaged into the same rows.
  r->MeasuredData = NewSet(r->TargetCount, static_cast<std::uint32_t>(c->per_patch));
  r->MeasuredKind = r->ColorimetryMethod;
  r->MeasuredCount = r->TargetCount;
  r->MeasuredValues = static_cast<std::uint32_t>(c->per_patch);
  return NCQ_OK;
}

// Reads the targets and checks that they were measured under the requested conditions. The header
// checks collect all their bits before returning, so several mismatches are reported together. The
// filter bit is set on success as well: the result tells whether it worked, not DetailFlags.
int CNDPICBMP::ReadTargetFile(MeasureContext* c) {
  NCQRequest* r = c->request;
  r->DetailFlags = 0;
  std::uint32_t filter_bit;
  if (r->FilterKind == 2) {
    filter_bit = kDetailUvFilter;
  } else if (r->FilterKind == 1) {
    filter_bit = kDetailNoFilter;
  } else {
    r->DetailFlags = kDetailFilterKind;
    return NCQ_BAD_FILTER;
  }
  CMeasFile file;
  int rc = file.Read(&r->TargetMeasureRef, u"LAB_L\tLAB_A\tLAB_B");
  std::uint32_t word = 0;
  if (rc != NCB_OK) {
    file.GetErrorFlags(&word);
    r->DetailFlags = word | filter_bit;
    return MapFileCode(rc);
  }
  MeasHeader h{};
  file.GetHeader(&h);
  std::uint32_t bits = 0;
  int result = NCQ_OK;
  const bool other_instrument =
      !zel::EqualsNoCase(TrimInstrument(zel::U16Field(h.instrument, 64)), InstrumentName());
  if (other_instrument) bits |= kDetailInstrument;
  // patch_count_ comes from the gradation file, so Prepare must have read that first. Row i of
  // both files has to mean the same patch.
  if (h.sets <= 0 || h.sets != patch_count_) {
    bits |= kDetailSetCount;
    result = NCQ_BAD_DATA;
  } else if (other_instrument) {
    result = NCQ_BAD_DATA;
  }
  if (h.row_length < 1) {
    bits |= kDetailRowLength;
    result = NCQ_BAD_DATA;
  }
  // Without stated conditions there is nothing to compare, so the file is rejected as a whole.
  if (h.source_present == 0) {
    bits |= kDetailCondition;
    result = NCQ_BAD_DATA;
  } else {
    if (h.illumination) bits |= kDetailCondition | 0x1;
    if (h.observer) bits |= kDetailCondition | 0x2;
    if (h.white_base) bits |= kDetailCondition | 0x4;
    // A file with filter 0 or 1 passes for either request. Filter 2 in the file passes only when
    // FilterKind is 2; with FilterKind 1 it sets bit 0x8 and the file is rejected.
    if (h.filter != 0 && h.filter != 1 && h.filter != r->FilterKind) bits |= kDetailCondition | 0x8;
    if (h.illumination || h.observer || h.white_base || (bits & 0x8)) result = NCQ_BAD_DATA;
  }
  if (result == NCQ_OK) {
    // Kept as the pattern for the measurement file: FileOut writes this header again with its own
    // instrument name and filter.
    format_ = h;
    const std::uint32_t values = file.GetDataKind() == CMeasFile::kLab ? 3 : 36;
    // The old set goes before TargetCount is overwritten below, since its row count is needed to
    // free it.
    FreeSet(r->TargetData, r->TargetCount);
    r->TargetData = NewSet(static_cast<std::uint32_t>(patch_count_), values);
    r->TargetKind = file.GetDataKind() == CMeasFile::kLab ? 1 : 0;
    r->TargetCount = static_cast<std::uint32_t>(patch_count_);
    r->TargetValues = values;
    rc = file.GetData(r->TargetData);
    if (rc != NCB_OK) {
      file.GetErrorFlags(&word);
      r->DetailFlags = word | bits | filter_bit;
      return MapFileCode(rc);
    }
  }
  r->DetailFlags |= bits | filter_bit;
  return result;
}

// Fills the target set with Lab values that ModelTargets computes from each patch's ink amounts
// and the Lab values of the solid inks. It needs the gradation set, so it runs after that has been
// read.
int CNDPICBMP::ComputeTargetValues(MeasureContext* c) {
  if (c == nullptr || c->request == nullptr || c->request->GradationData == nullptr) return NCQ_INTERNAL;
  NCQRequest* r = c->request;
  FreeSet(r->TargetData, r->TargetCount);
  r->TargetData = NewSet(r->GradationCount, 3);
  r->TargetKind = 1;
  r->TargetCount = r->GradationCount;
  r->TargetValues = 3;
  double solids[6][3];
  CHeronPBInfo info;
  if (info.GetInkLabTargets(solids, 6) != NCB_OK) return NCQ_INTERNAL;
  // solids has six rows, so no more than six inks are passed on, even if the gradation rows are
  // longer.
  return ModelTargets(r->GradationData, static_cast<int>(r->GradationCount),
                      std::min<int>(static_cast<int>(r->GradationValues), 6), solids, r->TargetData) == 0
             ? NCQ_OK
             : NCQ_INTERNAL;
}

// Releases the memory of the page buffers as well as their contents. The sets on the request are
// left alone, because they must last until DO_FINISH.
void CNDPICBMP::FreePageBuffers() {
  context_.checks.clear();
  context_.checks.shrink_to_fit();
  context_.colours.clear();
  context_.colours.shrink_to_fit();
  context_.spectral.clear();
  context_.spectral.shrink_to_fit();
  context_.stored.clear();
  context_.stored.shrink_to_fit();
}

int CNDPICBMP::DO_START(NCQRequest* request) {
  return Guard([&] { return Start(request); });
}

// Sizes the page buffers from what Prepare left in context_, measures, closes the instrument and
// composes the chart information for the file. It relies on a successful Prepare for the cells,
// the page table and the settings.
int CNDPICBMP::Start(NCQRequest* r) {
  if (r == nullptr || r->GradationData == nullptr) return NCQ_INVALID;
  int rc;
  {
    const auto cells = static_cast<std::size_t>(std::max(context_.cells, 0));
    context_.request = r;
    context_.checks.assign(cells, CheckRecord{});
    for (auto& rec : context_.checks) rec.kind = kCheckNone;  // zeroed
    context_.colours.assign(cells, {0, 0, 0});
    // As wide as a target row, 3 or 36 values, because PreparePageExpectations copies whole target
    // rows into it.
    context_.spectral.assign(cells, std::vector<float>(r->TargetValues, 0.0f));
    context_.stored.assign(cells, std::vector<float>(static_cast<std::size_t>(context_.per_patch), 0.0f));
    context_.settings = settings_.get();
    context_.profile_path = support_folder_ + u"/" + file_names_[3];
    if (context_.profile_path.size() >= 1024) {
      FreePageBuffers();
      return NCQ_INVALID;
    }
    context_.identify = &IdentifyPage;
    context_.identify_synchronous = r->AllowDifferentIdentify == 0;
    // Reset here so that the value belongs to this run.
    r->WorstDifference = 0;
    // Measure and the close are guarded separately, so the instrument is closed even after a
    // throw. The result of closing counts only when measuring succeeded: a failed measurement
    // keeps its own code.
    rc = Guard([&] { return Measure(&context_, &close_flag_); });
    const int closed = Guard([&] { return CloseInstrument(&close_flag_); });
    if (rc == NCQ_OK) rc = closed;
    if (rc == NCQ_OK) {
      file_header_ = MeasChartInfo{};
      std::u16string prefix;
      // The prefix is written by IdentificationStep while the pages are measured, so it can be
      // read only now.
      if (!FieldText(context_.id_prefix, 8, &prefix) || preset_.size() >= 32 || serial_.size() >= 33) {
        rc = NCQ_INVALID;
      } else {
        zel::U16Copy(file_header_.chart_id, 8, prefix);
        zel::U16Copy(file_header_.preset, 32, preset_);
        zel::U16Copy(file_header_.serial, 33, serial_);
        file_header_.temperature_unit = static_cast<std::uint8_t>(r->TemperatureUnit & 0xFF);
        // The low byte is the unit itself. The other three bytes of the field go to unused[0..2]
        // and the two of reserved2 to unused[3..4], so they are carried into the file header.
        std::memcpy(file_header_.unused, reinterpret_cast<const std::uint8_t*>(&r->TemperatureUnit) + 1, 3);
        std::memcpy(file_header_.unused + 3, &r->reserved2, 2);
        file_header_.temperature = r->Temperature;
        file_header_.humidity = r->Humidity;
      }
    }
  }
  FreePageBuffers();
  // Tested last, so an abort replaces any result, even a successful one.
  if (context_.abort == 1) rc = NCQ_SHUTDOWN;
  if (context_.abort == 2) rc = NCQ_LOGOFF;
  return rc;
}

int CNDPICBMP::DO_FILEOUT(NCQRequest* request) {
  return Guard([&] { return FileOut(request); });
}

// Writes the measured set to the path in the request. Each step runs only while rc is still good,
// so the first error is the one returned, and nothing is written after a row was refused.
int CNDPICBMP::FileOut(NCQRequest* r) {
  std::u16string path;
  if (r == nullptr || !RefPath(r->MeasureFileRef, &path)) return NCQ_INVALID;
  const std::u16string name = InstrumentName();
  if (name.size() >= 64) return NCQ_INVALID;
  zel::U16Copy(format_.instrument, 64, name);
  // The file states the conditions of this measurement.
  if (r->FilterKind == 1 || r->FilterKind == 2) format_.filter = r->FilterKind;
  // The header has no row length when the targets were computed instead of read; the chart's
  // column height then stands in.
  if (format_.row_length < 1) format_.row_length = context_.num_y;
  CMeasFile file;
  int rc = file.SetHeader(&format_);
  // chart_id is empty until a measurement has succeeded, and the chart information is then left
  // out.
  if (rc == NCB_OK && file_header_.chart_id[0] != 0) rc = file.SetChartInfo(&file_header_);
  const bool lab = r->ColorimetryMethod != 0;
  file.SetDataKind(lab ? CMeasFile::kLab : CMeasFile::kSpectral);
  // Makes sure the loop below has a row for every patch.
  if (rc == NCB_OK && (r->MeasuredData == nullptr || r->MeasuredCount < static_cast<std::uint32_t>(patch_count_)))
    rc = NCB_ERR_PARAMETER;
  for (int i = 0; rc == NCB_OK && i < patch_count_; ++i) rc = file.AddRow(r->MeasuredData[i]);
  if (rc == NCB_OK) rc = file.Write(path.c_str(), lab ? nullptr : u"%.6f");
  if (rc != NCB_OK) {
    std::uint32_t word = 0;
    file.GetErrorFlags(&word);
    r->DetailFlags = word | kDetailWrite;
  }
  return rc;
}

int CNDPICBMP::DO_FINISH(NCQRequest* r) {
  return Guard([&]() -> int {
    // The plug-in's own memory is released before the request is tested, so a null request still
    // frees it.
    FreePageBuffers();
    settings_.reset();
    // It pointed at the settings object just destroyed.
    context_.settings = nullptr;
    if (r == nullptr) return NCQ_INVALID;
    // FreeSet nulls each pointer, so finishing the same request again frees nothing twice.
    FreeSet(r->GradationData, r->GradationCount);
    FreeSet(r->TargetData, r->TargetCount);
    FreeSet(r->MeasuredData, r->MeasuredCount);
    zel::uikit::XmlResAccessor::UnloadAll();
    return NCQ_OK;
  });
}

// Fills the check records of the current page with the expected colours and the kind of check for
// each patch. It must run before the page is read, and on later copies after the earlier copy's
// page has gone through AverageCopies.
int CNDPICBMP::PreparePageExpectations(MeasureContext* c) {
  if (c == nullptr || c->request == nullptr) return NCQ_INTERNAL;
  NCQRequest* r = c->request;
  if (r->GradationData == nullptr || r->TargetData == nullptr) return NCQ_INTERNAL;
  if (r->TargetKind != 0 && r->TargetKind != 1) return NCQ_INTERNAL;
  if (c->page < 1 || c->page > c->page_count || c->page > kPageTableSize) return NCQ_INTERNAL;
  int first_cell = 0;
  int rc = FirstPatchCell(c->settings, &first_cell);
  if (rc != 0) return rc;
  const int per_copy = PagesPerCopy(*c);
  const int within = PageWithinCopy(c->page, c->page_count, r->ChartInfo.Copies);
  // With six pages in two copies, pages 1 to 3 give (page - 1) / 3 = 0 and are the first copy;
  // page 5 gives 1 and is a later one.
  const bool first_copy = per_copy > 0 && (c->page - 1) / per_copy == 0;
  const int first_set = FirstSetOfPage(*c, within);
  const int patches = c->page_table[c->page - 1];
  const auto checks = CheckList(*c->settings);
  for (int j = 0; j < patches; ++j) {
    // cell is the place on this page, set the patch's place in the whole chart. On a second page
    // after 100 patches, the first patch has set 100 but again the cell first_cell.
    const int cell = first_cell + j;
    const int set = first_set + j;
    if (cell < 0 || cell >= c->cells || set >= static_cast<int>(r->TargetCount)) return NCQ_INTERNAL;
    CheckRecord& rec = c->checks[cell];
    if (first_copy) {
      // Every page of the first copy expects its targets.
      if (r->TargetKind == 1) {
        for (int k = 0; k < 3; ++k) rec.lab[k] = r->TargetData[set][k];
      } else {
        float lab[3];
        // The checks compare Lab, so a spectral target is converted; the spectrum itself is also
        // kept for the page.
        if (SpectralToLabD50(r->TargetData[set], r->TargetValues, lab) != CCV_OK) return NCQ_INTERNAL;
        for (int k = 0; k < 3; ++k) rec.lab[k] = lab[k];
        std::copy(r->TargetData[set], r->TargetData[set] + r->TargetValues, c->spectral[cell].begin());
      }
    } else {
      // A later copy expects what the earlier copies of the same set read.
      if (r->MeasuredData == nullptr || set >= static_cast<int>(r->MeasuredCount)) return NCQ_INTERNAL;
      if (r->ColorimetryMethod != 0) {
        for (int k = 0; k < 3; ++k) rec.lab[k] = r->MeasuredData[set][k];
      } else {
        float lab[3];
        if (SpectralToLabD50(r->MeasuredData[set], r->MeasuredValues, lab) != CCV_OK) return NCQ_INTERNAL;
        for (int k = 0; k < 3; ++k) rec.lab[k] = lab[k];
      }
    }
    // Computed targets pick a check by the patch's ink amounts. Targets from a file, and all later
    // copies, are judged by colour difference alone.
    if (c->model_targets && first_copy) {
      const CheckDefinition d = ChooseCheck(r->GradationData[set], static_cast<int>(r->GradationValues), checks);
      rec.kind = d.kind;
      std::copy(d.params, d.params + 3, rec.params);
      rec.channel = d.channel;
    } else {
      rec.kind = kCheckDifference;
      std::fill(rec.params, rec.params + 3, 0.0);
      rec.channel = kNoChannel;
    }
  }
  // A last page of 50 patches reuses the buffer of a page of 100, so the 50 records behind it are
  // reset. Cells before first_cell keep theirs.
  for (int cell = std::max(first_cell + patches, 0); cell < c->cells; ++cell) c->checks[cell] = CheckRecord{};
  return NCQ_OK;
}

// Takes the Lab values now in checks as the page's readings, so it must run after readings have
// replaced the expected values there. IdentifyPage then uses colours, and AverageCopies uses
// stored.
int CNDPICBMP::StorePageValues(MeasureContext* c) {
  if (c == nullptr || c->request == nullptr) return NCQ_INTERNAL;
  const auto cells = static_cast<std::size_t>(c->cells);
  if (c->checks.size() < cells || c->colours.size() < cells || c->stored.size() < cells ||
      c->spectral.size() < cells)
    return NCQ_INTERNAL;
  for (std::size_t i = 0; i < cells; ++i) {
    for (int k = 0; k < 3; ++k) c->colours[i][k] = c->checks[i].lab[k];
    if (c->request->ColorimetryMethod != 0) {
      for (int k = 0; k < 3 && k < static_cast<int>(c->stored[i].size()); ++k)
        c->stored[i][k] = static_cast<float>(c->checks[i].lab[k]);
    } else {
      // Spectral output needs spectral targets, because only then do the page's spectral rows have
      // the full width.
      if (c->request->TargetKind != 0) return NCQ_INVALID;
      const std::size_t n = std::min(c->stored[i].size(), c->spectral[i].size());
      std::copy(c->spectral[i].begin(), c->spectral[i].begin() + static_cast<std::ptrdiff_t>(n), c->stored[i].begin());
    }
  }
  return NCQ_OK;
}

// Merges the page's stored values into the measured set as a running mean. The copies must come in
// order, and a page of a later copy must be merged once, or it would weigh too much.
int CNDPICBMP::AverageCopies(MeasureContext* c) {
  if (c == nullptr || c->request == nullptr || c->request->MeasuredData == nullptr) return NCQ_INVALID;
  NCQRequest* r = c->request;
  if (c->page < 1 || c->page > c->page_count || c->page > kPageTableSize) return NCQ_INVALID;
  int first_cell = 0;
  if (FirstPatchCell(c->settings, &first_cell) != 0) return NCQ_INTERNAL;
  const int per_copy = PagesPerCopy(*c);
  const int within = PageWithinCopy(c->page, c->page_count, r->ChartInfo.Copies);
  // Copies counted as the page within its copy is.
  const int k = per_copy > 0 ? (c->page - 1) / per_copy + 1 : 1;
  const int first_set = FirstSetOfPage(*c, within);
  for (int j = 0; j < c->page_table[c->page - 1]; ++j) {
    const int cell = first_cell + j;
    const int set = first_set + j;
    if (cell >= c->cells || set >= static_cast<int>(r->MeasuredCount)) return NCQ_INVALID;
    for (std::uint32_t v = 0; v < r->MeasuredValues && v < c->stored[cell].size(); ++v) {
      const float x = c->stored[cell][v];
      float& m = r->MeasuredData[set][v];
      // For the third copy, a mean of 50 and a new reading of 53 give 50 * 2 / 3 + 53 / 3 = 51.
      // The first copy overwrites, so no old value enters the mean.
      m = (r->ChartInfo.Copies > 1 && k > 1) ? m * static_cast<float>(k - 1) / k + x / k : x;
    }
  }
  return NCQ_OK;
}

// Composes the identification expected on the current page, keeps its digits for IdentifyPage and
// puts the digits' colours into the first kIdDigits check records.
int CNDPICBMP::IdentificationStep(MeasureContext* c) {
  if (c == nullptr) return NCQ_INTERNAL;
  if (c->request == nullptr || c->checks.size() < static_cast<std::size_t>(kIdDigits) || c->settings == nullptr)
    return NCQ_INVALID;
  // Emptied first, so that a failure further down leaves no digits of the previous page to compare
  // with.
  std::fill(std::begin(c->expected_digits), std::end(c->expected_digits), u'\0');
  NCBChartRequest chart{};
  chart.ChartInfo = c->request->ChartInfo;
  // The page number is part of the request from which the code is made, so it is set for each
  // page.
  chart.ChartInfo.PageNumber = c->page;
  if (!zel::U16Copy(chart.PresetId, 32, zel::U16Field(c->request->PresetId, 32)) ||
      !zel::U16Copy(chart.PrinterSerial, 33, zel::U16Field(c->request->PrinterSerial, 33)))
    return NCQ_INVALID;
  char16_t code[16] = {};
  CHeronPBInfo info;
  info.MakeCode(&chart.ChartInfo, code, 16);
  zel::chart::ChartIdentification id;
  // The order matters: packing works on the identification that composing has just filled.
  if (zel::chart::ComposeIdentification(code, chart, &id) != 0 || zel::chart::PackIdentification(&id) != 0)
    return NCQ_INVALID;
  zel::U16Copy(c->expected_digits, kIdDigits + 1, zel::U16Field(id.s3, kIdDigits + 1));
  zel::U16Copy(c->id_prefix, 8, std::u16string_view(id.s0, 7));
  const auto& patch = c->settings->Patch();
  const auto& idp = c->settings->IDPatch();
  // Compares the order of the patches with that of the ID patches along the axis that Direction
  // selects. If they differ, digit 0 stands in the last of the kIdDigits cells. IdentifyPage uses
  // the same rule, and the two must stay alike.
  const bool forward = patch.Direction == 0 ? patch.OrderY == idp.OrderY : patch.OrderX == idp.OrderX;
  const auto& duty = c->settings->Duty();
  for (int i = 0; i < kIdDigits; ++i) {
    CheckRecord& rec = c->checks[forward ? i : kIdDigits - 1 - i];
    rec = CheckRecord{};
    rec.kind = kCheckNone;
    const int digit = c->expected_digits[i] - u'0';
    // A code shorter than kIdDigits leaves a NUL here, which gives a negative digit and is
    // refused, as is a digit without a [Duty] row.
    if (digit < 0 || digit > 9 || static_cast<std::size_t>(digit) >= duty.size()) return NCQ_INVALID;
    for (int k = 0; k < 3; ++k) rec.lab[k] = duty[digit][4 + k];
  }
  return NCQ_OK;
}

// Turns the measured colours of the ID cells back into digits and compares them with the expected
// ones. StorePageValues must have filled colours first.
int IdentifyPage(CNDPICBMP* plug, MeasureContext* c) {
  if (plug == nullptr || c == nullptr) return NCQ_INTERNAL;
  if (c->request == nullptr || c->colours.size() < static_cast<std::size_t>(kIdDigits) || c->settings == nullptr)
    return NCQ_INVALID;
  const auto& duty = c->settings->Duty();
  if (duty.empty()) return NCQ_INVALID;
  const auto& patch = c->settings->Patch();
  const auto& idp = c->settings->IDPatch();
  const bool forward = patch.Direction == 0 ? patch.OrderY == idp.OrderY : patch.OrderX == idp.OrderX;
  char16_t digits[kIdDigits + 1] = {};
  for (int i = 0; i < kIdDigits; ++i) {
    // The measured colour of the cell.
    const auto& lab = c->colours[forward ? i : kIdDigits - 1 - i];
    // The nearest [Duty] colour within 128; the lower digit on a tie.
    int best = -1;
    double best_d = 128.0;
    for (std::size_t k = 0; k < duty.size() && k < 10; ++k) {
      const double d = std::sqrt((lab[0] - duty[k][4]) * (lab[0] - duty[k][4]) +
                                 (lab[1] - duty[k][5]) * (lab[1] - duty[k][5]) +
                                 (lab[2] - duty[k][6]) * (lab[2] - duty[k][6]));
      // Strictly less, so of two rows at the same distance, say L 45 and 55 around a reading of
      // 50, the first one wins.
      if (d < best_d) {
        best_d = d;
        best = static_cast<int>(k);
      }
    }
    // A colour 128 or more away from all rows is read as digit 0.
    digits[i] = static_cast<char16_t>(u'0' + (best < 0 ? 0 : best));
  }
  if (std::u16string_view(digits) == std::u16string_view(c->expected_digits)) {
    // A match removes just the identification bit and leaves other details in place, whereas a
    // mismatch replaces the whole word.
    c->request->DetailFlags &= ~kDetailIdentify;
    return NCQ_OK;
  }
  c->request->DetailFlags = kDetailIdentify;
  // If a different chart is allowed, the operator decides, and the answer 2 rejects it. Otherwise
  // the message only informs and the chart is refused whatever the answer.
  if (c->request->AllowDifferentIdentify) return plug->ShowChartMessage(c, 1) != 2 ? NCQ_OK : NCQ_OTHER_CHART;
  plug->ShowChartMessage(c, 2);
  return NCQ_OTHER_CHART;
}

}  // namespace zel::meter
