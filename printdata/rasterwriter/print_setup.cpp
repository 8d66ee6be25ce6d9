/*
 * Reads a print mode's set-up out of linked binary resources and copies it into a PrintSetup. The
 * head description comes first, since it holds the ids of the colour, mode and command parameter
 * tables; the mode table in turn names the pattern table. A Resource holds the bytes while a
 * Reader walks them strictly in file order, so a field that is not wanted must still be read past.
 * Errors travel as a thrown Fail and leave LoadSetup as its return code.
 */
#include "printdata/rasterwriter/print_setup.h"

#include <bit>
#include <cstring>
#include <memory>

#include "platform/byte_view.h"

namespace zel::rstr {
namespace {

// Carries a set-up code up to LoadSetup. A resource has one code for being missing and another for
// a bad format, such as 111 and 191 for the head description.
struct Fail {
  int code;
};

// Bounded little-endian reading of one resource; running past its end fails
// with the resource's format code.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size, int bad) : data_(data), size_(size), bad_(bad) {}

  void Seek(std::size_t at) {
    if (at > size_) throw Fail{bad_};
    pos_ = at;
  }
  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Take(std::size_t n) {
    // pos_ never exceeds size_, so this subtraction cannot wrap, whereas pos_ + n could.
    if (n > size_ - pos_) throw Fail{bad_};
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  std::uint8_t U8() { return *Take(1); }
  std::uint16_t U16() { return LoadLe16(Take(2)); }
  std::uint32_t U32() { return LoadLe32(Take(4)); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  template <typename T>
  std::vector<T> Many(std::size_t n) {
    std::vector<T> v;
    // An element takes at least one byte, so a count above the resource size cannot be met;
    // testing it here keeps a bad count from reserving a huge block.
    if (n > size_) throw Fail{bad_};
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if constexpr (sizeof(T) == 1)
        v.push_back(static_cast<T>(U8()));
      else if constexpr (sizeof(T) == 2)
        v.push_back(static_cast<T>(U16()));
      else
        v.push_back(static_cast<T>(U32()));
    }
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int bad_;
};

// A loaded resource, released on every path.
class Resource {
 public:
  // If the load fails, the constructor throws and the destructor does not run, which is right
  // because there is nothing to release. The source is held by reference and must outlive this
  // object.
  Resource(const ResourceSource& source, std::uint32_t id, int missing) : source_(source) {
    std::uint32_t size = 0;
    data_ = source.load ? source.load(source.context, id, &size) : nullptr;
    if (!data_) throw Fail{missing};
    size_ = size;
  }
  ~Resource() {
    if (data_ && source_.release) source_.release(source_.context, data_);
  }
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(data_); }
  std::size_t Size() const { return size_; }

 private:
  const ResourceSource& source_;
  const void* data_ = nullptr;
  std::size_t size_ = 0;
};

struct Header {
  bool later_than_1_1 = false;
  std::uint16_t table_version = 0;
};

// Consumes the 16 bytes that open a table and accepts versions 1.0 to 1.2. Version 1.2 adds fields
// to the mode entries, which ReadModes reads only when later_than_1_1 is set.
Header ReadHeader(Reader& r, int bad) {
  std::uint16_t major = r.U16();
  std::uint16_t minor = r.U16();  // 0x8000 and above fail too
  r.Take(8);
  r.U16();
  Header h;
  h.table_version = r.U16();
  if (major != 1 || minor > 2) throw Fail{bad};
  h.later_than_1_1 = minor >= 2;
  return h;
}

// Mode-indexed table: count, mode bytes, sizes, entries. Positions the reader
// at the entry of `mode` and returns its size; -1 when absent.
std::int64_t FindEntry(Reader& r, std::uint8_t mode) {
  std::uint16_t m = r.U16();
  std::vector<std::uint8_t> modes = r.Many<std::uint8_t>(m);
  std::vector<std::uint32_t> sizes = r.Many<std::uint32_t>(m);
  std::size_t at = r.Pos();
  for (std::size_t i = 0; i < m; ++i) {
    if (modes[i] == mode) {
      r.Seek(at);
      r.Take(sizes[i]);  // the entry lies inside the resource
      r.Seek(at);
      return sizes[i];
    }
    // Entries lie one after another behind the size list: with modes 3 and 7 and sizes 40 and 60,
    // mode 7 begins 40 bytes into the entries. The first match wins if a mode is listed twice.
    at += sizes[i];
    if (at > r.Size()) return -1;
  }
  return -1;
}

void ReadHead(const ResourceSource& src, HeadDescription* head) {
  Resource res(src, kHeadDescriptionId, 111);
  Reader r(res.Data(), res.Size(), 191);
  ReadHeader(r, 191);
  head->base_resolution = r.U16();
  head->origin = r.S32();
  std::uint16_t groups = r.U16();
  std::uint16_t rows = r.U16();
  head->head_span = r.U16();
  head->head_span2 = r.U16();
  head->list_flags = r.U16();
  head->print_mode_id = r.U32();
  head->colour_table_id = r.U32();
  head->command_params_id = r.U32();
  if (groups == 0 || head->base_resolution == 0) throw Fail{191};
  head->nozzles = r.Many<std::uint16_t>(groups);
  // Distances lie between neighbouring groups, so there is one fewer than groups and none for a
  // single group.
  if (groups > 1) head->group_distance = r.Many<std::uint16_t>(groups - 1u);
  head->row_offsets = r.Many<std::uint16_t>(rows);
  const std::uint16_t f = head->list_flags;
  const bool wide = (f & 0x8000) != 0;
  // The counts come in the order a, b, c, d, e, matrices, f, g, h, and the lists follow in that
  // order too. Declarators are evaluated left to right, which keeps the reads in step. With 0x8000
  // set, d, e and g have no count: flags 0x8009 read a count for a alone.
  std::uint16_t ca = f & 1 ? r.U16() : 0, cb = f & 2 ? r.U16() : 0, cc = f & 4 ? r.U16() : 0;
  std::uint16_t cd = (f & 8) && !wide ? r.U16() : 0, ce = (f & 16) && !wide ? r.U16() : 0;
  std::uint16_t cm = f & 0x100 ? r.U16() : 0, cf = f & 32 ? r.U16() : 0;
  std::uint16_t cg = (f & 64) && !wide ? r.U16() : 0, ch = f & 128 ? r.U16() : 0;
  head->list_a = r.Many<std::uint32_t>(ca);
  head->list_b = r.Many<std::uint32_t>(cb);
  head->list_c = r.Many<std::uint32_t>(cc);
  head->list_d = r.Many<std::uint8_t>(cd);
  head->list_e = r.Many<std::uint8_t>(ce);
  for (std::uint16_t i = 0; i < cm; ++i) {
    HeadDescription::Matrix m;
    m.width = r.U8();
    m.height = r.U8();
    m.values = r.Many<std::uint8_t>(static_cast<std::size_t>(m.width) * m.height);
    head->matrices.push_back(std::move(m));
  }
  head->list_f = r.Many<std::uint8_t>(cf);
  head->list_g = r.Many<std::uint8_t>(cg);
  head->list_h = r.Many<std::uint8_t>(ch);
}

void ReadColours(const ResourceSource& src, std::uint32_t id, ColourTable* table) {
  Resource res(src, id, 121);
  Reader r(res.Data(), res.Size(), 192);
  ReadHeader(r, 192);
  std::uint16_t n = r.U16();
  // Two parallel lists: the code at index i belongs to the number at index i.
  table->numbers = r.Many<std::uint8_t>(n);
  table->codes = r.Many<std::uint8_t>(n);
}

// Reads one record: the four counts first, then the feeds, one nozzle range per feed, the two
// sequences and, if flagged, a table with one value per feed.
PassRecord ReadRecord(Reader& r) {
  PassRecord rec;
  rec.kind = r.U16();
  rec.first_line = r.S32();
  rec.last_line = r.S32();
  std::uint16_t f = r.U16(), g = r.U16(), h = r.U16(), flag = r.U16();
  rec.feeds = r.Many<std::uint16_t>(f);
  for (std::uint16_t i = 0; i < f; ++i) {
    // Two locals fix the order of the reads; as arguments of one call they could be evaluated in
    // either order.
    std::uint16_t a = r.U16();
    std::uint16_t b = r.U16();
    rec.nozzle_ranges.emplace_back(a, b);
  }
  rec.mask_sequence = r.Many<std::uint16_t>(g);
  rec.second_sequence = r.Many<std::uint16_t>(h);
  if (flag != 0) rec.nozzle_table = r.Many<std::uint16_t>(f);
  // PassSchedule takes pass numbers modulo the feed count, so a record without feeds is of no use.
  if (f == 0) throw Fail{194};
  return rec;
}

void ReadPatterns(const ResourceSource& src, std::uint32_t id, std::uint16_t version, PrintSetup* setup) {
  // Distinct identifiers of the four slots, in order.
  std::vector<std::uint32_t> wanted;
  // Slots with the same id share one loaded pattern. Ids 5, none, 5, 9 give the wanted list 5, 9
  // and the slot indexes 0, unset, 0, 1.
  for (std::size_t slot = 0; slot < 4; ++slot) {
    std::uint32_t pid = setup->mode.pattern_ids[slot];
    if (pid == kNoPattern) continue;
    std::size_t i = 0;
    while (i < wanted.size() && wanted[i] != pid) ++i;
    if (i == wanted.size()) wanted.push_back(pid);
    setup->pattern_slot[slot] = static_cast<int>(i);
  }
  // A mode without patterns is not an error here, which is why callers that need one test
  // Pattern(0) themselves.
  if (wanted.empty()) return;
  Resource res(src, id, 171);
  Reader r(res.Data(), res.Size(), 194);
  // The pattern table must carry the same table version as the mode table that refers to it.
  if (ReadHeader(r, 194).table_version != version) throw Fail{194};
  std::uint16_t n = r.U16();
  std::vector<std::uint32_t> ids = r.Many<std::uint32_t>(n);
  std::vector<std::uint32_t> sizes = r.Many<std::uint32_t>(n);
  std::vector<std::size_t> starts(n);
  std::size_t at = r.Pos();
  for (std::size_t i = 0; i < n; ++i) {
    starts[i] = at;
    at += sizes[i];
  }
  // Patterns are appended in the order of the wanted list, so the indexes stored in pattern_slot
  // fit only if setup->patterns was empty at the start.
  for (std::uint32_t pid : wanted) {
    std::size_t i = 0;
    while (i < n && ids[i] != pid) ++i;
    if (i == n) throw Fail{176};
    r.Seek(starts[i]);
    PassPattern p;
    p.id = pid;
    p.nozzle_pitch = r.U16();
    p.value = r.U16();
    std::uint32_t records = r.U32();
    std::uint16_t a = r.U16();
    p.values[0] = r.U16();
    p.values[1] = r.U16();
    std::uint16_t b = r.U16(), c = r.U16(), d = r.U16();
    if (records == 0 || records > 1000 || p.nozzle_pitch == 0) throw Fail{194};
    for (std::uint32_t k = 0; k < records; ++k) p.records.push_back(ReadRecord(r));
    p.list_p = r.Many<std::uint16_t>(a);
    for (auto& q : p.list_q) q = r.Many<std::uint16_t>(b);
    for (auto& s : p.list_s) s = r.Many<std::uint16_t>(c);
    for (auto& t : p.list_t) t = r.Many<std::uint16_t>(d);
    // A pattern may end before its stated size but must not run into the next one.
    if (r.Pos() > starts[i] + sizes[i]) throw Fail{194};
    setup->patterns.push_back(std::move(p));
  }
}

std::uint16_t ReadModes(const ResourceSource& src, std::uint32_t id, std::uint8_t mode_byte, int job_kind,
                        std::size_t groups, PrintSetup* setup) {
  Resource res(src, id, 131);
  Reader r(res.Data(), res.Size(), 193);
  Header h = ReadHeader(r, 193);
  std::uint32_t pattern_table = r.U32();
  if (FindEntry(r, mode_byte) < 0) throw Fail{165};
  PrintMode& m = setup->mode;
  m.horizontal_resolution = r.U16();
  m.vertical_resolution = r.U16();
  m.bits_per_dot = r.U16();
  m.pass_period = r.U16();
  m.horizontal_passes = r.U16();
  m.reserved = r.U32();
  std::uint16_t kinds = r.U16();
  m.colour_count = r.U16();
  m.sub_mode_mask = r.U16();
  m.list_mask = r.U16();
  m.order_length = h.later_than_1_1 ? r.U16() : 0;
  for (std::uint16_t i = 0; i < kinds; ++i) {
    PassKind k;
    k.flags = r.U16();
    std::uint16_t n = r.U16();
    // With any bit of 0x400C set, the count is present but no values follow it, so n must not be
    // used to skip bytes.
    if ((k.flags & 0x400C) == 0 && n > 0) k.values = r.Many<std::uint16_t>(n);
    if (k.flags & 0x40) {
      k.phase = r.U16();
      k.phase_bytes[0] = r.U8();
      k.phase_bytes[1] = r.U8();
    }
    if (k.flags & 0x4000)
      for (auto& e : k.extra) e = r.U16();
    m.kinds.push_back(std::move(k));
  }
  // The low bits of list_mask have two uses: here they tell which values are present, and further
  // down they tell which pattern slots have an id.
  if (m.list_mask & 8) m.cycle_value = r.S32();
  if (m.list_mask & 6) {
    m.phase_pair[0] = r.S32();
    m.phase_pair[1] = r.S32();
  }
  const int k = std::popcount(static_cast<unsigned>(m.sub_mode_mask & 0x1F));
  // The range test has to come before the shift. The job kind's bit number becomes an index among
  // the set bits: mask 0x0D with job kind 3 has three sub-modes, and two set bits lie below bit 3,
  // so sub_mode is 2.
  if (job_kind < 0 || job_kind > 4 || !(m.sub_mode_mask & (1u << job_kind))) throw Fail{166};
  m.sub_mode_count = k;
  m.sub_mode = std::popcount(static_cast<unsigned>(m.sub_mode_mask & ((1u << job_kind) - 1u)));
  const auto sel = static_cast<std::size_t>(m.sub_mode);
  // Per sub-mode fields are stored as arrays of k values; the whole array is read to keep the
  // position right, and the value at sel is kept.
  auto s32s = [&] { return r.Many<std::uint32_t>(static_cast<std::size_t>(k)); };
  m.head_start = static_cast<std::int32_t>(s32s()[sel]);
  if (h.later_than_1_1) m.adjustment = static_cast<std::int8_t>(r.Many<std::uint8_t>(static_cast<std::size_t>(k))[sel]);
  m.top_margin = static_cast<std::int32_t>(s32s()[sel]);
  m.bottom_margin = static_cast<std::int32_t>(s32s()[sel]);
  m.features = r.Many<std::uint16_t>(static_cast<std::size_t>(k))[sel];
  if (m.features & kFeatureRefused) throw Fail{190};
  const std::size_t cc = m.colour_count;
  std::size_t code_groups = (m.features & kFeatureSubChannels) ? 1 : groups;
  m.colour_codes = r.Many<std::uint8_t>(cc * code_groups);
  m.colour_values = r.Many<std::uint16_t>(cc);
  // The optional blocks are walked only to find their length and are then kept as raw bytes. The
  // tests must stay in file order, as a block's position depends on those before it. With 3
  // entries and 4 horizontal passes, the column offsets take 2 + 2 + 6 + 24 = 34 bytes.
  std::size_t blocks_at = r.Pos();
  if (m.features & kFeatureFourColour) r.Take(8);
  if (m.features & kFeatureColumnOffsets) {
    r.U16();
    std::uint16_t n = r.U16();
    r.Take(2u * n);
    r.Take(2u * m.horizontal_passes * n);
  }
  if (m.features & kFeatureHeadCycle) {
    r.Take(12);
    r.U16();
    // The inner read runs first, so the count is consumed before the bytes it covers.
    r.Take(r.U16());
  }
  if (m.features & kFeatureSubChannels) {
    r.U8();
    std::uint16_t n = r.U16();
    r.Take(groups * cc * n);
  }
  if (m.features & kFeatureFeedCorrection) {
    r.U16();
    r.Take(2u * r.U16());
  }
  if (m.features & kFeatureColourGroups) {
    r.U16();
    std::uint16_t n = r.U16();
    r.Take(4u * n);
  }
  const std::uint8_t* blocks = res.Data() + blocks_at;
  m.optional_blocks.assign(blocks, blocks + (r.Pos() - blocks_at));
  if (h.later_than_1_1) {
    // There is one order value per pass kind, or one per colour for each of order_length lengths
    // when the feature bit is set.
    std::size_t c = (m.features & kFeatureOrderPerLength) ? static_cast<std::size_t>(m.order_length) * cc : kinds;
    m.colour_order = r.Many<std::uint16_t>(c);
  }
  const int slots = std::popcount(static_cast<unsigned>(m.list_mask & 0xF));
  std::vector<std::uint32_t> ids = r.Many<std::uint32_t>(static_cast<std::size_t>(k * slots));
  int j = 0;
  for (int slot = 0; slot < 4; ++slot) {
    if (!(m.list_mask & (1u << slot))) continue;
    // The ids form one row per sub-mode, with a column for each set bit of list_mask. With mask 5
    // and sub-mode 1, slot 0 takes ids[2] and slot 2 takes ids[3].
    m.pattern_ids[static_cast<std::size_t>(slot)] = ids[static_cast<std::size_t>(m.sub_mode * slots + j)];
    ++j;
  }
  // Has to come after the ids are placed, because the pattern ids choose what is loaded.
  ReadPatterns(src, pattern_table, h.table_version, setup);
  return h.table_version;
}

// Must run after ReadModes, which sets the sub-mode count and index used to pick the line budget
// and returns the version checked here.
void ReadParams(const ResourceSource& src, std::uint32_t id, std::uint8_t mode_byte, std::uint16_t version,
                PrintSetup* setup) {
  Resource res(src, id, 181);
  Reader r(res.Data(), res.Size(), 195);
  Header h = ReadHeader(r, 195);
  if (FindEntry(r, mode_byte) < 0) throw Fail{184};
  if (h.table_version != version) throw Fail{185};
  CommandParams& p = setup->params;
  std::vector<std::uint32_t> budgets = r.Many<std::uint32_t>(static_cast<std::size_t>(setup->mode.sub_mode_count));
  p.line_budget = static_cast<std::int32_t>(budgets[static_cast<std::size_t>(setup->mode.sub_mode)]);
  p.dot_size = r.U8();
  p.print_method = r.U8();
  p.threshold = static_cast<std::int8_t>(r.U8());
  std::uint16_t init = r.U16();
  p.base_resolution = r.U16();
  p.horizontal_resolution = r.U16();
  p.vertical_resolution = r.U16();
  p.pass_resolution = r.U16();
  p.flags = r.U16();
  if (init > 256) throw Fail{195};
  p.init_block = r.Many<std::uint8_t>(init);
  if (p.flags & 1) {
    std::uint16_t n = r.U16();
    // The two halves of the remap pairs are stored as separate lists, first the n sources and then
    // the n targets.
    std::vector<std::uint8_t> from = r.Many<std::uint8_t>(n);
    std::vector<std::uint8_t> to = r.Many<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) p.remap.emplace_back(from[i], to[i]);
  }
}

}  // namespace

// Returns 0 or the code of the first failure; running out of memory gives 112. The set-up should
// be freshly constructed, because patterns, pass kinds, matrices and remap pairs are appended, and
// after a failure it holds whatever was read so far. Only the low byte of the mode number counts:
// 0x103 selects mode 3. Without with_params, the params stay untouched.
int LoadSetup(const ResourceSource& source, std::int32_t mode_number, int job_kind, bool with_params,
             PrintSetup* setup) {
  try {
    const auto mode_byte = static_cast<std::uint8_t>(mode_number & 0xFF);
    ReadHead(source, &setup->head);
    ReadColours(source, setup->head.colour_table_id, &setup->colours);
    std::uint16_t version =
        ReadModes(source, setup->head.print_mode_id, mode_byte, job_kind, setup->head.nozzles.size(), setup);
    if (with_params) ReadParams(source, setup->head.command_params_id, mode_byte, version, setup);
    return 0;
  } catch (const Fail& f) {
    return f.code;
  } catch (const std::bad_alloc&) {
    return 112;
  }
}

}  // namespace zel::rstr
