// The printer's compact correction table, expanded as the printer unit does
// (size first, then into a buffer of exactly that size), then used through
// a correction context as printing does. A table the builder makes from
// sound parameters always expands; an expanded table passes its own check;
// tone tables handed out hold 256 values within the tone range.
//
// Input: first byte even, the rest is a table as a printer delivers it.
// Odd, the rest gives the parameters of a table the builder makes. Either
// way the last bytes used steer the context (identifier, kind, mode,
// positions, page record, requested channels).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "printhub/correction/compact_table_builder.h"
#include "printhub/correction/quell_table.h"
#include "printhub/correction/quell_table_check.h"

namespace {

using namespace zel::quell;

constexpr std::size_t kMaxInput = 64 * 1024;

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
};

// Parameters within the builder's rules: breakpoints from 9 in steps of at
// least 9 ending at 255, 1 to 8 channels, 1 or 2 positions per row, gain
// bytes 1 to 255.
CompactTableSpec SpecFrom(Input& in) {
  CompactTableSpec s;
  const int n = 1 + in.Byte() % kMaxBreakpoints;
  int level = 9 + in.Byte() % 20;
  for (int i = 0; i < n; ++i) {
    const int room = 255 - kMinBreakpointStep * (n - i);  // the highest this level may be
    level = std::min(level, room);
    s.levels.push_back(static_cast<std::uint8_t>(level));
    level += kMinBreakpointStep + in.Byte() % 40;
  }
  s.levels.push_back(255);
  const int channels = 1 + in.Byte() % kMaxChannels;
  for (int c = 0; c < channels; ++c) {
    std::uint8_t id = in.Byte();
    while (std::find(s.channel_ids.begin(), s.channel_ids.end(), id) != s.channel_ids.end()) ++id;
    s.channel_ids.push_back(id);
  }
  s.per_row = static_cast<std::uint8_t>(1 + in.Byte() % 2);  // the check takes 1 or 2
  s.carried = static_cast<std::uint32_t>(in.Int());
  const std::uint8_t planes = in.Byte();
  for (int p = 0; p < kPlanes; ++p) {
    if (!(planes & (1 << p))) continue;
    CompactPlane plane;
    plane.flagged = (planes >> (3 + p)) & 1;
    plane.rows = 1 + in.Byte() % 4;
    for (std::size_t k = 0; k < plane.rows * channels * static_cast<std::size_t>(n); ++k)
      plane.gains.push_back(std::max<std::uint8_t>(1, in.Byte()));
    s.planes[p] = plane;
  }
  const int ids = in.Byte() % 3;
  for (int e = 0; e < ids; ++e) {
    std::vector<std::uint8_t> entry{in.Byte()};
    for (int k = 0; k < n; ++k) entry.push_back(std::max<std::uint8_t>(1, in.Byte()));
    s.id_entries.push_back(entry);
  }
  return s;
}

void* Alloc(size_t n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }

struct Pages {
  QuellPageRecord record;
  int result;
};
int PageCallback(void* user, int32_t, QuellPageRecord* record) {
  auto* pages = static_cast<Pages*>(user);
  if (pages->result == 0) *record = pages->record;
  return pages->result;
}

void UseContext(const std::vector<std::uint8_t>& expanded, const CompactHeader& head, Input& in) {
  QuellEnv env{Alloc, Free, 1, 1};
  const std::uint8_t how = in.Byte();
  std::uint32_t identifier = static_cast<std::uint32_t>(in.Byte());
  if (how & 8 && head.nIdCount > 0) identifier = expanded[head.nIdOffset];
  QuellTblDesc desc{expanded.data(), identifier, how & 1, 0, (how >> 1) % 5};
  size_t memory = 0;
  std::uint8_t flag = 0;
  QuellGetMemorySize(&desc, &memory, &flag, &env);

  std::int32_t positions = in.Int() % 100000;
  Pages pages{{}, (how & 0x40) ? 61 : 0};
  pages.record.nTrailStart = in.Int() % 100000;
  pages.record.nOrigin = in.Int() % 100000;
  pages.record.nTrailOffset = in.Int() % 100000;
  pages.record.bUseLeading = in.Byte() & 1;
  pages.record.bUseTrailing = in.Byte() & 1;
  QuellContext* ctx = nullptr;
  if (QuellStart(&ctx, &desc, &positions, &pages, 0, PageCallback, &env) != QUELLEM_RES_OK) return;
  FUZZ_CHECK(ctx != nullptr);
  if (QuellPageInit(ctx) == QUELLEM_RES_OK) {
    for (int r = 0; r < 4; ++r) {
      std::uint8_t ids[QUELL_MAX_REQUEST_CHANNELS];
      const int count = 1 + in.Byte() % head.nChannels;
      for (int i = 0; i < count; ++i)
        ids[i] = (in.Byte() & 1) ? head.aChannelId[in.Byte() % head.nChannels] : in.Byte();
      const int32_t* tables[QUELL_MAX_REQUEST_CHANNELS] = {};
      QuellCorrectReq q{count, r == 0 || (in.Byte() & 1) ? ids : nullptr, in.Int() % 200000, tables};
      if (QuellGetCorrection(ctx, &q) != QUELLEM_RES_OK) continue;
      for (const int32_t* t : tables) {
        if (!t) continue;
        for (int v = 0; v < kToneLevels; ++v) FUZZ_CHECK(t[v] >= 0 && t[v] <= kToneMax);
      }
    }
  }
  FUZZ_CHECK(QuellEnd(ctx) == QUELLEM_RES_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  Input in{data + 1, size - 1};
  std::vector<std::uint8_t> compact;
  const bool built = data[0] & 1;
  if (built) {
    compact = BuildCompactTable(SpecFrom(in));
  } else {
    // The table is the rest of the input, the context's bytes come after its
    // stated size.
    compact.assign(in.p, in.p + in.n);
    if (compact.size() >= 4) {
      std::uint32_t total = 0;
      std::memcpy(&total, compact.data(), 4);
      if (total < compact.size()) in = Input{in.p + total, in.n - total};
      else in = Input{nullptr, 0};
    }
  }

  QuellEpxInfo info{compact.data(), nullptr, 0};
  const unsigned rc = QuellTblExpansionSized(&info, compact.size());
  if (built) FUZZ_CHECK(rc == QUELLEM_RES_OK);
  if (rc != QUELLEM_RES_OK) return 0;
  FUZZ_CHECK(info.nSize > 0);
  std::vector<std::uint8_t> expanded(static_cast<std::size_t>(info.nSize));
  info.pExCorrectTbl = expanded.data();
  FUZZ_CHECK(QuellTblExpansionSized(&info, compact.size()) == QUELLEM_RES_OK);
  FUZZ_CHECK(static_cast<std::size_t>(info.nSize) == expanded.size());

  ExpandedHeader header{};
  std::uint64_t id_bytes = 0;
  FUZZ_CHECK(CheckExpandedTable(expanded.data(), &header, &id_bytes) == QUELLEM_RES_OK);
  FUZZ_CHECK(header.head.nChannels >= 1 && header.head.nChannels <= kMaxChannels);
  UseContext(expanded, header.head, in);
  return 0;
}
