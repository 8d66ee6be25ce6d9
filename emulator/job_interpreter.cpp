#include "emulator/job_interpreter.h"

#include <algorithm>
#include <cstring>

namespace qm_emu {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kUpdatePrefix[5] = {0x1B, 0x7C, 0x01, 0x05, 0x00};
constexpr char kBoardName[] = "R43KX7209";
constexpr std::size_t kUpdateProbe = 10 + 16;  // prefix and board name field
constexpr std::uint8_t kRemoteOn[] = {0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
// Leading bytes of the two unnamed printer-language sequences of print files.
constexpr std::uint8_t kUnknown1[] = {0x00, 0xA9, 0x00, 0x9F, 0x00, 0x00, 0x00, 0x81, 0x00, 0x81, 0x00, 0xF1,
                                      0x00, 0x00, 0x00, 0xFB, 0x00, 0x00, 0x00, 0xFB, 0x00, 0x00, 0x00};
constexpr std::uint8_t kUnknown2[] = {0xF7, 0x00, 0xA9, 0x00, 0xF7, 0x00, 0xA9, 0x00, 0x9F, 0x00,
                                      0x00, 0x00, 0x81, 0x00, 0x81, 0x00, 0xF1, 0x00, 0x00, 0x00,
                                      0xFB, 0x00, 0x00, 0x00, 0xFB, 0x00, 0x00, 0x00};
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::size_t kFormProbe = 6;

// A packed stream that does not begin with a marker {00 00, code} (its
// first marker left out) begins with a unit header (bit 15 set, or a full buffer)
// followed by a command: ESC, or the three zeros of leaving packet mode.
bool LooksPacked(const std::uint8_t* p) {
  const std::uint16_t h = Word(p);
  if ((h & 0x7FFF) == 0 || ((h & 0x8000) == 0 && h != 0x7FFD)) return false;
  return p[2] == kEsc || (p[2] == 0 && p[3] == 0 && p[4] == 0 && p[5] == kEsc);
}

// Parameter lengths of the ESC "(" commands of the job stream; 0 where any
// length is taken.
bool ValuesFit(std::uint8_t name, std::size_t size) {
  switch (name) {
    case 'D': case 'g': case 'v': case '$': return size == 4;
    case 'm': case 's': case 'j': case 'G': return size == 1;
    case 'e': case 'T': case 'K': return size == 2;
    case 'U': return size == 1 || size == 5;
    case 'i': return size == 1 || size == 3;
    case 'S': case 'R': return size == 8;
    case 'd': return size == 1 || size == 0x7FFF;
    case 'f': case 'b': return size >= 1;
    default: return true;
  }
}

bool IsUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }

// How far a sequence at p matches a fixed one: 1 whole, 0 not at all,
// -1 a prefix of it that may grow.
int Starts(const std::uint8_t* p, std::size_t n, const std::uint8_t* seq, std::size_t len) {
  std::size_t k = std::min(n, len);
  if (std::memcmp(p, seq, k) != 0) return 0;
  return k == len ? 1 : -1;
}

}  // namespace

const char* JobKindName(JobKind kind) {
  switch (kind) {
    case JobKind::kCommands: return "commands";
    case JobKind::kPrint: return "print";
    case JobKind::kUpdate: return "update";
    default: return "empty";
  }
}

std::optional<JobKind> JobKindFromName(std::string_view name) {
  for (JobKind k : {JobKind::kEmpty, JobKind::kCommands, JobKind::kPrint, JobKind::kUpdate})
    if (name == JobKindName(k)) return k;
  return std::nullopt;
}

std::size_t DecodeRow(const std::uint8_t* data, std::size_t size, std::size_t row_bytes, Bytes* out) {
  std::size_t pos = 0;
  std::size_t produced = 0;
  while (produced < row_bytes) {
    if (pos >= size) return 0;
    auto h = static_cast<std::int8_t>(data[pos++]);
    if (h >= 0) {
      std::size_t n = static_cast<std::size_t>(h) + 1;
      if (pos + n > size) return 0;
      if (out) out->insert(out->end(), data + pos, data + pos + n);
      pos += n;
      produced += n;
    } else if (h != -128) {
      std::size_t n = static_cast<std::size_t>(1 - h);
      if (pos >= size) return 0;
      if (out) out->insert(out->end(), n, data[pos]);
      ++pos;
      produced += n;
    }
  }
  return pos;
}

JobInterpreter::JobInterpreter(std::function<void(const PageInfo&)> on_page) : on_page_(std::move(on_page)) {
  page_hash_ = kFnvOffset;
}

void JobInterpreter::Feed(const std::uint8_t* data, std::size_t size) {
  summary_.bytes += size;
  if (stage_ == Stage::kStart) {
    std::size_t take = std::min<std::size_t>(kFormProbe - start_.size(), size);
    start_.insert(start_.end(), data, data + take);
    data += take;
    size -= take;
    const bool marker = start_.size() >= 4 && start_[0] == 0 && start_[1] == 0 && start_[2] != 0 && start_[3] == 0;
    if (start_.size() < kFormProbe && !marker) return;
    packet_mode_ = marker || LooksPacked(start_.data());
    summary_.packet_mode = packet_mode_;
    stage_ = Stage::kPacketDecided;
    Bytes first;
    first.swap(start_);
    if (packet_mode_)
      FeedPacketLayer(first.data(), first.size());
    else
      FeedDocument(first.data(), first.size());
  }
  if (packet_mode_)
    FeedPacketLayer(data, size);
  else
    FeedDocument(data, size);
}

void JobInterpreter::FeedPacketLayer(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (unit_left_ > 0) {
      std::size_t n = std::min(unit_left_, size);
      FeedDocument(data, n);
      data += n;
      size -= n;
      unit_left_ -= n;
      continue;
    }
    packet_head_.push_back(*data++);
    --size;
    if (marker_) {
      if (packet_head_.size() < 2) continue;
      const std::uint16_t code = Word(packet_head_.data());
      summary_.markers.push_back(code);
      packet_head_.clear();
      marker_ = false;
      if (observer_) observer_->Marker(code);
      // The page end marker ends a page that no FF ended (continuous feed).
      if (code == 4 && page_.raster_blocks > 0 && !raster_.active && pending_at_ == pending_.size()) EndPage();
      continue;
    }
    if (packet_head_.size() < 2) continue;
    std::uint16_t h = Word(packet_head_.data());
    packet_head_.clear();
    if (h == 0) {
      marker_ = true;
    } else {
      unit_left_ = h & 0x7FFF;
      if (h & 0x8000) ++summary_.packet_units;
      if (observer_) observer_->Unit(unit_left_, (h & 0x8000) != 0);
    }
  }
}

void JobInterpreter::FeedDocument(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (stage_ == Stage::kUpdate) {
    if (summary_.update.size() + size > kMaxUpdate) {
      summary_.cut_short = true;
      return;
    }
    summary_.update.insert(summary_.update.end(), data, data + size);
    return;
  }
  if (stage_ == Stage::kPacketDecided) {
    std::size_t take = std::min(kUpdateProbe - start_.size(), size);
    start_.insert(start_.end(), data, data + take);
    data += take;
    size -= take;
    int prefix = Starts(start_.data(), start_.size(), kUpdatePrefix, sizeof kUpdatePrefix);
    if (prefix != 0 && start_.size() < kUpdateProbe) return;
    bool update = prefix == 1 && start_.size() >= kUpdateProbe &&
                  std::memcmp(start_.data() + 10, kBoardName, sizeof kBoardName - 1) == 0;
    stage_ = update ? Stage::kUpdate : Stage::kLanguage;
    Bytes first;
    first.swap(start_);
    FeedDocument(first.data(), first.size());
    FeedDocument(data, size);
    return;
  }
  FeedLanguage(data, size);
}

void JobInterpreter::FeedLanguage(const std::uint8_t* data, std::size_t size) {
  if (pending_at_ > 0 && pending_at_ == pending_.size()) {
    pending_.clear();
    pending_at_ = 0;
  }
  pending_.insert(pending_.end(), data, data + size);
  Parse(false);
  if (pending_at_ > 65536) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_));
    pending_at_ = 0;
  }
}

void JobInterpreter::Consume(std::size_t n) {
  const std::uint8_t* p = pending_.data() + pending_at_;
  std::uint64_t h = page_hash_;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8, p += 8)
    for (int k = 0; k < 8; ++k) h = (h ^ p[k]) * kFnvPrime;
  for (; i < n; ++i) h = (h ^ *p++) * kFnvPrime;
  page_hash_ = h;
  page_.stream_bytes += n;
  pending_at_ += n;
}

void JobInterpreter::Parse(bool final) {
  while (pending_at_ < pending_.size()) {
    std::size_t n = raster_.active ? RasterData(final) : Command(final);
    if (n == 0) {
      if (!final) return;
      // The stream ends inside a command.
      summary_.cut_short = true;
      Consume(pending_.size() - pending_at_);
      raster_ = Raster{};
      return;
    }
    Consume(n);
    if (page_end_) {
      page_end_ = false;
      EndPage();
    }
  }
}

std::size_t JobInterpreter::Command(bool final) {
  return remote_ ? RemoteModeCommand(final) : LanguageCommand(final);
}

std::size_t JobInterpreter::LanguageCommand(bool final) {
  const std::uint8_t* p = pending_.data() + pending_at_;
  std::size_t n = pending_.size() - pending_at_;
  switch (p[0]) {
    case 0x0C:
      page_end_ = true;
      return 1;
    case 0x0A:
      ++page_.line_feeds;
      if (observer_) observer_->LineFeed();
      return 1;
    case 0x0D:
      if (observer_) observer_->CarriageReturn();
      return 1;
    case kEsc:
      break;
    case '@':
      if (n < 4) return final ? 1 : 0;
      if (std::memcmp(p, "@NJL", 4) == 0) {
        const std::uint8_t* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', std::min<std::size_t>(n, 256)));
        if (lf) return static_cast<std::size_t>(lf - p) + 1;
        return n < 256 && !final ? 0 : 4;
      }
      ++summary_.unknown_bytes;
      return 1;
    case 'I':
      // Whether "IR" starts here must not depend on where the piece ended.
      if (n < 2 && !final) return 0;
      if (n >= 2 && p[1] == 'R') {
        if (n < 4) return 0;
        std::size_t len = 4 + Word(p + 2);
        return n >= len ? len : 0;
      }
      ++summary_.unknown_bytes;
      return 1;
    case 0x00:
    case 0xF7: {
      int a = Starts(p, n, kUnknown1, sizeof kUnknown1);
      int b = Starts(p, n, kUnknown2, sizeof kUnknown2);
      if (a == 1) return sizeof kUnknown1;
      if (b == 1) return sizeof kUnknown2;
      if ((a < 0 || b < 0) && !final) return 0;
      if (p[0] != 0) ++summary_.unknown_bytes;
      return 1;  // padding
    }
    default:
      ++summary_.unknown_bytes;
      return 1;
  }
  if (n < 2) return 0;
  switch (p[1]) {
    case '@':
      return 2;
    case '(': {
      if (n < 5) return 0;
      std::size_t len = 5 + Word(p + 3);
      if (n < len) return 0;
      if (p[2] == 'R' && len - 5 == sizeof kRemoteOn && std::memcmp(p + 5, kRemoteOn, sizeof kRemoteOn) == 0)
        remote_ = true;
      if (p[2] == 'b' && len > 6) page_.texts.emplace_back(p + 6, p + len);
      if (!ValuesFit(p[2], len - 5)) ++summary_.bad_values;
      if (observer_) observer_->Command(p[2], p + 5, len - 5);
      return len;
    }
    case 'i': {
      if (n < 9) return 0;
      std::uint8_t c = p[3];
      // The whole header first: a piece that ends inside it changes nothing.
      if ((c == 4 || c == 5) && n < 14) return 0;
      std::uint32_t row = Word(p + 5);
      std::uint32_t rows = Word(p + 7);
      std::size_t head = 9;
      raster_ = Raster{};
      raster_.active = true;
      raster_.row_bytes = row;
      RasterBlock block{p[2], c, p[4], row, rows};
      if (c == 4 || c == 5) {
        head = 14;
        std::uint64_t total = static_cast<std::uint64_t>(p[10]) | static_cast<std::uint64_t>(p[11]) << 8 |
                              static_cast<std::uint64_t>(p[12]) << 16 | static_cast<std::uint64_t>(p[13]) << 24;
        block.long_form = true;
        block.group = p[9];
        block.block_bytes = static_cast<std::uint32_t>(total);
        if (c == 5 && rows > 0 && row > 0) {
          // Coded rows, bounded by the block's byte count.
          raster_.coded = true;
          raster_.counted = true;
          raster_.coded_left = total;
          raster_.rows_left = rows;
          if (total == 0) {
            ++summary_.bad_blocks;
            raster_.active = false;
          }
        } else {
          raster_.raw_left = total;
          if (total != static_cast<std::uint64_t>(row) * rows) {
            ++summary_.bad_blocks;
            raster_.row_bytes = 0;  // its bytes are skipped, not read as rows
          }
        }
      } else if (c == 1) {
        raster_.coded = true;
        raster_.rows_left = rows;
      } else {
        raster_.raw_left = static_cast<std::uint64_t>(row) * rows;
      }
      if (!raster_.coded && raster_.raw_left == 0) raster_.active = false;
      if (raster_.coded && (rows == 0 || row == 0)) raster_.active = false;
      row_at_ = 0;
      if (observer_) observer_->Block(block);
      ++page_.raster_blocks;
      page_.raster_rows += rows;
      page_.raster_bytes += static_cast<std::uint64_t>(row) * rows;
      return head;
    }
    case 'U':
    case '+':
    case 'r':
    case 0x19:
      return n >= 3 ? 3 : 0;
    case 0x00:
      return n >= 4 ? 4 : 0;  // leaves remote mode; nothing to leave here
    case 0x01:
      return 2;  // leaves packet mode; its "@NJL" lines follow
    case 0x7C:
    case 0x7D:
    case 0x7E: {
      if (n < 5) return 0;
      std::size_t len = 5 + Word(p + 3);
      return n >= len ? len : 0;
    }
    default:
      summary_.unknown_bytes += 2;
      return 2;
  }
}

std::size_t JobInterpreter::RemoteModeCommand(bool) {
  const std::uint8_t* p = pending_.data() + pending_at_;
  std::size_t n = pending_.size() - pending_at_;
  if (p[0] == kEsc) {
    if (n < 2) return 0;
    if (p[1] == '@') return 2;
    if (p[1] == 0x00) {
      if (n < 4) return 0;
      remote_ = false;
      return 4;
    }
    if (p[1] == '(') {
      if (n < 5) return 0;
      std::size_t len = 5 + Word(p + 3);
      return n >= len ? len : 0;
    }
    summary_.unknown_bytes += 2;
    return 2;
  }
  if (p[0] == 0x00) return 1;
  if (IsUpper(p[0])) {
    if (n < 2) return 0;
    if (!IsUpper(p[1])) {
      ++summary_.unknown_bytes;
      return 1;
    }
    if (n < 4) return 0;
    std::size_t len = 4 + Word(p + 2);
    if (n < len) return 0;
    RemoteCommand c{std::string(p, p + 2), Bytes(p + 4, p + len)};
    if (c.name == "JS" && summary_.job_name.empty() && c.params.size() > 3) {
      const std::uint8_t* text = c.params.data() + 3;
      std::size_t max = c.params.size() - 3;
      const void* nul = std::memchr(text, 0, max);
      summary_.job_name.assign(text, nul ? static_cast<const std::uint8_t*>(nul) : text + max);
    }
    CheckRemote(c);
    if (observer_) observer_->Remote(c);
    if (summary_.remote.size() < kMaxRemote) summary_.remote.push_back(std::move(c));
    return len;
  }
  ++summary_.unknown_bytes;
  return 1;
}

void JobInterpreter::CheckRemote(const RemoteCommand& c) {
  // The three fixed "SN" blocks carry a 16-bit sum of their bytes from the
  // fourth parameter byte up to the checksum.
  if (c.name != "SN") return;
  const Bytes& v = c.params;
  const bool fixed = (v.size() == 9 && v[2] == 0 && v[5] == 0 && v[6] == 0) ||
                     (v.size() == 19 && v[2] == 1 && v[5] == 1) || (v.size() == 11 && v[2] == 2 && v[5] == 2);
  if (!fixed) return;
  std::uint16_t sum = 0;
  for (std::size_t i = 3; i + 2 < v.size(); ++i) sum = static_cast<std::uint16_t>(sum + v[i]);
  if (sum != Word(v.data() + v.size() - 2)) ++summary_.bad_checksums;
}

void JobInterpreter::RowBytes(const std::uint8_t* p, std::size_t n, bool repeat) {
  if (!observer_) return;
  // A row holds row_bytes: what a coded row has beyond them is left out.
  const std::size_t row_bytes = raster_.row_bytes;
  if (row_.size() < row_bytes) row_.resize(row_bytes);
  const std::size_t k = std::min(n, row_bytes - std::min(row_at_, row_bytes));
  if (k == 0) return;
  if (repeat)
    std::memset(row_.data() + row_at_, p[0], k);
  else
    std::memcpy(row_.data() + row_at_, p, k);
  row_at_ += k;
}

std::size_t JobInterpreter::RasterData(bool final) {
  const std::uint8_t* p = pending_.data() + pending_at_;
  std::size_t n = pending_.size() - pending_at_;
  (void)final;
  if (!raster_.coded) {
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(raster_.raw_left, n));
    raster_.raw_left -= take;
    if (observer_ && raster_.row_bytes > 0) {
      // Raw rows, row_bytes each.
      std::size_t at = 0;
      while (at < take) {
        std::size_t part = std::min<std::size_t>(take - at, raster_.row_bytes - raster_.raw_row);
        RowBytes(p + at, part, false);
        at += part;
        raster_.raw_row += static_cast<std::uint32_t>(part);
        if (raster_.raw_row == raster_.row_bytes) {
          observer_->Row(row_.data(), row_at_);
          row_at_ = 0;
          raster_.raw_row = 0;
        }
      }
    }
    if (raster_.raw_left == 0) raster_.active = false;
    return take;
  }
  std::size_t avail = n;
  if (raster_.counted) avail = static_cast<std::size_t>(std::min<std::uint64_t>(avail, raster_.coded_left));
  std::size_t used = CodedData(p, avail);
  if (raster_.counted) {
    raster_.coded_left -= used;
    if (!raster_.active && raster_.coded_left > 0) {
      // The rows end before the block's byte count: the rest is skipped.
      ++summary_.bad_blocks;
      raster_.coded = false;
      raster_.counted = false;
      raster_.raw_left = raster_.coded_left;
      raster_.row_bytes = 0;
      raster_.active = true;
    } else if (raster_.active && raster_.coded_left == 0) {
      ++summary_.bad_blocks;  // the byte count ends inside the rows
      raster_.active = false;
    }
  }
  return used;
}

std::size_t JobInterpreter::CodedData(const std::uint8_t* p, std::size_t n) {
  // Run-length coded rows, one header at a time.
  std::size_t used = 0;
  while (used < n && raster_.active) {
    std::uint8_t b = p[used];
    if (raster_.literal_left > 0) {
      std::size_t take = std::min<std::size_t>(raster_.literal_left, n - used);
      RowBytes(p + used, take, false);
      raster_.literal_left -= static_cast<std::uint32_t>(take);
      raster_.produced += static_cast<std::uint32_t>(take);
      used += take;
    } else if (raster_.repeat > 0) {
      RowBytes(&b, static_cast<std::size_t>(raster_.repeat), true);
      raster_.produced += static_cast<std::uint32_t>(raster_.repeat);
      raster_.repeat = 0;
      ++used;
    } else {
      auto h = static_cast<std::int8_t>(b);
      ++used;
      if (h >= 0)
        raster_.literal_left = static_cast<std::uint32_t>(h) + 1;
      else if (h != -128)
        raster_.repeat = 1 - h;
    }
    if (raster_.literal_left == 0 && raster_.repeat == 0 && raster_.produced >= raster_.row_bytes) {
      if (raster_.produced > raster_.row_bytes) ++summary_.unknown_bytes;  // a row longer than its block
      if (observer_) {
        const std::size_t row_bytes = raster_.row_bytes;
        if (row_.size() < row_bytes) row_.resize(row_bytes);
        // A row begun before the observer came: zeros for what it missed.
        if (row_at_ < row_bytes) std::memset(row_.data() + row_at_, 0, row_bytes - row_at_);
        observer_->Row(row_.data(), row_bytes);
        row_at_ = 0;
      }
      raster_.produced = 0;
      if (--raster_.rows_left == 0) raster_.active = false;
    }
  }
  return used;
}

void JobInterpreter::EndPage() {
  page_.number = static_cast<std::uint32_t>(summary_.pages.size() + 1);
  page_.digest = page_hash_;
  summary_.pages.push_back(page_);
  if (on_page_) on_page_(page_);
  if (observer_) observer_->PageEnd(page_);
  page_ = PageInfo{};
  page_hash_ = kFnvOffset;
}

JobSummary JobInterpreter::Finish() {
  if (stage_ == Stage::kStart && start_.size() >= 4 && start_[0] == 0 && start_[1] == 0 && start_[2] != 0 &&
      start_[3] == 0) {
    // A lone marker.
    packet_mode_ = true;
    summary_.packet_mode = true;
    stage_ = Stage::kPacketDecided;
    Bytes first;
    first.swap(start_);
    FeedPacketLayer(first.data(), first.size());
  }
  if (stage_ == Stage::kStart || stage_ == Stage::kPacketDecided) {
    // Fewer bytes than it takes to tell the form: take them as they are.
    Bytes first;
    first.swap(start_);
    stage_ = Stage::kLanguage;
    if (!first.empty()) FeedLanguage(first.data(), first.size());
  }
  if (unit_left_ > 0 || !packet_head_.empty() || marker_) summary_.cut_short = true;
  if (stage_ == Stage::kLanguage) Parse(true);
  if (raster_.active) summary_.cut_short = true;
  if (page_.raster_blocks > 0) summary_.trailing_data = true;
  if (stage_ == Stage::kUpdate)
    summary_.kind = JobKind::kUpdate;
  else if (!summary_.pages.empty() || summary_.trailing_data)
    summary_.kind = JobKind::kPrint;
  else if (summary_.bytes > 0)
    summary_.kind = JobKind::kCommands;
  return summary_;
}

}  // namespace qm_emu
