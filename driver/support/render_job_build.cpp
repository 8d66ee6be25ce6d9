// The render module's job description (kind 1) and image-processing
// parameters (kind 0) from a job's settings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/mode_words.h"
#include "driver/support/render_structs.h"
#include "driver/support/render_job_geometry.h"
#include "driver/support/render_job_layout.h"
#include "driver/support/render_job_settings_file.h"
#include "driver/support/util_data.h"
#include "platform/color/color_profile.h"
#include "platform/global_memory.h"
#include "platform/private_profile.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace zel::drv {

namespace {

// Bits of the job source's flags word.
constexpr std::uint32_t kSourceOwn = 0x1, kSourceForceColour = 0x80;
// Numbers of stored values. Most are read straight from the settings; the two calibration entries
// are read below a key made for the current mode.
constexpr std::uint32_t kPrintLogValue = 127, kInkTableValue = 147, kInkLevelsValue = 146, kHeadValue = 116,
                        kStatusExtension = 281, kRtInfo = 150, kHpiInfo = 156, kHighPrecision = 157,
                        kCriInfo = 158, kCalibrationFlag = 160, kCalibrationFile = 161;

// A cleared block, or null with error 2 (and none once the error is set).
template <typename T = std::uint8_t>
T* Block(BuildContext& context, std::size_t bytes) {
  // One failure stops all later blocks of the same context, so the builders can go on without a
  // check after each call; their remaining pointers simply stay null.
  if (context.error != 0) return nullptr;
  void* p = zel::GlobalAllocZeroed(bytes);
  if (!p) context.error = 2;
  return static_cast<T*>(p);
}

// An 8-bit copy of a text cut to at most max bytes at a whole character.
std::string Cut(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a character's
  // first byte. With max 3 and "ab" followed by a two-byte character, text[3] is a continuation
  // byte, n drops to 2 and "ab" is left.
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The block has the full size asked for, whatever the text's length, and its last byte stays zero,
// so the text is terminated. An empty text gives an empty string and not null.
char* TextBlock(BuildContext& context, const std::string& text, std::size_t bytes) {
  char* block = Block<char>(context, bytes);
  if (block) {
    const std::string cut = Cut(text, bytes - 1);
    std::memcpy(block, cut.data(), cut.size());
  }
  return block;
}

// A stored binary value copied into its own block; null when absent.
void* StoredCopy(CData& d, std::uint32_t number, BuildContext& context, bool size_first) {
  std::vector<std::uint8_t> bytes(4096);
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  // A value that is empty or larger than the 4096-byte buffer counts as absent.
  if (d.ReadStoredValue(number, bytes.data(), &size, 0) != 0 || size == 0 || size > bytes.size()) return nullptr;
  // With size_first the value must open with its own length: 100 stored bytes have to start with
  // the 32-bit number 100.
  if (size_first && (size < 4 || ReadField<std::uint32_t>(bytes.data(), 0) != size)) return nullptr;
  auto* block = Block(context, size);
  if (block) std::memcpy(block, bytes.data(), size);
  return block;
}

// Returns 0 for a stored zero as well as for a missing value or one that is not four bytes long; a
// caller that must tell these apart passes read.
std::uint32_t StoredWord(CData& d, std::uint32_t number, bool* read = nullptr) {
  std::uint32_t value = 0, size = sizeof value;
  const bool ok = d.ReadStoredValue(number, &value, &size, 0) == 0 && size == sizeof value;
  if (read) *read = ok;
  return ok ? value : 0;
}

// Gives 256 bytes: a count, then one byte per ink. A stored value is taken over as it is, but for
// levels only when its count equals the current ink count. With six inks and a stored count of 4,
// the levels become 6, six times 50, then zeros.
std::uint8_t* InkBlock(CData& d, BuildContext& context, std::uint32_t number, bool levels) {
  // The limit lets the count fit in the first byte and keeps the fill with 50 inside the block.
  const std::uint32_t inks = std::min<std::uint32_t>(d.GetInkCount(), 255);
  std::uint8_t stored[256] = {};
  std::uint32_t size = sizeof stored;
  const bool read = d.ReadStoredValue(number, stored, &size, 0) == 0 && size >= 1;
  auto* block = Block(context, 1 + 255);
  if (!block) return nullptr;
  if (read && (!levels || stored[0] == inks)) {
    std::memcpy(block, stored, std::min<std::size_t>(size, 256));
  } else {
    block[0] = static_cast<std::uint8_t>(inks);
    if (levels) std::memset(block + 1, 50, inks);
  }
  return block;
}

// What the builders of both structures read. Init must fill it before any of them runs. It holds
// references and plain pointers only, so the settings object, the source and the context have to
// outlive it.
struct Facts {
  Facts(CData& settings, const JobSource& job_source, BuildContext& build) :
      d(settings), source(job_source), context(build) {}
  CData& d;
  const JobSource& source;
  BuildContext& context;
  std::uint8_t* rec = nullptr;
  std::int32_t kind = 0;  // colour kind of the mode values
  ModeWords mode;
  std::uint32_t source_flags = 0, second_flags = 0;
  std::int32_t source_id = 0;
  std::uint16_t paper_index = 0;  // the output paper's record
  bool have_paper = false;
  bool w7 = false;
  CData* caller = nullptr;  // the caller's own object
};

bool Feature(Facts& f, int word, std::uint32_t mask) { return f.d.TestModelFeature(word, mask) != 0; }

// Set numbers run from 1 to 6 and select a 16-bit index in the paper's record: set 3 is read at
// offset 32. A paper or block that cannot be read, or a negative index, returns a MarginSet as
// constructed.
MarginSet MarginSetOf(CData& d, std::uint16_t paper, int set) {
  MarginSet m;
  std::int32_t index = -1;
  std::uint8_t record[56] = {};
  if (!d.CopyRecord(cfgdat::Kind::Paper, paper, record, sizeof record)) return m;
  index = ReadField<std::int16_t>(record, 28 + 2 * (set - 1));
  std::uint8_t block[16] = {};
  if (index < 0 || !d.CopyTable16Block0(static_cast<std::uint16_t>(index), block, sizeof block)) return m;
  m.left = ReadField<std::int32_t>(block, 0);
  m.top = ReadField<std::int32_t>(block, 4);
  m.right = ReadField<std::int32_t>(block, 8);
  m.bottom = ReadField<std::int32_t>(block, 12);
  return m;
}

// Collects from the settings what ComputeGeometry works on, as that gets nothing but this input.
// Sub152 later reads the same input for its margins and resolution, so FillJob keeps it.
GeometryInput GeometryOf(Facts& f) {
  CData& d = f.d;
  GeometryInput in;
  in.layout_code = d.GetLayoutCode();
  in.w7 = f.w7;
  in.feature1_40000 = Feature(f, 1, 0x40000);
  in.feature2_4 = Feature(f, 2, 0x4);
  in.resolution[0] = ReadField<std::int32_t>(f.rec, 784);
  in.resolution[1] = ReadField<std::int32_t>(f.rec, 788);
  in.extent[0] = ReadField<std::int32_t>(f.rec, 808);
  in.extent[1] = ReadField<std::int32_t>(f.rec, 812);
  for (int i = 0; i < 4; ++i) {
    in.margin[i] = ReadField<std::int32_t>(f.rec, 816 + 4 * i);
    in.edge[i] = ReadField<std::int32_t>(f.rec, 832 + 4 * i);
  }
  if (f.have_paper)
    for (int s = 1; s <= 6; ++s) in.sets[s - 1] = MarginSetOf(d, f.paper_index, s);
  in.source_variant = ReadField<std::int16_t>(f.rec, 476);
  in.margin_choice = ReadField<std::uint32_t>(f.rec, 884);
  in.layout_flags = ReadField<std::uint32_t>(f.rec, 468);
  in.edge_flags = ReadField<std::uint32_t>(f.rec, 456);
  in.source_flags = f.source_flags;
  std::uint8_t source[72] = {};
  // Init stores -1 as source_id for an index outside 0 to 65535, so the cast cannot wrap here.
  if (f.source_id >= 0 && d.CopyRecord(cfgdat::Kind::Source, static_cast<std::uint16_t>(d.GetDmSourceIndex()),
                                       source, sizeof source))
    in.max_width = ReadField<std::int32_t>(source, 48);
  in.media_200000 = d.TestPaperKindDword8(d.GetCurrentPaperKindIndex(), 0x200000) != 0;
  in.paper_size = d.GetDmPaperSize();
  in.output_paper = d.GetDmOutputPaper();
  in.paper_width = d.GetDmPaperWidth();
  std::uint32_t users = 0;
  // The qualified call takes the count from the base class CUcf itself, whereas the loop below
  // runs over the count that d reports.
  d.CUcf::GetPaperCount(&users);
  in.user_papers = static_cast<std::int32_t>(users);
  std::uint32_t n = 0;
  d.GetPaperCount(&n);
  const std::int32_t index = d.GetDmSourceIndex();
  // A paper's mask has two bits per source: source 2 tests 0x30. For an index outside 0 to 15 the
  // mask is 0, which avoids an invalid shift and marks no paper as available.
  const std::uint32_t bits = index >= 0 && index < 16 ? 3u << (2 * index) : 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint8_t paper[56] = {};
    // Unreadable papers are left out, so a position in in.papers need not equal the table index.
    if (!d.CopyRecord(cfgdat::Kind::Paper, static_cast<std::uint16_t>(i), paper, sizeof paper)) continue;
    in.papers.push_back({ReadField<std::int16_t>(paper, 0), ReadField<std::int32_t>(paper, 8),
                         (ReadField<std::uint32_t>(paper, 16) & bits) != 0});
  }
  in.exchange = (f.source.flags & kSourceOwn) && d.TestBits460(0x200);
  in.value780 = ReadField<std::uint32_t>(f.rec, 780);
  return in;
}

// The first rule that fits decides. In the last one, settings with colour 1 give 0; other settings
// do so only when the source forces it and the caller's own object has colour 1.
std::uint32_t ColourClass(Facts& f) {
  if (f.source.flags & kSourceOwn) return 7;
  if (ReadField<std::uint32_t>(f.rec, 428) & 0x400) return 2;
  if (f.d.GetDmColor() != 1 && (!(f.source.flags & kSourceForceColour) || f.caller->GetDmColor() != 1)) return 2;
  return 0;
}

// Normally the id from the settings. On a model with duplex kind 2 or 3 whose current source has
// second flag 0x40, the id of a partner source is used instead.
std::uint32_t SourceId(Facts& f) {
  CData& d = f.d;
  std::uint32_t id = static_cast<std::uint16_t>(d.GetDmDefaultSource());
  if (!(d.ModelSupportsDuplexKind(2) || d.ModelSupportsDuplexKind(3)) || !(f.second_flags & 0x40)) return id;
  const std::uint32_t want = d.GetDuplexKind3Variant() == 1 ? 0x2000 : 0x10;
  std::uint32_t n = 0;
  d.GetSourceCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t first = 0, second = 0;
    std::int32_t sid = 0;
    const auto k = static_cast<std::uint16_t>(i);
    if (!d.GetTable72Dword8(k, &first) || !d.GetTable72Dword12(k, &second) || !d.GetTable72Word0(k, &sid)) continue;
    // The partner must carry the wanted bit and agree with the current source in bit 0x400000. The
    // first match wins; without one the settings' own id is returned.
    if ((second & want) && ((first & 0x400000) == (f.source_flags & 0x400000))) return static_cast<std::uint32_t>(sid);
  }
  return id;
}

std::uint32_t PaperFlags(Facts& f) {
  std::uint32_t flags = 0;
  if (f.have_paper) f.d.GetPaper56Dword20(f.paper_index, &flags);
  return flags;
}

// Builds the word in steps that test and clear bits set by earlier ones, so their order is part of
// the result.
std::uint32_t JobClass(Facts& f) {
  const std::uint32_t r = PaperFlags(f);
  const std::uint32_t m = f.mode.first_byte & 0x1;
  const std::uint32_t s = ReadField<std::uint32_t>(f.rec, 428);
  const std::uint32_t f2 = f.mode.flags2;
  std::uint32_t v = (r & 0x8) || (s & 0x1) ? 1 : 0;
  // With second flag 0x20 a 1 stays 1, while a 0 becomes 1 only if the mode's low bit is clear.
  if (f.second_flags & 0x20) v = v == 1 ? 1 : 1 - m;
  // Mode flag 0x800 goes before 0x1000. With v at 0, the first gives 2 and the second 0; with
  // neither, bit 0x2 comes from the settings.
  std::uint32_t w = (f2 & 0x800) ? v + 2 : (f2 & 0x1000) ? v : ((s & 2) | v);
  if (s & 0x4) w |= 0x4;
  if ((r & 0x800) || (f.second_flags & 0x200)) w &= ~0x4u;
  // Makes bit 0x2 the opposite of bit 0x4, so bit 0x4 must have its final value by now.
  if (f2 & 0x10000) w = (w & 0x4) ? (w & ~0x2u) : (w | 0x2);
  if (f.mode.flags & 0x1000) w |= 0x400;
  if (Feature(f, 1, 0x10000000) && (f2 & 0x10000000) && (f.source.flags & kSourceForceColour)) w |= 0x8;
  // Bit 0x400 without 0x800 adds 0x30, 0x800 without 0x400 adds 0x50; both together, or 0x200
  // alone, add just 0x10.
  if (Feature(f, 2, 0x400) && (s & 0xE00)) {
    w |= 0x10;
    if ((s & 0x400) && !(s & 0x800)) w |= 0x20;
    if ((s & 0x800) && !(s & 0x400)) w |= 0x40;
  }
  if (Feature(f, 2, 0x8000) && f.kind == 2) {
    w |= 0x80;
    if (f.d.Get396() == 2) w |= 0x200;
  }
  if (f.context.job_flags & kJobConverted) w |= 0x100;
  if (Feature(f, 3, 0x8000) && f.d.GetDmColor() == 1 && (f.mode.flags & 0x8000) && (f.second_flags & 0x8000))
    w |= 0x1000;
  return w;
}

// A data file without a path, a missing or empty entry and a failed read all count as no command,
// so the job is still built, only without flag 0x800000.
bool HasPrePrintCommand(CData& d) {
  char16_t path[260] = {};
  if (!d.GetDataFilePath(path, 260)) return false;
  try {
    const auto value = zel::ReadProfileString(zel::PathFromU16(path), "ModelDependentCommand", "PrePrintJS0");
    return value && !value->empty();
  } catch (...) {
    return false;
  }
}

// Collects the job's flags from the record, the mode, the source and the model. Several rules look
// at bits already set in w, so moving one can change the outcome. FillJob still adjusts bit 0x10
// afterwards.
std::uint32_t JobFlags(Facts& f) {
  CData& d = f.d;
  const std::uint32_t layout = ReadField<std::uint32_t>(f.rec, 468);
  const std::uint32_t edge = ReadField<std::uint32_t>(f.rec, 456);
  const std::uint32_t edge3 = ReadField<std::uint32_t>(f.rec, 472);
  const std::uint32_t src = f.source.flags;
  // With w7 the bit needs both 0x1 and 0x100 in the layout word; otherwise 0x1 is enough.
  std::uint32_t one = f.w7 ? ((layout & 0x101) == 0x101 ? 1 : 0) : (layout & 0x1);
  // Second flag 0x1 replaces the layout bit instead of adding to it.
  std::uint32_t w = (f.second_flags & 0x1) ? 0x4000200 : one;
  if (layout & 0x8) w |= 0x400;
  if (edge & 0x4) w |= 0x10010;
  // Tests bits set just above. A layout of 0x108 gives 0x400 and 0x200, together 0x600; with 0x20
  // added it gives 0xC00.
  if ((w & (0x1 | 0x400)) && (layout & 0x100)) w |= (layout & 0x20) ? 0x800 : 0x200;
  if (edge3 & 0x1) {
    if (!d.TestPaperKindDword12(d.GetCurrentPaperKindIndex(), 0x4)) w |= 0x20;
    if ((edge3 & 0x4) && (src & 0x10)) w |= 0x80000;
  }
  if (layout & 0x2) w |= 0x40;
  if (src & 0x400) w |= 0x2;
  if (src & 0x200) w |= 0x8000202;
  if (d.TestBits460(0x1)) w |= 0x4;
  if (ReadField<std::uint32_t>(f.rec, 288) & 0x1) w |= 0x8;
  if (ReadField<std::uint32_t>(f.rec, 884) & 0x2) w |= 0x10;
  if (Feature(f, 1, 0x1000) || (!(layout & 0x1) && (edge & 0x10)) || ReadField<std::int16_t>(f.rec, 872) < 0)
    w |= 0x200;
  if (ReadField<std::uint32_t>(f.rec, 428) & 0x8) w |= 0x80;
  if (!(src & 0x1000) && d.IsDuplexOn()) {
    if (d.TestBitsDmDuplexFlags(0x4 | 0x20)) {
      w |= 0x400200;
    } else {
      w |= (src & 0x4) ? 0x5200 : 0x1200;
      // Swaps 0x4000 for 0x2000, so 0x5200 becomes 0x3200. The next rule needs 0x4000 and
      // therefore no longer applies.
      if ((src & 0x2) && (w & 0x4000)) w = (w & ~0x4000u) | 0x2000;
    }
    // From 0x5200 this leaves 0x1000 and adds 0xA000, which makes 0xB000.
    if ((src & 0x8) && (w & 0x4200) == 0x4200) w = (w & ~0x4200u) | 0xA000;
  }
  // Any one of four cases is enough: the settings' colour with a mode flag, a combination of
  // settings words, the source's own value, or the caller's colour when the source forces it.
  const bool mono = (d.GetDmColor() == 1 && (f.mode.flags3 & 0x4)) ||
                    (d.TestBits460(0x1000) && d.Get344() == 2 && (d.Get352() == 4 || d.Get352() == 7)) ||
                    ((src & kSourceOwn) && (src & kSourceForceColour) && f.source.value88 == 1) ||
                    ((src & kSourceForceColour) && !(src & kSourceOwn) && f.caller->GetDmColor() == 1);
  w |= mono ? 0x80040000u : 0x80000000u;
  bool print_log = false;
  // Without either model feature the mode decides. Otherwise a stored value does, and only 1 means
  // on; if none can be read, feature 0x2000000 is the default, the same rule as in
  // CPrintLogInfo::Fill.
  if (!Feature(f, 1, 0x1000000) && !Feature(f, 1, 0x2000000)) {
    print_log = (f.mode.flags2 & 0x4000000) != 0;
  } else {
    bool read = false;
    const std::uint32_t v = StoredWord(d, kPrintLogValue, &read);
    print_log = read ? v == 1 : Feature(f, 1, 0x2000000);
  }
  if (print_log) w |= 0x200000;
  const bool second_log_off = !(d.Get370() & 0x2);
  // The second half depends on the model: without the feature the mode's flag counts, with it a
  // cleared bit 0x2 in the settings word.
  if ((Feature(f, 1, 0x4000000) && (ReadField<std::uint32_t>(f.rec, 428) & 0x100)) ||
      (!Feature(f, 3, 0x400 | 0x800) ? (f.mode.flags & 0x1) != 0 : second_log_off))
    w |= 0x1000000;
  // Mode flag 0x20000 turns the bit on outright, and 0x10000 alone keeps it off. Only with neither
  // does the settings word count, and then only on a model with the feature.
  if ((f.mode.flags & 0x20000) ||
      (!(f.mode.flags & 0x10000) && Feature(f, 2, 0x8 | 0x10) && (d.Get348() & 0x1)))
    w |= 0x2000000;
  if (HasPrePrintCommand(d)) w |= 0x800000;
  return w;
}

// The sub-record at 136: null when the mode gives it no flags.
JobSubRecord136* Sub136(Facts& f) {
  CData& d = f.d;
  const std::uint16_t version = f.context.sub136_version;
  if (version != 1 && version != 2) return nullptr;
  std::uint32_t flags = f.mode.sub_flags;
  // Tested before bits are masked off below, so a record can still go out with flags 0.
  if (flags == 0) return nullptr;
  if (!d.TestBits460(0x8)) flags &= ~0x8u;
  // On these models 0x201 survives only if the duplex flag test holds and the variant is not 1.
  if ((d.ModelSupportsDuplexKind(2) || d.ModelSupportsDuplexKind(3)) &&
      (!d.TestBitsDmDuplexFlags(0x4 | 0x20) || d.GetDuplexKind3Variant() == 1))
    flags &= ~0x201u;
  auto* s = Block<JobSubRecord136>(f.context, sizeof(JobSubRecord136));
  if (!s) return nullptr;
  s->version = static_cast<std::int16_t>(version);
  s->flags = flags;
  // Turns a percentage offset into 1024ths: 0 gives 1024, -50 gives 512, and 10 gives 1126 after
  // the division drops the fraction.
  s->scale = static_cast<std::uint32_t>(((ReadField<std::int16_t>(f.rec, 372) + 100) * 1024) / 100);
  for (int i = 0; i < 4; ++i) s->values12[i] = ReadField<std::int16_t>(f.rec, 374 + 2 * static_cast<std::size_t>(i));
  s->value20 = ReadField<std::uint32_t>(f.rec, 356);
  s->value24 = ReadField<std::int16_t>(f.rec, 382);
  s->value26 =
      Feature(f, 2, 0x20 | 0x40) ? static_cast<std::int16_t>(d.Get348() & 0x2) : ReadField<std::int16_t>(f.rec, 384);
  // With the feature, the low 16 bits of a stored word take the place of the record's field; a
  // missing word gives 0.
  s->value28 =
      Feature(f, 2, 0x4000) ? static_cast<std::int16_t>(StoredWord(d, kRtInfo)) : ReadField<std::int16_t>(f.rec, 386);
  s->value30 = ReadField<std::int16_t>(f.rec, 388);
  return s;
}

JobSubRecord144* Sub144(Facts& f) {
  if (f.context.sub144_version != 1 || !Feature(f, 1, 0x4000)) return nullptr;
  auto* s = Block<JobSubRecord144>(f.context, sizeof(JobSubRecord144));
  if (!s) return nullptr;
  s->version = 1;
  std::uint32_t mask = 0;
  std::uint8_t table[16] = {};
  f.d.GetKeyMask(&mask);
  f.d.GetInkSummary(table);
  std::vector<std::uint8_t> channels;
  // Collects the codes in ascending bit order: mask 0x5 yields table[0], then table[2]. At most 16
  // can come together, which is the size of the block they go into.
  for (int bit = 0; bit < 16; ++bit)
    if (mask & (1u << bit)) channels.push_back(table[bit]);
  s->channels = Block(f.context, 16);
  if (s->channels) {
    std::memcpy(s->channels, channels.data(), channels.size());
    // Set only with the block in place, so a null pointer never comes with a count.
    s->channel_count = static_cast<std::int32_t>(channels.size());
  }
  // Cut here to one byte less than the block, so TextBlock does not shorten the text again and the
  // stored length matches it.
  const std::string t40 = Cut(f.source.text40 ? f.source.text40 : "", 62);
  const std::string t56 = Cut(f.source.text56 ? f.source.text56 : "", 126);
  s->text40 = TextBlock(f.context, t40, 63);
  if (s->text40) s->text40_length = static_cast<std::int32_t>(t40.size());
  s->text56 = TextBlock(f.context, t56, 127);
  if (s->text56) s->text56_length = static_cast<std::int32_t>(t56.size());
  return s;
}

// Expresses the chosen margins as a difference from margin set 3, which GeometryOf stored at index
// 2, and reduces both image sizes to match.
JobSubRecord152* Sub152(Facts& f, const Geometry& g, const GeometryInput& in) {
  const std::uint32_t want = f.w7 ? 0x40000 : 0x400000;
  if (f.context.sub152_version != 1 || !(f.source_flags & want)) return nullptr;
  auto* s = Block<JobSubRecord152>(f.context, sizeof(JobSubRecord152));
  if (!s) return nullptr;
  const MarginSet& r = g.r;
  const MarginSet& base = in.sets[2];
  // Widened to 64 bits before the subtraction, as two 32-bit margins can differ by more than 32
  // bits hold.
  const std::int32_t dl = Px(std::int64_t{r.left} - base.left, in.resolution[0]);
  const std::int32_t dt = Px(std::int64_t{r.top} - base.top, in.resolution[1]);
  // dx covers the left and right differences together: 10 and 5 pixels make 15, so an image width
  // of 1000 is given as 985.
  const std::int32_t dx = dl + Px(std::int64_t{r.right} - base.right, in.resolution[0]);
  const std::int32_t dy = dt + Px(std::int64_t{r.bottom} - base.bottom, in.resolution[1]);
  s->version = 1;
  s->values[0] = dl;
  s->values[1] = dt;
  s->values[2] = g.first_image[0] - dx;
  s->values[3] = g.first_image[1] - dy;
  s->values[4] = g.second_image[0] - dx;
  s->values[5] = g.second_image[1] - dy;
  return s;
}

JobSubRecord168* Sub168(Facts& f) {
  if (f.context.sub168_version != 1 || f.d.GetInkCount() == 0) return nullptr;
  auto* s = Block<JobSubRecord168>(f.context, sizeof(JobSubRecord168));
  if (!s) return nullptr;
  s->model_version = f.context.model_version;
  s->ink_bytes = InkBlock(f.d, f.context, kInkTableValue, false);
  return s;
}

JobPathsBlock* PathsBlock(Facts& f) {
  // Only a converted job with a known file gets this record.
  if (f.context.sub192_version != 1 || !(f.context.job_flags & kJobConverted) || !f.context.converted_file)
    return nullptr;
  auto* s = Block<JobPathsBlock>(f.context, sizeof(JobPathsBlock));
  if (!s) return nullptr;
  s->version = 1;
  UtilCommon::CUtilData util(&f.d);
  char16_t module[260] = {};
  util.GetConversionModulePath(module, 260);
  s->conversion_module = TextBlock(f.context, zel::ToUtf8(module), 520);
  s->converted_file = TextBlock(f.context, zel::ToUtf8(f.context.converted_file), 520);
  // Recorded in the context rather than in the job; none of the early returns above sets it.
  f.context.job_flags |= kJobPathsFilled;
  return s;
}

// Fills the cleared description. The geometry comes first because the image sizes, the final state
// of flag 0x10 and Sub152 depend on it.
void FillJob(Facts& f, JobDescription* job) {
  CData& d = f.d;
  job->version = static_cast<std::int16_t>(f.context.job_version);
  job->colour_class = ColourClass(f);
  job->mode_value0 = f.mode.value0;
  job->mode_value1 = f.mode.value1;
  job->resolution[0] = ReadField<std::uint32_t>(f.rec, 784);
  job->resolution[1] = ReadField<std::uint32_t>(f.rec, 788);
  // A mode resolution of 0 or less is replaced by the job's own, separately for each axis.
  for (int i = 0; i < 2; ++i)
    job->mode_resolution[i] =
        f.mode.resolution[i] > 0 ? static_cast<std::uint32_t>(f.mode.resolution[i]) : job->resolution[i];
  const GeometryInput in = GeometryOf(f);
  const Geometry g = ComputeGeometry(in);
  for (int i = 0; i < 2; ++i) {
    job->paper_extent[i] = g.paper_extent[i];
    job->first_image[i] = g.first_image[i];
    job->second_image[i] = g.second_image[i];
  }
  job->value780 = g.value52;
  job->top_offset = g.top_offset;
  job->paper_id = g.paper_id;
  job->left120 = g.left120;
  job->media_type = d.GetDmMediaType();
  job->pass_kind = (f.mode.flags2 & 0x4000) ? 2 : 1;
  job->copies = static_cast<std::uint32_t>(d.GetDmCopies());
  job->job_class = JobClass(f);
  job->job_flags = JobFlags(f);
  job->source_id = SourceId(f);
  job->minus_one = -1;
  job->value760 = ReadField<std::uint32_t>(f.rec, 760);

  // Two-sided feeds: the second image grows by the margin difference.
  if (d.IsDuplexOn() && d.TestBitsDmDuplexFlags(0x4 | 0x20) && Feature(f, 3, 0x4000)) {
    // The amount is the distance between the two margin excesses, whichever is larger: 120 over an
    // edge of 20 and 60 over an edge of 20 give 100 and 40, so 60 is added.
    job->second_image[1] += std::abs((in.margin[3] - in.edge[3]) - (in.margin[1] - in.edge[1]));
    job->job_flags |= 0x10;
  }
  // Drops bit 0x10 when both images have the same size, unless 0x10000 is set too. This must
  // follow the growth above, which can make the sizes differ.
  if (!(job->job_flags & 0x10000) && job->first_image[0] == job->second_image[0] &&
      job->first_image[1] == job->second_image[1])
    job->job_flags &= ~0x10u;

  if (f.context.sub112_version == 1) {
    job->sub112 = Block<JobSubRecord112>(f.context, sizeof(JobSubRecord112));
    if (job->sub112) {
      job->sub112->version = 1;
      job->sub112->kind = 1;
    }
  }
  // An empty text leaves the pointer null, where TextBlock alone would give an empty string.
  if (f.source.text && f.source.text[0]) job->text = TextBlock(f.context, f.source.text, 260);
  job->sub136 = Sub136(f);
  job->sub144 = Sub144(f);
  job->sub152 = Sub152(f, g, in);
  job->sub168 = Sub168(f);
  job->profile_folder = TextBlock(f.context, zel::color::ColorDirectory().string(), 520);
  job->paths = PathsBlock(f);
  job->status_extension = StoredCopy(d, kStatusExtension, f.context, true);
}

// The processing block: "CW:", the class byte, a channel byte per channel
// and 0xFE per block, 0xFF after the last, cut at 32 bytes.
std::uint8_t* ProcessingBlock(Facts& f) {
  CData& d = f.d;
  const std::uint32_t n = d.GetInkCount();
  // The block is made only for models with the feature and for 1 to 32 inks.
  if (!Feature(f, 4, 0x100) || n < 1 || n > 32) return nullptr;
  auto* block = Block(f.context, 32);
  if (!block) return nullptr;
  std::uint32_t model_class = 0;
  d.GetModelByte(78, &model_class);
  const std::uint8_t class_byte = model_class == 4 ? 2 : model_class == 6 ? 3 : model_class == 7 ? 4 : 1;
  std::uint8_t head[112] = {};
  std::uint32_t size = sizeof head;
  // The stored record counts only with its exact length of 112 bytes and a first word of 1;
  // otherwise each channel byte is "2".
  const bool stored = d.ReadStoredValue(kHeadValue, head, &size, 0) == 0 && size == sizeof head &&
                      ReadField<std::uint32_t>(head, 0) == 1;
  const int blocks = Feature(f, 1, 0x2000) ? 2 : 1;
  const bool every = Feature(f, 4, 0x4000) && (f.mode.flags2 & 0x400000);
  std::vector<std::uint8_t> bytes;
  for (int b = 0; b < blocks; ++b) {
    bytes.insert(bytes.end(), {'C', 'W', ':', class_byte});
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint8_t channel = '2';
      // Channel bytes lie four apart, from offset 8 or from 72. Counted from 72, channel 10 would
      // be at 112, the end of the record, so it and later ones keep the default.
      const std::size_t at = (b == 1 || every ? 72 : 8) + 4 * std::size_t{j};
      if (stored && at < sizeof head) channel = head[at];  // channels past the record keep "2"
      bytes.push_back(channel);
    }
    bytes.push_back(0xFE);
  }
  bytes.push_back(0xFF);
  // Eight channels in two blocks take 13 bytes each, 27 with the end mark; the rest of the 32
  // stays zero.
  std::memcpy(block, bytes.data(), std::min<std::size_t>(bytes.size(), 32));
  return block;
}

// The calibration file named for the current mode below the printer's
// identification: its 8-bit path when the entry's flag is 1 and the file
// exists.
char* CalibrationFile(Facts& f) {
  CData& d = f.d;
  if (!(f.source.flags & kSourceOwn) || !Feature(f, 2, 0x20000) || d.GetDmColor() != 2 ||
      !(StoredWord(d, kCriInfo) & 0x3))
    return nullptr;
  char16_t serial[260] = {};
  if (!d.ReadStoredValue159(serial)) return nullptr;
  char number[16];
  // The mode index is padded to six digits: mode 7 is looked up below the serial text as 000007.
  std::snprintf(number, sizeof number, "%06u", static_cast<unsigned>(d.GetCurrentModeIndex()));
  const std::u16string key = std::u16string(serial) + u"\\" + zel::ToUtf16(number);
  std::uint32_t flag = 0, size = sizeof flag;
  if (d.Reg().ReadNamedValue(key.c_str(), nullptr, kCalibrationFlag, &flag, &size, 0) != 0 || flag != 1)
    return nullptr;
  char16_t path[261] = {};
  // The size is in bytes and covers 260 characters; the array has one more, so the path stays
  // terminated even when the value fills it.
  size = 520;
  if (d.Reg().ReadNamedValue(key.c_str(), nullptr, kCalibrationFile, path, &size, 0) != 0 || !path[0]) return nullptr;
  std::error_code ec;
  // The form with an error code returns false for an unreachable path instead of throwing, so such
  // a file counts as absent.
  if (!std::filesystem::is_regular_file(zel::PathFromU16(path), ec)) return nullptr;
  return TextBlock(f.context, zel::ToUtf8(path), 520);
}

void FillImage(Facts& f, ImageParameters* p) {
  CData& d = f.d;
  p->version = f.context.image_version;
  p->colour_processing_class = static_cast<std::uint32_t>(d.GetColourModeClass());
  const std::int32_t colour = d.Get340();
  p->colour_mode_class = colour == 0 ? 0 : colour == 1 ? 2 : colour == 2 ? 3 : 1;
  // Otherwise the six adjustments keep the zeros of the cleared block. The fields are signed
  // 16-bit values and are widened with their sign: -5 becomes 0xFFFFFFFB.
  if (d.GetDmColor() == 2 && !d.IsPhotoSubMode())
    for (int i = 0; i < 6; ++i)
      p->adjustments[i] =
          static_cast<std::uint32_t>(ReadField<std::int16_t>(f.rec, 372 + 2 * static_cast<std::size_t>(i)));
  p->value350 = d.SelectValidValue(1, 0, 0);
  p->processing = ProcessingBlock(f);
  char16_t registered[260] = {};
  if (d.GetStoredPathB(registered) && registered[0])
    p->registered_file = TextBlock(f.context, zel::ToUtf8(registered), 520);
  p->ink_bytes = InkBlock(d, f.context, kInkLevelsValue, true);
  // The three extra pointers below are filled for version 3 alone and stay null in versions 1 and
  // 2.
  if (p->version != 3) return;
  if (Feature(f, 2, 0x10000) && (StoredWord(d, kHpiInfo) & 0x3)) p->extra72 = StoredCopy(d, kHighPrecision, f.context, false);
  p->extra80 = CalibrationFile(f);
  if (f.context.model_version == 1 && Feature(f, 2, 0x8000) && f.kind == 2) {
    // Ten 32-bit values: the model version, then the nine signed words at offsets 372 to 388.
    auto* values = Block<std::int32_t>(f.context, 40);
    if (values) {
      values[0] = f.context.model_version;
      for (int i = 0; i < 9; ++i) values[1 + i] = ReadField<std::int16_t>(f.rec, 372 + 2 * static_cast<std::size_t>(i));
      p->extra88 = values;
    }
  }
}

// Must run right after Facts is constructed. The colour kind is worked out before the mode is
// read, because ReadModeWords takes it as an argument.
void Init(Facts& f) {
  CData& d = f.d;
  f.rec = d.CDevMode::GetRecord();
  f.w7 = Feature(f, 7, 0x200);
  const std::int32_t colour = d.Get340();
  // Kind 2 needs both the model feature and colour word 2; without them it is 1 for colour 2 and 0
  // for the rest.
  f.kind = (Feature(f, 2, 0x8000) && colour == 2) ? 2 : d.GetDmColor() == 2 ? 1 : 0;
  ReadModeWords(d, d.GetCurrentModeIndex(), f.kind, &f.mode);
  const std::int32_t index = d.GetDmSourceIndex();
  if (index >= 0 && index <= 0xFFFF) {
    d.GetTable72Dword8(static_cast<std::uint16_t>(index), &f.source_flags);
    d.GetTable72Dword12(static_cast<std::uint16_t>(index), &f.second_flags);
    d.GetTable72Word0(static_cast<std::uint16_t>(index), &f.source_id);
  } else {
    f.source_id = -1;
  }
  // The output paper: the first entry with its id from the current source,
  // else the last entry.
  std::uint32_t n = 0;
  d.GetPaperCount(&n);
  const std::uint32_t bits = index >= 0 && index < 16 ? 3u << (2 * index) : 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    std::uint32_t mask = 0;
    const auto k = static_cast<std::uint16_t>(i);
    if (d.GetPaper56Word0(k, &id) && id == static_cast<std::int32_t>(d.GetDmOutputPaper()) && d.GetPaper56Dword16(k, &mask) && (mask & bits)) {
      f.paper_index = k;
      f.have_paper = true;
      break;
    }
  }
  if (!f.have_paper && n > 0) {
    // With five papers this is index 4; a count above 65536 is limited so that the index still
    // fits 16 bits. have_paper therefore stays false only when there are no papers.
    f.paper_index = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0x10000) - 1);
    f.have_paper = true;
  }
  // The caller's object may differ from d, which is the one the settings file step returned; the
  // colour rules look at both.
  f.caller = f.context.caller_settings ? f.context.caller_settings : f.source.settings;
}

}  // namespace

JobDescription* CreateJobDescription(const JobSource& source, BuildContext& context) {
  // Has to come first: the check below and the sub-record builders read the versions it stores in
  // the context.
  ReadRenderVersions(*source.settings, context);
  if (context.job_version < 1 || context.job_version > 10) {
    context.error = 1;
    return nullptr;
  }
  auto* job = Block<JobDescription>(context, sizeof(JobDescription));
  if (!job) return nullptr;
  CData* used = nullptr;
  try {
    used = RunSettingsFileStep(source, context, 0);
    Facts f(*used, source, context);
    Init(f);
    FillJob(f, job);
  } catch (...) {
    // Memory ran out outside the blocks: nothing half-built is handed out.
    EndSettingsFileStep(source, context, used);
    DestroyJobDescription(job);
    context.error = 2;
    return nullptr;
  }
  // Ended only now, since the facts refer to the settings object the step returned.
  EndSettingsFileStep(source, context, used);
  // A block that could not be had leaves a null field and error 2 in the context while the
  // description is still returned, so a caller must look at the error as well.
  return job;
}

// Follows the same order as CreateJobDescription, with step number 2 for the settings file and
// versions 1 to 3.
ImageParameters* CreateImageParameters(const JobSource& source, BuildContext& context) {
  ReadRenderVersions(*source.settings, context);
  if (context.image_version < 1 || context.image_version > 3) {
    context.error = 1;
    return nullptr;
  }
  auto* params = Block<ImageParameters>(context, sizeof(ImageParameters));
  if (!params) return nullptr;
  CData* used = nullptr;
  try {
    used = RunSettingsFileStep(source, context, 2);
    Facts f(*used, source, context);
    Init(f);
    FillImage(f, params);
  } catch (...) {
    EndSettingsFileStep(source, context, used);
    DestroyImageParameters(params);
    context.error = 2;
    return nullptr;
  }
  EndSettingsFileStep(source, context, used);
  return params;
}

// Splits a 16-byte model block into eight 16-bit versions. The block starts cleared, so if nothing
// is copied the versions are 0, which both create functions refuse with error 1.
void ReadRenderVersions(CData& settings, BuildContext& context) {
  std::uint8_t block[16] = {};
  settings.CopyModelBlock104(block, sizeof block);
  context.job_version = ReadField<std::uint16_t>(block, 0);
  context.image_version = ReadField<std::uint16_t>(block, 2);
  context.sub112_version = ReadField<std::uint16_t>(block, 4);
  context.sub136_version = ReadField<std::uint16_t>(block, 6);
  context.sub144_version = ReadField<std::uint16_t>(block, 8);
  context.sub152_version = ReadField<std::uint16_t>(block, 10);
  context.sub168_version = ReadField<std::uint16_t>(block, 12);
  context.sub192_version = ReadField<std::uint16_t>(block, 14);
  std::int32_t model = 0;
  settings.GetModelShort66(&model);
  context.model_version = model;
}

}  // namespace zel::drv
