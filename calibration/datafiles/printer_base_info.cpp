/*
 * Answers questions about a printer's inks, instrument files, chart codes and solid ink colours
 * from constant tables. The base class checks arguments and serves the ink getters from protected
 * fields, which the CHeronPBInfo constructor fills; its other methods return a result without
 * writing output. The derived class encodes an NCBChartInfo in two forms: seven characters by
 * MakeCode, or a packed three-digit number and the page by MakeNumericCode. ParseCode and
 * ParseNumericCode take such codes apart. FindFileDevice links an instrument name to its code
 * character, its file names and its part of the packed number.
 */
#include "calibration/datafiles/printer_base_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "calibration/datafiles/ncb_file.h"
#include "calibration/datafiles/calib_text.h"
#include "platform/text.h"

namespace {

// Instruments: name, code character, index among the named files (-1 none).
struct Device {
  const char16_t* name;
  char16_t code;
  int file_index;
};
// file_index picks a row of kFileTemplates and also fills a two-bit field of the numeric code, so
// the values other than -1 must stay unique and within 0 to 3.
constexpr Device kDevices[] = {
    {u"i1", u'1', 0},     {u"i1(UV Cut)", u'2', 1}, {u"i1iO", u'3', -1},
    {u"i1iO(UV Cut)", u'4', -1}, {u"i1iSis", u'5', 2}, {u"i1Pro2", u'8', 3},
};

// Installed files per instrument of the file table; "%1.1d" is the chart number.
constexpr const char* kFileTemplates[4][5] = {
    {"i1_BaseChart_C%1.1d_Heron.tif", "i1_TiffSettings_C%1.1d_Heron.ini", "i1_Gradation_C%1.1d_Samp.txt",
     "nvcbLabProfile.icm", ""},
    {"i1_BaseChart_C%1.1d_Heron.tif", "i1_TiffSettings_C%1.1d_Heron.ini", "i1_Gradation_C%1.1d_Samp.txt",
     "nvcbLabProfile.icm", ""},
    {"i1iSis_BaseChart_C%1.1d_Samp.tif", "i1iSis_TiffSettings_C%1.1d_Samp.ini",
     "i1iSis_Gradation_C%1.1d_Samp.txt", "nvcbLabProfile.icm", "NDPICBi1iSis_C%1.1d_Samp.ini"},
    {"i1Pro2_BaseChart_C%1.1d_Samp.tif", "i1Pro2_TiffSettings_C%1.1d_Samp.ini",
     "i1Pro2_Gradation_C%1.1d_Samp.txt", "nvcbLabProfile.icm", ""},
};
// Passed to snprintf for every template: C%1.1d becomes C5, and a template without a conversion
// ignores the extra argument.
constexpr int kChartNumber = 5;

constexpr double kSolidLab[6][3] = {
    {45.44, -31.47, -60.71}, {42.44, 80.32, 0.54},   {86.58, 7.88, 115.52},
    {3.5, -0.24, -4.18},     {86.34, -31.47, -60.71}, {80.44, 80.32, 0.54},
};

// The instrument of a name (any case) among the named files; null otherwise.
const Device* FindFileDevice(const char16_t* name) {
  if (name == nullptr) return nullptr;
  const std::u16string_view n(name, zel::U16Len(name, 64));
  // An instrument with index -1, such as i1iO, is passed over, so GetDeviceFileNames, MakeCode and
  // MakeNumericCode refuse it.
  for (const auto& d : kDevices)
    if (d.file_index >= 0 && zel::EqualsNoCase(n, d.name)) return &d;
  return nullptr;
}

// Writes text into out (size characters with the terminator), cut to fit.
void Put(char16_t* out, std::uint32_t size, const std::string& text) {
  const std::u16string t = zel::ToUtf16(text);
  // size must be at least 1, since size - 1 would wrap at 0. The text 1041 with size 4 comes out
  // as 104, and nothing reports the cut.
  const std::size_t n = std::min<std::size_t>(t.size(), size - 1);
  std::memcpy(out, t.data(), n * sizeof(char16_t));
  out[n] = 0;
}

// The group digit of a code: the group for groups 1 and 2, the variant + 2
// for group 3; 0 when the pair is refused.
int GroupDigit(const NCBChartInfo& info) {
  if (info.ChartSubVariant != 1 && info.ChartSubVariant != 2) return 0;
  if (info.ChartVariant == 1 || info.ChartVariant == 2) return info.ChartVariant;
  if (info.ChartVariant == 3) return info.ChartSubVariant + 2;
  return 0;
}

// These bounds keep the kind to one digit and the packed number of MakeNumericCode between 64 and
// 319.
bool KindOk(const NCBChartInfo& info) { return info.ChartKind >= 1 && info.ChartKind <= 4; }

}  // namespace

// ---- base -------------------------------------------------------------------

int CPrinterBaseInfo::GetInkNames(char16_t* out, std::uint32_t size, std::uint16_t model) const {
  if (out == nullptr || size == 0 || model != 0) return NCB_ERR_PARAMETER;
  std::memset(out, 0, static_cast<std::size_t>(size) * sizeof(char16_t));
  const std::size_t n = std::min<std::size_t>(zel::U16Len(ink_names_, kInkNameChars), size - 1);
  std::memcpy(out, ink_names_, n * sizeof(char16_t));
  return NCB_OK;
}

int CPrinterBaseInfo::GetInkOrder(std::int32_t* out, std::uint16_t model) const {
  if (out == nullptr || model != 0) return NCB_ERR_PARAMETER;
  // Copies all 16 entries whatever the ink count. The unused ones are 0, which is also a real
  // identifier, so the count has to come from GetInkCount.
  std::memcpy(out, ink_order_, sizeof ink_order_);
  return NCB_OK;
}

std::int16_t CPrinterBaseInfo::GetInkCount(std::uint16_t model) const {
  return model == 0 ? static_cast<std::int16_t>(ink_count_) : 0;
}

std::int16_t CPrinterBaseInfo::GetOutputChannelCount(std::uint16_t model) const {
  return model == 0 ? static_cast<std::int16_t>(output_channel_count_) : 0;
}

int CPrinterBaseInfo::GetChannelMap(std::uint8_t* out, std::uint16_t model) const {
  // Success here only means that the arguments are acceptable: out keeps its old contents.
  return out == nullptr || model != 0 ? NCB_ERR_PARAMETER : NCB_OK;
}

int CPrinterBaseInfo::GetDeviceFileNames(std::uint16_t model, const char16_t* device,
                                         char16_t (*)[kFileNameChars]) const {
  return device == nullptr || model != 0 ? NCB_ERR_PARAMETER : NCB_OK;
}

int CPrinterBaseInfo::MakeNumericCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const {
  return info == nullptr || out == nullptr || size == 0 ? NCB_ERR_PARAMETER : NCB_OK;
}

int CPrinterBaseInfo::ParseCode(NCBChartInfo* info, const char16_t* code) const {
  return info == nullptr || code == nullptr ? NCB_ERR_PARAMETER : NCB_OK;
}

int CPrinterBaseInfo::ParseNumericCode(NCBChartInfo* info, const char16_t* code) const {
  // The qualified name bypasses virtual dispatch, so a derived ParseCode is not called from here.
  return CPrinterBaseInfo::ParseCode(info, code);
}

int CPrinterBaseInfo::MakeCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const {
  return CPrinterBaseInfo::MakeNumericCode(info, out, size);
}

int CPrinterBaseInfo::GetInkLabTargets(double (*out)[3], int) const {
  return out == nullptr ? NCB_ERR_PARAMETER : NCB_OK;
}

// ---- QM-8200 ----------------------------------------------------------------

CHeronPBInfo::CHeronPBInfo() {
  // Entry i belongs to name i in ink_names_: CMYK_C is 1 and CMYK_K, the fourth name, is 0. The
  // ten entries left are 0 from the member initialiser.
  const std::int32_t order[6] = {1, 2, 3, 0, 4, 5};
  std::memcpy(ink_order_, order, sizeof order);
  ink_count_ = 6;
  output_channel_count_ = 6;
  zel::U16Copy(ink_names_, kInkNameChars, u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm");
}

int CHeronPBInfo::GetChannelMap(std::uint8_t* out, std::uint16_t model) const {
  if (out == nullptr || model != 0) return NCB_ERR_PARAMETER;
  std::memset(out, 0, 16);
  for (std::uint8_t i = 0; i < 6; ++i) out[i] = i;
  return NCB_OK;
}

int CHeronPBInfo::GetDeviceFileNames(std::uint16_t, const char16_t* device,
                                     char16_t (*out)[kFileNameChars]) const {
  return calib::Guarded(NCB_ERR_MEMORY, [&]() -> int {
    const Device* d = FindFileDevice(device);
    if (d == nullptr || out == nullptr) return NCB_ERR_PARAMETER;
    for (int i = 0; i < 5; ++i) {
      char text[kFileNameChars];
      std::snprintf(text, sizeof text, kFileTemplates[d->file_index][i], kChartNumber);
      Put(out[i], kFileNameChars, text);
    }
    return NCB_OK;
  });
}

int CHeronPBInfo::MakeCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const {
  return calib::Guarded(NCB_ERR_MEMORY, [&]() -> int {
    if (info == nullptr || out == nullptr || size == 0 || info->ChartType != 0 || !KindOk(*info))
      return NCB_ERR_PARAMETER;
    const int group = GroupDigit(*info);
    const Device* d = FindFileDevice(info->DeviceName);
    auto res = [](std::uint16_t r) { return r == 720 ? 1 : r == 1440 ? 2 : 0; };
    const int x = res(info->ResolutionX), y = res(info->ResolutionY);
    if (group == 0 || d == nullptr || x == 0 || y == 0) return NCB_ERR_PARAMETER;
    char text[64];
    // Kind 2, variant 3 with subvariant 1, i1Pro2, 720 by 720 and page 4 give 2380114: kind, group
    // digit, instrument character, chart type, the two resolution digits and the page.
    std::snprintf(text, sizeof text, "%c%1.1d%c%1.1d%1.1d%1.1d%1.1d", '0' + info->ChartKind, group,
                  static_cast<char>(d->code), info->ChartType, x, y, info->PageNumber);
    Put(out, size, text);
    return NCB_OK;
  });
}

int CHeronPBInfo::MakeNumericCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const {
  return calib::Guarded(NCB_ERR_MEMORY, [&]() -> int {
    if (info == nullptr || out == nullptr || size == 0 || info->ChartType != 0 || !KindOk(*info))
      return NCB_ERR_PARAMETER;
    if (GroupDigit(*info) == 0) return NCB_ERR_PARAMETER;
    const Device* d = FindFileDevice(info->DeviceName);
    // Both 0 and 1 are valid bits here, so -1 marks a refused resolution.
    auto res = [](std::uint16_t r) { return r == 720 ? 0 : r == 0 ? 1 : -1; };
    const int x = res(info->ResolutionX), y = res(info->ResolutionY);
    if (d == nullptr || x < 0 || y < 0) return NCB_ERR_PARAMETER;
    const int k = info->ChartVariant == 3 ? info->ChartSubVariant + 1 : info->ChartVariant - 1;
    // The low two bits hold the resolutions, the next two the instrument, the next two the group,
    // and the kind sits above them. Kind 1, variant 3 with subvariant 1 (k = 2), i1iSis (index 2)
    // and 720 by 720 give 64 + 32 + 8 = 104, and page 1 makes it 1041.
    const int n = 64 * info->ChartKind + 16 * k + 4 * d->file_index + 2 * x + y;
    char text[32];
    std::snprintf(text, sizeof text, "%3.3d%1.1d", n, info->PageNumber);
    Put(out, size, text);
    return NCB_OK;
  });
}

int CHeronPBInfo::ParseCode(NCBChartInfo* info, const char16_t* code) const {
  if (info == nullptr || code == nullptr) return NCB_ERR_PARAMETER;
  // Seven characters must be there before code[6] is read; what follows them is ignored.
  if (zel::U16Len(code, 8) < 7) return NCB_ERR_PARAMETER;
  if (code[0] < u'1' || code[0] > u'4') return NCB_ERR_PARAMETER;
  info->ChartKind = static_cast<std::uint16_t>(code[0] - u'0');
  if (code[1] == u'1' || code[1] == u'2') {
    // The digit holds no subvariant for groups 1 and 2, so both fields get the same value.
    info->ChartVariant = info->ChartSubVariant = static_cast<std::uint16_t>(code[1] - u'0');
  } else if (code[1] >= u'3' && code[1] <= u'5') {
    info->ChartVariant = 3;
    info->ChartSubVariant = static_cast<std::uint16_t>(code[1] - u'0' - 2);
  } else {
    return NCB_ERR_PARAMETER;
  }
  const Device* d = nullptr;
  for (const auto& dev : kDevices)
    if (dev.code == code[2]) d = &dev;
  if (d == nullptr) return NCB_ERR_PARAMETER;
  zel::U16Copy(info->DeviceName, 64, d->name);
  if (code[3] != u'0') return NCB_ERR_PARAMETER;
  info->ChartType = 0;
  // info is filled as the characters are checked, so after a refusal it may hold the fields
  // decoded so far.
  if ((code[4] != u'1' && code[4] != u'2') || (code[5] != u'1' && code[5] != u'2')) return NCB_ERR_PARAMETER;
  if (code[6] < u'1' || code[6] > u'9') return NCB_ERR_PARAMETER;
  info->ResolutionX = code[4] == u'1' ? 720 : 0;
  info->ResolutionY = code[5] == u'1' ? 720 : 0;
  info->PageNumber = static_cast<std::uint16_t>(code[6] - u'0');
  return NCB_OK;
}

int CHeronPBInfo::ParseNumericCode(NCBChartInfo* info, const char16_t* code) const {
  if (info == nullptr || code == nullptr) return NCB_ERR_PARAMETER;
  if (zel::U16Len(code, 5) != 4) return NCB_ERR_PARAMETER;
  for (int i = 0; i < 4; ++i)
    if (code[i] < u'0' || code[i] > u'9') return NCB_ERR_PARAMETER;
  const int n = (code[0] - u'0') * 100 + (code[1] - u'0') * 10 + (code[2] - u'0');
  // Undoes the packing: 1041 gives n = 104, kind 1, k 2 and dev 2, hence variant 3, subvariant 1
  // and i1iSis.
  const int kind = n / 64, k = (n / 16) % 4, dev = (n / 4) % 4;
  if (kind < 1 || kind > 4) return NCB_ERR_PARAMETER;
  info->ChartType = 0;
  info->ChartKind = static_cast<std::uint16_t>(kind);
  info->ChartVariant = static_cast<std::uint16_t>(k < 2 ? k + 1 : 3);
  info->ChartSubVariant = static_cast<std::uint16_t>(k < 2 ? k + 1 : k - 1);
  // dev lies within 0 to 3 and each of these values occurs once in kDevices, so a name is found
  // every time.
  for (const auto& d : kDevices)
    if (d.file_index == dev) zel::U16Copy(info->DeviceName, 64, d.name);
  info->ResolutionX = (n / 2) % 2 ? 0 : 720;
  info->ResolutionY = n % 2 ? 0 : 720;
  info->PageNumber = static_cast<std::uint16_t>(code[3] - u'0');
  return NCB_OK;
}

int CHeronPBInfo::GetInkLabTargets(double (*out)[3], int n) const {
  // Six entries are written: a smaller table is refused.
  if (out == nullptr || n < 6) return NCB_ERR_PARAMETER;
  // n is known to be at least 6, so the cast cannot turn a negative count into a huge size, and
  // the copy of six rows fits.
  std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double[3]));
  std::memcpy(out, kSolidLab, sizeof kSolidLab);
  return NCB_OK;
}
