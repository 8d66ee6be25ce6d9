#include "printdata/bandfeeder/print_parameters.h"

#include "platform/byte_view.h"
#include "printdata/bandfeeder/band_error.h"
#include "printdata/bandfeeder/job_records.h"

namespace zel::bandfeeder {
namespace {

constexpr std::uint16_t kNotSet = 0xFFFF;
constexpr std::uint16_t kResolveFailed = 0xFFFE;
constexpr std::uint16_t kSubTableBase = 20000;
// A chain or sub-table that refers back to itself would never end.
constexpr int kMaxLinks = 1000;
constexpr int kMaxSubTableDepth = 16;

bool IsSubTable(std::uint16_t v) { return v > kSubTableBase && v != kNotSet; }

std::int32_t KeyValue(std::uint16_t v) { return v == kNotSet ? -1 : static_cast<std::int16_t>(v); }

class Words {
 public:
  explicit Words(std::span<const std::uint8_t> bytes) : view_(bytes.data(), bytes.size()) {}
  bool Has(std::size_t index) const { return view_.Has(index * 2, 2); }
  std::uint16_t U(std::size_t index) const { return static_cast<std::uint16_t>(view_.U16At(index * 2)); }
  std::int16_t S(std::size_t index) const { return static_cast<std::int16_t>(U(index)); }

 private:
  ByteView view_;
};

bool InRange(int chain, int from, int to) { return chain >= from && chain <= to; }

int PlaneCount(std::int32_t prt_format) {
  switch (prt_format) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 3;
    case 3: case 8: case 11: case 13: return 6;
    case 4: case 6: case 7: case 12: case 24: case 25: return 7;
    case 9: case 10: case 14: case 15: return 8;
    case 16: return 10;  // the ten-ink set of the gray jobs
    default: return 0;
  }
}

}  // namespace

std::int32_t ParameterReader::Selector(int id) const {
  auto it = selectors_.find(id);
  if (it != selectors_.end()) return it->second;
  return id == 11018 ? 0 : -1;
}

void ParameterReader::FillSelectors(std::uint16_t chain) {
  const PRTSTRUCT3& j = job_;
  const bool pass_chain = InRange(chain, 25020, 27500);
  selectors_.clear();
  auto bit = [](std::uint32_t word, int n) { return static_cast<std::int32_t>((word >> n) & 1); };
  auto set = [&](int id, std::int64_t v) { selectors_[id] = static_cast<std::uint16_t>(v & 0xFFFF); };
  if (pass_chain) set(0, selector0_);
  set(1, j.media_type);
  set(2, j.paper_ID);
  set(3, j.prt_resolution.x);
  set(4, j.prt_resolution.y);
  set(5, pass_chain ? pass_number_ : j.bin_ID);
  set(6, j.bit_p_color);
  set(7, bit(j.mw_type, 0));
  set(8, bit(j.mw_type, 1));
  set(9, bit(j.mw_type, 2));
  set(10, j.prt_format);
  set(11, j.lut_format);
  set(12, j.option_value);
  set(13, bit(j.ex_option, 10) | bit(j.ex_option, 16));
  std::int64_t v = 0;
  selectors_[14] = AdjustmentValue(j, 5, &v) ? static_cast<std::uint16_t>(v & 0xFFFF) : -1;
  if (const BandJobInfo* info = j.lpJobInfo) {
    if (info->selectors && info->selector_count >= 1 && info->selector_count <= 7) {
      for (int i = 0; i < info->selector_count; ++i) set(15 + i, info->selectors[i]);
    }
  }
  set(47, !bit(j.ex_option, 4) ? 0 : (bit(j.ex_option, 16) ? 2 : 1));
  set(48, bit(j.ex_option, 21));
  set(49, bit(j.ex_option, 12) ? 1 : (bit(j.ex_option, 22) ? 2 : 0));
  set(50, 1);
  set(51, bit(j.ex_option, 24));
  set(52, bit(j.mw_type, 3));
  set(53, AdjustmentValue(j, 7, &v) ? v : 0);
  set(54, AdjustmentValue(j, 8, &v) ? v : 0);
  set(55, bit(j.mw_type, 8));
  set(56, bit(j.ex_option, 18));
  set(57, bit(j.mw_type, 10));
  auto key = [&](int id) { selectors_[id] = p_.Key(id) == -1 ? -1 : (p_.Key(id) & 0xFFFF); };
  if (chain == 20000 || chain == 21000 || pass_chain) key(10101);
  if (chain == 20500 || chain == 20520 || chain == 20540) key(10000), key(10102);
  if (chain == 21000 || pass_chain) key(10100);
  if (chain == 21000) {
    key(11000), key(11019), key(11021), key(11025);
    selectors_[11018] = j.lpszHeadOffset ? (p_.Key(11018) & 0xFFFF) : 0;
  }
  if (pass_chain) {
    key(11020), key(10002), key(20000), key(20001), key(20002), key(20003);
    selectors_[20004] = p_.block_option == -1 ? -1 : (p_.block_option & 0xFFFF);
  }
}

bool ParameterReader::AppendItem(std::vector<ParameterItem>* items, std::int16_t key, std::uint16_t value) {
  items->push_back({key, value});
  if (items->size() >= kMaxItems) Raise(kResourceException);
  return true;
}

std::uint16_t ParameterReader::ResolveSubTable(std::uint16_t id) {
  for (int depth = 0; depth < kMaxSubTableDepth; ++depth) {
    std::span<const std::uint8_t> bytes;
    if (!libraries_.Find(kParameterType, id, &bytes)) return kResolveFailed;
    Words w(bytes);
    if (!w.Has(1)) return kResolveFailed;
    const std::uint16_t fallback = w.U(0);
    const int dims = w.S(1);
    if (dims != 1 && dims != 2) return kResolveFailed;
    std::size_t at = 2;
    int position[2] = {0, 0};
    int count[2] = {0, 0};
    bool found = true;
    for (int d = 0; d < dims; ++d) {
      if (!w.Has(at + 1)) return kResolveFailed;
      const int selector = w.S(at);
      count[d] = w.S(at + 1);
      if (count[d] < 0 || !w.Has(at + 1 + static_cast<std::size_t>(count[d]))) return kResolveFailed;
      const std::int32_t current = Selector(selector);
      position[d] = -1;
      for (int i = 0; i < count[d]; ++i) {
        if ((w.U(at + 2 + static_cast<std::size_t>(i)) & 0xFFFF) == (current & 0xFFFF)) {
          position[d] = i;
          break;
        }
      }
      if (position[d] < 0) found = false;
      at += 2 + static_cast<std::size_t>(count[d]);
    }
    if (!found) return fallback;
    const std::size_t entry = dims == 1 ? static_cast<std::size_t>(position[0])
                                        : static_cast<std::size_t>(count[0]) * position[1] + position[0];
    if (!w.Has(at + entry)) return kResolveFailed;
    const std::uint16_t value = w.U(at + entry);
    if (!IsSubTable(value)) return value;
    id = value;
  }
  return kResolveFailed;
}

bool ParameterReader::Walk(std::uint16_t chain, std::vector<ParameterItem>* items) {
  items->clear();
  std::int32_t link = chain;
  for (int walked = 0; link != -1; ++walked) {
    if (walked >= kMaxLinks) return false;
    std::span<const std::uint8_t> bytes;
    if (!libraries_.Find(kParameterType, static_cast<std::uint16_t>(link), &bytes)) return false;
    Words w(bytes);
    if (!w.Has(2)) return false;
    const std::int16_t key = w.S(0);
    std::uint16_t value = w.U(1);
    const std::int16_t next = w.S(2);
    if (key != 0) {
      if (IsSubTable(value) && (value = ResolveSubTable(value)) == kResolveFailed) return false;
      AppendItem(items, key, value);
    } else {
      if (!IsSubTable(value)) return false;
      std::span<const std::uint8_t> table;
      if (!libraries_.Find(kParameterType, value, &table)) return false;
      Words t(table);
      if (!t.Has(4)) return false;
      const int rows = t.S(2), selectors = t.S(3), outputs = t.S(4);
      if (rows < 0 || selectors < 0 || outputs < 0) return false;
      const std::size_t width = static_cast<std::size_t>(selectors) + outputs;
      const std::size_t head = 5 + width;
      if (!t.Has(head + width * rows - 1) && rows * width > 0) return false;
      if (!t.Has(head - 1) && width > 0) return false;
      for (int r = 0; r < rows; ++r) {
        const std::size_t row = head + width * r;
        bool match = true;
        for (int s = 0; s < selectors && match; ++s) {
          const std::int16_t want = t.S(row + s);
          if (want != -1 && (static_cast<std::uint16_t>(want)) != (Selector(t.S(5 + s)) & 0xFFFF)) match = false;
        }
        if (!match) continue;
        for (int o = 0; o < outputs; ++o) {
          std::uint16_t v = t.U(row + selectors + o);
          if (IsSubTable(v) && (v = ResolveSubTable(v)) == kResolveFailed) return false;
          AppendItem(items, t.S(5 + selectors + o), v);
        }
        break;
      }
    }
    link = next;
  }
  return true;
}

bool ParameterReader::StoreBlock(const std::vector<ParameterItem>& items) {
  const std::int32_t length = p_.Key(12601);
  const std::int32_t sub = p_.Key(12600);
  if (length < 0 || length > 100) return false;
  int slot = 0;
  std::size_t start = 0;
  const bool b14 = p_.B(14);
  if (b14) {
    if (sub == -1) return false;
    if (sub == 0) start = static_cast<std::size_t>(length / 2) * static_cast<std::size_t>(selector0_);
    else if (sub == 8) slot = slot_;
    else if (sub < 1 || sub > 7 || sub == 5) slot = 0;
  }
  std::array<std::uint8_t, 100>& block = p_.blocks[static_cast<std::size_t>(slot)];
  auto put = [&](std::size_t at, std::uint8_t v) {
    if (start + at < block.size()) block[start + at] = v;
  };
  for (const ParameterItem& item : items) {
    if (item.value == kNotSet) return false;
    const int k = item.key;
    if (k >= 21000 && k <= 21049) {
      put(static_cast<std::size_t>(2 * (k - 21000)), static_cast<std::uint8_t>(item.value & 0xFF));
      put(static_cast<std::size_t>(2 * (k - 21000) + 1), static_cast<std::uint8_t>(item.value >> 8));
    } else if (k >= 22000 && k <= 22099) {
      put(static_cast<std::size_t>(k - 22000), static_cast<std::uint8_t>(item.value & 0xFF));
    } else if (k >= 23001 && k <= 23025) {
      put(static_cast<std::size_t>(2 * (k - 23000) - 1), static_cast<std::uint8_t>(item.value & 0xFF));
      put(static_cast<std::size_t>(2 * (k - 23000)), static_cast<std::uint8_t>(item.value >> 8));
    } else {
      return false;
    }
  }
  const std::uint8_t byte6 = p_.Ex(12) ? (p_.Ex(13) ? 2 : 1) : 0;
  bool checksum = true;
  if (b14) {
    if (sub == 0) {
      put(6, byte6);
      put(8, p_.Ex(4));
      checksum = false;
    } else if ((sub >= 1 && sub <= 4) || sub == 6 || sub == 7) {
      put(6, byte6);
      put(8, p_.Ex(16) ? 3 : p_.Ex(4));
    } else {
      put(6, !p_.Ex(12) && p_.Ex(22) ? 3 : byte6);
      put(8, p_.Ex(16) ? 3 : p_.Ex(4));
      put(10, static_cast<std::uint8_t>(p_.block_option == -1 ? 0 : p_.block_option));
      if (sub == 8) put(11, p_.C(7));
      else put(11, p_.C(7) || (!p_.C(8) && p_.Ex(25)) ? 1 : 0);
    }
  } else {
    if (!p_.C(12)) return true;
    if (length < 3) checksum = false;
  }
  if (checksum && length >= 2) {
    std::uint16_t sum = 0;
    for (std::int32_t i = 0; i < length - 2; ++i) sum = static_cast<std::uint16_t>(sum + block[i]);
    block[static_cast<std::size_t>(length - 2)] = static_cast<std::uint8_t>(sum & 0xFF);
    block[static_cast<std::size_t>(length - 1)] = static_cast<std::uint8_t>(sum >> 8);
  }
  return true;
}

bool ParameterReader::Store(std::uint16_t chain, const std::vector<ParameterItem>& items) {
  if (chain == 26000) return StoreBlock(items);
  const PRTSTRUCT3& j = job_;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int k = items[i].key;
    const std::int32_t v = KeyValue(items[i].value);
    auto follow = [&](int second, std::int32_t* out) {
      if (i + 1 >= items.size() || items[i + 1].key != second) return false;
      *out = KeyValue(items[++i].value);
      return true;
    };
    std::int32_t second = 0;
    switch (k) {
      case 12200:
      case 12250:
        if (!follow(k + 1, &second)) return false;
        if ((k == 12200 ? p_.pairs1 : p_.pairs2).size() < 16) (k == 12200 ? p_.pairs1 : p_.pairs2).push_back({v, second});
        continue;
      case 12210:
      case 12240:
        if (!follow(k + 1, &second)) return false;
        p_.keys[k] = v;
        p_.keys[k + 1] = second;
        continue;
      case 12220:
        for (std::int32_t n = 0; n < v && i + 1 < items.size(); ++n) {
          const int key = items[++i].key;
          if (key >= 12221 && key <= 12228) p_.area[static_cast<std::size_t>(key - 12221)] = static_cast<std::uint8_t>(items[i].value);
        }
        continue;
      case 12300: case 12301: case 12302: case 12303: case 12304: {
        static constexpr int kCodes[] = {0, 1, 2, 0x80, 0x81};
        if (p_.sn_codes.size() < 16) p_.sn_codes.push_back({kCodes[k - 12300], v});
        continue;
      }
      case 12500:
        if (!follow(12501, &second)) return false;
        if (p_.sn_codes.size() < 16) p_.sn_codes.push_back({v, second});
        continue;
      case 12004: case 12005: {
        const std::int32_t m = p_.Ex(16) && v > 0 ? v * j.src_resolution.y / 360 : 0;
        p_.keys[k] = m;
        continue;
      }
      case 12006: case 12007: {
        const std::int32_t m = (p_.Ex(16) || p_.Ex(10)) && v > 0 ? v * j.src_resolution.x / 360 : 0;
        p_.keys[k] = m;
        continue;
      }
      case 12100:
        p_.keys[k] = p_.Ex(16) ? v * j.prt_resolution.y / 360 : 0;
        continue;
      case 12602:
        p_.keys[k] = v;
        p_.block_option = p_.Ex(21) ? 0 : (p_.Ex(24) ? 1 : v);
        continue;
      default:
        p_.keys[k] = v;
    }
  }
  auto required = [&](std::initializer_list<int> keys) {
    for (int k : keys) {
      if (p_.Key(k) == -1) return false;
    }
    return true;
  };
  switch (chain) {
    case 20000: return required({10000});
    case 20050: return required({10100});
    case 20500: case 20520: case 20540: {
      auto byte = [&](int k) { return static_cast<std::uint32_t>(p_.Key(k) & 0xFF); };
      p_.a = byte(11002) << 8 | byte(11003);
      p_.b = byte(11004) << 8 | byte(11005);
      p_.c = byte(11006) << 24 | byte(11007) << 16 | byte(11008) << 8 | byte(11009);
      if (p_.a == 0xFFFF) return false;
      if (p_.B(14) && (p_.C(11) || p_.C(12))) return false;
      const std::int32_t select = p_.Key(11017);
      if (select != -1 && (select & 0x8000)) {
        p_.keys[11017] = p_.B(0) ? 1 : (!p_.C(10) && !p_.C(11) && !p_.C(12) ? -1 : (j.prt_format != 0 ? 2 : 1));
      }
      if (p_.Key(11022) == 1 && p_.Key(11026) > 1) return false;
      return true;
    }
    case 21000:
      if (!required({12000, 12001, 12002, 12003})) return false;
      return p_.Key(12102) >= -1;  // -1: not set
    case 25020: return required({20001});
    case 25040: return required({20002});
    case 25060: return required({20003});
    case 25000:
      if ((p_.B(14) || p_.C(11) || p_.C(12) || p_.C(15)) && !required({20000})) return false;
      return true;
    case 27000:
      for (int i = 0; i < 4; ++i) p_.af6[static_cast<std::size_t>(i)] = p_.Key(24000 + i);
      return true;
    case 27500:
      for (int i = 0; i < 6; ++i) p_.af7[static_cast<std::size_t>(i)] = p_.Key(24100 + i);
      return true;
    default:
      return true;
  }
}

bool ParameterReader::Gather(std::uint16_t chain) {
  FillSelectors(chain);
  std::vector<ParameterItem> items;
  if (!Walk(chain, &items)) return false;
  return Store(chain, items);
}

JobParameters ParameterReader::Read() {
  const PRTSTRUCT3& j = job_;
  p_ = JobParameters{};
  p_.planes = PlaneCount(j.prt_format);
  if (p_.planes == 0) Raise(kParameterException);
  p_.mw = j.mw_type & 0x7FF;
  const auto mw = [&](int b) { return p_.Mw(b); };
  if (!((mw(4) || (!mw(5) && !mw(6))) && (mw(7) || !mw(9)))) Raise(kParameterException);
  p_.ex = j.ex_option & 0x8FFFFFFFu;
  const auto ex = [&](int b) { return p_.Ex(b); };
  if (!ex(31) || (ex(12) && ex(22)) || (ex(21) && ex(24)) || (ex(0) && ex(26))) Raise(kParameterException);
  p_.bin279 = j.bin_ID == 279;
  selector0_ = j.prt_format == 0 ? 0 : (mw(7) ? 2 : 1);
  pass_number_ = j.bin_ID;

  auto must = [&](std::uint16_t chain) {
    if (!Gather(chain)) Raise(kResourceException);
  };
  must(20050);
  must(20000);
  must(j.prt_format == 0 ? 20520 : (mw(7) ? 20540 : 20500));
  p_.weave = mw(0) && p_.Key(11001) == 0;
  must(21000);

  auto passes = [&]() {
    if (p_.Key(20003) == -1) must(25060);
    must(25020);
    must(25040);
  };
  auto closing = [&]() {
    if (p_.C(3)) must(27000);
    else if (p_.C(6)) must(27500);
  };
  const std::int32_t kind = p_.Key(12600);
  if (p_.B(14)) {
    if (kind == -1) {
      p_.a -= 1;
      p_.b &= ~(1u << 14);
      return p_;
    }
    must(25000);
    passes();
    if (kind == 0) {
      selector0_ = 0;
      must(26000);
      selector0_ = 1;
      must(26000);
    } else if (kind == 8) {
      if (j.bin_ID == 7) {
        p_.pass_count = 2;
        for (int pass = 1; pass <= 2; ++pass) {
          pass_number_ = pass;
          slot_ = pass;
          must(26000);
        }
      } else {
        p_.pass_count = 1;
        slot_ = 1;
        must(26000);
      }
      closing();
    } else {
      must(26000);
      closing();
    }
  } else if (!p_.C(11) && !p_.C(12)) {
    if (p_.C(15)) must(25000);
  } else {
    must(25000);
    if (p_.Key(10002) == -1 || p_.Key(20000) == -1) Raise(kResourceException);
    if (p_.C(12)) {
      if (kind == -1) Raise(kResourceException);
      passes();
      must(26000);
      closing();
    }
  }
  return p_;
}

}  // namespace zel::bandfeeder
