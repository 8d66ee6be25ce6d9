#include "printdata/rasterwriter/setup_data/qm8200_setup.h"

#include <string>

namespace zel::rstr {
namespace {

class Writer {
 public:
  void U8(unsigned v) { b_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8(v >> 8 & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void S32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Bytes(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  void Header(unsigned version) {
    U16(1);
    U16(2);
    for (char c : std::string("QM-8200 ")) U8(static_cast<unsigned char>(c));
    U16(0);
    U16(version);
  }
  std::vector<std::uint8_t>& Data() { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

constexpr unsigned kTableVersion = 3;
constexpr unsigned kBase = 1440;
constexpr unsigned kPitch = 4;       // raster lines (720 per inch) between nozzles
constexpr unsigned kNozzles = 180;   // per colour row
constexpr unsigned kColours = 10;
// Caller colour numbers (black 0, cyan 1, magenta 2, yellow 3, light cyan 4,
// light magenta 5, and the gray inks of the gray jobs: gray 7, light gray 11,
// light-light gray 14, photo gray 15) and their printer codes.
constexpr std::uint8_t kNumbers[kColours] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
constexpr std::uint8_t kCodes[kColours] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x20, 0x30, 0x40};
constexpr std::int32_t kHeadStart = -720;
// Raster lines above the first and below the last printed line, per
// sub-mode (job kinds 0, 2 and 3). The print server's open-ended pages
// (kind 3) bring their own bleed round the paper (its print area is 14
// source rows taller above and below), so every line they hand over is
// printed.
constexpr std::int32_t kTopMargin[3] = {12, 12, 0};
constexpr std::int32_t kBottomMargin[3] = {12, 12, 0};
constexpr unsigned kSubModeMask = 0x0D;  // job kinds 0, 2 and 3
constexpr unsigned kSubModes = 3;
constexpr unsigned kKind2SubMode = 1;

// Weave of one pass count V: feed D coprime with the pitch, V x D nozzles in
// use, so every raster line is met by V passes whose horizontal pass numbers
// (pass index div pitch, mod V) differ.
struct Weave {
  unsigned passes;
  unsigned feed;
  unsigned nozzles;
  std::uint32_t pattern;
  std::int32_t Budget() const { return static_cast<std::int32_t>(kPitch * (nozzles - 1) + 1); }
};
constexpr Weave kWeaves[] = {{1, 179, 179, 1001}, {2, 89, 178, 1002}, {4, 45, 180, 1004}, {8, 21, 168, 1008}};

const Weave& WeaveOf(unsigned passes) {
  for (const Weave& w : kWeaves)
    if (w.passes == passes) return w;
  return kWeaves[0];
}

std::vector<std::uint8_t> Head() {
  Writer w;
  w.Header(kTableVersion);
  w.U16(kBase);
  w.S32(0);
  w.U16(1);                                 // nozzle groups
  w.U16(kColours);                          // nozzle rows
  w.U16(kPitch * (kNozzles - 1) * kBase / 720);  // head span in base units
  w.U16(kPitch * (kNozzles - 1) * kBase / 720);
  w.U16(0);  // no optional lists
  w.U32(512);
  w.U32(257);
  w.U32(258);
  w.U16(kNozzles);
  for (unsigned i = 0; i < kColours; ++i) w.U16(i * 96);  // rows side by side, 1/15 inch apart
  return std::move(w.Data());
}

std::vector<std::uint8_t> Colours() {
  Writer w;
  w.Header(kTableVersion);
  w.U16(kColours);
  for (std::uint8_t n : kNumbers) w.U8(n);
  for (std::uint8_t c : kCodes) w.U8(c);
  return std::move(w.Data());
}

template <typename Entry>
std::vector<std::uint8_t> ModeTable(unsigned prefix_value, bool with_prefix, Entry entry) {
  Writer w;
  w.Header(kTableVersion);
  if (with_prefix) w.U32(prefix_value);
  const auto& modes = Qm8200Modes();
  w.U16(static_cast<unsigned>(modes.size()));
  std::vector<std::vector<std::uint8_t>> entries;
  for (const auto& m : modes) {
    w.U8(m.number);
    entries.push_back(entry(m));
  }
  for (const auto& e : entries) w.U32(static_cast<std::uint32_t>(e.size()));
  for (const auto& e : entries) w.Bytes(e);
  return std::move(w.Data());
}

std::vector<std::uint8_t> PrintModes() {
  return ModeTable(513, true, [](const Qm8200Mode& m) {
    Writer w;
    w.U16(m.horizontal_resolution);
    w.U16(m.vertical_resolution);
    w.U16(m.bits_per_dot);
    w.U16(1);  // pass period
    w.U16(m.passes);
    w.U32(0);
    w.U16(1);  // one pass kind: no masking
    w.U16(kColours);
    w.U16(kSubModeMask);
    w.U16(1);  // slot 0 pattern only
    w.U16(0);  // order length
    w.U16(0);  // pass kind flags
    w.U16(0);
    for (unsigned s = 0; s < kSubModes; ++s) w.S32(kHeadStart);
    for (unsigned s = 0; s < kSubModes; ++s) w.U8(0);
    for (unsigned s = 0; s < kSubModes; ++s) w.S32(kTopMargin[s]);
    for (unsigned s = 0; s < kSubModes; ++s) w.S32(kBottomMargin[s]);
    for (unsigned s = 0; s < kSubModes; ++s) w.U16(s == kKind2SubMode ? m.features : 0);
    for (std::uint8_t c : kCodes) w.U8(c);
    for (unsigned i = 0; i < kColours; ++i) w.U16(i * m.row_step);  // nozzle-row positions
    w.U16(0);                                          // colour order of the one pass kind
    for (unsigned s = 0; s < kSubModes; ++s) w.U32(WeaveOf(m.passes).pattern);
    return std::move(w.Data());
  });
}

std::vector<std::uint8_t> CommandParameters() {
  return ModeTable(0, false, [](const Qm8200Mode& m) {
    Writer w;
    // The budget also holds the lines between the first and last nozzle rows.
    for (unsigned s = 0; s < kSubModes; ++s)
      w.S32(WeaveOf(m.passes).Budget() + static_cast<std::int32_t>((kColours - 1) * m.row_step));
    w.U8(m.bits_per_dot == 2 ? 0x10 : 0x00);  // dot size: variable dots
    w.U8(m.passes > 1 ? 0x01 : 0x00);         // print method
    w.U8(static_cast<std::uint8_t>(m.threshold));
    const std::vector<std::uint8_t> init = {0x01, static_cast<std::uint8_t>(m.passes), 0x00, 0x00};
    w.U16(static_cast<unsigned>(init.size()));
    w.U16(kBase);
    w.U16(m.horizontal_resolution);
    w.U16(m.vertical_resolution);
    w.U16(m.horizontal_resolution / m.split);
    w.U16(m.long_form ? 0x0004 : 0x0000);
    w.Bytes(init);
    return std::move(w.Data());
  });
}

std::vector<std::uint8_t> Record(unsigned kind, std::int32_t first, std::int32_t last, const Weave& weave) {
  Writer w;
  w.U16(kind);
  w.S32(first);
  w.S32(last);
  const unsigned g = kPitch * weave.passes;
  w.U16(1);  // one feed per cycle
  w.U16(g);
  w.U16(0);
  w.U16(0);
  w.U16(weave.feed);
  w.U16(0);
  w.U16(weave.nozzles);
  for (unsigned i = 0; i < g; ++i) w.U16((i / kPitch) % weave.passes);
  return std::move(w.Data());
}

std::vector<std::uint8_t> PassPatterns() {
  Writer w;
  w.Header(kTableVersion);
  w.U16(static_cast<unsigned>(std::size(kWeaves)));
  std::vector<std::vector<std::uint8_t>> patterns;
  for (const Weave& weave : kWeaves) {
    Writer p;
    p.U16(kPitch);
    p.U16(0);
    p.U32(3);
    p.U16(0);
    p.U16(0);
    p.U16(0x8000);  // planning queries allowed
    p.U16(0);
    p.U16(0);
    p.U16(0);
    // Start, main and end records; the start's first line counts from the
    // origin one head (pitch x nozzles in use) above the page.
    p.Bytes(Record(0, static_cast<std::int32_t>(weave.feed), 0, weave));
    p.Bytes(Record(1, 0, 0, weave));
    p.Bytes(Record(2, -1, 0, weave));
    patterns.push_back(std::move(p.Data()));
    w.U32(weave.pattern);
  }
  for (const auto& p : patterns) w.U32(static_cast<std::uint32_t>(p.size()));
  for (const auto& p : patterns) w.Bytes(p);
  return std::move(w.Data());
}

}  // namespace

const std::vector<Qm8200Mode>& Qm8200Modes() {
  static const std::vector<Qm8200Mode> modes = {
      {1, 720, 720, 2, 2, 2, 3, false, 0x0004, 0},  {2, 1440, 720, 4, 4, 2, 3, false, 0x0004, 0},
      {11, 720, 720, 1, 1, 2, 3, false, 0, 0},      {12, 720, 720, 2, 2, 2, 3, false, 0, 0},
      {14, 720, 720, 4, 4, 2, 3, false, 0, 0},      {18, 720, 720, 8, 8, 2, 3, false, 0, 0},
      {21, 1440, 720, 1, 1, 2, 3, false, 0, 0},     {22, 1440, 720, 2, 2, 2, 3, false, 0, 0},
      {24, 1440, 720, 4, 4, 2, 3, false, 0, 0},     {28, 1440, 720, 8, 8, 2, 3, false, 0, 0},
      {31, 720, 720, 2, 1, 1, -2, false, 0, 0},     {32, 1440, 720, 4, 4, 2, 2, true, 0, 0},
      {33, 1440, 720, 8, 2, 2, 0, false, 0, 0},     {34, 720, 720, 4, 4, 2, 3, false, 0, 3},
  };
  return modes;
}

std::map<std::uint32_t, std::vector<std::uint8_t>> Qm8200SetupResources() {
  return {{256, Head()}, {257, Colours()}, {258, CommandParameters()}, {512, PrintModes()}, {513, PassPatterns()}};
}

}  // namespace zel::rstr
