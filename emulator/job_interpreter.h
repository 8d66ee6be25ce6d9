#pragma once
// The printer's reading of a job stream, fed in pieces as they arrive:
// - packet framing (a stream that begins with a marker {00 00, code}):
//   units of {u16 length, bit 15 ending a unit; data} and markers;
// - an update document: a stream that begins with the update header
//   (1B 7C 01 05 00, five board bytes, the board name) is kept whole;
// - otherwise the printer language: ESC commands (ESC "(" X with a 16-bit
//   length, ESC "i" raster blocks with their rows, run-length coded or raw,
//   ESC "U"/"+"/"r"/0x19 with one byte), FF ends a page, remote mode between
//   ESC "(R" ... "REMOTE1" and ESC 00 00 00 holding two-letter commands with
//   a 16-bit length, "@NJL" lines, padding zeros.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/emulator_files.h"

namespace qm_emu {

struct PageInfo {
  std::uint32_t number = 0;  // from 1
  std::uint32_t raster_blocks = 0;
  std::uint32_t raster_rows = 0;
  std::uint64_t raster_bytes = 0;  // after decoding
  std::uint64_t stream_bytes = 0;  // bytes of the page in the stream, its FF included
  std::uint32_t line_feeds = 0;
  std::vector<std::string> texts;  // page texts (ESC "(b")
  std::uint64_t digest = 0;        // FNV-1a over the page's stream bytes
  bool operator==(const PageInfo&) const = default;
};

struct RemoteCommand {
  std::string name;  // two letters
  Bytes params;
  bool operator==(const RemoteCommand&) const = default;
};

enum class JobKind { kEmpty, kCommands, kPrint, kUpdate };
const char* JobKindName(JobKind kind);
std::optional<JobKind> JobKindFromName(std::string_view name);

// A raster block header (ESC "i"): short form, or long form with the nozzle
// group and the byte count of its rows.
struct RasterBlock {
  std::uint8_t colour = 0;
  std::uint8_t compression = 0;  // 0 raw, 1 coded; long form 4 raw, 5 coded
  std::uint8_t bits_per_dot = 0;
  std::uint32_t row_bytes = 0;
  std::uint32_t rows = 0;
  bool long_form = false;
  std::uint8_t group = 0;
  std::uint32_t block_bytes = 0;
};

// Told everything the interpreter reads, in stream order.
class JobObserver {
 public:
  virtual ~JobObserver() = default;
  virtual void Marker(std::uint16_t) {}
  // A packet unit of `size` data bytes; `ends` when it ends a flushed unit.
  virtual void Unit(std::size_t /*size*/, bool /*ends*/) {}
  // ESC "(" name with its parameters.
  virtual void Command(std::uint8_t /*name*/, const std::uint8_t* /*params*/, std::size_t /*size*/) {}
  virtual void Remote(const RemoteCommand&) {}
  virtual void Block(const RasterBlock&) {}
  // Every row of the present block, decoded.
  virtual void Row(const std::uint8_t* /*row*/, std::size_t /*size*/) {}
  virtual void CarriageReturn() {}
  virtual void LineFeed() {}
  virtual void PageEnd(const PageInfo&) {}
};

struct JobSummary {
  JobKind kind = JobKind::kEmpty;
  std::uint64_t bytes = 0;  // as received
  bool packet_mode = false;
  std::vector<std::uint16_t> markers;
  std::string job_name;  // text of the first "JS"
  std::vector<RemoteCommand> remote;  // the first kMaxRemote
  std::vector<PageInfo> pages;
  std::uint64_t unknown_bytes = 0;  // bytes that start no command
  bool cut_short = false;           // the stream ended inside a command or packet
  bool trailing_data = false;       // raster data after the last FF
  std::uint32_t packet_units = 0;   // flushed packet units
  std::uint32_t bad_checksums = 0;  // "SN" blocks whose checksum does not match
  std::uint32_t bad_blocks = 0;     // coded long-form blocks not decoding to their size
  std::uint32_t bad_values = 0;     // ESC "(" commands with parameters of the wrong length
  Bytes update;                     // the update document (kUpdate)
};

class JobInterpreter {
 public:
  static constexpr std::size_t kMaxRemote = 1000;
  static constexpr std::size_t kMaxUpdate = 64u << 20;

  // on_page is called for every finished page, in order.
  explicit JobInterpreter(std::function<void(const PageInfo&)> on_page = {});
  // The observer (not owned) is told every command, block and row.
  void SetObserver(JobObserver* observer) { observer_ = observer; }

  void Feed(const std::uint8_t* data, std::size_t size);
  // Ends the stream; the summary of the whole job.
  JobSummary Finish();

  const JobSummary& Summary() const { return summary_; }
  // True once raster data or a page has arrived.
  bool HasPageData() const { return !summary_.pages.empty() || page_.raster_blocks > 0; }
  // True while raster data of a page arrives whose end has not.
  bool PageUnderWay() const { return page_.raster_blocks > 0; }
  // True once the stream shows itself as an update document.
  bool IsUpdate() const { return stage_ == Stage::kUpdate; }

 private:
  enum class Stage { kStart, kPacketDecided, kLanguage, kUpdate };

  void FeedPacketLayer(const std::uint8_t* data, std::size_t size);
  void FeedDocument(const std::uint8_t* data, std::size_t size);
  void FeedLanguage(const std::uint8_t* data, std::size_t size);
  void Parse(bool final);
  // Bytes of the command at the front of pending_, 0 when more are needed.
  std::size_t Command(bool final);
  std::size_t LanguageCommand(bool final);
  std::size_t RemoteModeCommand(bool final);
  std::size_t RasterData(bool final);
  std::size_t CodedData(const std::uint8_t* p, std::size_t n);
  void RowBytes(const std::uint8_t* p, std::size_t n, bool repeat);
  void CheckValues(std::uint8_t name, std::size_t size);
  void CheckRemote(const RemoteCommand& c);
  void Consume(std::size_t n);
  void EndPage();

  std::function<void(const PageInfo&)> on_page_;
  JobObserver* observer_ = nullptr;
  JobSummary summary_;
  Stage stage_ = Stage::kStart;
  bool packet_mode_ = false;
  Bytes start_;  // first bytes, until the stream's form is known

  // Packet layer.
  Bytes packet_head_;
  std::size_t unit_left_ = 0;
  bool marker_ = false;

  // Printer language.
  Bytes pending_;
  std::size_t pending_at_ = 0;
  bool remote_ = false;
  bool page_end_ = false;  // the command just taken was FF
  PageInfo page_;
  std::uint64_t page_hash_ = 0;

  // Raster data of the present block.
  struct Raster {
    bool active = false;
    bool coded = false;
    bool counted = false;         // long form coded: coded_left bounds the rows
    std::uint64_t coded_left = 0;
    std::uint64_t raw_left = 0;   // raw bytes still to come
    std::uint32_t rows_left = 0;  // coded rows still to come
    std::uint32_t row_bytes = 0;
    std::uint32_t produced = 0;   // bytes of the present coded row
    std::uint32_t literal_left = 0;
    int repeat = 0;               // a repeat header waits for its byte
    std::uint32_t raw_row = 0;    // bytes of the present raw row
  } raster_;
  Bytes row_;               // the present decoded row, for the observer
  std::size_t row_at_ = 0;  // bytes of it so far
};

// The decoded form of a PackBits row of `row_bytes` bytes at data; the
// number of coded bytes it took, 0 when the data ends first.
std::size_t DecodeRow(const std::uint8_t* data, std::size_t size, std::size_t row_bytes, Bytes* out);

}  // namespace qm_emu
