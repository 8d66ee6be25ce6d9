// Correction context: the tone tables of one expanded table, adjusted for one
// identifier, handed out per print position and channel.
#include <cstdint>
#include <cstring>
#include <new>

#include "printhub/correction/quell_table.h"
#include "printhub/correction/quell_table_check.h"
#include "printhub/correction/tone_table.h"

// The context lives in a fixed-size block from the caller's allocator.
struct QuellContext {
  std::int32_t nPerRow;  // M
  std::int32_t nMode;
  std::int64_t nPositionRows;
  std::uint8_t aPlaneFlag[zel::quell::kPlanes];
  // Copied from the table, but entry 0 is not constant: QuellPageInit can set it to 0 while the
  // context lives.
  std::uint32_t aRows[zel::quell::kPlanes];
  std::uint32_t aEntries[zel::quell::kPlanes];
  std::uint64_t aPlaneBase[zel::quell::kPlanes];  // first work value of each plane
  std::int32_t nChannels;                         // C
  std::uint8_t aChannelId[zel::quell::kMaxChannels];
  std::int32_t nMapped;                           // 0: no channel map yet
  std::uint8_t aMap[QUELL_MAX_REQUEST_CHANNELS];  // requested channel -> sub-table
  // Row rule of the current page.
  bool bLeading;
  bool bRepeating;
  bool bTrailing;
  std::int64_t nSegmentStart;   // first row of the trailing segment
  std::int64_t nSegmentOffset;  // its first row in plane 2
  QuellEnv env;
  QuellPageCallback pfnPage;
  void* pUser;
  // The page callback fills this record. The same record is passed at start and at each page, so
  // what one call leaves in it is still there at the next.
  QuellPageRecord page;
  std::int32_t* pWork;  // one value per tone table entry, planes in order
};

namespace zel::quell {
namespace {

// QuellGetMemorySize reports this size and QuellStart allocates it, so both must use the one
// constant. A struct that grows past it stops the build here.
constexpr std::size_t kContextBytes = 460;
static_assert(sizeof(QuellContext) <= kContextBytes);
// The caller's callback writes into this record, so its size and the place of bUseLeading are
// pinned at compile time.
static_assert(sizeof(QuellPageRecord) == 16);
static_assert(offsetof(QuellPageRecord, bUseLeading) == 12);

unsigned int CheckDescription(const QuellTblDesc& d) {
  if (!d.pExCorrectTbl) return QUELL_REFUSE("NULL != pExCorrectTbl", QUELLEM_RES_NO_TABLE);
  if (d.nKind != 0 && d.nKind != 1) return QUELL_REFUSE("kind 0 or 1", QUELLEM_RES_TABLE_KIND);
  if (d.nMode < 0 || d.nMode > 4) return QUELL_REFUSE("mode 0 to 4", QUELLEM_RES_MODE);
  return QUELLEM_RES_OK;
}

unsigned int CheckEnvironment(const QuellEnv& env) {
  if (!env.pfnAlloc || env.nParam2 == 0 || !env.pfnFree || env.nParam1 == 0)
    return QUELL_REFUSE("complete environment", QUELLEM_RES_ENVIRONMENT);
  return QUELLEM_RES_OK;
}

// 0, 61 and 62 as the callback gave them; an escaping exception is a failure.
unsigned int CallPage(QuellPageCallback fn, void* user, int kind, QuellPageRecord* page) {
  // The value -1 stands until fn returns, so a throw ends at the last return like any unlisted
  // code.
  int r = -1;
  try {
    r = fn(user, kind, page);
  } catch (...) {
  }
  if (r == 0) return QUELLEM_RES_OK;
  if (r == 61) return QUELL_REFUSE("page callback", QUELLEM_RES_CALLBACK_61);
  if (r == 62) return QUELL_REFUSE("page callback", QUELLEM_RES_CALLBACK_62);
  return QUELL_REFUSE("page callback", QUELLEM_RES_CALLBACK);
}

void Release(QuellContext* ctx) {
  // The environment is copied out first because the context that holds it is destroyed before its
  // own block is freed.
  const QuellEnv env = ctx->env;
  if (ctx->pWork) env.pfnFree(ctx->pWork);
  ctx->~QuellContext();
  env.pfnFree(ctx);
}

// The work values: the table's tone entries, scaled by the gains of the
// identifier entry that matches `identifier` when there is one.
void FillWork(const std::uint8_t* table, const ExpandedHeader& e, std::uint32_t identifier,
              std::int32_t* work) {
  const CompactHeader& h = e.head;
  const std::uint8_t* entry = nullptr;
  if (h.nIdOffset != 0) {
    for (int i = 0; i < h.nIdCount && !entry; ++i) {
      const std::uint8_t* candidate = table + h.nIdOffset + i * h.nIdEntrySize;
      // The first matching entry wins. The compared value is one byte, so an identifier above 255
      // matches nothing and the tones stay unscaled.
      if (candidate[0] == identifier) entry = candidate;
    }
  }
  // Filled only when an entry was found, and read below only in that case.
  double gain[kToneLevels];
  if (entry) IdentifierLevelGains(entry + 1, h.nBreakpoints, h.aLevels, gain);

  std::int32_t* out = work;
  for (int i = 0; i < kPlanes; ++i) {
    if (h.aPlaneOffset[i] == 0) continue;
    const std::uint8_t* src = table + h.aPlaneOffset[i];
    // The output pointer runs on from plane to plane without gaps, and a skipped plane adds
    // nothing. QuellStart sums aPlaneBase in the same plane order; change one and the other must
    // follow.
    for (std::uint64_t k = 0; k < e.aEntries[i]; ++k, src += 2, ++out) {
      std::uint16_t v;
      std::memcpy(&v, src, 2);
      const int level = static_cast<int>(k % kToneLevels);
      if (!entry || level == kToneLevels - 1) {
        *out = v;
      } else {
        // The product is cut, not rounded, and capped at kToneMax: 1001 with gain 0.5 gives 500.
        // The last level of each table never comes here and keeps its value.
        const double scaled = v * gain[level];
        *out = scaled > kToneMax ? kToneMax : static_cast<std::int32_t>(scaled);
      }
    }
  }
}

// Plane and plane row for a context row by the current page's rule; false
// where no segment applies.
bool SelectRow(const QuellContext& c, std::int64_t row, int* plane, std::int64_t* plane_row) {
  // The trailing segment is tested first, so from its start row on it overrides the other two
  // planes. A row past the end of plane 2 gets no table at all; it does not fall back to the
  // repeating plane.
  if (c.bTrailing && row >= c.nSegmentStart) {
    const std::int64_t r = row - c.nSegmentStart + c.nSegmentOffset;
    if (r < 0 || r >= c.aRows[2]) return false;
    *plane = 2;
    *plane_row = r;
    return true;
  }
  if (row < 0) return false;  // before the page's origin
  if (c.bLeading && row < c.aRows[0]) {
    *plane = 0;
    *plane_row = row;
    return true;
  }
  if (!c.bRepeating) return false;
  // The repeating plane starts counting where the leading one ends. With 10 leading and 4
  // repeating rows, row 17 gives (17 - 10) % 4 = 3; without a leading plane it gives 17 % 4 = 1.
  const std::int64_t first = c.bLeading ? c.aRows[0] : 0;
  *plane = 1;
  *plane_row = (row - first) % c.aRows[1];
  return true;
}

}  // namespace
}  // namespace zel::quell

using namespace zel::quell;

extern "C" {

unsigned int QuellGetMemorySize(const QuellTblDesc* pDesc, size_t* pSize, uint8_t* pFlag,
                                const QuellEnv* /*pEnv*/) {
  // Both outputs are cleared before any check, so a refused call leaves 0 in them. The size is the
  // sum of the two blocks QuellStart allocates: 512 tone entries give 460 + 2048 = 2508 bytes.
  if (pSize) *pSize = 0;
  if (pFlag) *pFlag = 0;
  if (!pDesc || !pSize || !pFlag) return QUELLEM_RES_PARAMETER;
  const unsigned int rc = CheckDescription(*pDesc);
  if (rc != QUELLEM_RES_OK) return rc;
  ExpandedHeader e;
  std::memcpy(&e, pDesc->pExCorrectTbl, sizeof e);
  std::uint64_t entries = 0;
  for (std::uint32_t n : e.aEntries) entries += n;
  *pSize = kContextBytes + 4 * entries;
  *pFlag = 1;
  return QUELLEM_RES_OK;
}

// All checks come before the first allocation, and *ppContext stays null until the start callback
// has succeeded. The context copies what it needs and keeps no pointer to the table or the
// description, but it does keep pUser for later page calls.
unsigned int QuellStart(QuellContext** ppContext, const QuellTblDesc* pDesc,
                        const int32_t* pPositions, void* pUser, int32_t /*nUnused*/,
                        QuellPageCallback pfnPage, const QuellEnv* pEnv) {
  if (ppContext) *ppContext = nullptr;
  if (!ppContext || !pEnv || !pPositions || !pfnPage || !pUser || !pDesc)
    return QUELL_REFUSE("required argument", QUELLEM_RES_PARAMETER);
  if (*pPositions <= 0) return QUELL_REFUSE("0 < positions", QUELLEM_RES_POSITIONS);
  unsigned int rc = CheckEnvironment(*pEnv);
  if (rc == QUELLEM_RES_OK) rc = CheckDescription(*pDesc);
  if (rc != QUELLEM_RES_OK) return rc;

  const std::uint8_t* table = pDesc->pExCorrectTbl;
  ExpandedHeader e;
  std::uint64_t id_bytes = 0;
  if ((rc = CheckExpandedTable(table, &e, &id_bytes)) != QUELLEM_RES_OK) return rc;

  const QuellEnv env = *pEnv;
  void* block = env.pfnAlloc(kContextBytes);
  if (!block) return QUELL_REFUSE("context allocation", QUELLEM_RES_ALLOCATION);
  // The braces zero the whole context. Release relies on a null pWork, and until the first
  // QuellPageInit all three segment flags are false, so requests yield null tables.
  QuellContext* ctx = new (block) QuellContext{};
  // Stored before anything else can fail, since Release takes the free function from here.
  ctx->env = env;

  std::uint64_t entries = 0;
  for (int i = 0; i < kPlanes; ++i) {
    ctx->aPlaneBase[i] = entries;
    entries += e.aEntries[i];
  }
  if (entries) {
    ctx->pWork = static_cast<std::int32_t*>(env.pfnAlloc(entries * sizeof(std::int32_t)));
    if (!ctx->pWork) {
      Release(ctx);
      return QUELL_REFUSE("work buffer allocation", QUELLEM_RES_ALLOCATION);
    }
  }

  const CompactHeader& h = e.head;
  ctx->nPerRow = h.nPerRow;
  ctx->nMode = pDesc->nMode;
  // Rounds up so that a partly filled last row counts: 100 positions at 8 per row give 107 / 8 =
  // 13 rows. The 64-bit sum cannot overflow for large position counts.
  ctx->nPositionRows = (std::int64_t{*pPositions} + h.nPerRow - 1) / h.nPerRow;
  std::memcpy(ctx->aPlaneFlag, h.aPlaneFlag, sizeof ctx->aPlaneFlag);
  std::memcpy(ctx->aRows, h.aRows, sizeof ctx->aRows);
  std::memcpy(ctx->aEntries, e.aEntries, sizeof ctx->aEntries);
  ctx->nChannels = h.nChannels;
  std::memcpy(ctx->aChannelId, h.aChannelId, sizeof ctx->aChannelId);
  if (ctx->pWork) FillWork(table, e, pDesc->nIdentifier, ctx->pWork);

  if ((rc = CallPage(pfnPage, pUser, QUELL_CALL_START, &ctx->page)) != QUELLEM_RES_OK) {
    Release(ctx);
    return rc;
  }
  ctx->pfnPage = pfnPage;
  ctx->pUser = pUser;
  *ppContext = ctx;
  return QUELLEM_RES_OK;
}

unsigned int QuellPageInit(QuellContext* pContext) {
  if (!pContext) return QUELLEM_RES_NULL_CONTEXT;
  QuellContext& c = *pContext;
  const unsigned int rc = CallPage(c.pfnPage, c.pUser, QUELL_CALL_PAGE_INIT, &c.page);
  // A failing callback returns before the row rule is touched, so the flags and segment values of
  // the earlier page remain.
  if (rc != QUELLEM_RES_OK) return rc;
  const QuellPageRecord& page = c.page;

  // If a later page asks for the leading plane again, no row is below 0 rows, so the repeating
  // plane starts at row 0.
  if (!page.bUseLeading) c.aRows[0] = 0;  // for this and every later page
  c.bLeading = c.aPlaneFlag[0] && page.bUseLeading;
  c.bRepeating = c.aPlaneFlag[1] != 0;
  // Mode 3 switches the trailing plane off whatever the page record says.
  c.bTrailing = page.bUseTrailing && c.aPlaneFlag[2] && page.nTrailStart > 0 && c.nMode != 3;
  if (c.bTrailing) {
    // Start and offset turn from positions into rows: start 1000, offset 40 and 8 per row give
    // segment start 130 and offset 5, so context row 132 reads row 7 of plane 2.
    c.nSegmentStart = (std::int64_t{page.nTrailStart} + page.nTrailOffset) / c.nPerRow;
    c.nSegmentOffset = page.nTrailOffset / c.nPerRow;
  }
  return QUELLEM_RES_OK;
}

unsigned int QuellGetCorrection(QuellContext* pContext, const QuellCorrectReq* pRequest) {
  if (!pContext) return QUELLEM_RES_NULL_CONTEXT;
  if (!pRequest) return QUELLEM_RES_PARAMETER;
  if (!pRequest->ppTables) return QUELLEM_RES_NO_OUTPUT_ARRAY;
  QuellContext& c = *pContext;
  const QuellCorrectReq& q = *pRequest;

  // The first request must bring a channel list. Later ones may leave it out and reuse the stored
  // map, or bring a new list that replaces it.
  if (q.pChannelIds || c.nMapped == 0) {
    if (!q.pChannelIds || q.nChannels < 1 || q.nChannels > QUELL_MAX_REQUEST_CHANNELS)
      return QUELL_REFUSE("1 <= channel count <= 32", QUELLEM_RES_CHANNEL_LIST);
    std::uint8_t map[QUELL_MAX_REQUEST_CHANNELS];
    for (int i = 0; i < q.nChannels; ++i) {
      // Table channels {3, 1, 4} and request {4, 3} give the map {2, 0}. The map is built locally,
      // so an unknown identifier leaves the stored one unchanged.
      const void* hit = std::memchr(c.aChannelId, q.pChannelIds[i], c.nChannels);
      if (!hit) return QUELL_REFUSE("channel identifier of the table", QUELLEM_RES_UNKNOWN_CHANNEL);
      map[i] = static_cast<std::uint8_t>(static_cast<const std::uint8_t*>(hit) - c.aChannelId);
    }
    std::memcpy(c.aMap, map, q.nChannels);
    c.nMapped = q.nChannels;
  }

  const std::int64_t position_row = q.nPosition / c.nPerRow;
  if (position_row < 0 || position_row >= c.nPositionRows)
    return QUELL_REFUSE("position inside the rows", QUELLEM_RES_POSITION);
  const std::int64_t row = (std::int64_t{q.nPosition} - c.page.nOrigin) / c.nPerRow;

  int plane = 0;
  std::int64_t plane_row = 0;
  // A row without a segment is not an error: the call succeeds and the outputs are set to null,
  // which callers must expect.
  const bool hit = SelectRow(c, row, &plane, &plane_row);
  // Without a list the caller's array holds the mapped channels, or fewer
  // when the request says so.
  const int outputs = q.nChannels >= 1 && q.nChannels < c.nMapped ? q.nChannels : c.nMapped;
  for (int i = 0; i < outputs; ++i) {
    // Tables lie by row, then channel: plane row 2 with 4 channels and sub-table 1 is table 2 * 4
    // + 1 = 9 of its plane. The pointers lead into pWork, so they belong to the context and end
    // with QuellEnd.
    q.ppTables[i] = hit ? c.pWork + c.aPlaneBase[plane] +
                              (plane_row * c.nChannels + c.aMap[i]) * zel::quell::kToneLevels
                        : nullptr;
  }
  return QUELLEM_RES_OK;
}

unsigned int QuellEnd(QuellContext* pContext) {
  if (pContext) Release(pContext);
  return QUELLEM_RES_OK;
}

}  // extern "C"
