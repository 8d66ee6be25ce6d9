#pragma once
// Stored glyphs: the cursor of one glyph bitmap, the job's object table of
// glyphs stored under an id, and the output object cache that numbers the
// glyphs a device holds (least recently used first out).
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::jc {

struct JobConContext;
class OutputDevice;
class OutputObjectCache;

// Glyph bitmap head: uint16 id (bit 15: sent), then a uint16 byte count
// (short form, 8-byte head) or 0 and a uint32 byte count (16-byte head).
struct GlyphHead {
  std::uint32_t head = 0, bytes = 0, width = 0, height = 0;
};
// False when the head does not fit within size bytes or its bits overrun.
bool ParseGlyphHead(const std::uint8_t* glyph, std::uint64_t size, GlyphHead* out);

struct GlyphCursor {
  std::vector<std::uint8_t> bytes;  // private copy of the glyph (head and bits)
  std::uint16_t id = 0;             // object id, 0 none
  GlyphHead head;
  std::shared_ptr<GlyphCursor> next;  // next cursor with the same id
  const OutputObjectCache* sent_in = nullptr;
  int entry = -1;  // cache entry while sent
  std::uint16_t Word() const { return bytes.size() >= 2 ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : 0; }
  void SetWord(std::uint16_t w) {
    if (bytes.size() >= 2) bytes[0] = static_cast<std::uint8_t>(w), bytes[1] = static_cast<std::uint8_t>(w >> 8);
  }
};

// One per job: entries 1..count, each the first cursor of its id's chain.
class JobObjectTable {
 public:
  explicit JobObjectTable(std::uint32_t count) : entries_(count) {}
  // 1 stored, -1 appended to an existing chain, 0 bad id.
  int Register(const std::shared_ptr<GlyphCursor>& cursor, std::uint32_t id);
  // The last cursor of the id's chain, or null.
  std::shared_ptr<GlyphCursor> Last(std::uint32_t id) const;
  // Puts cursor in place of the id's chain (the old cursors are returned).
  std::shared_ptr<GlyphCursor> Replace(const std::shared_ptr<GlyphCursor>& cursor, std::uint32_t id);
  std::uint32_t Count() const { return static_cast<std::uint32_t>(entries_.size()); }

 private:
  std::vector<std::shared_ptr<GlyphCursor>> entries_;
};

class OutputObjectCache {
 public:
  OutputObjectCache(std::uint32_t entry_limit, std::uint32_t byte_budget);
  ~OutputObjectCache();
  OutputObjectCache(const OutputObjectCache&) = delete;
  OutputObjectCache& operator=(const OutputObjectCache&) = delete;

  // Numbers the cursor's glyph for the device (or marks it sent again);
  // previous: an entry number (index + 1) to release first, 0 none.
  void Use(JobConContext& job, OutputDevice& device, const std::shared_ptr<GlyphCursor>& cursor,
           std::uint32_t previous);
  // Frees entry index; the device hears that its number is no longer valid.
  void Release(JobConContext& job, OutputDevice& device, int index);

  std::uint32_t InUse() const { return in_use_; }
  std::uint64_t BytesInUse() const { return bytes_; }
  std::uint32_t Limit() const { return limit_; }
  std::uint64_t hits = 0, misses = 0;

 private:
  struct Entry {
    std::int32_t prev = -1, next = -1;  // prev -2: just taken
    std::shared_ptr<GlyphCursor> cursor;
    std::uint32_t size = 0;
  };
  void Unlink(int i);
  void MakeMostRecent(int i);

  std::uint32_t limit_;
  std::uint32_t budget_;
  std::uint64_t bytes_ = 0;
  std::int32_t head_ = -1;  // most recently used
  std::int32_t tail_ = -1;  // least recently used
  std::uint32_t in_use_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace zel::jc
