#include "printdata/screentables/screen_tables.h"

#include <future>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/rasterwriter/setup_data/qm8200_setup.h"
#include "printdata/screentables/byte_writer.h"
#include "printdata/screentables/mono_ink_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/print_parameters.h"

namespace zel::screentables {
namespace {

const std::vector<DotTableSpec> kColourEntries = {{1, 0}, {2, 0}, {3, 0}, {0, 0}, {4, 1}, {5, 1}};
// Monochrome jobs: the gray inks take the light inks' dot table.
const std::vector<DotTableSpec> kMonoColourEntries = {{1, 0}, {2, 0}, {3, 0},  {0, 0},  {4, 1},
                                                      {5, 1}, {7, 1}, {11, 1}, {14, 1}, {15, 1}};

// Start offsets: colour j starts at (5j mod 13, 8j mod 13) thirteenths of
// the matrix, so no two planes lay the same dots.
std::vector<std::uint8_t> StartOffsetTable() {
  static constexpr int kOrder[10] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};
  ByteWriter w;
  w.U32(0);
  w.U8(0xE7), w.U8(0xCB), w.U8(0x0D), w.U8(0xFF);
  w.Zeros(8);
  w.U32(10);
  for (int colour : kOrder) {
    w.U8(static_cast<std::uint32_t>(5 * colour % 13)), w.U8(13), w.U8(0);
    w.U8(static_cast<std::uint32_t>(8 * colour % 13)), w.U8(13), w.U8(0);
  }
  w.Put32At(0, static_cast<std::uint32_t>(w.Size()));
  return std::move(w.Data());
}

}  // namespace

std::vector<DotSizeSet> DotSizeSets() {
  // Small drops cover the paper fully before medium ones take over, and
  // medium ones before large ones: so every dot size's band of thresholds
  // starts at the lowest or ends at the highest threshold, and each size's
  // pattern is as evenly spread as the matrix itself. Light inks carry the
  // highlights with slightly fuller drops. At 1440 x 720 a pixel holds half
  // the paper area, so a level lays less ink per pixel; matte paper takes a
  // leaner medium drop.
  const DropModel dark{0.25, 0.5, 1.0, 1.0};
  const DropModel light{0.3, 0.55, 1.0, 1.0};
  const DropModel dark_fine{0.25, 0.5, 1.0, 0.7};
  const DropModel light_fine{0.3, 0.55, 1.0, 0.7};
  const DropModel dark_matte{0.25, 0.45, 1.0, 1.0};
  // Dot gain at half coverage: finer dots and matte paper spread more; the
  // light inks' gain shows less.
  return {
      {kDotSize720, {DotSizeRows(dark), DotSizeRows(light)}, {DotGainCurve(0.12), DotGainCurve(0.08)}},
      {kDotSize1440, {DotSizeRows(dark_fine), DotSizeRows(light_fine)}, {DotGainCurve(0.15), DotGainCurve(0.10)}},
      {kDotSizeMatte, {DotSizeRows(dark_matte), DotSizeRows(light)}, {DotGainCurve(0.18), DotGainCurve(0.12)}},
  };
}

std::vector<std::uint8_t> DotSizeSetTable(const DotSizeSet& set) {
  return DotSizeTable(set.tables, set.curves, kColourEntries);
}

PaperInkModel ColourModel(std::uint32_t colour_table) {
  // The 720-dpi dot sizes lay the glossy and luster tables, the matte dot
  // sizes the matte one (their rows in the parameter table).
  const std::vector<DotSizeSet> sets = DotSizeSets();
  const DotSizeSet& dots = colour_table == kColourMatte ? sets[2] : sets[0];
  const printmodel::Paper& paper = colour_table == kColourMatte   ? printmodel::MattePaper()
                                   : colour_table == kColourLuster ? printmodel::LusterPaper()
                                                                   : printmodel::GlossyPaper();
  // The reference gamma DotScreen bends the input by when a page asks
  // another: the table maps the photo's sRGB values as they come, so it
  // states the gamma the print server's page records ask (2.2), and their
  // pages are not bent.
  constexpr double gamma = 2.2;
  // The nodes hold the ink values the model solved for, dot gain and all:
  // the separation grid interpolates them as they are (A = B = 100), so a
  // value between nodes lays the ink between theirs.
  return {&paper, gamma, {100, 100}, dots.tables[0], dots.tables[1], dots.curves[0], dots.curves[1]};
}

// Void-and-cluster matrices of 512 x 256 pixels whose tile below is shifted
// by 256 columns: the plane repeats along (512, 0) and (+-256, 256), never
// within 256 pixels, where a smaller tile shows as a texture. The stagger
// is by columns so that a raster row reads one row of the matrix, however
// wide the page. The kernel is wider than the plain method's (0.8 over the
// square root of the minority share, at least 0.6 and at most 4 pixels)
// with a broad Gaussian of 3 pixels at half weight beside it, and the
// prototype holds 3 % of the pixels: so the sparse and the middle levels
// keep little power below a tenth of a cycle per pixel while each level's
// dots stay as finely spread as before. The compiled screens take about
// 6 MB per ink table.
std::vector<ScreenSpec> Screens() {
  VoidAndClusterShape shape;
  shape.column_shift = 256;
  shape.sigma_scale = 0.8;
  shape.min_sigma = 0.6;
  shape.max_sigma = 4.0;
  shape.broad_sigma = 3.0;
  shape.broad_weight = 0.5;
  shape.prototype_share = 0.03;
  return {{kScreen720, 512, 256, 1, shape}, {kScreen1440, 512, 256, 2, shape}};
}

std::map<std::uint32_t, HalftoneTable> HalftoneTables() {
  std::map<std::uint32_t, HalftoneTable> tables;
  // The matrices and the colour tables take seconds each: one thread for
  // each, started before the rest is made here.
  const std::vector<ScreenSpec> specs = Screens();
  std::vector<std::future<std::vector<std::uint8_t>>> screens;
  for (const ScreenSpec& s : specs) {
    screens.push_back(std::async(std::launch::async, [s] {
      return ThresholdMatrixTable(RanksToThresholds(VoidAndClusterRanks(s.width, s.height, s.seed, s.shape)), s.width,
                                  s.height, s.shape.row_shift, s.shape.column_shift);
    }));
  }
  const std::uint32_t colour_ids[] = {kColourGlossy, kColourLuster, kColourMatte};
  std::vector<std::future<std::vector<std::uint8_t>>> colours;
  for (std::uint32_t id : colour_ids)
    colours.push_back(std::async(std::launch::async, [id] { return ColourTable(ColourModel(id)); }));
  const std::string text = ParameterTableText();
  tables[0] = {std::vector<std::uint8_t>(text.begin(), text.end()), false};
  for (const DotSizeSet& set : DotSizeSets()) tables[set.id] = {DotSizeSetTable(set), false};
  for (std::size_t i = 0; i < colours.size(); ++i) tables[colour_ids[i]] = {colours[i].get(), true};
  for (std::size_t i = 0; i < screens.size(); ++i) tables[specs[i].id] = {screens[i].get(), false};
  tables[kStartOffsets] = {StartOffsetTable(), false};
  const DotSizeSet photo = DotSizeSets().front();
  tables[kMonoDotSize] = {DotSizeTable(photo.tables, photo.curves, kMonoColourEntries), false};
  tables[kMonoInk8] = {MonoInkTable(8), false};
  tables[kMonoInk10] = {MonoInkTable(10), false};
  return tables;
}

std::vector<std::uint8_t> ScreenTablesBundle() {
  ResourceBundleWriter writer;
  for (const auto& [id, table] : HalftoneTables()) {
    const std::vector<std::uint8_t> packed =
        table.planar ? dotscreen::PackPlanarTable(table.bytes) : dotscreen::PackTable(table.bytes);
    writer.Add(dotscreen::kTableResourceType, dotscreen::TableResourceId(id), packed);
  }
  for (const auto& [id, bytes] : PrintParameterResources()) writer.Add(kPrintParameterType, id, bytes);
  // RasterWriter's print set-up of the QM-8200.
  for (const auto& [id, bytes] : rstr::Qm8200SetupResources())
    writer.Add(static_cast<std::uint16_t>(rstr::kSetupResourceType), static_cast<std::uint16_t>(id), bytes);
  return writer.Bytes();
}

}  // namespace zel::screentables
