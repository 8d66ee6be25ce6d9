#include "driver/settings/status_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/status_info.h"
#include "driver/support/safe_text.h"
#include "driver/support/status_monitor_abi.h"
#include "driver/support/text_convert.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kStoredStatus = 102;  // "NB_STATUS"
constexpr std::uint32_t kStoredStatusMax = 256;
constexpr int kStatusLibraryType = 6;
constexpr char kBinaryHeader[] = "@BDC ST2";
constexpr char kTextHeader[] = "@BDC ST";

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// The text body, read from a position with bounds.
class TextCursor {
 public:
  TextCursor(const std::uint8_t* text, std::size_t length) : text_(text), length_(length) {}

  bool AtEnd() const { return at_ >= length_ || text_[at_] == 0x0C; }
  std::size_t Left() const { return at_ < length_ ? length_ - at_ : 0; }
  std::uint8_t Peek(std::size_t ahead = 0) const { return at_ + ahead < length_ ? text_[at_ + ahead] : 0; }
  void Skip(std::size_t n = 1) { at_ = std::min(length_, at_ + n); }
  std::size_t At() const { return at_; }
  const std::uint8_t* Here() const { return text_ + at_; }

  // A keyword at the position, without regard to case; consumed when found.
  bool Keyword(const char* word) {
    const std::size_t n = std::strlen(word);
    if (Left() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (Upper(text_[at_ + i]) != static_cast<std::uint8_t>(word[i])) return false;
    at_ += n;
    return true;
  }
  // Two hexadecimal digits.
  bool HexPair(std::uint8_t* out) {
    if (Left() < 2) return false;
    const int high = HexDigit(text_[at_]), low = HexDigit(text_[at_ + 1]);
    if (high < 0 || low < 0) return false;
    *out = static_cast<std::uint8_t>(high << 4 | low);
    at_ += 2;
    return true;
  }
  bool Is(std::uint8_t c) const { return Left() > 0 && text_[at_] == c; }
  bool Expect(std::uint8_t c) {
    if (!Is(c)) return false;
    ++at_;
    return true;
  }
  // Non-comma characters up to the next ";" (false when there is none).
  bool CountToSemicolon(std::size_t* count) const {
    std::size_t n = 0;
    for (std::size_t i = at_; i < length_; ++i) {
      if (text_[i] == ';') {
        *count = n;
        return true;
      }
      if (text_[i] != ',') ++n;
    }
    return false;
  }

 private:
  const std::uint8_t* text_;
  std::size_t length_;
  std::size_t at_ = 0;
};

}  // namespace

CStatusReader* CStatusReader::Init(const char16_t* driver_name, const char16_t* printer_name,
                                   const void* ink_summary, zel::spooler::PrinterHandle printer) {
  if (!driver_name || !printer_name) return this;
  zel::drv::SafeCopyW(driver_name_, kNameCapacity, driver_name);
  zel::drv::SafeCopyW(printer_name_, kNameCapacity, printer_name);
  flnx_.Init(printer_name_, driver_name_, printer);
  reg_.Init(printer_name_, driver_name_, printer);
  if (ink_summary) {
    std::memcpy(ink_layout_, ink_summary, sizeof ink_layout_);
    has_layout_ = true;
  }
  flnx_.GetDriverFolder(driver_dir_);
  ResetFields();
  second_interface_ = 0;
  library_flag_ = 0;
  return this;
}

std::uint32_t CStatusReader::InkSlots() const {
  return zel::drv::ReadField<std::uint32_t>(ink_layout_, 4);
}

std::uint32_t CStatusReader::InkRows() const {
  return zel::drv::ReadField<std::uint16_t>(ink_layout_, 8);
}

// ---- Status library ----

int CStatusReader::GetStatusModulePath(int program_type, char16_t* path) {
  if (!path) return -1;
  char16_t module[kNameCapacity] = {};
  if (!flnx_.GetStatusMonitorModule(module, kNameCapacity)) return -1;
  StatusMonitorInfo info;
  if (info.Query(module, printer_name_, driver_name_, true, nsm::kInfoKind) != StatusMonitorInfo::kAsked) return -1;
  const std::int32_t result = info.Result();
  if (result == -1) return -1;
  if (result == 0) return 1;
  const char16_t* name = info.Text(program_type == 2 ? nsm::kProgram2 : nsm::kStatusLibrary);
  char16_t joined[kNameCapacity] = {};
  zel::drv::SafePrintfW(joined, kNameCapacity, u"%s%s", driver_dir_, name ? name : u"");
  zel::drv::SafeCopyW(path, kNameCapacity, joined);
  if (result == 2) return 2;
  return info.Mode() == 1 ? 3 : 4;
}

std::int32_t CStatusReader::RefreshPrinterStatus() {
  second_interface_ = 0;
  library_flag_ = 0;
  char16_t path[kNameCapacity] = {};
  const int where = GetStatusModulePath(kStatusLibraryType, path);
  if (where != 3 && where != 4) return 0;
  try {
    zel::LoadedModule library(zel::PathFromU16(path));
    if (!library.Loaded()) return 0;
    const auto get2 = library.Function<PrGetPrinterStatus2Fn>("PrGetPrinterStatus2");
    const auto release = library.Function<PrReleasePrinterStatusFn>("PrReleasePrinterStatus");
    PrGetPrinterStatusFn get1 = nullptr;
    if (get2 && release) {
      second_interface_ = 1;
    } else {
      get1 = library.Function<PrGetPrinterStatusFn>("PrGetPrinterStatus");
      if (!get1) return 0;
    }
    std::uint8_t* reply = nullptr;
    std::int32_t length = 0;
    if (second_interface_) {
      length = get2(printer_name_, &reply, &library_flag_);
    } else {
      char* ansi = zel::drv::WideToAnsiAlloc(printer_name_);
      length = get1(ansi, &reply);
      zel::GlobalFreeBlock(ansi);
    }
    const auto give_back = [&] {
      if (!reply) return;
      if (second_interface_)
        release(reply);
      else
        zel::GlobalFreeBlock(reply);
    };
    if (length <= 0) {
      give_back();
      return 0;
    }
    const int copied = SetReply(reply, static_cast<std::uint32_t>(length));
    give_back();
    if (!copied) return 0;
    ParseReply();
    return length;
  } catch (...) {
    return 0;
  }
}

void CStatusReader::LoadStoredStatus() {
  std::uint32_t size = 0;
  reg_.ReadStoredValue(kStoredStatus, nullptr, &size, 0);
  size = std::min<std::uint32_t>(size, kStoredStatusMax);
  try {
    std::vector<std::uint8_t> stored(size + 1, 0);
    std::uint32_t room = size;
    if (size && reg_.ReadStoredValue(kStoredStatus, stored.data(), &room, 0) != 0) room = 0;
    SetReply(stored.data(), std::min(room, size));
  } catch (const std::bad_alloc&) {
    return;
  }
  ParseReply();
}

int CStatusReader::SetReply(const void* reply, std::uint32_t length) {
  try {
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(length) + 1, 0);
    if (length) std::memcpy(copy.data(), reply, length);
    reply_ = std::move(copy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  body_ = 0;
  body_length_ = static_cast<std::int32_t>(length);
  return 1;
}

// ---- Parsing ----

void CStatusReader::ResetFields() {
  std::fill(std::begin(byte_present_), std::end(byte_present_), false);
  std::fill(std::begin(byte_value_), std::end(byte_value_), 0);
  std::fill(std::begin(block_present_), std::end(block_present_), false);
  for (auto& b : block_) b.clear();
  warnings_present_ = false;
  warnings_.clear();
  paper_path_present_ = false;
  paper_path_[0] = paper_path_[1] = 0;
  cd_present_ = false;
  cd_ = CdBlock{};
  ink_remaining_present_ = false;
  ink_lead_ = 0;
  ink_remaining_.clear();
  mi_present_ = false;
  mi_value_ = 255;
  ink_codes_present_ = false;
  ink_codes_.clear();
  ink_levels_present_ = false;
  ink_levels_.clear();
  ink_kinds_.clear();
  colours_present_ = false;
  colours_.clear();
  sb_present_ = false;
  sb_text_.clear();
  serial_present_ = false;
  serial_.clear();
  value40_present_ = false;
  value40_ = 0;
}

void CStatusReader::ApplyDefaults() {
  if (!byte_present_[2]) byte_value_[2] = 0;
  if (!paper_path_present_) paper_path_[0] = paper_path_[1] = 255;
  if (!cd_present_) cd_ = CdBlock{};
  if (!mi_present_) mi_value_ = 255;
}

int CStatusReader::ParseReply() {
  const std::size_t total = reply_.empty() ? 0 : reply_.size() - 1;
  if (total >= 8 && std::memcmp(reply_.data(), kBinaryHeader, 8) == 0) {
    binary_ = true;
  } else if (total >= 7 && std::memcmp(reply_.data(), kTextHeader, 7) == 0) {
    binary_ = false;
  } else {
    return -1;
  }
  reply_[total] = 0;
  const auto cr = std::find(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(total), '\r');
  const std::size_t at = static_cast<std::size_t>(cr - reply_.begin());
  if (at >= total || at + 2 > total) return -1;
  body_ = at + 2;
  body_length_ = static_cast<std::int32_t>(total - body_);
  position_ = 0;
  ResetFields();
  const std::uint8_t* body = reply_.data() + body_;
  const std::size_t length = static_cast<std::size_t>(body_length_);
  int rc = -1;
  try {
    rc = binary_ ? ParseBinary(body, length) : ParseText(body, length);
  } catch (const std::bad_alloc&) {
    rc = -1;
  }
  if (rc != 0) return -1;
  if (!byte_present_[1] || (byte_value_[1] == 0 && !byte_present_[2])) return -1;
  ApplyDefaults();
  return 0;
}

int CStatusReader::ParseBinary(const std::uint8_t* body, std::size_t length) {
  if (length < 2) return -1;
  const std::size_t total = static_cast<std::size_t>(body[0] | body[1] << 8);
  if (total == 0) return -1;
  std::size_t at = 2;
  while (at < total) {
    position_ = static_cast<std::int32_t>(at);
    if (at + 2 > length) return -1;
    const std::uint8_t type = body[at];
    const std::size_t n = body[at + 1];
    if (at + 2 + n > length) return -1;
    const std::uint8_t* d = body + at + 2;
    switch (type) {
      case 1: case 2: case 20: case 24: case 28: case 29: case 39: case 49:
        if (n >= 1) {
          byte_present_[type] = true;
          byte_value_[type] = d[0];
        }
        break;
      case 4:
        warnings_.assign(d, d + n);
        warnings_present_ = true;
        break;
      case 6:
        if (n >= 2) {
          paper_path_[0] = d[0];
          paper_path_[1] = d[1];
          paper_path_present_ = true;
        }
        break;
      case 10:
        if (n >= 1) {
          cd_.kind = d[0];
          if (d[0] == 3 && n >= 10) {
            cd_.word_a = static_cast<std::uint16_t>(d[1] << 8 | d[2]);
            cd_.c = d[3];
            cd_.d = d[4];
            cd_.word_b = static_cast<std::uint16_t>(d[5] << 8 | d[6]);
            cd_.e = d[7];
            cd_.f = d[8];
            cd_.g = d[9];
            cd_present_ = true;
          }
        }
        break;
      case 11: {
        if (n < 1) break;
        ink_lead_ = d[0];
        ink_remaining_present_ = true;
        const std::size_t m = static_cast<std::uint8_t>(InkSlots() * InkRows());
        if (!has_layout_ || m > n - 1) {
          ink_remaining_present_ = false;
          ink_remaining_.clear();
          break;
        }
        ink_remaining_.assign(d + 1, d + 1 + m);
        if (n - 1 > m) {
          mi_value_ = d[1 + m];
          mi_present_ = true;
        }
        break;
      }
      case 14: case 21: case 27: case 36: case 41: case 42:
        block_[type].assign(d, d + n);
        block_present_[type] = true;
        break;
      case 15: {
        if (n < 1) break;
        const std::size_t size = d[0];
        if (size == 0) return -1;
        std::size_t count = (n - 1) / size;
        // Each entry's three bytes lie inside the field.
        while (count > 0 && (count - 1) * size + 3 > n - 1) --count;
        ink_codes_.assign(1, static_cast<std::uint32_t>(count));
        ink_kinds_.assign(1, static_cast<std::uint32_t>(count));
        ink_levels_.clear();
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint8_t* e = d + 1 + i * size;
          ink_codes_.push_back(static_cast<std::uint32_t>(e[0] << 8 | e[1]));
          std::uint32_t kind = 0;
          std::uint8_t level = 255;
          switch (e[2]) {
            case 'g': case 'i': kind = kInkCi; break;
            case 'n': kind = kInkNa; break;
            case 'r': kind = kInkRe; break;
            case 'w': kind = kInkWe; break;
            default:
              if (e[2] > 100) {
                kind = kInkCi;
              } else {
                kind = kInkLevel;
                level = e[2];
              }
          }
          ink_kinds_.push_back(kind);
          ink_levels_.push_back(level);
        }
        ink_codes_present_ = ink_levels_present_ = true;
        break;
      }
      case 16:
        colours_.assign(1, static_cast<std::uint32_t>(n / 3));
        for (std::size_t i = 0; i + 3 <= n; i += 3)
          colours_.push_back(static_cast<std::uint32_t>(d[i] | d[i + 1] << 8 | d[i + 2] << 16));
        colours_present_ = true;
        break;
      case 18:
        sb_text_ = "SB:" + std::string(reinterpret_cast<const char*>(d), n);
        sb_present_ = true;
        break;
      case 31:
        serial_.assign(reinterpret_cast<const char*>(d), n);
        serial_present_ = true;
        break;
      case 32:
        block_[32].assign(d - 2, d + n);
        block_present_[32] = true;
        break;
      case 40:
        if (n >= 4) {
          value40_ = static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16) | static_cast<std::uint32_t>(d[3]) << 24;
          value40_present_ = true;
        }
        break;
      default:
        break;
    }
    at += n + 2;
  }
  position_ = static_cast<std::int32_t>(at);
  return 0;
}

int CStatusReader::ParseText(const std::uint8_t* body, std::size_t length) {
  TextCursor t(body, length);
  while (!t.AtEnd()) {
    position_ = static_cast<std::int32_t>(t.At());
    if (t.Keyword("ST:") || t.Keyword("ER:")) {
      const int type = Upper(body[t.At() - 3]) == 'S' ? 1 : 2;
      std::uint8_t v = 0;
      if (!t.HexPair(&v) || !t.Expect(';')) return -1;
      byte_present_[type] = true;
      byte_value_[type] = v;
    } else if (t.Keyword("WR:")) {
      std::size_t chars = 0;
      if (!t.CountToSemicolon(&chars) || chars / 2 == 0) return -1;
      std::vector<std::uint8_t> codes;
      for (std::size_t i = 0; i < chars / 2; ++i) {
        std::uint8_t v = 0;
        if (!t.HexPair(&v)) return -1;
        codes.push_back(v);
        if (t.Is(',')) t.Skip();
      }
      if (!t.Expect(';')) return -1;
      warnings_ = std::move(codes);
      warnings_present_ = true;
    } else if (t.Keyword("IQ:")) {
      std::size_t chars = 0;
      if (!t.CountToSemicolon(&chars) || chars / 2 == 0) return -1;
      const std::size_t count = chars / 2;
      std::vector<std::uint8_t> levels;
      std::vector<std::uint32_t> kinds(1, static_cast<std::uint32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        static const struct {
          char a, b;
          std::uint32_t kind;
        } kWords[] = {{'N', 'A', kInkNa}, {'R', 'E', kInkRe}, {'W', 'E', kInkWe}, {'C', 'I', kInkCi}};
        std::uint32_t kind = 0;
        for (const auto& w : kWords)
          if (Upper(t.Peek()) == w.a && Upper(t.Peek(1)) == w.b) kind = w.kind;
        std::uint8_t level = 255;
        if (kind) {
          t.Skip(2);
        } else {
          if (!t.HexPair(&level)) return -1;
          kind = kInkLevel;
          level = std::min<std::uint8_t>(level, 100);
        }
        levels.push_back(level);
        kinds.push_back(kind);
      }
      if (!t.Expect(';')) return -1;
      ink_levels_ = std::move(levels);
      ink_kinds_ = std::move(kinds);
      ink_levels_present_ = true;
    } else if (t.Keyword("PP:")) {
      std::uint8_t p = 0, v = 0;
      if (t.Left() < 4 || t.Is(';') || !t.HexPair(&p) || !t.HexPair(&v) || !t.Expect(';')) return -1;
      if (p <= 2) {
        paper_path_[0] = p;
        paper_path_[1] = v;
      } else {
        paper_path_[0] = paper_path_[1] = 255;
      }
      paper_path_present_ = true;
    } else if (t.Keyword("CD:")) {
      const auto byte_item = [&](std::uint8_t* out) {
        if (Upper(t.Peek()) == 'N' && Upper(t.Peek(1)) == 'A' && t.Left() >= 2) {
          *out = 255;
          t.Skip(2);
          return true;
        }
        return t.HexPair(out);
      };
      const auto word_item = [&](std::uint16_t* out) {
        if (t.Left() >= 4 && t.Keyword("NAVL")) {
          *out = 0;
          return true;
        }
        std::uint8_t high = 0, low = 0;
        if (!t.HexPair(&high) || !t.HexPair(&low)) return false;
        *out = static_cast<std::uint16_t>(high << 8 | low);
        return true;
      };
      CdBlock cd;
      if (!byte_item(&cd.kind) || !word_item(&cd.word_a) || !byte_item(&cd.c) || !byte_item(&cd.d) ||
          !word_item(&cd.word_b) || !byte_item(&cd.e) || !byte_item(&cd.f) || !byte_item(&cd.g) || t.Left() == 0)
        return -1;
      t.Skip();
      while (t.Left() > 0 && !t.Is(';')) t.Skip();
      if (!t.Expect(';')) return -1;
      cd_ = cd;
      cd_present_ = true;
    } else if (t.Keyword("AI:")) {
      while (true) {
        if (t.Left() == 0) return -1;
        if (t.Expect(';')) break;
        if (t.Keyword("CW:")) {
          std::uint8_t lead = 0;
          if (!t.HexPair(&lead)) return -1;
          std::size_t chars = 0;
          if (!t.CountToSemicolon(&chars)) return -1;
          std::vector<std::uint8_t> list;
          for (std::size_t i = 0; i < chars / 2; ++i) {
            std::uint8_t v = 0;
            if (Upper(t.Peek()) == 'N' && Upper(t.Peek(1)) == 'A' && t.Left() >= 2) {
              v = 50;
              t.Skip(2);
            } else if (!t.HexPair(&v)) {
              return -1;
            }
            list.push_back(v);
          }
          ink_remaining_ = std::move(list);
          ink_lead_ = lead;
          ink_remaining_present_ = true;
        } else if (t.Keyword("MI:")) {
          if (!t.HexPair(&mi_value_)) return -1;
          mi_present_ = true;
        } else {
          while (t.Left() > 0 && !t.Is(',') && !t.Is(';')) t.Skip();
        }
        if (t.Is(',')) t.Skip();
      }
    } else if (t.Keyword("RC:")) {
      std::uint8_t v = 0;
      if (!t.HexPair(&v) || !t.Expect(';')) return -1;
      block_[14].assign(1, v);
      block_present_[14] = true;
    } else if (t.Keyword("INK:")) {
      std::size_t chars = 0;
      if (!t.CountToSemicolon(&chars)) return -1;
      const std::size_t count = chars / 4;
      std::vector<std::uint32_t> codes(1, static_cast<std::uint32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        if (t.Left() < 4) return -1;
        const std::uint8_t* e = t.Here();
        // From the right end: trailing non-digits ignored, the digits up to
        // the first non-digit before them taken.
        int end = 3;
        while (end >= 0 && HexDigit(e[end]) < 0) --end;
        int start = end;
        while (start > 0 && HexDigit(e[start - 1]) >= 0) --start;
        std::int32_t value = 0;
        for (int k = start; k <= end && end >= 0; ++k) value = value * 16 + HexDigit(e[k]);
        if (end >= 0 && start > 0 && e[start - 1] == '-') value = -value;
        codes.push_back(static_cast<std::uint32_t>(std::max(value, 0)));
        t.Skip(4);
        if (t.Left() > 0 && !t.Is(';')) t.Skip();
      }
      if (!t.Expect(';')) return -1;
      ink_codes_ = std::move(codes);
      ink_codes_present_ = true;
    } else if (t.Keyword("IG:")) {
      std::size_t chars = 0;
      if (!t.CountToSemicolon(&chars)) return -1;
      const std::size_t count = chars / 6;
      std::vector<std::uint32_t> colours(1, static_cast<std::uint32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t low = 0, mid = 0, high = 0;
        if (!t.HexPair(&low) || !t.HexPair(&mid) || !t.HexPair(&high)) return -1;
        colours.push_back(static_cast<std::uint32_t>(low | mid << 8 | high << 16));
        if (t.Is(',')) t.Skip();
      }
      if (!t.Expect(';')) return -1;
      colours_ = std::move(colours);
      colours_present_ = true;
    } else if (Upper(t.Peek()) == 'S' && Upper(t.Peek(1)) == 'B' && t.Peek(2) == ':') {
      const std::uint8_t* start = t.Here();
      while (t.Left() > 0 && !t.Is(';')) t.Skip();
      if (!t.Is(';')) return -1;
      sb_text_.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(t.Here() - start));
      sb_present_ = true;
      t.Skip();
    } else {
      t.Skip();
    }
  }
  position_ = static_cast<std::int32_t>(t.At());
  return 0;
}

// ---- Questions ----

int CStatusReader::GetByteField(int type, std::uint8_t* out) const {
  if (type < 0 || type >= 50 || !byte_present_[type]) return 0;
  if (out) *out = byte_value_[type];
  return 1;
}

const std::vector<std::uint8_t>* CStatusReader::GetBlockField(int type) const {
  if (type < 0 || type >= 50 || !block_present_[type]) return nullptr;
  return &block_[type];
}

int CStatusReader::GetValue40(std::uint32_t* out) const {
  if (!value40_present_) return 0;
  if (out) *out = value40_;
  return 1;
}

int CStatusReader::HasItem(StatusItem item) const {
  switch (item) {
    case StatusItem::FirstBlock:
    case StatusItem::ExtendedBlock:
      return GetBlockField(StatusItemField(item)) ? 1 : 0;
    case StatusItem::Identification:
      return serial_present_ ? 1 : 0;
    case StatusItem::InkBytes:
      return ink_remaining_present_ ? 1 : 0;
    case StatusItem::TrayStatus:
    case StatusItem::StatusByte:
      return GetByteField(StatusItemField(item), nullptr);
    case StatusItem::InkTables:
      return ink_codes_present_ && ink_levels_present_ ? 1 : 0;
    case StatusItem::BinInfo:
      return cd_present_ ? 1 : 0;
    case StatusItem::PagePosition:
    case StatusItem::Temperature:
      return GetByteField(StatusItemField(item), nullptr);
    case StatusItem::RollValue:
      return GetValue40(nullptr);
  }
  return 0;
}

int CStatusReader::GroupOf(std::size_t position) const {
  if (binary_) {
    if (ink_codes_present_ && position < ink_codes_.size() && (ink_codes_[position] & 0xFF) == 0) return 0;
    return 1;
  }
  return position == 1 ? 0 : 1;
}

std::uint32_t CStatusReader::GetInkStateFlags() const {
  std::uint32_t group[2] = {0, 0};
  if (ink_levels_present_)
    for (std::size_t i = 0; i < ink_levels_.size(); ++i)
      if (ink_levels_[i] == 0) group[GroupOf(i + 1)] |= 2;
  if (warnings_present_)
    for (const std::uint8_t code : warnings_)
      if ((code >> 4) == 1) group[GroupOf(static_cast<std::size_t>(code & 0x0F) + 1)] |= 1;
  return group[1] << 16 | group[0];
}

void CStatusReader::GetInkLevels(InkLevelRecord* record) const {
  if (!record) return;
  if (ink_remaining_present_ && has_layout_) {
    record->valid = 1;
    const std::uint32_t n = InkSlots();
    record->count = static_cast<std::int32_t>(n);
    const std::size_t row = std::min<std::size_t>(n, 10);
    for (std::size_t i = 0; i < row; ++i) {
      record->first_row[i] = i < ink_remaining_.size() ? ink_remaining_[i] : 0;
      if (InkRows() > 1) record->second_row[i] = n + i < ink_remaining_.size() ? ink_remaining_[n + i] : 0;
    }
  } else {
    record->valid = 0;
  }
  record->cd_g_flag = cd_.g != 0 ? 1 : 0;
  record->cd_g_value = cd_.g;
  record->paper_path_flag = record->paper_path_value = paper_path_[0] != 255 ? 1 : 0;
}

int CStatusReader::GetRawInkField(void* destination, std::uint32_t* length) const {
  if (!binary_ || body_length_ < 2 || reply_.size() < body_ + static_cast<std::size_t>(body_length_)) return 0;
  const std::uint8_t* body = reply_.data() + body_;
  const std::size_t size = static_cast<std::size_t>(body_length_);
  const std::size_t total = static_cast<std::size_t>(body[0] | body[1] << 8);
  for (std::size_t at = 2; at < total && at + 2 <= size;) {
    const std::size_t n = body[at + 1];
    if (at + 2 + n > size) return 0;
    if (body[at] == 15) {
      if (destination) std::memcpy(destination, body + at, n + 2);
      if (length) *length = static_cast<std::uint32_t>(n + 2);
      return 1;
    }
    at += n + 2;
  }
  return 0;
}

int CStatusReader::CopyShortBlock(int type, std::uint8_t* destination8) const {
  if (!destination8) return 0;
  std::memset(destination8, 0, 8);
  const std::vector<std::uint8_t>* block = GetBlockField(type);
  if (!block) return 0;
  const std::size_t n = std::min<std::size_t>(block->size(), 7);
  destination8[0] = static_cast<std::uint8_t>(n);
  if (n) std::memcpy(destination8 + 1, block->data(), n);
  return 1;
}

CStatusReader* CData::CreateStatusReader() {
  std::uint8_t summary[16] = {};
  GetInkSummary(summary);
  auto* reader = new (std::nothrow) CStatusReader;
  if (!reader) return nullptr;
  return reader->Init(GetDmModelName(), GetPrinterName(), summary, GetPrinterHandle());
}
