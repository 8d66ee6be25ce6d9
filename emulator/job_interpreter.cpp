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
    std::size_t take = std::min<std::size_t>(4 - start_.size(), size);
    start_.insert(start_.end(), data, data + take);
    data += take;
    size -= take;
    if (start_.size() < 4) return;
    packet_mode_ = start_[0] == 0 && start_[1] == 0 && start_[2] != 0 && start_[3] == 0;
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
      summary_.markers.push_back(Word(packet_head_.data()));
      packet_head_.clear();
      marker_ = false;
      continue;
    }
    if (packet_head_.size() < 2) continue;
    std::uint16_t h = Word(packet_head_.data());
    packet_head_.clear();
    if (h == 0)
      marker_ = true;
    else
      unit_left_ = h & 0x7FFF;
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
  for (std::size_t i = 0; i < n; ++i) {
    page_hash_ ^= p[i];
    page_hash_ *= kFnvPrime;
  }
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
      return 1;
    case 0x0D:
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
      return len;
    }
    case 'i': {
      if (n < 9) return 0;
      std::uint8_t c = p[3];
      std::uint32_t row = Word(p + 5);
      std::uint32_t rows = Word(p + 7);
      std::size_t head = 9;
      raster_ = Raster{};
      raster_.active = true;
      raster_.row_bytes = row;
      if (c == 4 || c == 5) {
        if (n < 14) return 0;
        head = 14;
        std::uint64_t total = static_cast<std::uint64_t>(p[10]) | static_cast<std::uint64_t>(p[11]) << 8 |
                              static_cast<std::uint64_t>(p[12]) << 16 | static_cast<std::uint64_t>(p[13]) << 24;
        raster_.raw_left = total;  // the block's bytes are counted, coded or not
      } else if (c == 1) {
        raster_.coded = true;
        raster_.rows_left = rows;
      } else {
        raster_.raw_left = static_cast<std::uint64_t>(row) * rows;
      }
      if (!raster_.coded && raster_.raw_left == 0) raster_.active = false;
      if (raster_.coded && (rows == 0 || row == 0)) raster_.active = false;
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
    if (summary_.remote.size() < kMaxRemote) summary_.remote.push_back(std::move(c));
    return len;
  }
  ++summary_.unknown_bytes;
  return 1;
}

std::size_t JobInterpreter::RasterData(bool final) {
  const std::uint8_t* p = pending_.data() + pending_at_;
  std::size_t n = pending_.size() - pending_at_;
  if (!raster_.coded) {
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(raster_.raw_left, n));
    raster_.raw_left -= take;
    if (raster_.raw_left == 0) raster_.active = false;
    return take;
  }
  // Run-length coded rows, one header at a time.
  std::size_t used = 0;
  while (used < n && raster_.active) {
    std::uint8_t b = p[used];
    if (raster_.literal_left > 0) {
      std::size_t take = std::min<std::size_t>(raster_.literal_left, n - used);
      raster_.literal_left -= static_cast<std::uint32_t>(take);
      raster_.produced += static_cast<std::uint32_t>(take);
      used += take;
    } else if (raster_.repeat > 0) {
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
      raster_.produced = 0;
      if (--raster_.rows_left == 0) raster_.active = false;
    }
  }
  (void)final;
  return used;
}

void JobInterpreter::EndPage() {
  page_.number = static_cast<std::uint32_t>(summary_.pages.size() + 1);
  page_.digest = page_hash_;
  summary_.pages.push_back(page_);
  if (on_page_) on_page_(page_);
  page_ = PageInfo{};
  page_hash_ = kFnvOffset;
}

JobSummary JobInterpreter::Finish() {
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
