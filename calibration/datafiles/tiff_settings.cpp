/*
 * Parses a chart settings text into typed records, one section after another, and notes for each
 * section whether it was read to its end. Load clears all earlier results and reads [Chart] first,
 * since a failure there ends the load with an error. A failure in a later section only leaves its
 * flag false, and what was read before the failing key stays visible through the getters. Lookups
 * run through a SectionReader that works on the search position held by the CIniFile base, so
 * readers follow one another and are never nested.
 */
#include "calibration/datafiles/tiff_settings.h"

#include <string>

#include "calibration/datafiles/calib_text.h"
#include "calibration/datafiles/printer_base_info.h"
#include "platform/text.h"

namespace {

// Reads the keys of one section in order; the first from the section's
// header on, each further one from the line after the previous.
class SectionReader {
 public:
  SectionReader(CIniFile& file, const NCBDataRef* ref, std::u16string_view section)
      : file_(file), ref_(ref), section_(section) {}
  ~SectionReader() { file_.Done(); }

  // FindNext takes no section or data reference and relies on the position left by FindFirst, so
  // keys must be requested in the order they stand in the text. The first call counts as spent
  // even when it finds nothing.
  bool Value(std::u16string_view key, std::u16string& value) {
    const bool found = first_ ? file_.FindFirst(ref_, section_, key, value) : file_.FindNext(key, value);
    first_ = false;
    return found;
  }
  bool Int(std::u16string_view key, std::int32_t& out) {
    std::u16string v;
    return Value(key, v) && CIniFile::ToInt(v, out);
  }
  bool Real(std::u16string_view key, double& out) {
    std::u16string v;
    return Value(key, v) && CIniFile::ToReal(v, out);
  }

 private:
  CIniFile& file_;
  const NCBDataRef* ref_;
  std::u16string_view section_;
  bool first_ = true;
};

std::u16string Numbered(std::u16string_view key, long n) { return std::u16string(key) + zel::ToUtf16(std::to_string(n)); }

}  // namespace

CTiffSettings::CTiffSettings(std::uint16_t chart_type) : chart_type_(chart_type) { Clear(); }

// Also run at the start of Load, so that a second load does not append to the lists of the first.
// The chart type survives.
void CTiffSettings::Clear() {
  chart_ = {};
  patch_ = {};
  id_patch_ = {};
  text_ = {};
  id_text_ = {};
  duty_.clear();
  frames_.clear();
  colors_.clear();
  for (bool& c : complete_) c = false;
}

int CTiffSettings::Load(const NCBDataRef* ref) {
  try {
    Clear();
    if (!ReadChart(ref)) return NCB_ERR_SETTINGS;
    complete_[kChart] = true;
    complete_[kPatch] = ReadPatch(ref, u"Patch", patch_);
    complete_[kIDPatch] = ReadPatch(ref, u"IDPatch", id_patch_);
    complete_[kIDText] = ReadText(ref, u"IDText", id_text_);
    complete_[kText] = ReadText(ref, u"Text", text_);
    complete_[kDuty] = ReadDuty(ref);
    complete_[kFrame] = ReadFrames(ref);
    complete_[kColor] = ReadColors(ref);
    return NCB_OK;
  } catch (...) {
    // Exceptions, such as a failed allocation while a list grows, end here as an error code and do
    // not reach the caller.
    Close();
    return NCB_ERR_SETTINGS;
  }
}

bool CTiffSettings::ReadChart(const NCBDataRef* ref) {
  SectionReader r(*this, ref, u"Chart");
  TiffChartGrid c{};
  if (!r.Int(u"Unit", c.Unit) || !r.Real(u"Width", c.Width) || !r.Real(u"Height", c.Height) ||
      !r.Real(u"PosX", c.PosX) || !r.Real(u"PosY", c.PosY) || !r.Int(u"NumX", c.NumX) || !r.Int(u"NumY", c.NumY))
    return false;
  // The cast turns a negative Unit into a huge number, -1 into 4294967295, so one comparison
  // refuses both ends. Writing !(x > 0) refuses NaN as well as zero and negatives. The local copy
  // reaches chart_ only after these checks.
  if (static_cast<std::uint32_t>(c.Unit) > 2 || !(c.Width > 0) || !(c.Height > 0) || c.NumX < 1 || c.NumY < 1)
    return false;
  chart_ = c;
  return true;
}

bool CTiffSettings::ReadPatch(const NCBDataRef* ref, const char16_t* section, TiffPatchPlacement& out) {
  SectionReader r(*this, ref, section);
  // The && chain fixes the key order and stops at the first missing or unreadable key, leaving the
  // fields after it at the zeros set by Clear.
  return r.Int(u"Num", out.Num) && r.Int(u"Offset", out.Offset) && r.Int(u"OrderX", out.OrderX) &&
         r.Int(u"OrderY", out.OrderY) && r.Int(u"Direction", out.Direction);
}

bool CTiffSettings::ReadText(const NCBDataRef* ref, const char16_t* section, TiffTextBox& out) {
  SectionReader r(*this, ref, section);
  return r.Real(u"Width", out.Width) && r.Real(u"Height", out.Height) && r.Real(u"PosX", out.PosX) &&
         r.Real(u"PosY", out.PosY) && r.Int(u"Size", out.Size) && r.Int(u"Rotate", out.Rotate) &&
         r.Int(u"Arrange", out.Arrange) && r.Int(u"NewLine", out.NewLine);
}

bool CTiffSettings::ReadDuty(const NCBDataRef* ref) {
  SectionReader r(*this, ref, u"Duty");
  // Keys run from Num0 to Num9, so duty_[k] belongs to digit k. Numbers after the seventh are
  // ignored.
  for (int k = 0; k < 10; ++k) {
    std::u16string v;
    std::vector<double> list;
    if (!r.Value(Numbered(u"Num", k), v) || !CIniFile::ToRealList(v, list) || list.size() < 7) return false;
    TiffDuty d;
    std::copy(list.begin(), list.begin() + 7, d.begin());
    duty_.push_back(d);
  }
  return true;
}

bool CTiffSettings::ReadFrames(const NCBDataRef* ref) {
  SectionReader r(*this, ref, u"Frame");
  std::int32_t num = 0;
  if (!r.Int(u"Num", num)) return false;
  // Each frame is searched for forward in the text, so the list never holds
  // more frames than the text describes.
  for (long i = 1; i <= num; ++i) {
    TiffFrame f{};
    std::u16string color;
    if (!r.Real(Numbered(u"Width", i), f.Width) || !r.Real(Numbered(u"Height", i), f.Height) ||
        !r.Real(Numbered(u"PosX", i), f.PosX) || !r.Real(Numbered(u"PosY", i), f.PosY) ||
        !r.Int(Numbered(u"Size", i), f.Size) || !r.Value(Numbered(u"Color", i), color))
      return false;
    // The colour is either this word, in which case Color stays all zero, or a list whose first
    // four numbers are taken.
    if (zel::EqualsNoCase(std::u16string_view(color), u"Complementary")) {
      f.Complementary = true;
    } else {
      std::vector<double> list;
      if (!CIniFile::ToRealList(color, list) || list.size() < 4) return false;
      std::copy(list.begin(), list.begin() + 4, f.Color);
    }
    frames_.push_back(f);
  }
  return true;
}

bool CTiffSettings::ReadColors(const NCBDataRef* ref) {
  char16_t names[CPrinterBaseInfo::kInkNameChars];
  {
    CHeronPBInfo info;
    if (info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, chart_type_) != NCB_OK) return false;
  }
  const std::u16string_view list(names, zel::U16Len(names, CPrinterBaseInfo::kInkNameChars));
  auto keys = calib::Split(list, u" ,\t\n");
  // Entries of colors_ follow the order of the ink names, and names after the sixteenth are not
  // looked up.
  if (keys.size() > 16) keys.resize(16);
  SectionReader r(*this, ref, u"Color");
  for (const auto key : keys) {
    std::u16string v;
    std::vector<double> numbers;
    if (!r.Value(key, v)) return false;
    // The mode, then the numbers it takes.
    const auto comma = v.find_first_of(u",\t");
    std::int32_t mode;
    if (!CIniFile::ToInt(std::u16string_view(v).substr(0, comma), mode)) return false;
    if (comma != std::u16string::npos && !CIniFile::ToRealList(std::u16string_view(v).substr(comma + 1), numbers))
      return false;
    TiffInkColor c{};
    c.Mode = mode;
    // The mode decides which slots of Values are filled: "2,30,40" gives {0, 30, 40}, while
    // "1,30,40" gives {30, 40, 0}. An unknown mode ends the section.
    switch (mode) {
      case 0:
        break;
      case 1:
        if (numbers.size() < 2) return false;
        c.Values[0] = numbers[0];
        c.Values[1] = numbers[1];
        break;
      case 2:
        if (numbers.size() < 2) return false;
        c.Values[1] = numbers[0];
        c.Values[2] = numbers[1];
        break;
      case 3:
        if (numbers.empty()) return false;
        c.Values[0] = numbers[0];
        break;
      default:
        return false;
    }
    colors_.push_back(c);
  }
  return true;
}
