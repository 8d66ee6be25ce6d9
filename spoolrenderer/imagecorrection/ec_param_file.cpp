// Reading the parameter data file: header, flat or tagged body, selection of
// the entries that apply to the job.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"

namespace {

constexpr char kMagic[20] = "NORVOImageRefinerRP";
constexpr uint32_t kMaxFile = 16u << 20;
constexpr uint16_t kWild16 = 0xFFFF;
constexpr uint8_t kWild8 = 0xFF;

struct Entry {
  bool valid = true;
  uint16_t tag = 0;
  int32_t number = -1;
  uint16_t sel1 = kWild16, sel2 = kWild16, sel3 = kWild16;
  uint8_t sel4 = kWild8, sel5 = kWild8;
  uint16_t sel6 = kWild16, sel7 = kWild16;
  int32_t values[EC_PD_MAX_FIELDS] = {};
  int32_t list = -1;  // faces or pair lists of the entry
};

struct Faces {
  int32_t count = 0;
  int32_t v[EC_PD_FACES][EC_PD_FACE_VALUES] = {};
};

struct Lists {
  int32_t counts[EC_PD_LISTS] = {};
  int32_t pairs[EC_PD_LISTS][EC_PD_LIST_PAIRS][2] = {};
};

// Bytes of one file in the byte order its header names.
struct Bytes {
  const uint8_t* p = nullptr;
  size_t size = 0;
  bool big = false;
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint32_t U(size_t at, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t b = p[at + static_cast<size_t>(i)];
      v |= big ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    return v;
  }
  int32_t Field(size_t at, int n, bool is_signed) const {
    const uint32_t v = U(at, n);
    if (!is_signed || n == 4) return static_cast<int32_t>(v);
    const uint32_t sign = 1u << (8 * n - 1);
    return static_cast<int32_t>(v ^ sign) - static_cast<int32_t>(sign);
  }
};

}  // namespace

struct ECParamReader {
  ECParamReader* self = nullptr;
  int32_t version = 0;
  bool tagged = false;
  std::vector<uint8_t> file;
  std::vector<Entry> entries;
  std::vector<Faces> faces;
  std::vector<Lists> lists;
};

namespace {

bool InRange(const ECParamTag* t, const int32_t* v) {
  for (int k = 0; k < t->fields; ++k)
    if (v[k] < t->min[k] || v[k] > t->max[k]) return false;
  return true;
}

bool SelectorsValid(const Entry& e) {
  const auto ok16 = [](uint16_t s, uint16_t below) { return s == kWild16 || s < below; };
  return ok16(e.sel1, 512) && ok16(e.sel2, 512) && ok16(e.sel3, 256) && (e.sel5 == kWild8 || e.sel5 < 2) &&
         ok16(e.sel6, 256) && ok16(e.sel7, 256);
}

// Face records at `at`: 0 read (entry valid or not), 290 past the bytes.
int ReadFaces(const Bytes& b, size_t at, size_t end, int32_t count, ECParamReader* r, Entry* e) {
  const size_t bytes = static_cast<size_t>(count) * 20;
  if (at > end || bytes > end - at) return EC_PD_SHORT;
  if (count > EC_PD_FACES) {
    e->valid = false;
    return 0;
  }
  Faces f;
  f.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const size_t q = at + static_cast<size_t>(i) * 20;
    int32_t* v = f.v[i];
    v[0] = b.Field(q + 16, 2, true);
    v[1] = b.Field(q + 18, 1, true);
    v[2] = b.Field(q + 19, 1, true);
    for (int k = 0; k < 4; ++k) v[3 + k] = b.Field(q + 2 * static_cast<size_t>(k), 2, false);
    for (int k = 0; k < 8; ++k) v[7 + k] = b.Field(q + 8 + static_cast<size_t>(k), 1, false);
    bool ok = v[0] >= -180 && v[0] <= 180 && v[1] >= -100 && v[1] <= 100 && v[2] >= -100 && v[2] <= 100;
    for (int k = 0; k < 4; ++k) ok = ok && v[3 + k] <= 360;
    if (!ok) e->valid = false;
  }
  if (e->valid) {
    e->list = static_cast<int32_t>(r->faces.size());
    r->faces.push_back(f);
  }
  return 0;
}

// Three pair lists at `at`; `used` receives their bytes. 0 or 290.
int ReadLists(const Bytes& b, size_t at, size_t end, ECParamReader* r, Entry* e, size_t* used) {
  if (at > end || end - at < 4) return EC_PD_SHORT;
  Lists l;
  size_t q = at + 4;
  for (int i = 0; i < EC_PD_LISTS; ++i) l.counts[i] = b.p[at + static_cast<size_t>(i)];
  for (int i = 0; i < EC_PD_LISTS; ++i) {
    const size_t bytes = static_cast<size_t>(l.counts[i]) * 2;
    if (q > end || bytes > end - q) return EC_PD_SHORT;
    if (l.counts[i] > EC_PD_LIST_PAIRS) {
      e->valid = false;
    } else {
      for (int32_t k = 0; k < l.counts[i]; ++k) {
        l.pairs[i][k][0] = b.p[q + 2 * static_cast<size_t>(k)];
        l.pairs[i][k][1] = b.p[q + 2 * static_cast<size_t>(k) + 1];
      }
    }
    q += bytes;
  }
  *used = q - at;
  if (e->valid) {
    e->list = static_cast<int32_t>(r->lists.size());
    r->lists.push_back(l);
  }
  return 0;
}

void ReadFields(const Bytes& b, size_t at, const ECParamTag* t, Entry* e) {
  for (int k = 0; k < t->fields; ++k) {
    const int32_t n = ECParamTag_FieldSize(t, k);
    e->values[k] = b.Field(at, n, t->is_signed != 0);
    at += static_cast<size_t>(n);
  }
}

int ParseFlat(const Bytes& b, size_t end, uint32_t count, ECParamReader* r) {
  size_t at = EC_PD_HEADER;
  for (uint32_t i = 0; i < count; ++i) {
    if (!b.Has(at, 12) || at + 12 > end) return EC_PD_SHORT;
    Entry e;
    e.tag = static_cast<uint16_t>(b.U(at, 2));
    e.number = ECParamTag_Number(e.tag);
    if (e.number < 0) return EC_PD_FORMAT;
    e.sel1 = static_cast<uint16_t>(b.U(at + 2, 2));
    e.sel2 = static_cast<uint16_t>(b.U(at + 4, 2));
    e.sel3 = static_cast<uint16_t>(b.U(at + 6, 2));
    e.sel4 = b.p[at + 8];
    e.sel5 = b.p[at + 9];
    e.sel6 = static_cast<uint16_t>(b.U(at + 10, 2));
    at += 12;
    const ECParamTag* t = ECParamTag_ByNumber(e.number);
    if (e.tag == EC_PD_TAG_FACES) {
      if (at > end || end - at < 4) return EC_PD_SHORT;
      const int32_t n = static_cast<int32_t>(b.U(at, 2));
      const int rc = ReadFaces(b, at + 4, end, n, r, &e);
      if (rc) return rc;
      at += 4 + static_cast<size_t>(n) * 20;
    } else if (e.tag == EC_PD_TAG_LISTS) {
      size_t used = 0;
      const int rc = ReadLists(b, at, end, r, &e, &used);
      if (rc) return rc;
      at += used;
    } else {
      const size_t bytes = static_cast<size_t>(ECParamTag_PayloadSize(t));
      if (at > end || bytes > end - at) return EC_PD_SHORT;
      ReadFields(b, at, t, &e);
      at += bytes;
    }
    if (!SelectorsValid(e)) e.valid = false;
    r->entries.push_back(e);
  }
  return 0;
}

int ParseTaggedEntries(const Bytes& b, size_t at, size_t end, uint32_t count, ECParamReader* r) {
  for (uint32_t i = 0; i < count && at < end; ++i) {
    if (end - at < 8) return EC_PD_SHORT;
    Entry e;
    e.tag = static_cast<uint16_t>(b.U(at, 2));
    const size_t size = b.U(at + 2, 2);
    const size_t header = b.U(at + 4, 2);
    if (header < 8 || size < header) return EC_PD_FORMAT;
    if (size > end - at) return EC_PD_SHORT;
    e.sel1 = static_cast<uint16_t>(b.U(at + 6, 2));
    if (header >= 10) e.sel2 = static_cast<uint16_t>(b.U(at + 8, 2));
    if (header >= 12) e.sel3 = static_cast<uint16_t>(b.U(at + 10, 2));
    if (header >= 13) e.sel4 = b.p[at + 12];
    if (header >= 14) e.sel5 = b.p[at + 13];
    if (header >= 16) e.sel6 = static_cast<uint16_t>(b.U(at + 14, 2));
    if (header >= 18) e.sel7 = static_cast<uint16_t>(b.U(at + 16, 2));
    const size_t payload = at + header;
    const size_t payload_end = at + size;
    at = payload_end;
    e.number = ECParamTag_Number(e.tag);
    if (e.number < 0) continue;
    const ECParamTag* t = ECParamTag_ByNumber(e.number);
    if (e.tag == EC_PD_TAG_FACES) {
      if (payload_end - payload < 4) continue;
      const int32_t n = b.p[payload];
      if (static_cast<size_t>(n) * 20 > payload_end - payload - 4) continue;
      ReadFaces(b, payload + 4, payload_end, n, r, &e);
    } else if (e.tag == EC_PD_TAG_LISTS) {
      size_t used = 0;
      if (ReadLists(b, payload, payload_end, r, &e, &used) != 0) continue;
    } else {
      if (static_cast<size_t>(ECParamTag_PayloadSize(t)) > payload_end - payload) continue;
      ReadFields(b, payload, t, &e);
      if (!InRange(t, e.values)) continue;
    }
    if (!SelectorsValid(e)) e.valid = false;
    if (e.valid) r->entries.push_back(e);
  }
  return 0;
}

int ReadFile(const char* path, std::vector<uint8_t>* out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return EC_PD_CANNOT_OPEN;
  uint8_t chunk[4096];
  int rc = 0;
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) break;
    if (out->size() + n > kMaxFile) {
      rc = EC_PD_NO_MEMORY;
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  std::fclose(f);
  return rc;
}

int Parse(ECParamReader* r) {
  Bytes b{r->file.data(), r->file.size(), false};
  if (b.size < EC_PD_HEADER) return EC_PD_SHORT;
  if (std::memcmp(b.p, kMagic, sizeof kMagic) != 0) return EC_PD_MAGIC;
  r->version = ECParamFile_Version(reinterpret_cast<const char*>(b.p + 20));
  if (b.p[24] == 'I' && b.p[25] == 'I') {
    b.big = false;
  } else if (b.p[24] == 'M' && b.p[25] == 'M') {
    b.big = true;
  } else {
    return EC_PD_BYTE_ORDER;
  }
  if (b.U(28, 2) != 0x1101 || b.U(34, 2) != 0x1102 || b.U(68, 2) != 0x1103 || b.U(90, 2) != 0x1104 ||
      b.U(94, 2) != 0x1105) {
    return EC_PD_FORMAT;
  }
  const size_t body_end = b.U(30, 4);
  const uint32_t count = b.U(96, 2);
  if (body_end < EC_PD_HEADER) return EC_PD_FORMAT;
  if (body_end > b.size) return EC_PD_SHORT;
  r->tagged = r->version > 120;
  if (!r->tagged) {
    if (body_end == EC_PD_HEADER) return count == 0 ? 0 : EC_PD_FORMAT;
    return ParseFlat(b, body_end, count, r);
  }
  if (!b.Has(body_end, 10)) return EC_PD_SHORT;
  if (b.U(body_end, 2) != 0x2101 || b.U(body_end + 6, 2) != 0x2102) return EC_PD_FORMAT;
  const size_t entries_end = b.U(body_end + 2, 4);
  const uint32_t entries = b.U(body_end + 8, 2);
  if (entries_end > b.size) return EC_PD_SHORT;
  const size_t start = body_end + 10;
  if (entries_end <= start) return entries == 0 ? 0 : EC_PD_FORMAT;
  return ParseTaggedEntries(b, start, entries_end, entries, r);
}

bool Applies(const Entry& e, const ECParamSelectors& s) {
  const auto m16 = [](uint16_t sel, int32_t job) { return sel == kWild16 || sel == job; };
  const auto m8 = [](uint8_t sel, int32_t job) { return sel == kWild8 || sel == job; };
  return m16(e.sel1, s.s1) && m16(e.sel3, s.s3) && m8(e.sel4, s.s4) && m8(e.sel5, s.s5) && m16(e.sel6, s.s6) &&
         m16(e.sel7, s.s7);
}

// True when `later` is more specific than `kept` at their first difference.
bool MoreSpecific(const Entry& kept, const Entry& later) {
  const uint32_t a[6] = {kept.sel1, kept.sel3, kept.sel4, kept.sel5, kept.sel6, kept.sel7};
  const uint32_t b[6] = {later.sel1, later.sel3, later.sel4, later.sel5, later.sel6, later.sel7};
  const uint32_t wild[6] = {kWild16, kWild16, kWild8, kWild8, kWild16, kWild16};
  for (int i = 0; i < 6; ++i)
    if (a[i] != b[i]) return a[i] == wild[i];
  return false;
}

void Apply(const ECParamReader* r, const Entry& e, ECParamData* d) {
  const ECParamTag* t = ECParamTag_ByNumber(e.number);
  if (e.tag == EC_PD_TAG_FACES) {
    if (e.list < 0) return;
    const Faces& f = r->faces[static_cast<size_t>(e.list)];
    d->face_count = f.count;
    std::memcpy(d->faces, f.v, sizeof d->faces);
  } else if (e.tag == EC_PD_TAG_LISTS) {
    if (e.list < 0) return;
    const Lists& l = r->lists[static_cast<size_t>(e.list)];
    std::memcpy(d->list_counts, l.counts, sizeof d->list_counts);
    std::memcpy(d->lists, l.pairs, sizeof d->lists);
  } else {
    if (!InRange(t, e.values)) return;
    std::memcpy(d->values[e.number], e.values, sizeof e.values);
  }
  d->present[e.number] = 1;
  d->valid = 1;
}

void ClearTags(ECParamData* d, uint16_t first, uint16_t last) {
  for (uint32_t tag = first; tag <= last; ++tag) {
    const int32_t n = ECParamTag_Number(static_cast<uint16_t>(tag));
    if (n < 0) continue;
    d->present[n] = 0;
    std::memset(d->values[n], 0, sizeof d->values[n]);
    if (tag == EC_PD_TAG_FACES) {
      d->face_count = 0;
      std::memset(d->faces, 0, sizeof d->faces);
    }
    if (tag == EC_PD_TAG_LISTS) {
      std::memset(d->list_counts, 0, sizeof d->list_counts);
      std::memset(d->lists, 0, sizeof d->lists);
    }
  }
}

}  // namespace

extern "C" {

int ECParamFile_Open(ECParamReader** reader, const char* path) {
  if (!reader || !path) return EC_PD_MISSING;
  *reader = nullptr;
  try {
    auto* r = new ECParamReader;
    r->self = r;
    *reader = r;
    const int rc = ReadFile(path, &r->file);
    if (rc) return rc;
    return Parse(r);
  } catch (...) {
    return EC_PD_NO_MEMORY;
  }
}

int ECParamFile_Select(ECParamReader* r, const ECParamSelectors* s, ECParamData* d) {
  if (!r || !d) return EC_PD_MISSING;
  if (!s || !s->given) return EC_PD_SELECTORS;
  if (r->self != r) return EC_PD_DAMAGED;
  if (!r->tagged) {
    for (const Entry& e : r->entries)
      if (e.valid && Applies(e, *s)) Apply(r, e, d);
  } else {
    const Entry* kept[EC_PD_TAG_COUNT] = {};
    for (const Entry& e : r->entries) {
      if (!e.valid || !Applies(e, *s)) continue;
      const Entry*& k = kept[e.number];
      if (!k || MoreSpecific(*k, e)) k = &e;
    }
    for (const Entry* e : kept)
      if (e) Apply(r, *e, d);
  }
  if (r->version <= 100) {
    ClearTags(d, 0x1213, 0x1247);
    ClearTags(d, 0x130F, 0x1311);
  }
  if (r->version <= 110) ClearTags(d, 0x1250, 0x1267);
  if (r->version <= 120) ClearTags(d, 0x2201, 0x2209);
  return 0;
}

int ECParamFile_Close(ECParamReader* reader) {
  if (!reader) return EC_PD_MISSING;
  reader->self = nullptr;
  delete reader;
  return 0;
}

int ECParamFile_Load(const ECDataOptions* options, const ECOptions* correction, ECParamData* record) {
  if (!record) return EC_PD_MISSING;
  std::memset(record, 0, sizeof *record);
  if (!options || options->match1 < 0 || options->match2 < 0) return 0;
  ECParamReader* reader = nullptr;
  int rc = ECParamFile_Open(&reader, options->path);
  if (rc == 0) {
    ECParamSelectors s{};
    s.s1 = options->match1;
    s.s3 = options->match2;
    s.s4 = options->selector;
    s.s5 = correction && correction->color_info != 0 ? 1 : 0;
    s.s6 = correction ? correction->custom_scene : 0;
    s.s7 = correction ? correction->scene_flags : 0;
    s.given = correction ? 1 : 0;
    rc = ECParamFile_Select(reader, &s, record);
  }
  if (reader) ECParamFile_Close(reader);
  return rc;
}

int ECParamFile_ContextRead(ECContext* context) {
  if (!context) return EC_PD_MISSING;
  if (!context->param_data) {
    context->param_data = ECMem_GlobalAlloc(sizeof(ECParamData), 1);
    if (!context->param_data) return EC_PD_NO_MEMORY;
  }
  if (!context->data_kind) {
    std::memset(context->param_data, 0, sizeof(ECParamData));
    return 0;
  }
  ECDataOptions options{};
  options.kind = context->data_kind;
  options.match1 = context->data_match1;
  options.match2 = context->data_match2;
  options.path = context->data_path_ptr;
  options.selector = context->selector;
  return ECParamFile_Load(&options, &context->options, static_cast<ECParamData*>(context->param_data));
}

void ECParamFile_ContextRelease(ECContext* context) {
  if (!context) return;
  ECMem_GlobalFree(context->param_data);
  context->param_data = nullptr;
}

}  // extern "C"
