/*
 * Reads glyph heads, chains the job's glyph cursors by id and numbers the glyphs a device holds.
 * The cache keeps its entries in a doubly linked list by index, most recent at the head, and
 * evicts from the tail. A cursor and its entry point at each other through sent_in, entry and
 * Entry::cursor; both sides must change together, which Use and Release do.
 */
#include "spoolrenderer/jobcontrol/records/glyph_cache.h"

#include <cstring>

#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {
bool ParseGlyphHead(const std::uint8_t* g, std::uint64_t size, GlyphHead* out) {
  if (!g || size < 8) return false;
  GlyphHead h;
  const std::uint16_t short_count = Rd<std::uint16_t>(g + 2);
  // A nonzero short count selects the 8-byte head: a count of 12 needs 20 bytes in all.
  if (short_count != 0) {
    h.head = 8;
    h.bytes = short_count;
    h.width = Rd<std::uint16_t>(g + 4);
    h.height = Rd<std::uint16_t>(g + 6);
  } else {
    if (size < 16) return false;
    h.head = 16;
    h.bytes = Rd<std::uint32_t>(g + 4);
    h.width = Rd<std::uint32_t>(g + 8);
    h.height = Rd<std::uint32_t>(g + 12);
  }
  // The sum is 64-bit, so a huge count cannot wrap past the test. On failure out stays untouched.
  if (std::uint64_t{h.head} + h.bytes > size) return false;
  *out = h;
  return true;
}

int JobObjectTable::Register(const std::shared_ptr<GlyphCursor>& cursor, std::uint32_t id) {
  // Ids start at 1, so id 3 lives in entries_[2].
  if (id == 0 || id > entries_.size()) return 0;
  auto& first = entries_[id - 1];
  if (!first) {
    first = cursor;
    return 1;
  }
  GlyphCursor* c = first.get();
  while (c->next) c = c->next.get();
  // The cursor must not be in this chain already: a tail linked to itself would make later walks
  // endless.
  c->next = cursor;
  return -1;
}

std::shared_ptr<GlyphCursor> JobObjectTable::Last(std::uint32_t id) const {
  if (id == 0 || id > entries_.size() || !entries_[id - 1]) return nullptr;
  std::shared_ptr<GlyphCursor> c = entries_[id - 1];
  while (c->next) c = c->next;
  return c;
}

std::shared_ptr<GlyphCursor> JobObjectTable::Replace(const std::shared_ptr<GlyphCursor>& cursor, std::uint32_t id) {
  if (id == 0 || id > entries_.size()) return nullptr;
  auto old = entries_[id - 1];
  // The new cursor may sit at the end of the old chain: cut it off there.
  for (GlyphCursor* c = old.get(); c; c = c->next.get())
    if (c->next == cursor) c->next.reset();
  entries_[id - 1] = cursor;
  // Returning null for the same cursor keeps the caller from taking the stored one for a replaced
  // one.
  return old == cursor ? nullptr : old;
}

// A zero budget also zeroes the limit, which Use takes as caching switched off.
OutputObjectCache::OutputObjectCache(std::uint32_t entry_limit, std::uint32_t byte_budget)
    : limit_(byte_budget == 0 ? 0 : entry_limit), budget_(byte_budget) {}

OutputObjectCache::~OutputObjectCache() {
  // Cursors are shared and can outlive the cache, so their pointers back to it are cleared.
  for (auto& e : entries_)
    if (e.cursor && e.cursor->sent_in == this) {
      e.cursor->sent_in = nullptr;
      e.cursor->entry = -1;
    }
}

// An entry outside the list has both links at -1 and is neither head nor tail, so unlinking it
// changes nothing.
void OutputObjectCache::Unlink(int i) {
  Entry& e = entries_[static_cast<std::size_t>(i)];
  if (e.prev >= 0) entries_[static_cast<std::size_t>(e.prev)].next = e.next;
  else if (head_ == i) head_ = e.next;
  if (e.next >= 0) entries_[static_cast<std::size_t>(e.next)].prev = e.prev;
  else if (tail_ == i) tail_ = e.prev;
  e.prev = e.next = -1;
}

void OutputObjectCache::MakeMostRecent(int i) {
  Unlink(i);
  Entry& e = entries_[static_cast<std::size_t>(i)];
  e.next = head_;
  e.prev = -1;
  if (head_ >= 0) entries_[static_cast<std::size_t>(head_)].prev = i;
  head_ = i;
  // An empty list gets its tail here; otherwise the tail stays.
  if (tail_ < 0) tail_ = i;
}

void OutputObjectCache::Release(JobConContext& job, OutputDevice& device, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  Entry& e = entries_[static_cast<std::size_t>(index)];
  if (!e.cursor) return;
  // The cursor's fields are cleared before the reset, which may destroy it.
  e.cursor->sent_in = nullptr;
  e.cursor->entry = -1;
  e.cursor.reset();
  bytes_ = bytes_ >= e.size ? bytes_ - e.size : 0;
  e.size = 0;
  if (in_use_) --in_use_;
  // The device counts from 1: index 4 is number 5. The entry itself stays in the table for reuse.
  device.ReleaseObject(job, static_cast<std::uint32_t>(index) + 1);
  Unlink(index);
}

void OutputObjectCache::Use(JobConContext& job, OutputDevice& device, const std::shared_ptr<GlyphCursor>& cursor,
                            std::uint32_t previous) {
  if (!cursor) return;
  if (limit_ == 0) {
    cursor->SetWord(0);
    return;
  }
  if (cursor->sent_in == this && cursor->entry >= 0) {
    ++hits;
    // Bit 15 tells a repeat: entry 4 goes out as 5 the first time and as 0x8005 afterwards.
    cursor->SetWord(static_cast<std::uint16_t>((cursor->entry + 1) | 0x8000));
    MakeMostRecent(cursor->entry);
    return;
  }
  if ((cursor->Word() & 0x7FFF) == 0) return;  // no id: drawn uncached
  ++misses;
  if (previous) Release(job, device, static_cast<int>(previous) - 1);
  if (in_use_ >= limit_ && tail_ >= 0) Release(job, device, tail_);
  // With a budget of 1000 and 900 in use, a glyph of 200 evicts from the tail until at most 800
  // remain.
  const std::uint32_t size = cursor->head.bytes;
  while (bytes_ + size > budget_ && tail_ >= 0) Release(job, device, tail_);
  // Entries are made as the device first needs them: a job of few glyphs
  // does not build the whole table. The lowest free number is taken.
  int free_index = -1;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].cursor) {
      free_index = static_cast<int>(i);
      break;
    }
  if (free_index < 0 && entries_.size() < limit_ && bytes_ + size <= budget_) {
    entries_.emplace_back();
    free_index = static_cast<int>(entries_.size() - 1);
  }
  if (free_index < 0 || bytes_ + size > budget_) {
    // The zero word also makes later calls for this cursor stop at the id test.
    cursor->SetWord(0);  // does not fit: the device takes it uncached
    return;
  }
  Entry& e = entries_[static_cast<std::size_t>(free_index)];
  e.cursor = cursor;
  e.size = size;
  e.prev = -2;
  e.next = -1;
  bytes_ += size;
  ++in_use_;
  cursor->SetWord(static_cast<std::uint16_t>(free_index + 1));
  cursor->sent_in = this;
  cursor->entry = free_index;
  // The links must read as unlinked before MakeMostRecent, which starts by unlinking.
  e.prev = -1;
  MakeMostRecent(free_index);
}

}  // namespace zel::jc
