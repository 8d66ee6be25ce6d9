// The line-oriented text form of a LUT resource: one section per tag.
#include "calibration/calibbuilder/lutresource/vrd_text_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibbuilder/lutresource/vrd_resource.h"

// Cuts the line up in place by writing a zero over each separator, so the slots point into the
// caller's buffer. Runs of separators count as one, and fields beyond limit are counted but not
// stored: "10,20 30" with limit 2 fills two slots and returns 3. Callers therefore test for a
// result below the number they need, and unused slots stay null.
int SplitFields(char* line, char** slots, int limit) {
  for (int i = 0; i < limit; ++i) slots[i] = nullptr;
  int count = 0;
  bool in_field = false;
  for (char* p = line; *p != '\0'; ++p) {
    if (*p == '\t' || *p == '\n' || *p == ' ' || *p == ',') {
      *p = '\0';
      in_field = false;
    } else if (!in_field) {
      in_field = true;
      if (count < limit) slots[count] = p;
      ++count;
    }
  }
  return count;
}

namespace {

// Longest piece of a line read at once. The rest of a longer line comes back from the following
// Next call as if it were a line of its own.
constexpr int kLineLimit = 1022;
constexpr int kMaxFields = 100;
// Upper bound for the values in one multi-axis table, 16777216. Four outputs over 33 nodes on four
// axes need 4743684 and pass; 64 nodes on each axis need 67108864 and are refused.
constexpr std::int64_t kMaxTableEntries = std::int64_t{1} << 24;

// Lines of the file, one at a time, without their line end.
class LineReader {
 public:
  // The stream is borrowed: ReadTextForm opens and closes it.
  explicit LineReader(std::FILE* f) : f_(f) {}
  bool Next() {
    if (std::fgets(buf_, kLineLimit + 1, f_) == nullptr) return false;
    std::size_t n = std::strlen(buf_);
    while (n > 0 && (buf_[n - 1] == '\n' || buf_[n - 1] == '\r')) buf_[--n] = '\0';
    return true;
  }
  // The buffer is reused, so whatever points into it, tokens and slots included, holds only until
  // the next call of Next. It is writable because SplitFields puts zeros into it.
  char* Line() { return buf_; }

 private:
  std::FILE* f_;
  char buf_[kLineLimit + 2] = {};
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Packs four characters with the first in the lowest byte, so "clut" becomes 0x74756C63. It reads
// four characters without looking for an end, so the caller must make sure they are there.
std::uint32_t SigOf(const char* s) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[i])) << (8 * i);
  return v;
}

// The blank- or tab-separated tokens of a keyword line.
std::vector<std::string_view> Tokens(const char* line) {
  // Unlike SplitFields this leaves the line intact and does not split at commas, so a fraction
  // written as "0,4360" stays one token for ParseFraction. The views point into the line and die
  // with it.
  std::vector<std::string_view> out;
  const char* p = line;
  while (*p != '\0') {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    out.emplace_back(start, static_cast<std::size_t>(p - start));
  }
  return out;
}

// A signed decimal at the start of text; 0 when there is none.
std::int64_t ParseInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Capping at 2^40 after each digit keeps the next multiplication by ten inside 64 bits,
    // however many digits the text has. Parsing stops at the first other character, so "12abc"
    // gives 12.
    if (v > (std::int64_t{1} << 40)) v = std::int64_t{1} << 40;
  }
  return negative ? -v : v;
}
std::int64_t ParseInt(const char* text) { return text == nullptr ? 0 : ParseInt(std::string_view(text)); }

// A decimal fraction; a comma counts as the decimal point.
float ParseFraction(std::string_view text) {
  std::string s(text);
  for (char& c : s) if (c == ',') c = '.';
  // std::from_chars does not accept a leading plus sign. It also ignores the locale, which is why
  // the comma is turned into a point by hand above.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  float v = 0.0f;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0.0f;
}

// A keyword line that lacks its value reads as 0, the same as one whose value is not a number.
std::int64_t Value(const std::vector<std::string_view>& t, std::size_t i) {
  return i < t.size() ? ParseInt(t[i]) : 0;
}

// Element e of field i, or 0 when the field is shorter.
std::uint32_t Get(const TagData& t, int i, std::int64_t e) {
  // Lets the writers run over counts taken from the tag itself without checking each one against
  // the real field sizes; what is not there prints as 0.
  if (i >= t.GetFieldCount() || e < 0 || e >= t.GetElementCount(i)) return 0;
  return t.GetValue(i, static_cast<int>(e));
}
// Returns false when the field has no element e, and writes nothing then. Some readers give up on
// that, others ignore it. The value is cut to 32 bits, so -3 is passed on as 4294967293.
bool Set(TagData& t, int i, std::int64_t e, std::int64_t v) {
  if (i >= t.GetFieldCount() || e < 0 || e >= t.GetElementCount(i)) return false;
  t.SetValue(i, static_cast<int>(e), static_cast<std::uint32_t>(v));
  return true;
}

// Stops at the first character that is not a digit, so "5100" gives 5100 and characters without a
// leading digit give 0. ReadDuty and WriteDuty choose their layout by this number.
int VersionOf(const RsrcHeader& h) {
  const char* c = h.GetVersionCharacters();
  int v = 0;
  for (int i = 0; i < 4 && c[i] >= '0' && c[i] <= '9'; ++i) v = v * 10 + (c[i] - '0');
  return v;
}

// The reverse of SigOf: the lowest byte comes out as the first character.
std::string SigText(std::uint32_t s) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((s >> (8 * i)) & 0xFF);
  return out;
}

// The name goes behind a semicolon for human readers only. ReadFixed takes the number before it,
// so a change here does not affect reading.
const char* ResourceTypeName(int n) {
  switch (n) {
    case 1: return "PHOTO";
    case 2: return "BASE";
    case 3: return "E-PHOTO";
    case 4: return "E-RGB";
    case 5: return "CUSTOMIZE";
    case 6: return "E-PHOTO_CONVERSION";
    case 7: return "MATRIX";
    case 8: return "ABWP";
    case 9: return "COPY";
    case 10: return "SOURCE";
    case 11: return "Lab";
    case 128: return "CMYK_LUT";
    default: return "unknown";
  }
}

std::string ChannelName(const COutputTypeInfo& info, int out_type, int code) {
  const std::string ink = info.InkNameByCode(code);
  const int rgb = info.OutputTypeCodeByName("RGB");
  // The test against -1 keeps a missing RGB type from matching an out_type that is itself -1.
  if (rgb != -1 && out_type == rgb) {
    if (ink == "C") return "Red";
    if (ink == "M") return "Green";
    if (ink == "Y") return "Blue";
  }
  if (ink == "R" || ink == "V") return info.SymbolByInkCode(code);
  return ink;
}

int ChannelCode(const COutputTypeInfo& info, const char* name) {
  // 255 is stored as the channel code when there is no name at all.
  if (name == nullptr) return 255;
  const std::string n(name);
  if (n == "Red" || n == "Violet") return info.InkCodeByName(info.InkNameBySymbol(n));
  return info.InkCodeByName(n);
}

// Both conversions round to the nearest whole number by adding a half and cutting off. A duty can
// shift on its way through the text: 127 is written as 50 percent and read back as 128, which is
// written as 50 again.
int Percent(std::uint32_t d) { return static_cast<int>(d * 100.0 / 255.0 + 0.5); }
std::int64_t DutyFromPercent(std::int64_t p) { return static_cast<std::int64_t>(static_cast<double>(p) * 255.0 / 100.0 + 0.5); }

// What the section functions share during one WriteTextForm or ReadTextForm call. It only refers
// to the resource, the stream and the type information, so it must not outlive that call.
struct Ctx {
  VrdResource& r;
  std::FILE* f;
  const COutputTypeInfo& info;
};

// ---- writers ----

void Row(std::FILE* f, const std::vector<std::uint32_t>& values) {
  // An empty list still gives a line end. The readers count lines, so a row without values has to
  // take up its line too.
  for (std::size_t i = 0; i < values.size(); ++i) std::fprintf(f, i == 0 ? "%u" : "\t%u", values[i]);
  std::fputc('\n', f);
}

void WriteOutType(Ctx& c, int type) {
  // The readers use the second token only, so the name after the semicolon is a remark.
  std::fprintf(c.f, "OutType\t%d\t;%s\n", type, c.info.OutputTypeNameByCode(type).c_str());
}

void WriteInputNames(std::FILE* f, int in_dim) {
  if (in_dim == 3) {
    std::fputs("R\tG\tB", f);
  } else if (in_dim == 4) {
    std::fputs("C\tM\tY\tK", f);
  } else {
    for (int k = 0; k < in_dim; ++k) std::fprintf(f, k == 0 ? "Ch%d" : "\tCh%d", k + 1);
  }
}

// Fields of a multi-axis table: grid counts, channel codes, nodes, table.
struct GridFields {
  // Tag field numbers, which differ between the tags sharing this layout. Fields 1, 2 and 3 hold
  // the input count, output count and output type in all of them and are not listed here.
  int grid, codes, nodes, table;
};

// Writes a row of node counts, one row of nodes for each axis, a title line, and then one row for
// each grid point with its node values followed by its outputs. ReadGridBlock depends on exactly
// this order.
void WriteGridBlock(Ctx& c, const TagData& t, GridFields g) {
  const int in_dim = static_cast<int>(Get(t, 1, 0));
  const int out_dim = static_cast<int>(Get(t, 2, 0));
  const int out_type = static_cast<int>(Get(t, 3, 0));
  std::vector<std::uint32_t> counts;
  for (int k = 0; k < in_dim; ++k) counts.push_back(Get(t, g.grid, k));
  Row(c.f, counts);
  std::int64_t base = 0;
  std::vector<std::int64_t> starts;
  for (int k = 0; k < in_dim; ++k) {
    // The nodes of all axes lie end to end in one field. With counts 3 and 2 the axes start at 0
    // and 3, and node 1 of the second axis is element 4.
    starts.push_back(base);
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t i = 0; i < counts[static_cast<std::size_t>(k)]; ++i) nodes.push_back(Get(t, g.nodes, base + i));
    Row(c.f, nodes);
    base += counts[static_cast<std::size_t>(k)];
  }
  WriteInputNames(c.f, in_dim);
  for (int j = 0; j < out_dim; ++j)
    std::fprintf(c.f, "\t%s", ChannelName(c.info, out_type, static_cast<int>(Get(t, g.codes, j))).c_str());
  std::fputc('\n', c.f);
  if (in_dim == 0) return;
  // The loop below writes a row before it tests for the end, so a grid without points has to leave
  // here.
  for (std::uint32_t n : counts) if (n == 0) return;
  std::vector<std::uint32_t> counter(static_cast<std::size_t>(in_dim), 0);
  std::vector<std::uint32_t> row;
  for (std::int64_t r = 0;; ++r) {
    row.clear();
    for (int k = 0; k < in_dim; ++k) row.push_back(Get(t, g.nodes, starts[static_cast<std::size_t>(k)] + counter[static_cast<std::size_t>(k)]));
    for (int j = 0; j < out_dim; ++j) row.push_back(Get(t, g.table, r * out_dim + j));
    Row(c.f, row);
    int k = in_dim - 1;
    // Counts like an odometer with the last axis running fastest: counts 2 and 3 give (0,0),
    // (0,1), (0,2), (1,0), (1,1), (1,2). This matches the table, where point r starts at element r
    // * out_dim. When the first axis wraps as well, k falls to -1 and all points are written.
    for (; k >= 0; --k) {
      if (++counter[static_cast<std::size_t>(k)] < counts[static_cast<std::size_t>(k)]) break;
      counter[static_cast<std::size_t>(k)] = 0;
    }
    if (k < 0) return;
  }
}

void WriteClut(Ctx& c, const TagData& t) {
  std::fprintf(c.f, "InDim\t%u\nOutDim\t%u\n", Get(t, 1, 0), Get(t, 2, 0));
  WriteOutType(c, static_cast<int>(Get(t, 3, 0)));
  std::fputs("LUT\n", c.f);
  WriteGridBlock(c, t, {4, 5, 6, 7});
}

void WriteGrayHead(Ctx& c, const TagData& t) {
  std::fprintf(c.f, "InDim\t%u\nOutDim\t%u\n", Get(t, 1, 0), Get(t, 2, 0));
  WriteOutType(c, static_cast<int>(Get(t, 3, 0)));
  // These three values occupy fields 5 to 7, which is why the gray tables keep their codes, nodes
  // and values in higher fields than WriteClut does.
  std::fprintf(c.f, "Gamma\t%u\nBits\t%u\nMax\t%u\nLUT\n", Get(t, 5, 0), Get(t, 6, 0), Get(t, 7, 0));
}

void WriteEgry(Ctx& c, const TagData& t) {
  WriteGrayHead(c, t);
  WriteGridBlock(c, t, {4, 9, 10, 11});
}

void WriteAbwp(Ctx& c, const TagData& t) {
  WriteGrayHead(c, t);
  const int out_dim = static_cast<int>(Get(t, 2, 0));
  const int out_type = static_cast<int>(Get(t, 3, 0));
  // This table has a single axis, so element 0 of field 4 is the only node count and one node
  // column is written whatever InDim says.
  const std::uint32_t g = Get(t, 4, 0);
  std::fprintf(c.f, "%u\n", g);
  std::vector<std::uint32_t> row;
  for (std::uint32_t i = 0; i < g; ++i) row.push_back(Get(t, 10, i));
  Row(c.f, row);
  std::fputs("Ch1", c.f);
  for (int j = 0; j < out_dim; ++j)
    std::fprintf(c.f, "\t%s", ChannelName(c.info, out_type, static_cast<int>(Get(t, 9, j))).c_str());
  std::fputc('\n', c.f);
  for (std::uint32_t i = 0; i < g; ++i) {
    row.clear();
    row.push_back(Get(t, 10, i));
    for (int j = 0; j < out_dim; ++j) row.push_back(Get(t, 11, std::int64_t{i} * out_dim + j));
    Row(c.f, row);
  }
}

void WriteMono(Ctx& c, const TagData& t) {
  const int in_dim = static_cast<int>(Get(t, 1, 0));
  const int out_dim = static_cast<int>(Get(t, 2, 0));
  std::fprintf(c.f, "InDim\t%d\nOutDim\t%d\n", in_dim, out_dim);
  WriteOutType(c, static_cast<int>(Get(t, 3, 0)));
  const std::uint32_t g = Get(t, 4, 0);
  std::fprintf(c.f, "LUT\n%u\n", g);
  std::vector<std::uint32_t> row;
  // All inputs share this one node list, so the loop below combines it with itself and writes g to
  // the power of in_dim rows.
  for (std::uint32_t i = 0; i < g; ++i) row.push_back(Get(t, 5, i));
  Row(c.f, row);
  std::fputs("Ch1\tK\n", c.f);
  if (in_dim == 0 || g == 0) return;
  std::vector<std::uint32_t> counter(static_cast<std::size_t>(in_dim), 0);
  for (std::int64_t r = 0;; ++r) {
    row.clear();
    for (int k = 0; k < in_dim; ++k) row.push_back(Get(t, 5, counter[static_cast<std::size_t>(k)]));
    for (int j = 0; j < out_dim; ++j) row.push_back(Get(t, 6, r * out_dim + j));
    Row(c.f, row);
    int k = in_dim - 1;
    for (; k >= 0; --k) {
      if (++counter[static_cast<std::size_t>(k)] < g) break;
      counter[static_cast<std::size_t>(k)] = 0;
    }
    if (k < 0) return;
  }
}

void WriteGammaConversion(Ctx& c, const TagData& t) {
  const int n = t.GetElementCount(3);
  std::fprintf(c.f, "InDim\t%u\nOutDim\t%u\nData\t%d\n", Get(t, 1, 0), Get(t, 2, 0), n);
  // The first column is just the running number. ReadGammaConversion goes by the order of the
  // lines and takes the second column.
  for (int i = 0; i < n; ++i) std::fprintf(c.f, "%d\t%u\n", i, t.GetValue(3, i));
}

std::string ToneName(int i) {
  static const char* const kNames[] = {"Newtral", "Warm", "Cool", "Sepia"};
  // The index starts at 0 and the printed number at 1, so the first name beyond the list is
  // "Tone5". ReadTone skips these titles.
  return i < 4 ? kNames[i] : "Tone" + std::to_string(i + 1);
}

void WriteTone(Ctx& c, const TagData& t) {
  const int out_dim = static_cast<int>(Get(t, 1, 0));
  const int out_type = static_cast<int>(Get(t, 2, 0));
  const int steps = static_cast<int>(Get(t, 3, 0));
  std::fprintf(c.f, "OutDim\t%d\n", out_dim);
  WriteOutType(c, out_type);
  std::fprintf(c.f, "Count\t%d\nUnitOfRate\t%u\n", steps, Get(t, 4, 0));
  static const char* const kLimits[] = {"C_Max", "C_Min", "M_Max", "M_Min", "Y_Max", "Y_Min"};
  // The values are signed 16-bit numbers held in unsigned elements; without the cast, -10 would be
  // printed as 65526.
  for (int i = 0; i < 6; ++i) std::fprintf(c.f, "%s\t%d\n", kLimits[i], static_cast<std::int16_t>(Get(t, 6, i)));
  std::fputs("Tone", c.f);
  for (int i = 0; i < steps; ++i) std::fprintf(c.f, "\t%s", ToneName(i).c_str());
  std::fputc('\n', c.f);
  for (int j = 0; j < out_dim; ++j) {
    std::fputs(ChannelName(c.info, out_type, static_cast<int>(Get(t, 5, j))).c_str(), c.f);
    for (int i = 0; i < steps; ++i)
      std::fprintf(c.f, "\t%d", static_cast<std::int16_t>(Get(t, 7, std::int64_t{j} * steps + i)));
    std::fputc('\n', c.f);
  }
  std::fputs("Rate\tMax\tMin", c.f);
  for (int i = 0; i < steps; ++i) std::fprintf(c.f, "\t%s", ToneName(i).c_str());
  std::fputc('\n', c.f);
  for (int j = 0; j < out_dim; ++j) {
    std::fputs(ChannelName(c.info, out_type, static_cast<int>(Get(t, 5, j))).c_str(), c.f);
    // A rate row holds two more values than a tone row, the maximum and minimum ahead of the
    // steps. With 4 steps, channel 1 therefore starts at element 6 of field 8, but at element 4 of
    // field 7.
    for (int i = 0; i < steps + 2; ++i)
      std::fprintf(c.f, "\t%d", static_cast<std::int16_t>(Get(t, 8, std::int64_t{j} * (steps + 2) + i)));
    std::fputc('\n', c.f);
  }
}

void WriteDuty(Ctx& c, const TagData& t) {
  // Below version 5100 the duties have fixed places and names, and a line's place is its index in
  // field 4. From 5100 on, field 2 gives the number of channels and field 3 the code that names
  // each one.
  if (VersionOf(*c.r.GetHeader()) < 5100) {
    const int n = static_cast<int>(c.info.OldDutyTags().size());
    // The last entry of the old tag list is not written.
    for (int i = 0; i + 1 < n; ++i) {
      if (i == 6)
        std::fprintf(c.f, "Dy(Lk)_Duty\t%d\n", Percent(Get(t, 4, 6)));
      else
        std::fprintf(c.f, "%s\t%d\n", c.info.OldDutyTagText(i).c_str(), Percent(Get(t, 4, i)));
    }
    return;
  }
  WriteOutType(c, static_cast<int>(Get(t, 1, 0)));
  const int n = static_cast<int>(Get(t, 2, 0));
  std::fprintf(c.f, "InkDutyChan\t%d\n", n);
  for (int i = 0; i < n; ++i)
    std::fprintf(c.f, "%s\t%d\n", c.info.DutyTagNameByCode(static_cast<int>(Get(t, 3, i))).c_str(),
                 Percent(Get(t, 4, i)));
}

void WriteColorSpace(Ctx& c, const TagData& t) {
  static const char* const kRows[] = {"rXYZ", "gXYZ", "bXYZ"};
  for (int row = 0; row < 3; ++row) {
    std::string line = kRows[row];
    for (int k = 0; k < 3; ++k) {
      const int e = static_cast<std::int16_t>(Get(t, 1, row * 3 + k));
      // 8192 stands for 1.0. The value is rounded to four decimals, away from zero at a half,
      // before it is printed: 3572 gives 4360.35, then 4360, and prints as 0.4360. ReadColorSpace
      // turns that back into 3572.
      const double scaled = e * 10000.0 / 8192.0 + (e >= 0 ? 0.5 : -0.5);
      const int n = static_cast<int>(scaled);
      char buf[64];
      std::snprintf(buf, sizeof buf, "\t%.4f", static_cast<double>(static_cast<float>(n) / 10000.0f));
      // snprintf uses the decimal mark of the current locale; the file always gets a point.
      for (char* p = buf; *p != '\0'; ++p) if (*p == ',') *p = '.';
      line += buf;
    }
    line += '\n';
    std::fputs(line.c_str(), c.f);
  }
}

void WriteSigned8(Ctx& c, const TagData& t, std::initializer_list<const char*> keys) {
  // The place of a key in the list is its element in field 1, and the lists in ReadSection must
  // keep the same order. The 8-bit cast restores the sign, so 246 prints as -10.
  int i = 0;
  for (const char* k : keys) std::fprintf(c.f, "%s\t%d\n", k, static_cast<std::int8_t>(Get(t, 1, i++)));
}

// ---- readers ----

class SectionReader {
 public:
  // Shares the LineReader with ReadTextForm, so lines used up here are gone for the caller, which
  // carries on after the section.
  SectionReader(Ctx& c, LineReader& lines) : c_(c), lines_(lines) {}
  // The next body line's tokens; false at the section's end.
  bool NextKeywordLine(std::vector<std::string_view>* tokens) {
    if (!lines_.Next()) return false;
    *tokens = Tokens(lines_.Line());
    // A blank line ends a section, which is why WriteTextForm puts one in front of each heading.
    // Without it the next heading would be taken for an unknown keyword and fail the section.
    return !tokens->empty();
  }
  // The next line split into fields, or -1 at the end of the file.
  int NextRow(int limit) {
    if (!lines_.Next()) return -1;
    // The limit must not exceed kMaxFields, the size of slots_. Callers check their widths for
    // this before they ask for a row.
    return SplitFields(lines_.Line(), slots_, limit);
  }
  void SkipLine() { (void)lines_.Next(); }
  char* Slot(int i) const { return slots_[i]; }
  Ctx& c() { return c_; }

 private:
  Ctx& c_;
  LineReader& lines_;
  char* slots_[kMaxFields] = {};
};

// Inputs and outputs of a grid point stand side by side in one row, so together they have to fit
// the 100 slots.
bool DimsFit(const TagData& t) { return Get(t, 1, 0) + Get(t, 2, 0) <= kMaxFields; }

// A multi-axis "LUT" block.
bool ReadGridBlock(SectionReader& s, TagData& t, GridFields g) {
  const int in_dim = static_cast<int>(Get(t, 1, 0));
  const int out_dim = static_cast<int>(Get(t, 2, 0));
  if (!DimsFit(t)) return false;
  if (s.NextRow(in_dim) < in_dim) return false;
  // Starts from the outputs, so the product is the number of table values rather than grid points:
  // 3 outputs over 17 nodes on three axes make 14739. Testing after each factor keeps it far from
  // overflowing, as no factor exceeds 100.
  std::int64_t product = out_dim;
  std::vector<int> counts;
  for (int k = 0; k < in_dim; ++k) {
    const std::int64_t n = ParseInt(s.Slot(k));
    if (n < 0 || n > kMaxFields) return false;
    counts.push_back(static_cast<int>(n));
    product *= n;
    if (product > kMaxTableEntries) return false;
  }
  for (int k = 0; k < in_dim; ++k) {
    if (!Set(t, g.grid, k, counts[static_cast<std::size_t>(k)])) return false;
  }
  // Runs after the new node counts are stored, because the sizes of the node and table fields
  // depend on them. The table must then have exactly the expected size before a value is written.
  t.UpdateFieldCount(g.nodes, 0);
  t.UpdateFieldCount(g.table, 0);
  if (in_dim > 0 && t.GetElementCount(g.table) != product) return false;
  std::int64_t base = 0;
  for (int k = 0; k < in_dim; ++k) {
    const int n = counts[static_cast<std::size_t>(k)];
    if (s.NextRow(n) < n) return false;
    for (int i = 0; i < n; ++i)
      if (!Set(t, g.nodes, base + i, ParseInt(s.Slot(i)))) return false;
    base += n;
  }
  const int width = in_dim + out_dim;
  // This is the title line. Its first in_dim names are passed over, and the names behind them give
  // the channel codes.
  if (s.NextRow(width) < width) return false;
  for (int j = 0; j < out_dim; ++j)
    if (!Set(t, g.codes, j, ChannelCode(s.c().info, s.Slot(in_dim + j)))) return false;
  if (in_dim == 0) return true;
  std::int64_t points = 1;
  for (int n : counts) points *= n;
  for (std::int64_t r = 0; r < points; ++r) {
    if (s.NextRow(width) < width) return false;
    // Only the output columns are stored. The node columns are not compared with the grid, so a
    // row's position alone decides its grid point and the rows must keep the writer's order.
    for (int j = 0; j < out_dim; ++j)
      if (!Set(t, g.table, r * out_dim + j, ParseInt(s.Slot(in_dim + j)))) return false;
  }
  return true;
}

// The keyword lines of a colour look-up table or enhanced gray table.
int ReadTableSection(SectionReader& s, TagData& t, GridFields g, bool gray) {
  std::vector<std::string_view> tk;
  // An unknown keyword fails the section but reading goes on to its end, whereas a bad size or a
  // short row returns at once. Both give 0, and ReadTextForm then stops.
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    const std::int64_t v = Value(tk, 1);
    if (k == "InDim") {
      Set(t, 1, 0, v);
      if (!DimsFit(t)) return 0;
      // The sizes of these fields follow from the input count. InDim and OutDim therefore have to
      // come before LUT, which fills them.
      t.UpdateFieldCount(g.grid, 0);
      t.UpdateFieldCount(g.nodes, 0);
      t.UpdateFieldCount(g.table, 0);
    } else if (k == "OutDim") {
      Set(t, 2, 0, v);
      if (!DimsFit(t)) return 0;
      t.UpdateFieldCount(g.codes, 0);
      t.UpdateFieldCount(g.table, 0);
    } else if (k == "OutType") {
      Set(t, 3, 0, v);
    } else if (gray && k == "Gamma") {
      Set(t, 5, 0, v);
    } else if (gray && k == "Bits") {
      Set(t, 6, 0, v);
    } else if (gray && k == "Max") {
      Set(t, 7, 0, v);
    } else if (k == "LUT") {
      if (!ReadGridBlock(s, t, g)) return 0;
    } else {
      failed = true;
    }
  }
  return failed ? 0 : 1;
}

int ReadAbwp(SectionReader& s, TagData& t) {
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    const std::int64_t v = Value(tk, 1);
    if (k == "InDim") {
      Set(t, 1, 0, v);
      if (!DimsFit(t)) return 0;
      t.UpdateFieldCount(4, 0);
      t.UpdateFieldCount(10, 0);
      t.UpdateFieldCount(11, 0);
    } else if (k == "OutDim") {
      Set(t, 2, 0, v);
      if (!DimsFit(t)) return 0;
      t.UpdateFieldCount(9, 0);
      t.UpdateFieldCount(11, 0);
    } else if (k == "OutType") {
      Set(t, 3, 0, v);
    } else if (k == "Gamma") {
      Set(t, 5, 0, v);
    } else if (k == "Bits") {
      Set(t, 6, 0, v);
    } else if (k == "Max") {
      Set(t, 7, 0, v);
    } else if (k == "LUT") {
      const int out_dim = static_cast<int>(Get(t, 2, 0));
      if (s.NextRow(1) < 1) return 0;
      const std::int64_t g = ParseInt(s.Slot(0));
      // The count is limited to 100 because all nodes stand in one row of slots.
      if (g < 0 || g > kMaxFields || !Set(t, 4, 0, g)) return 0;
      t.UpdateFieldCount(10, 0);
      t.UpdateFieldCount(11, 0);
      // Checked once here, so the results of Set for nodes and values can be ignored below. With 3
      // nodes and 2 outputs, field 11 needs 6 elements.
      if (t.GetElementCount(10) < g || t.GetElementCount(11) < g * out_dim) return 0;
      if (s.NextRow(static_cast<int>(g)) < g) return 0;
      for (int i = 0; i < g; ++i) Set(t, 10, i, ParseInt(s.Slot(i)));
      const int width = 1 + out_dim;
      if (width > kMaxFields || s.NextRow(width) < width) return 0;
      for (int j = 0; j < out_dim; ++j)
        if (!Set(t, 9, j, ChannelCode(s.c().info, s.Slot(1 + j)))) return 0;
      for (std::int64_t r = 0; r < g; ++r) {
        if (s.NextRow(width) < width) return 0;
        for (int j = 0; j < out_dim; ++j) Set(t, 11, r * out_dim + j, ParseInt(s.Slot(1 + j)));
      }
    } else {
      failed = true;
    }
  }
  return failed ? 0 : 1;
}

int ReadMono(SectionReader& s, TagData& t) {
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    // These lines are accepted but not stored: the tag keeps the dimensions and type it was
    // created with.
    if (k == "InDim" || k == "OutDim" || k == "OutType") continue;
    if (k != "LUT") {
      failed = true;
      continue;
    }
    const int out_dim = static_cast<int>(Get(t, 2, 0));
    if (s.NextRow(1) < 1) return 0;
    const std::int64_t g = ParseInt(s.Slot(0));
    if (g < 0 || g > kMaxFields || !Set(t, 4, 0, g)) return 0;
    t.UpdateFieldCount(5, 0);
    t.UpdateFieldCount(6, 0);
    if (t.GetElementCount(5) < g || t.GetElementCount(6) < g) return 0;
    if (s.NextRow(static_cast<int>(g)) < g) return 0;
    for (int i = 0; i < g; ++i) Set(t, 5, i, ParseInt(s.Slot(i)));
    // Passes over the title line. A limit of 0 stores no field, so this fails only at the end of
    // the file.
    if (s.NextRow(0) < 0) return 0;
    const int width = out_dim + 1;
    if (width > kMaxFields) return 0;
    for (std::int64_t r = 0; r < g; ++r) {
      if (s.NextRow(width) < width) return 0;
      // Takes one value per row, from the last column needed: with one output the row has two
      // fields and slot 1 is stored.
      Set(t, 6, r, ParseInt(s.Slot(out_dim)));
    }
  }
  return failed ? 0 : 1;
}

int ReadGammaConversion(SectionReader& s, TagData& t) {
  std::vector<std::string_view> tk;
  bool failed = false;
  // The number of lines expected after "Data" comes from the tag and not from the file, so a
  // shorter list fails and the count printed behind the keyword is not looked at.
  const int n = t.GetElementCount(3);
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    if (k == "InDim" || k == "OutDim") continue;
    if (k != "Data") {
      failed = true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (s.NextRow(2) < 2) return 0;
      t.SetValue(3, i, static_cast<std::uint32_t>(ParseInt(s.Slot(1))));
    }
  }
  return failed ? 0 : 1;
}

int ReadTone(SectionReader& s, TagData& t) {
  std::vector<std::string_view> tk;
  bool failed = false;
  static const char* const kLimits[] = {"C_Max", "C_Min", "M_Max", "M_Min", "Y_Max", "Y_Min"};
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    const std::int64_t v = Value(tk, 1);
    // Read afresh for each line, as OutDim and Count change them. Both have to stand before Tone
    // and Rate, which size their rows by them.
    const int out_dim = static_cast<int>(Get(t, 1, 0));
    const int steps = static_cast<int>(Get(t, 3, 0));
    int limit = -1;
    for (int i = 0; i < 6; ++i) if (k == kLimits[i]) limit = i;
    if (k == "OutDim") {
      Set(t, 1, 0, v);
      t.UpdateFieldCount(5, 0);
      t.UpdateFieldCount(7, 0);
      t.UpdateFieldCount(8, 0);
    } else if (k == "OutType") {
      Set(t, 2, 0, v);
    } else if (k == "Count") {
      Set(t, 3, 0, v);
      // The widest row is that of Rate, with the channel name, the maximum, the minimum and the
      // steps, so 97 steps just fit the 100 slots.
      if (Get(t, 3, 0) + 3 > kMaxFields) return 0;
      t.UpdateFieldCount(7, 0);
      t.UpdateFieldCount(8, 0);
    } else if (k == "UnitOfRate") {
      Set(t, 4, 0, v);
    } else if (limit >= 0) {
      Set(t, 6, limit, v);
    } else if (k == "Tone") {
      if (t.GetElementCount(5) < out_dim || t.GetElementCount(7) < std::int64_t{out_dim} * steps) return 0;
      for (int j = 0; j < out_dim; ++j) {
        if (s.NextRow(steps + 1) < steps + 1) return 0;
        // The channel codes are taken from the Tone rows only; the names in the Rate rows are
        // skipped.
        Set(t, 5, j, ChannelCode(s.c().info, s.Slot(0)));
        for (int i = 0; i < steps; ++i) Set(t, 7, std::int64_t{j} * steps + i, ParseInt(s.Slot(1 + i)));
      }
    } else if (k == "Rate") {
      if (t.GetElementCount(8) < std::int64_t{out_dim} * (steps + 2)) return 0;
      for (int j = 0; j < out_dim; ++j) {
        if (s.NextRow(steps + 3) < steps + 3) return 0;
        for (int i = 0; i < steps + 2; ++i)
          Set(t, 8, std::int64_t{j} * (steps + 2) + i, ParseInt(s.Slot(1 + i)));
      }
    } else {
      failed = true;
    }
  }
  return failed ? 0 : 1;
}

int ReadDuty(SectionReader& s, RsrcTagBase& tag) {
  // Output type and channel count are set through the ink duty class, so a tag of another class
  // cannot be filled here.
  auto* duty = dynamic_cast<RsrcTagTypeInkDuty*>(&tag);
  if (duty == nullptr) return 0;
  const COutputTypeInfo& info = s.c().info;
  const int version = VersionOf(*s.c().r.GetHeader());
  std::vector<std::string_view> tk;
  bool failed = false;
  int next = 0;
  while (s.NextKeywordLine(&tk)) {
    const std::string k(tk[0]);
    const std::int64_t v = Value(tk, 1);
    if (version < 5100) {
      int index = info.OldDutyTagValue(k);
      // WriteDuty prints index 6 under this name of its own, so it is looked up separately when
      // the list does not know it.
      if (index < 0 && k == "Dy(Lk)_Duty") index = 6;
      if (index < 0 || index >= 19 || !Set(tag, 4, index, DutyFromPercent(v))) failed = true;
      continue;
    }
    if (k == "OutType") {
      duty->SetDutyOutputType(static_cast<int>(v));
    } else if (k == "InkDutyChan") {
      duty->SetDutyChannelCount(static_cast<int>(v));
    } else {
      if (duty->IsInfoLoaded() != 1 || duty->Version() < 5100) return 0;
      const int code = info.DutyTagCodeByName(k);
      // The channel lines are stored in the order they come. InkDutyChan has to stand before them,
      // because a line beyond the count in field 2 is refused.
      if (code < 0 || next >= static_cast<int>(Get(tag, 2, 0))) return 0;
      if (!Set(tag, 3, next, code) || !Set(tag, 4, next, DutyFromPercent(v))) return 0;
      ++next;
    }
  }
  return failed ? 0 : 1;
}

// Keyword lines with one integer each, stored in field 1 element by element.
int ReadFixed(SectionReader& s, TagData& t, std::initializer_list<const char*> keys) {
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    // The matching key's place in the list is the element to set, so the lines may come in any
    // order: with "H_dpi" and "V_dpi", a line "V_dpi 600" puts 600 into element 1. Elements
    // without a line keep the value they had.
    int index = -1, i = 0;
    for (const char* k : keys) {
      if (tk[0] == k) index = i;
      ++i;
    }
    if (index < 0) {
      failed = true;
      continue;
    }
    Set(t, 1, index, Value(tk, 1));
  }
  return failed ? 0 : 1;
}

int ReadEncode(SectionReader& s, TagData& t) {
  static const char* const kKeys[] = {"clut", "cgry", "egry", "mlut", "abwp"};
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    int field = -1;
    // Here each key has a field of its own rather than an element of field 1: "egry", third in the
    // list, goes to field 3.
    for (int i = 0; i < 5; ++i) if (tk[0] == kKeys[i]) field = i + 1;
    if (field < 0) {
      failed = true;
      continue;
    }
    Set(t, field, 0, Value(tk, 1));
  }
  return failed ? 0 : 1;
}

int ReadModelCode(SectionReader& s, TagData& t) {
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    if (tk[0] != "ModelCode") {
      failed = true;
      continue;
    }
    std::uint8_t code[4] = {0, 0, 0, 0};
    if (tk.size() > 1)
      for (std::size_t i = 0; i < 4 && i < tk[1].size(); ++i) code[i] = static_cast<std::uint8_t>(tk[1][i]);
    std::memcpy(t.GetPointer(t.GetFieldOffset(1)), code, 4);
  }
  return failed ? 0 : 1;
}

int ReadColorSpace(SectionReader& s, TagData& t) {
  static const char* const kRows[] = {"rXYZ", "gXYZ", "bXYZ"};
  std::vector<std::string_view> tk;
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    int row = -1;
    for (int i = 0; i < 3; ++i) if (tk[0] == kRows[i]) row = i;
    if (row < 0) {
      failed = true;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      // A row with fewer than three numbers is filled up with 0.
      const float x = static_cast<std::size_t>(k) + 1 < tk.size() ? ParseFraction(tk[static_cast<std::size_t>(k) + 1]) : 0.0f;
      const float scaled = x * 8192.0f + (x >= 0 ? 0.5f : -0.5f);
      // Converting a float that is not finite or does not fit the integer type is undefined in
      // C++, and from_chars can deliver "inf" and "nan". Such values become 0.
      const std::int64_t e = std::isfinite(scaled) && std::fabs(scaled) < 1e15f ? static_cast<std::int64_t>(scaled) : 0;
      Set(t, 1, row * 3 + k, e);
    }
  }
  return failed ? 0 : 1;
}

int ReadHeader(SectionReader& s, RsrcHeader& h) {
  std::vector<std::string_view> tk;
  s.SkipLine();  // the writer's "ModelCode", not read
  bool failed = false;
  while (s.NextKeywordLine(&tk)) {
    const std::string_view k = tk[0];
    // Known lines whose values are dropped; of the whole header section only the version is taken
    // over.
    if (k == "ModelCode" || k == "VrdVersion" || k == "ResourceType") continue;
    if (k != "ResourceVersion") {
      failed = true;
      continue;
    }
    // Going through a number removes leading zeros and anything after the digits. The first four
    // digits are then stored as characters, with zero bytes behind a shorter number.
    const std::string text = std::to_string(Value(tk, 1));
    std::uint8_t chars[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i) chars[i] = static_cast<std::uint8_t>(text[i]);
    std::memcpy(h.GetPointer(h.GetFieldOffset(4)), chars, 4);
  }
  return failed ? 0 : 1;
}

// Decides which sections have a body in the text form. A signature added here also needs a branch
// in WriteSection and ReadSection; without the latter, reading its section returns 0.
bool InCatalogue(std::uint32_t s) {
  static const char* const kSigs[] = {"modl", "rstp", "mdia", "reso", "cdbg", "mdbg", "gama", "csin",
                                      "cspc", "hucn", "chcn", "dncn", "encd", "clut", "cgry", "wlut",
                                      "wgry", "egry", "abwp", "mlut", "wmlt", "gmcn", "wgcn", "ctcn", "inkd"};
  for (const char* k : kSigs)
    if (s == SigOf(k)) return true;
  return false;
}

// Keywords and field numbers in each branch must agree with the branch for the same signature in
// ReadSection.
void WriteSection(Ctx& c, std::uint32_t sig) {
  const TagData* tp = c.r.FindTag(sig);
  if (tp == nullptr) return;
  const TagData& t = *tp;
  if (sig == Sig("modl")) {
    std::fputs("ModelCode\t", c.f);
    for (int i = 0; i < 4; ++i) {
      const char ch = static_cast<char>(t.GetPointer(t.GetFieldOffset(1))[i]);
      if (ch == '\0') break;
      std::fputc(ch, c.f);
    }
    std::fputc('\n', c.f);
  } else if (sig == Sig("rstp")) {
    const int n = static_cast<int>(Get(t, 1, 0));
    std::fprintf(c.f, "ResourceType\t%d\t;%s\n", n, ResourceTypeName(n));
  } else if (sig == Sig("mdia")) {
    std::fprintf(c.f, "MediaId\t%u\n", Get(t, 1, 0));
  } else if (sig == Sig("reso")) {
    std::fprintf(c.f, "H_dpi\t%u\nV_dpi\t%u\n", Get(t, 1, 0), Get(t, 1, 1));
  } else if (sig == Sig("cdbg") || sig == Sig("mdbg")) {
    std::fprintf(c.f, "DbG0\t%u\nDbG255\t%u\n", Get(t, 1, 0), Get(t, 1, 1));
  } else if (sig == Sig("gama")) {
    std::fprintf(c.f, "Gamma\t%u\n", Get(t, 1, 0));
  } else if (sig == Sig("csin") || sig == Sig("cspc")) {
    WriteColorSpace(c, t);
  } else if (sig == Sig("hucn")) {
    WriteSigned8(c, t, {"ShiftR", "ShiftG", "ShiftB"});
  } else if (sig == Sig("chcn")) {
    WriteSigned8(c, t, {"Saturation"});
  } else if (sig == Sig("dncn")) {
    WriteSigned8(c, t, {"ReduceC", "ReduceM", "ReduceY", "ReduceK", "ReduceR", "ReduceG", "ReduceB"});
  } else if (sig == Sig("encd")) {
    std::fprintf(c.f, "clut\t%u\ncgry\t%u\negry\t%u\nmlut\t%u\nabwp\t%u\n", Get(t, 1, 0), Get(t, 2, 0),
                 Get(t, 3, 0), Get(t, 4, 0), Get(t, 5, 0));
  } else if (sig == Sig("clut") || sig == Sig("cgry") || sig == Sig("wlut") || sig == Sig("wgry")) {
    WriteClut(c, t);
  } else if (sig == Sig("egry")) {
    WriteEgry(c, t);
  } else if (sig == Sig("abwp")) {
    WriteAbwp(c, t);
  } else if (sig == Sig("mlut") || sig == Sig("wmlt")) {
    WriteMono(c, t);
  } else if (sig == Sig("gmcn") || sig == Sig("wgcn")) {
    WriteGammaConversion(c, t);
  } else if (sig == Sig("ctcn")) {
    WriteTone(c, t);
  } else if (sig == Sig("inkd")) {
    WriteDuty(c, t);
  }
}

int ReadSection(Ctx& c, SectionReader& s, std::uint32_t sig) {
  // The new tag is created for the version now in the header, so the header section has to come
  // before the tag sections. A null result means that no tag could be made or placed, and reading
  // ends.
  RsrcTagBase* tag = c.r.AddTag(sig, sig);
  if (tag == nullptr) return 0;
  TagData& t = *tag;
  if (sig == Sig("modl")) return ReadModelCode(s, t);
  if (sig == Sig("rstp")) return ReadFixed(s, t, {"ResourceType"});
  if (sig == Sig("mdia")) return ReadFixed(s, t, {"MediaId"});
  if (sig == Sig("reso")) return ReadFixed(s, t, {"H_dpi", "V_dpi"});
  if (sig == Sig("cdbg") || sig == Sig("mdbg")) return ReadFixed(s, t, {"DbG0", "DbG255"});
  if (sig == Sig("gama")) return ReadFixed(s, t, {"Gamma"});
  if (sig == Sig("csin") || sig == Sig("cspc")) return ReadColorSpace(s, t);
  if (sig == Sig("hucn")) return ReadFixed(s, t, {"ShiftR", "ShiftG", "ShiftB"});
  if (sig == Sig("chcn")) return ReadFixed(s, t, {"Saturation"});
  if (sig == Sig("dncn"))
    return ReadFixed(s, t, {"ReduceC", "ReduceM", "ReduceY", "ReduceK", "ReduceR", "ReduceG", "ReduceB"});
  if (sig == Sig("encd")) return ReadEncode(s, t);
  if (sig == Sig("clut") || sig == Sig("cgry") || sig == Sig("wlut") || sig == Sig("wgry"))
    return ReadTableSection(s, t, {4, 5, 6, 7}, false);
  if (sig == Sig("egry")) return ReadTableSection(s, t, {4, 9, 10, 11}, true);
  if (sig == Sig("abwp")) return ReadAbwp(s, t);
  if (sig == Sig("mlut") || sig == Sig("wmlt")) return ReadMono(s, t);
  if (sig == Sig("gmcn") || sig == Sig("wgcn")) return ReadGammaConversion(s, t);
  if (sig == Sig("ctcn")) return ReadTone(s, t);
  if (sig == Sig("inkd")) return ReadDuty(s, *tag);
  return 0;
}

}  // namespace

int VrdResource::WriteTextForm(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return 0;
  try {
    Ctx c{*this, f, info_};
    // ReadTextForm recognises the file by this first word and does not look at the number.
    std::fprintf(f, "%s\t%03d\n", "LutResourceTextFormat", 2);
    // The first exclamation mark opens a heading like any other, and the four behind it are the
    // header's signature.
    std::fputs("\n!!!!!\n", f);
    const std::uint8_t* h = header_.GetPointer(0);
    std::fprintf(f, "ModelCode\t%c%c\n", h[0], h[1]);
    std::fprintf(f, "VrdVersion\t%c\n", *header_.GetPointer(header_.GetFieldOffset(2)));
    std::fprintf(f, "ResourceType\t%c\n", *header_.GetPointer(header_.GetFieldOffset(3)));
    std::fputs("ResourceVersion\t", f);
    const char* v = header_.GetVersionCharacters();
    for (int i = 0; i < 4 && v[i] != '\0'; ++i) std::fputc(v[i], f);
    std::fputc('\n', f);
    for (int e = 0; e < table_.GetCount() && e < kMaxTags; ++e) {
      if (!tags_[static_cast<std::size_t>(e)]) continue;
      const std::uint32_t sig = table_.GetEntrySignature(e);
      // These two get a heading but no tag data. They are not in the catalogue, so ReadTextForm
      // passes over them and does not create them again.
      const bool plain = sig == Sig("cstp") || sig == Sig("****");
      if (!plain && !InCatalogue(sig)) continue;
      std::fprintf(f, "\n!%s\n", SigText(sig).c_str());
      if (sig == Sig("cstp"))
        std::fputs("Type\n", f);
      else if (!plain)
        WriteSection(c, sig);
    }
  } catch (...) {
    std::fclose(f);
    return 0;
  }
  const bool ok = std::ferror(f) == 0;
  // fclose stands on the left so that the file is closed even after a write error. The error flag
  // has to be fetched before, since the stream is gone afterwards.
  return std::fclose(f) == 0 && ok ? 1 : 0;
}

int VrdResource::ReadTextForm(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  int result = 0;
  try {
    LineReader lines(f);
    if (lines.Next()) {
      const auto first = Tokens(lines.Line());
      if (!first.empty() && first[0] == "LutResourceTextFormat") {
        // Comes after the check of the first word, so a file of another kind leaves the resource
        // as it was.
        Reset();
        Ctx c{*this, f, info_};
        SectionReader s(c, lines);
        result = 1;
        // Stops at the first section that fails; the sections read before it stay in the resource.
        while (result == 1 && lines.Next()) {
          const char* line = lines.Line();
          // Skips blank lines and the bodies of sections that were not read, up to the next
          // heading.
          if (line[0] != '!') continue;
          std::size_t n = 0;
          while (line[1 + n] != '\0' && !IsBlank(line[1 + n])) ++n;
          // SigOf needs four characters. More are allowed but not looked at, so "!clut2" is read
          // as "clut".
          if (n < 4) continue;
          const std::uint32_t sig = SigOf(line + 1);
          if (sig == Sig("!!!!")) {
            result = ReadHeader(s, header_);
          } else if (InCatalogue(sig)) {
            result = ReadSection(c, s, sig);
          }
        }
      }
    }
  } catch (...) {
    result = 0;
  }
  std::fclose(f);
  return result;
}
