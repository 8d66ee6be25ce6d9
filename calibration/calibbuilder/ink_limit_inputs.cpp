/*
 * Turns the two resource references of a request into the colour grid and the dot amount table of
 * a work record. ReadInkLimitInputs drives the sequence: ReadResourceBuffer delivers plain bytes,
 * expanding them when they are a container, and FillColorGrid or FillDotAmounts decodes them. Each
 * of these steps builds its result in locals and stores it last, so a step that fails leaves its
 * destination as it was. Their separate error codes are folded into -10 by the driver.
 */
#include "calibration/calibbuilder/ink_limit_inputs.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "calibration/calibbuilder/clut_resource.h"
#include "calibration/datafiles/ncb_file.h"
#include "common/packedstream/packed_stream.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace calib {

namespace {

// Counted in UTF-16 units without the terminator: 32768 units pass, 32769 are refused. The length
// scan is given one unit more than this so that the two cases can be told apart.
constexpr std::size_t kMaxPathChars = 32768;
constexpr int kLevels = 256;
constexpr int kDotSizes = 3;
// The largest expanded resource taken: a damaged size field cannot ask for
// gigabytes.
constexpr std::uint32_t kMaxExpandedSize = 16u << 20;

}  // namespace

int ReadResourceBuffer(const NCBDataRef& ref, const ResourceModules& modules, std::vector<std::uint8_t>* out) {
  if (!NCBIsValidDataRef(&ref) || out == nullptr) return -3;
  try {
    std::vector<std::uint8_t> bytes;
    // A nonzero kind makes `data` a UTF-16 path; zero makes it the address of `length` bytes,
    // which are copied. An unreadable file and an empty one both give -10.
    if (ref.kind != 0) {
      const auto* path16 = static_cast<const char16_t*>(ref.data);
      const std::size_t chars = zel::U16Len(path16, kMaxPathChars + 1);
      if (chars > kMaxPathChars) return -10;
      std::string file;
      if (!zel::ReadWholeFile(zel::ToUtf8(std::u16string_view(path16, chars)), &file) || file.empty()) return -10;
      bytes.assign(file.begin(), file.end());
    } else {
      const auto* p = static_cast<const std::uint8_t*>(ref.data);
      bytes.assign(p, p + ref.length);
    }
    // Stays 0 for buffers of 8 bytes or fewer: they skip detection and are handed back unchanged.
    int kind = 0;
    if (bytes.size() > 8 && modules.DetectContainer(bytes.data(), bytes.size(), &kind) != 0) return -1;
    if (kind != 0) {
      std::uint32_t size = 0;
      if (modules.GetExpandedSize(bytes.data(), bytes.size(), &size) != 0 || size == 0) return -1;
      if (size > kMaxExpandedSize) return -1;
      // More than the container's stream can give fails the expansion:
      // refused before megabytes are taken for it.
      if (size > zel::packed::MaxDecodedSize(bytes.size())) return -1;
      // Not cleared first: a stream that fails early touches only what it
      // decoded of an announced size of up to megabytes, and a whole
      // expansion writes every byte.
      std::unique_ptr<std::uint8_t[]> expanded(new std::uint8_t[size]);
      if (modules.ExpandResource(bytes.data(), bytes.size(), expanded.get(), size) != 0) return -1;
      // Kind 2 needs its planes interleaved after expansion. It is done in place, before the copy
      // into `bytes`, so callers see one layout whichever way the resource was packed.
      if (kind == 2 && modules.InterleaveLutPlanes(expanded.get(), size) != 0) return -1;
      bytes.assign(expanded.get(), expanded.get() + size);
    }
    *out = std::move(bytes);
    return 0;
  } catch (const std::bad_alloc&) {
    // Only a failed allocation is turned into a code here; other exceptions pass through to the
    // caller.
    return -2;
  }
}

int FillColorGrid(const std::vector<std::uint8_t>& resource, const std::int32_t* inks, int ink_count,
                  CBColorGrid* grid) {
  if (resource.empty() || resource.size() > INT32_MAX || inks == nullptr || grid == nullptr) return -10;
  auto lut = std::make_unique<CLUTResource>();
  if (lut->Load(static_cast<int>(resource.size()), resource.data()) != 1) return -10;
  // Only the 8-bit table: the grid holds one byte per output.
  if (lut->Kind() != 1) return -10;
  if (lut->InDim() != 3) return -3;
  const int out_dim = lut->OutDim();
  if (out_dim < 0) return -3;
  if (out_dim > CBColorGrid::kBytesPerPoint || out_dim > ink_count) return -10;
  ClutAccess* table = lut->Table();
  if (table == nullptr) return -10;
  int g[3];
  // These bounds keep the fixed-stride index below within `values`, and a count of -1 from a
  // failed read is refused by the same test.
  for (int a = 0; a < 3; ++a) {
    g[a] = table->GetGridPointCount(a);
    if (g[a] < 1 || g[a] > CBColorGrid::kAxisPoints) return -10;
  }
  const RsrcTagBase* tag = lut->Resource().FindTag(Sig("clut"));
  if (tag == nullptr || tag->GetElementCount(5) < out_dim) return -10;
  // Output l of the grid comes from the first table channel of the l-th ink.
  int channel[CBColorGrid::kBytesPerPoint] = {};
  // With table channel codes 5, 3, 8 and inks 3, 8, 5 the map becomes 1, 2, 0. The inner break
  // makes the first of duplicate codes win.
  for (int l = 0; l < out_dim; ++l) {
    for (int c = 0; c < out_dim; ++c) {
      if (static_cast<std::int32_t>(tag->GetValue(5, c)) == inks[l]) {
        channel[l] = c;
        break;
      }
    }
  }
  std::vector<std::uint8_t> values(static_cast<std::size_t>(CBColorGrid::kPoints) * CBColorGrid::kBytesPerPoint, 0);
  for (int i = 0; i < g[0]; ++i)
    for (int j = 0; j < g[1]; ++j)
      for (int k = 0; k < g[2]; ++k) {
        const std::int32_t* entry = table->GetEntryAt(i, j, k);
        if (entry == nullptr) return -10;
        // The stride is 17 points per axis and 16 bytes per point whatever the table's own counts
        // are: i=1, j=2, k=3 is point (17+2)*17+3 = 326, byte 5216. Points beyond a smaller
        // table's counts, and bytes from out_dim up, keep their zero.
        std::uint8_t* point = values.data() + static_cast<std::size_t>((17 * i + j) * 17 + k) * 16;
        for (int l = 0; l < out_dim; ++l) point[l] = static_cast<std::uint8_t>(entry[channel[l]] & 0xFF);
      }
  grid->out_dim = out_dim;
  grid->values = std::move(values);
  return 0;
}

int FillDotAmounts(const std::vector<std::uint8_t>& resource, double divisor, const double (*weights)[3],
                   const std::int32_t* inks, int ink_count, const ResourceModules& modules, CBDotAmounts* amounts) {
  // Written as a negation so that NaN is refused too. A divisor of 0.009 gives trunc(0.9) = 0 and
  // fails, 0.01 passes; zero and negative values never reach the division below.
  if (!(std::trunc(100.0 * divisor) > 0)) return -3;
  if (weights == nullptr || inks == nullptr || amounts == nullptr || ink_count < 0 || ink_count > 16) return -10;
  DotLutData lut;
  if (modules.ParseDotLut(resource.data(), resource.size(), &lut) != 0) return -1;
  if (lut.version != 4 && lut.version != 5) return -1;
  if (lut.inks.size() > 16 || lut.level_count != kLevels) return -1;
  CBDotAmounts result;
  result.ink_count = ink_count;
  result.level_count = kLevels;
  // These codes keep the order of the LUT, while the rows follow `inks`; row k need not belong to
  // ink_codes[k].
  for (std::size_t i = 0; i < lut.inks.size(); ++i) result.ink_codes[i] = lut.inks[i].code;
  result.rows.assign(static_cast<std::size_t>(ink_count), std::vector<double>(kLevels, 0.0));
  for (int k = 0; k < ink_count; ++k) {
    const DotLutInk* ink = nullptr;
    for (const DotLutInk& candidate : lut.inks) {
      if (static_cast<std::int32_t>(candidate.code) == inks[k]) {
        ink = &candidate;
        break;
      }
    }
    if (ink == nullptr || ink->curves.size() < kDotSizes) return -10;
    for (int t = 0; t < kDotSizes; ++t) {
      if (ink->curves[t].size() < kLevels) return -1;
      // Each level sums the three dot sizes: with divisor 2, weights 1, 2, 4 and curve values 10,
      // 20, 30 the amount is 5 + 20 + 60 = 85. Curves after the third are ignored, and so are
      // levels after the 256th.
      const double w = weights[k][t] / divisor;
      for (int e = 0; e < kLevels; ++e) result.rows[k][e] += w * ink->curves[t][e];
    }
  }
  *amounts = std::move(result);
  return 0;
}

int ReadInkLimitInputs(const NCBCalibRequest& request, const std::int32_t* inks, int ink_count, CBWorkRecord& work,
                       const ResourceModules& modules) {
  try {
    std::vector<std::uint8_t> bytes;
    if (ReadResourceBuffer(request.ColorLutRef, modules, &bytes) != 0) return -10;
    if (FillColorGrid(bytes, inks, ink_count, &work.color_grid) != 0) return -10;
    // The colour grid is already stored at this point, so a failure from here on returns -10 with
    // the new grid in `work` and the old dot amounts.
    if (ReadResourceBuffer(request.DotLutRef, modules, &bytes) != 0) return -10;
    if (FillDotAmounts(bytes, request.DotAmountDivisor, request.DotAmountWeights, inks, ink_count, modules,
                       &work.dot_amounts) != 0)
      return -10;
    return 0;
  } catch (...) {
    // Also catches allocation failures of the fill functions, which have no handler of their own.
    return -10;
  }
}

}  // namespace calib
