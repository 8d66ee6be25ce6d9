#include "printdata/screentables/print_parameters.h"

#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {
namespace {

constexpr int kAny = -1;
constexpr int kEnd = -1;
constexpr int kNotSet = 0xFFFF;

struct Resources {
  std::map<std::uint16_t, std::vector<std::uint8_t>> out;

  void Link(int id, int key, int value, int next) {
    ByteWriter w;
    w.U16(static_cast<std::uint32_t>(key));
    w.U16(static_cast<std::uint32_t>(value));
    w.U16(static_cast<std::uint32_t>(next));
    out[static_cast<std::uint16_t>(id)] = std::move(w.Data());
  }
  // rows: selector values then output values.
  void Table(int id, const std::vector<int>& selectors, const std::vector<int>& keys,
             const std::vector<std::vector<int>>& rows) {
    ByteWriter w;
    w.U16(0), w.U16(0);
    w.U16(static_cast<std::uint32_t>(rows.size()));
    w.U16(static_cast<std::uint32_t>(selectors.size()));
    w.U16(static_cast<std::uint32_t>(keys.size()));
    for (int s : selectors) w.U16(static_cast<std::uint32_t>(s));
    for (int k : keys) w.U16(static_cast<std::uint32_t>(k));
    for (const auto& row : rows) {
      for (int v : row) w.U16(static_cast<std::uint32_t>(v));
    }
    out[static_cast<std::uint16_t>(id)] = std::move(w.Data());
  }
};

}  // namespace

// Selector ids: 1 media type, 2 paper id, 3 and 4 print resolution, 5 bin,
// 6 bits per colour, 7 and 8 weave bits, 10 print format, 49 option code,
// 50 always 1, 51 option bit, 55 weave bit, 10100 and 10102 keys of chain
// 20050. Values of 20000 and above would name sub-tables, so every value
// here stays below.
std::map<std::uint16_t, std::vector<std::uint8_t>> PrintParameterResources() {
  Resources r;
  // 20000: job values; 10000 (the media class handed to every page) by
  // media type, 10002 the paper feed class.
  r.Link(20000, 0, 20001, kEnd);
  r.Table(20001, {1, 2, 5}, {10000, 10002},
          {{1, kAny, kAny, 1, 0}, {2, kAny, kAny, 2, 0}, {3, kAny, kAny, 3, 0}, {kAny, kAny, kAny, 1, 0}});

  // 20050: the print mode (10100) by resolution, then 10102 by paper.
  r.Link(20050, 0, 20051, 20052);
  r.Table(20051, {3, 4, 8, 51}, {10100},
          {{720, 720, kAny, kAny, 1}, {1440, 720, kAny, kAny, 2}, {kAny, kAny, kAny, kAny, 1}});
  r.Link(20052, 0, 20053, kEnd);
  r.Table(20053, {2}, {10102}, {{kAny, 0}});

  // 20500 colour and 20520 monochrome: weave guard 11001, raster mode
  // 11025 (the print mode table entry of the raster writer), passes
  // multiplier 11026 and band value 11014 by media type and resolution;
  // then the command flags: A = 1, B = 0, C = 0.
  const std::vector<int> mode_selectors = {1, 5, 10102, 49, 3, 4, 7, 8, 55, 6};
  const std::vector<int> mode_keys = {11001, 11025, 11026, 11014};
  auto mode_rows = [&](int media) {
    return std::vector<std::vector<int>>{
        {media, kAny, kAny, kAny, 720, 720, kAny, kAny, kAny, kAny, 0, 1, 1, media},
        {media, kAny, kAny, kAny, 1440, 720, kAny, kAny, kAny, kAny, 0, 2, 1, media},
    };
  };
  std::vector<std::vector<int>> colour_rows;
  for (int media = 1; media <= 3; ++media) {
    for (auto& row : mode_rows(media)) colour_rows.push_back(row);
  }
  colour_rows.push_back({kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 0, 1, 1, 1});
  const std::vector<int> flag_keys = {11002, 11003, 11004, 11005, 11006, 11007, 11008, 11009};
  const std::vector<std::vector<int>> flag_rows = {{0, 1, 0, 0, 0, 0, 0, 0}};
  r.Link(20500, 0, 20501, 20502);
  r.Table(20501, mode_selectors, mode_keys, colour_rows);
  r.Link(20502, 0, 20503, kEnd);
  r.Table(20503, {}, flag_keys, flag_rows);
  r.Link(20520, 0, 20521, 20522);
  r.Table(20521, mode_selectors, mode_keys,
          {{kAny, kAny, kAny, kAny, 720, 720, kAny, kAny, kAny, kAny, 0, 1, 1, 0},
           {kAny, kAny, kAny, kAny, 1440, 720, kAny, kAny, kAny, kAny, 0, 2, 1, 0},
           {kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, 0, 1, 1, 0}});
  r.Link(20522, 0, 20523, kEnd);
  r.Table(20523, {}, flag_keys, flag_rows);

  // 21000: page parameters 12000 to 12003, 12103, the feed after a page
  // (12100) by paper, remote pairs by media type, bin and mode, and the
  // paper path kind.
  r.Link(21000, 0, 21001, 21002);
  r.Table(21001, {50}, {12000}, {{1, 1}});
  r.Link(21002, 12001, 2, 21003);
  r.Link(21003, 0, 21004, 21005);
  r.Table(21004, {}, {12002, 12003}, {{0, 1}});
  r.Link(21005, 12103, 1, 21006);
  r.Link(21006, 0, 21007, 21008);
  r.Table(21007, {2}, {12100}, {{kAny, 0}});
  r.Link(21008, 0, 21009, 21010);
  r.Table(21009, {1}, {12200, 12201}, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}});
  r.Link(21010, 0, 21011, 21012);
  r.Table(21011, {5}, {12240, 12241}, {{kAny, 0, 0}});
  r.Link(21012, 0, 21013, 21014);
  r.Table(21013, {1}, {12250, 12251}, {{kAny, 2, 0}});
  r.Link(21014, 0, 21015, 21016);
  r.Table(21015, {10100}, {12250, 12251}, {{1, 3, 1}, {2, 3, 2}});
  r.Link(21016, 12600, 57, 21017);
  r.Link(21017, 12601, kNotSet, kEnd);

  // 25000: the block command value by paper (read only for the kinds of
  // jobs that send block commands).
  r.Link(25000, 0, 25001, kEnd);
  r.Table(25001, {2}, {20000}, {{kAny, 1}});
  return std::move(r.out);
}

}  // namespace zel::screentables
