#include "printdata/bandfeeder/job_stream.h"

#include <algorithm>

#include "printdata/bandfeeder/band_error.h"
#include "printdata/bandfeeder/job_records.h"

namespace zel::bandfeeder {
namespace {

constexpr char ESC = 0x1B;
constexpr char FF = 0x0C;
constexpr char LF = 0x0A;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b & 0xFF));
  return s;
}
std::string U16(std::int64_t v) { return B({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)}); }
std::string U32(std::int64_t v) { return U16(v & 0xFFFF) + U16((v >> 16) & 0xFFFF); }

std::string Reset() { return B({ESC, 0x40}); }
std::string EnterRemote() { return std::string("\x1b(R\x08\x00\x00REMOTE1", 13); }
std::string LeaveRemote() { return B({ESC, 0, 0, 0}); }
std::string LeavePacketMode() {
  return B({0, 0, 0, ESC, 1}) + "@NJL 1284.4\n@NJL     \n";
}
std::string Remote(const char* name, const std::string& params) {
  return std::string(name, 2) + U16(static_cast<std::int64_t>(params.size())) + params;
}
std::string SnCode(int code, int value) { return Remote("SN", B({0, code, value})); }
std::string LineSpacing(int n) { return B({ESC, '+', n}); }

std::uint16_t Sum(const std::string& bytes, std::size_t from) {
  std::uint16_t sum = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(bytes[i]));
  return sum;
}
// A fixed "SN" block: its checksum covers the bytes from offset 7 on.
std::string SnFixed(const std::string& params) {
  std::string s = Remote("SN", params + U16(0));
  const std::uint16_t sum = Sum(s.substr(0, s.size() - 2), 7);
  s.replace(s.size() - 2, 2, U16(sum));
  return s;
}

std::string Text(const BandText& t) {
  if (!t.text || t.length <= 0) return {};
  return std::string(t.text, static_cast<std::size_t>(t.length));
}

}  // namespace

void JobStream::Put(const std::string& bytes) {
  if (!out_.Write(bytes.data(), bytes.size())) Raise(kSpoolerException);
}

void JobStream::Mark(std::uint16_t code) {
  if (!out_.Marker(code)) Raise(kSpoolerException);
}

std::string JobStream::RemoteBlock() const {
  const PRTSTRUCT3& j = job_;
  std::string s = EnterRemote();
  if (p_.C(2) && !p_.Ex(23)) {
    const BandJobInfo* info = j.lpJobInfo;
    auto js = [](const std::string& t) { return Remote("JS", B({0, 0, 0}) + t + B({0})); };
    auto ju = [](const std::string& t) { return Remote("JU", B({0, 0, 0}) + t); };
    if (!info) {
      s += js("");
      if (p_.A(15)) s += ju("");
    } else {
      s += js(Text(info->js));
      const std::string jh = Text(info->jh);
      if (p_.C(13) && !jh.empty() && info->jh_value1 >= 0)
        s += Remote("JH", B({0, info->jh_value1}) + U32(info->jh_value2) + jh);
      if (p_.A(15)) s += ju(Text(info->ju));
      if (p_.C(18)) {
        auto hd = [&](int index, std::size_t width, const std::string& t) {
          if (t.size() > width) return;
          std::string field = t + std::string(width - t.size(), ' ');
          s += Remote("HD", B({0, index}) + field);
        };
        hd(1, 40, Text(info->hd1));
        hd(2, 10, Text(info->hd2));
      }
    }
  }
  const std::int32_t sub = p_.Key(12600);
  if (const ML_INFOSTRUCT* m = j.lpML_InfoStruct) {
    s += SnFixed(B({0, sub, 0}) + U16(m->dtc_param_version) + B({0, 0}));
    s += SnFixed(B({0, sub, 1}) + U16(m->mc1_param_version) + B({1, m->pp_feed_correct_value}) +
                 U16(m->atc_stop1_value) + U16(m->atc_start_value) + U16(m->atc_stop2_value) +
                 B({m->pp_thick_value, m->vacume_fan_duty, m->skew_reduction_num, m->fl_exec_flag}));
    s += SnFixed(B({0, sub, 2}) + U16(m->mc2_param_version) + B({2, m->cvp_exec_flag}) + U16(m->decal_position));
  }
  const std::int32_t length = p_.Key(12601);
  auto block = [&](int slot) {
    const std::size_t n = length > 0 ? static_cast<std::size_t>(std::min(length, 100)) : 0;
    const auto& b = p_.blocks[static_cast<std::size_t>(slot)];
    return Remote("SN", B({0, sub}) + std::string(reinterpret_cast<const char*>(b.data()), n));
  };
  auto af = [&]() {
    if (p_.C(3)) {
      const auto& v = p_.af6;
      return Remote("AF", B({0, v[0] + v[3], v[1], 0}) + U16(v[2]));
    }
    if (p_.C(6)) {
      const auto& v = p_.af7;
      return Remote("AF", B({0, v[0] + v[4], v[1] + v[5]}) + U16(v[2]) + U16(v[3]));
    }
    return std::string();
  };
  if (p_.A(0)) {
    if (p_.B(14)) {
      if (p_.pass_count == -1) s += block(0);
      else for (int pass = 1; pass <= p_.pass_count; ++pass) s += block(pass);
      s += af();
    } else if (p_.C(11) || p_.C(12)) {
      if (p_.C(12) && p_.C(16) && p_.Key(12240) != -1)
        s += Remote("PP", B({0, p_.Key(12240), p_.Key(12241)}));
      if (p_.C(12)) s += block(0) + af();
    }
    std::int64_t v = 0;
    for (const auto& [code, value] : p_.sn_codes) {
      int out = value;
      if (code == 1 && AdjustmentValue(j, 7, &v)) out = static_cast<int>(std::min<std::int64_t>(v, 4));
      if (code == 5 && AdjustmentValue(j, 4, &v))
        out = static_cast<int>((std::min<std::int64_t>((2 * value - 2) * std::min<std::int64_t>(v, 100) / 100, 100) + 2) / 2);
      if (code == 0x82 && AdjustmentValue(j, 1, &v)) out = static_cast<int>(std::clamp<std::int64_t>(v + value + 71, 1, 141));
      if (code == 0x84) {
        out = 0;
        if (p_.Ex(5) && j.lpPaperPath && j.lpPaperPath->version == 1)
          out = j.lpPaperPath->mode == 1 ? 1 : (j.lpPaperPath->mode == 2 ? 2 : 0);
      }
      if (code == 0x85 && AdjustmentValue(j, 8, &v)) out = static_cast<int>(std::min<std::int64_t>(v, 3));
      s += SnCode(code, out);
    }
    if (!p_.B(14) && !p_.C(11) && !p_.C(12)) {
      if (p_.B(11)) s += SnCode(6, j.prt_resolution.x > 720 ? 1 : 0);
      if (p_.B(10)) s += SnCode(7, p_.Ex(12) && p_.Ex(13) ? 2 : (p_.Ex(12) ? 1 : 0));
      if (p_.B(12)) {
        if (p_.A(15)) s += Remote("US", B({0, 0, p_.Ex(16) ? 2 : p_.Ex(4)}));
        else s += SnCode(9, p_.Ex(16));
      }
    }
  }
  if (p_.A(4)) s += Remote("NS", B({0, j.media_type == 2 ? 1 : 0}));
  if (p_.A(5)) s += Remote("EX", B({0, 0, 0, 0, 5, p_.Ex(0) ? 1 : (p_.Ex(26) ? 2 : 0)}));
  if (p_.B(12) || (p_.A(5) && p_.A(14))) {
    int a = 0, b = 0;
    if (p_.Key(12210) != -1) a = p_.Key(12210), b = p_.Key(12211);
    else if (p_.Ex(10) || p_.Ex(16)) a = 0xEC, b = 0xFF;
    s += Remote("FP", B({0, a, b}));
  }
  if (p_.A(15) && p_.A(5)) {
    s += Remote("EX", B({0, 0, 0, 0, 0x14, p_.Ex(6) && !p_.Ex(10) && !p_.Ex(16) ? 1 : 0}));
    s += Remote("AC", B({0, p_.Ex(5) ? 1 : (p_.Ex(6) ? 2 : 0)}));
    s += Remote("AC", B({0, p_.Ex(0) && p_.Ex(11) ? 0x41 : 0x40}));
  }
  if (p_.A(8) || p_.A(15) || p_.C(5) || p_.C(9)) s += Remote("LB", B({0, 0x0D, j.bin_ID, j.out_tray_ID}));
  if (const BandExtraBytes* extra = j.lpExtraJobStart; extra && extra->data && extra->length > 0)
    s.append(reinterpret_cast<const char*>(extra->data), static_cast<std::size_t>(extra->length));
  if (j.lpML_InfoStruct && j.lpML_InfoStruct->cut_image_length >= 0)
    s += Remote("LB", B({0, 6}) + U32(j.lpML_InfoStruct->cut_image_length));
  s += LeaveRemote();
  return s;
}

void JobStream::JobStart() {
  const PRTSTRUCT3& j = job_;
  if (!p_.A(7)) Mark(9);
  std::string s;
  if (p_.B(2)) s += LeavePacketMode();
  s += Reset();
  if (!p_.A(10)) s += RemoteBlock();
  s += Reset() + B({ESC, '(', 'G', 1, 0, 1});
  std::int64_t e = 0;
  int uni;
  if (!p_.A(15) && AdjustmentValue(j, 7, &e)) uni = e != 0 ? 1 : (p_.Mw(2) ? 0 : 1);
  else uni = p_.Mw(2) ? 0 : 1;
  s += B({ESC, 'U', uni});
  if (!p_.A(15)) s += B({ESC, '(', 'i', 1, 0, p_.weave ? 1 : 0});
  if (p_.Key(11000) != -1 && !p_.A(15)) s += B({ESC, '(', 'e', 2, 0, 0, p_.Key(11000)});
  if (!p_.A(11)) {
    s += B({ESC, '(', 'U', 1, 0, j.prt_resolution.y > 0 ? 3600 / j.prt_resolution.y : 0});
  } else {
    const int rv = j.prt_resolution.y == 540 ? 5760 : j.prt_resolution.y;
    int rh = j.prt_resolution.x;
    if (p_.Key(11022) == 1) rh = j.prt_resolution.x * 2;
    else if (p_.Key(11026) > 1) rh = j.prt_resolution.x * p_.Key(11026);
    const int base = (rv > 1440 || rh > 1440) ? std::max(rv, rh) : 1440;
    const int pv = rv > 0 ? base / rv : 0, h = rh > 0 ? base / rh : 0;
    s += B({ESC, '(', 'U', 5, 0, pv, pv, h}) + U16(base);
  }
  if (p_.A(12)) {
    std::int64_t fx, fy;
    const std::int64_t sx = std::max(1, j.src_resolution.x), sy = std::max(1, j.src_resolution.y);
    if (j.prt_resolution.y == 540) fx = (57600 + sx - 1) / sx, fy = (57600 + sy - 1) / sy;
    else fx = j.prt_resolution.y * 10 / sx, fy = j.prt_resolution.y * 10 / sy;
    s += B({ESC, '(', 'S', 8, 0}) + U32(j.src_paper_size.x * fx / 10) + U32(j.src_paper_size.y * fy / 10);
  }
  if (j.lpML_InfoStruct && j.lpML_InfoStruct->next_sorter_tray_num >= 0)
    s += B({ESC, '(', 'T', 2, 0}) + U16(j.lpML_InfoStruct->next_sorter_tray_num);
  if (p_.B(1)) s += B({ESC, '(', 's', 1, 0, 2});
  if (!p_.C(17) && p_.Key(11017) < 0 && j.prt_format == 0) s += B({ESC, 'r', 0});
  if (p_.A(15) && p_.Key(11027) != -1 && p_.Key(11028) != -1 && p_.Key(11000) != -1) {
    s += B({ESC, '(', 'i', 3, 0, p_.Key(11027), p_.Key(11028), 0});
    s += B({ESC, '(', 'e', 2, 0, 0, p_.Key(11000)});
  }
  if (p_.A(7)) s += std::string(1, ESC) + std::string(27, '\0');
  Put(s);
  if (!p_.A(7)) Mark(10);
}

void JobStream::PageStart() {
  if (p_.C(17) && p_.Key(11017) < 0 && job_.prt_format == 0) Put(B({ESC, 'r', 0}));
  if (p_.Ex(27) && p_.Ex(1) && p_.Ex(9)) {
    Mark(13);
    Put(B({ESC, '(', 'j', 1, 0, 1}));
    Mark(14);
  }
}

void JobStream::PageInfo(const ML_PAGEINFOSTRUCT* info) {
  if (!info) return;
  std::string s;
  if (const CVPDATA* cvp = info->lpCvpData; cvp && cvp->data_length && cvp->lpszCvpString) {
    for (std::int32_t i = 0; i < cvp->data_num; ++i) {
      const std::size_t n = cvp->data_length[i] & 0xFFFF;
      if (!cvp->lpszCvpString[i]) continue;
      s += B({ESC, '(', 'b'}) + U16(static_cast<std::int64_t>(n) + 1) + B({i + 1}) + std::string(cvp->lpszCvpString[i], n);
    }
  }
  if (info->page_length >= 0) s += B({ESC, '(', 'g', 4, 0}) + U32(info->page_length);
  if (info->next_sorter_tray_num >= 0) s += B({ESC, '(', 'T', 2, 0}) + U16(info->next_sorter_tray_num);
  Put(s);
}

std::string JobStream::ContinuousFeed() const {
  const std::int32_t f = p_.Key(12101);
  if (f < 0) return B({LF, LF});
  if (f < 256) return LineSpacing(f) + B({LF});
  std::string s = LineSpacing(255) + std::string(static_cast<std::size_t>(f / 255), LF);
  if (f % 255) s += LineSpacing(f % 255) + B({LF});
  return s + LineSpacing(60);
}

void JobStream::PageEnd(bool abort, std::int32_t pages, std::int64_t lines, bool pending) {
  const PRTSTRUCT3& j = job_;
  const std::int64_t sy = std::max(1, j.src_resolution.y);
  const std::int64_t v = j.prt_resolution.y == 540 ? (57600 + sy - 1) / sy : j.prt_resolution.y * 10 / sy;
  const std::int64_t l = v * j.src_print_area.y / 10;
  const std::int64_t repeat = l > 0 ? (l * pages - lines) / l : 0;
  auto repeats = [&]() {
    std::string s;
    for (std::int64_t i = 0; i < repeat; ++i) {
      if (i == 0 && repeat == pages) continue;
      s += B({LF, FF});
    }
    return s;
  };
  Mark(3);
  std::string s;
  if (abort && p_.A(15)) {
    if (p_.A(5)) s += Reset() + EnterRemote() + Remote("AC", B({0, 0x41})) + LeaveRemote();
    s += B({FF});
  } else if (abort && p_.A(5) && p_.A(14) && p_.Ex(0)) {
    s += ContinuousFeed();
  } else if (p_.A(15)) {
    if (j.bin_ID == 7 && p_.Ex(9) && lines == 0) s += B({LF});
    s += B({FF});
    if (p_.Ex(0) && p_.Ex(9) && !p_.Ex(11) && !pending) s += repeats();
  } else {
    if (!p_.Ex(0)) {
      if (p_.Ex(9) && lines == 0) s += B({LF});
      s += B({FF});
    } else if (p_.A(5) && p_.A(14)) {
      s += p_.Ex(11) ? ContinuousFeed() : B({FF});
      if (p_.Ex(9) && !pending) s += repeats();
      if (p_.Ex(5) && p_.Ex(19)) s += B({ESC, 0x19, 'C'});
    } else if (p_.C(14)) {
      s += B({FF});
    }
    if (p_.Ex(2) && j.num_copy > 1) {
      s += Reset() + EnterRemote() + Remote("CE", B({0})) + LeaveRemote() + std::string(45, '\0');
      s += EnterRemote() + Remote("CG", B({0}) + U16(j.num_copy - 1)) + LeaveRemote() + std::string(24, '\0');
    }
  }
  Put(s);
  Mark(4);
}

void JobStream::JobEnd() {
  Mark(1);
  std::string s = Reset() + EnterRemote();
  if (p_.B(5) && !p_.Ex(23)) s += Remote("JE", B({0}));
  s += LeaveRemote() + Reset();
  if (p_.B(13)) s += std::string(3, '\0');
  Put(s);
  Mark(2);
  if (!out_.Flush()) Raise(kSpoolerException);
}

}  // namespace zel::bandfeeder
