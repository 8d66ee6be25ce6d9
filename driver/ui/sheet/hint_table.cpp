// The hover hints of every window template: for each, its controls (a range
// of ids) and the string of the language module that explains them. The
// hints that depend on the settings or the session's windows follow the
// table.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"

namespace {

// A closed range of control ids that share one string: {7000, 7008, 7016} gives string 7016 to
// nine controls. A single control has first equal to last.
struct Hint {
  int first, last, string;
};
// Ties a template to its hint array. The count travels along because the pointer no longer knows
// the array's length.
struct Table {
  int template_id;
  const Hint* hints;
  std::size_t count;
};

// Controls 2114 and 2124 are left out here because HintStringId answers them before it looks at
// the tables; a row for either would never be reached.
constexpr Hint k900[] = {
    {2103, 2103, 2400}, {2106, 2106, 2401}, {2109, 2109, 2402}, {2112, 2112, 2403}, {2113, 2113, 2404},
    {2118, 2118, 2406}, {2119, 2119, 2407}, {2122, 2122, 2408}, {2125, 2125, 2410}, {2126, 2126, 2411},
    {2127, 2127, 2412}, {2128, 2128, 2413}, {2129, 2129, 2414}, {2148, 2148, 2428}, {2149, 2149, 2429},
    {2150, 2150, 2430}, {2154, 2154, 2433}, {2155, 2155, 2435}, {2163, 2163, 2438}, {2846, 2846, 2941},
    {5013, 5013, 5045}, {5063, 5063, 5301}, {5064, 5064, 5302}, {5065, 5065, 5303}, {7000, 7008, 7016},
    {7018, 7018, 7016}, {7019, 7019, 7016}, {7009, 7009, 7017}, {7010, 7010, 7017}};
// Controls 2515 and 2517 are answered in code, not here. The rows need no sorting, as 7138 before
// 7133 shows, since the search goes through them one by one.
constexpr Hint k901[] = {
    {2502, 2502, 2700}, {2503, 2503, 2701}, {2504, 2504, 2702}, {2505, 2505, 2703}, {2509, 2509, 2704},
    {2510, 2510, 2704}, {2511, 2511, 2705}, {2512, 2512, 2706}, {2518, 2518, 2709}, {2519, 2519, 2710},
    {2520, 2520, 2711}, {2522, 2522, 2712}, {2523, 2523, 2712}, {2525, 2525, 2713}, {2526, 2526, 2714},
    {2527, 2527, 2715}, {2528, 2528, 2716}, {2529, 2529, 2717}, {2531, 2531, 2718}, {2532, 2532, 2719},
    {2533, 2533, 2720}, {2534, 2534, 2721}, {2536, 2536, 2722}, {2537, 2537, 2723}, {2538, 2538, 2724},
    {2539, 2539, 2725}, {2541, 2541, 2726}, {2542, 2542, 2727}, {2544, 2544, 2730}, {2545, 2545, 2731},
    {2546, 2546, 2732}, {2549, 2549, 2735}, {2550, 2550, 2736}, {2552, 2552, 2737}, {7131, 7131, 7036},
    {7132, 7132, 7041}, {7138, 7138, 7041}, {7133, 7133, 7037}, {7134, 7134, 7038}, {7135, 7135, 7039},
    {7136, 7136, 7040}, {7139, 7139, 7042}, {7141, 7141, 7042}};
// Control ids are not unique to a template: 2846 is also listed for 900 and 909, so the template
// has to be matched before the control.
constexpr Hint k902[] = {{2846, 2846, 2941}, {7062, 7062, 7064}, {7063, 7063, 7065}};
constexpr Hint k909[] = {{2800, 2800, 2930}, {2804, 2804, 2931}, {2808, 2808, 2932}, {2812, 2812, 2933},
                         {2816, 2816, 2934}, {2820, 2820, 2935}, {2824, 2824, 2936}, {2828, 2828, 2937},
                         {2832, 2832, 2938}, {2839, 2839, 2939}, {2842, 2842, 2940}, {2846, 2846, 2941},
                         {2848, 2848, 2942}};
constexpr Hint k2960[] = {{2962, 2962, 5000}, {2963, 2963, 5001}};
constexpr Hint k5010[] = {{5013, 5013, 5045}, {5014, 5014, 5046}};
// Controls 5063 to 5065 also appear under template 900 with the same strings, so a change to one
// of these hints has to be made in both arrays.
constexpr Hint k5060[] = {
    {5062, 5062, 5300}, {5063, 5063, 5301}, {5064, 5064, 5302}, {5065, 5065, 5303}, {5067, 5067, 5304},
    {5071, 5071, 5305}, {5072, 5072, 5306}, {5073, 5073, 5307}, {5074, 5074, 5308}, {5075, 5075, 5309},
    {5076, 5076, 5310}, {5077, 5077, 5311}, {5080, 5080, 5312}, {5082, 5082, 5313}, {5083, 5083, 5313},
    {5084, 5084, 5314}, {5088, 5088, 5315}, {5089, 5089, 5315}, {5090, 5090, 5316}, {5094, 5094, 5317},
    {5095, 5095, 5317}, {5096, 5096, 5318}, {5101, 5101, 5319}, {5102, 5102, 5319}, {5103, 5103, 5320},
    {5108, 5108, 5321}, {5109, 5109, 5321}, {5110, 5110, 5322}, {5115, 5115, 5323}, {5116, 5116, 5323},
    {5117, 5117, 5324}, {5122, 5122, 5325}, {5124, 5124, 5326}, {5127, 5127, 5327}, {5128, 5128, 5328},
    {5159, 5159, 5338}, {5160, 5160, 5339}, {5174, 5174, 5340}, {5175, 5175, 5340}, {5177, 5177, 5341},
    {5178, 5178, 5341}, {5180, 5180, 5342}, {5181, 5181, 5342}, {5182, 5182, 5343}, {5185, 5185, 5344},
    {5187, 5187, 5345}};
constexpr Hint k5400[] = {{5402, 5402, 5480}, {5404, 5404, 5481}, {5406, 5406, 5482}, {5408, 5408, 5483},
                          {5409, 5409, 5484}, {5410, 5410, 5485}, {5411, 5411, 5486}, {5412, 5412, 5487}};
constexpr Hint k5500[] = {{5503, 5503, 5510}};
constexpr Hint k5540[] = {{5542, 5542, 5650}, {5545, 5545, 5651}, {5547, 5547, 5652}, {5548, 5548, 5652},
                          {5551, 5551, 5653}, {5552, 5552, 5653}, {5555, 5555, 5654}, {5556, 5556, 5655},
                          {5557, 5557, 5656}, {5558, 5558, 5657}, {5562, 5562, 5658}, {5563, 5563, 5659}};
constexpr Hint k5700[] = {{5706, 5706, 5810}};
constexpr Hint k5810[] = {{5812, 5812, 5830}, {5813, 5813, 5831}, {5814, 5814, 5832}, {5815, 5815, 5833}};
// The gap between 5853 and 5863 is partly filled in code: 5855 to 5858 depend on the layout order
// word and are answered before the tables.
constexpr Hint k5850[] = {{5852, 5852, 5930}, {5853, 5853, 5931}, {5863, 5863, 5939}};
constexpr Hint k5960[] = {{5964, 5964, 6020}, {5965, 5965, 6021}, {5966, 5966, 6022}, {5967, 5967, 6023},
                          {5968, 5968, 6027}, {5969, 5969, 6024}, {5970, 5970, 6025}, {5971, 5971, 6026}};
constexpr Hint k6050[] = {{6052, 6052, 6120}, {6054, 6054, 6121}, {6056, 6056, 6122}, {6059, 6059, 6123},
                          {6060, 6060, 6123}, {6063, 6063, 6124}, {6064, 6064, 6125}};
constexpr Hint k6150[] = {{6151, 6151, 6200}, {6152, 6152, 6201}, {6153, 6153, 6202}, {6154, 6154, 6203},
                          {6155, 6155, 6204}, {6157, 6157, 6205}, {6158, 6158, 6206}, {6159, 6159, 6207},
                          {6160, 6160, 6208}, {6163, 6163, 6209}, {6164, 6164, 6210}, {6169, 6169, 6211},
                          {6170, 6170, 6212}, {6174, 6174, 6213}, {6175, 6175, 6214}, {6176, 6176, 6215},
                          {6177, 6177, 6216}, {6178, 6178, 6217}};
constexpr Hint k6230[] = {{6285, 6285, 6370}, {6293, 6293, 6371}};
// The radios 6480 to 6484 of this template are missing on purpose; their string is computed from
// the number of duplex-density entries.
constexpr Hint k6400[] = {
    {6405, 6405, 6430}, {6406, 6406, 6431}, {6407, 6407, 6431}, {6412, 6412, 6432}, {6413, 6413, 6433}};
constexpr Hint k6500[] = {{6505, 6505, 6550}, {6507, 6507, 6551}};
// An array takes effect only once it has a row here. Keep one row for each template: the search
// ends at the first row that matches, so a second row for the same template would not be read.
constexpr Table kTables[] = {
    {900, k900, std::size(k900)},    {901, k901, std::size(k901)},    {902, k902, std::size(k902)},
    {909, k909, std::size(k909)},    {2960, k2960, std::size(k2960)}, {5010, k5010, std::size(k5010)},
    {5060, k5060, std::size(k5060)}, {5400, k5400, std::size(k5400)}, {5500, k5500, std::size(k5500)},
    {5540, k5540, std::size(k5540)}, {5700, k5700, std::size(k5700)}, {5810, k5810, std::size(k5810)},
    {5850, k5850, std::size(k5850)}, {5960, k5960, std::size(k5960)}, {6050, k6050, std::size(k6050)},
    {6150, k6150, std::size(k6150)}, {6230, k6230, std::size(k6230)}, {6400, k6400, std::size(k6400)},
    {6500, k6500, std::size(k6500)}};

constexpr std::uint32_t kRollSource = 0x4000;  // source flag word at +8

// A missing session or settings object counts as not roll, which selects the ordinary hint. A
// negative source is turned away before the cast, since as an unsigned number it would become a
// huge index.
bool CurrentSourceIsRoll(CSheetSession* s) {
  if (!s || !s->settings) return false;
  CData& d = *s->settings;
  const std::int32_t source = PageSettings::CurrentSource(d);
  return source >= 0 && PageSettings::SourceFlags8(d, static_cast<std::uint32_t>(source), kRollSource);
}

// Entries of the model's duplex-density table, counted as far as the
// document-type radios reach (5).
int DuplexDensityEntries(CSheetSession* s) {
  // Counting stops at the first index that is not valid, so entries behind a gap do not count.
  // With indexes 0 and 1 valid and 2 not, the result is 2, and HintStringId then gives radio 6484
  // the string 6490 + 2 = 6492 instead of 6494.
  if (!s || !s->settings) return 0;
  int n = 0;
  while (n < 5 && s->settings->CCfgDat::IsValidIndexLoaded(cfgdat::Kind::Extension, static_cast<std::uint16_t>(n))) ++n;
  return n;
}

// Copies two bytes at offset 872 of the private record; memcpy makes no demand on the alignment of
// that address. Without a session, settings or record the word stays 0, which callers treat like
// every value other than 3.
std::uint16_t LayoutOrderWord(CSheetSession* s) {
  std::uint16_t v = 0;
  if (s && s->settings && s->settings->GetPrivateRecord()) std::memcpy(&v, s->settings->GetPrivateRecord() + 872, 2);
  return v;
}

}  // namespace

// The cases that depend on state come first and return at once, so they take precedence over the
// tables. A null session is allowed and leads to the default string of each case. A result of 0
// means the control has no hint.
int HintStringId(int template_id, int control, CSheetSession* s) {
  // Hints that follow the settings or a window of the session.
  if (template_id == 900 && control == 2114) return s && s->userColorCtl && s->userColorCtl->IsVisible() ? 2431 : 2405;
  // Template 900 and template 901 ask the same roll question but have their own strings, so the
  // pairs here and below are kept apart.
  if (template_id == 900 && control == 2124) return CurrentSourceIsRoll(s) ? 2432 : 2409;
  if (template_id == 901 && control == 2515) return CurrentSourceIsRoll(s) ? 2728 : 2707;
  if (template_id == 901 && control == 2517) return CurrentSourceIsRoll(s) ? 2729 : 2708;
  // The three controls map to three strings in a row, from one of two bases. Control 5856 gives
  // 5935 + 1 = 5936 when the order word is 3, and 5932 + 1 = 5933 otherwise.
  if (template_id == 5850 && control >= 5855 && control <= 5857)
    return (LayoutOrderWord(s) == 3 ? 5935 : 5932) + (control - 5855);
  // This control has a hint only for order word 3. For other values the 0 is final, and the tables
  // are not searched.
  if (template_id == 5850 && control == 5858) return LayoutOrderWord(s) == 3 ? 5938 : 0;
  // The document-type radios: the hint of their own number, at most the
  // number of the model's table entries past the first.
  if (template_id == 6400 && control >= 6480 && control <= 6484)
    return 6490 + std::min(control - 6480, DuplexDensityEntries(s));
  for (const Table& t : kTables) {
    if (t.template_id != template_id) continue;
    // Both ends of a range belong to it, and the first range that holds the control wins if ranges
    // overlap.
    for (std::size_t i = 0; i < t.count; ++i)
      if (control >= t.hints[i].first && control <= t.hints[i].last) return t.hints[i].string;
    // The template was found but lists no such control, so the remaining tables are not tried.
    return 0;
  }
  return 0;
}
