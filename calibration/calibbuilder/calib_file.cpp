/*
 * Splits a correction file into header, extra block and 16-bit tables, and joins them again on
 * saving. The header's directory names an id for each table, and Find turns an id into the index
 * that GetTable and SetTable use on tables_. Directory and tables must therefore stay in the same
 * order. Edits stay in memory until Save writes the image.
 */
#include "calibration/calibbuilder/calib_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/atomic_file.h"
#include "platform/byte_view.h"

namespace {


// Byte offsets of the header fields. From kOffsets on each table has 8 bytes: its file offset,
// then its id.
enum : std::size_t { kTotal = 0, kFormat = 8, kEntries = 16, kBits = 20, kTables = 24, kOffsets = 32 };

}  // namespace

namespace calib {

// Fills only the header, so out needs kCalibHeaderSize bytes and ids one value per listed table.
// Tables lie back to back behind the extra block, which is why table i starts at header + extra +
// i x table_bytes.
void WriteCalibHeader(std::uint8_t* out, int tables, std::size_t extra, const std::int32_t* ids) {
  std::memset(out, 0, kCalibHeaderSize);
  const std::size_t table_bytes = kCalibEntries * 2;
  zel::StoreLe32(out + kTotal, static_cast<std::uint32_t>(kCalibHeaderSize + extra + table_bytes * tables));
  zel::StoreLe32(out + kFormat, kCalibFormat);
  zel::StoreLe32(out + kEntries, kCalibEntries);
  zel::StoreLe32(out + kBits, kCalibValueBits);
  zel::StoreLe32(out + kTables, static_cast<std::uint32_t>(tables));
  for (int i = 0; i < tables && i < kCalibMaxTables; ++i) {
    zel::StoreLe32(out + kOffsets + 8 * i, static_cast<std::uint32_t>(kCalibHeaderSize + extra + table_bytes * i));
    zel::StoreLe32(out + kOffsets + 8 * i + 4, static_cast<std::uint32_t>(ids[i]));
  }
}

}  // namespace calib

int CCalibFile::Load(const std::filesystem::path& path) {
  try {
    std::string bytes;
    if (!zel::ReadWholeFile(path, &bytes) || bytes.empty()) return -9;
    return Parse(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

int CCalibFile::Parse(const void* bytes, std::int64_t length) {
  if (bytes == nullptr || length <= 0 || length < static_cast<std::int64_t>(calib::kCalibHeaderSize)) return -3;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const std::int64_t total = zel::LoadLe32(p + kTotal);
  const std::int64_t count = zel::LoadLe32(p + kTables);
  const std::int64_t entries = zel::LoadLe32(p + kEntries);
  // Input longer than its stated total passes, and the surplus is not read; the entry count has to
  // match exactly because it fixes the table size.
  if (length < total || count > calib::kCalibMaxTables || entries != calib::kCalibEntries) return -3;
  // Whatever the total leaves after header and tables is the extra block. A negative rest means
  // the tables do not fit into the total.
  const std::int64_t extra = total - count * entries * 2 - static_cast<std::int64_t>(calib::kCalibHeaderSize);
  if (extra < 0) return -9;
  try {
    std::vector<std::uint8_t> new_extra(p + calib::kCalibHeaderSize, p + calib::kCalibHeaderSize + extra);
    std::vector<std::vector<std::uint16_t>> new_tables(static_cast<std::size_t>(count));
    const std::uint8_t* t = p + calib::kCalibHeaderSize + extra;
    for (auto& table : new_tables) {
      table.resize(static_cast<std::size_t>(entries));
      for (auto& v : table) {
        v = static_cast<std::uint16_t>(t[0] | t[1] << 8);
        t += 2;
      }
    }
    // Reached only after all allocations succeeded, so a failed parse leaves the loaded content as
    // it was.
    std::memcpy(header_, p, calib::kCalibHeaderSize);
    extra_ = std::move(new_extra);
    tables_ = std::move(new_tables);
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

int CCalibFile::Save(const std::filesystem::path& path) const {
  try {
    // The size comes from the header's total, not from the parts, and put cuts off whatever would
    // reach past it.
    std::string image(zel::LoadLe32(header_ + kTotal), '\0');
    auto put = [&](std::size_t at, const void* src, std::size_t n) {
      if (n > 0 && at < image.size()) std::memcpy(image.data() + at, src, std::min(n, image.size() - at));
    };
    put(0, header_, calib::kCalibHeaderSize);
    put(calib::kCalibHeaderSize, extra_.data(), extra_.size());
    std::size_t at = calib::kCalibHeaderSize + extra_.size();
    for (const auto& table : tables_) {
      for (std::uint16_t v : table) {
        // Split by hand so the file is little-endian on any host.
        const std::uint8_t le[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        put(at, le, 2);
        at += 2;
      }
    }
    return zel::WriteFileAtomic(path, image) ? 0 : -9;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -9;
  }
}

int CCalibFile::CopyFrom(const CCalibFile& other) {
  try {
    extra_ = other.extra_;
    tables_ = other.tables_;
    std::memcpy(header_, other.header_, sizeof header_);
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

// Returns the index of the first entry with this id, so a later duplicate is never reached, or -1
// when there is none.
int CCalibFile::Find(std::int32_t id) const {
  for (std::size_t i = 0; i < tables_.size(); ++i)
    if (static_cast<std::int32_t>(zel::LoadLe32(header_ + kOffsets + 8 * i + 4)) == id) return static_cast<int>(i);
  return -1;
}

int CCalibFile::GetTable(std::int32_t id, int count, std::uint16_t* out) const {
  const int i = Find(id);
  if (count <= 0 || out == nullptr || i < 0) return -3;
  const auto& table = tables_[i];
  // Copies no more than the table holds; with a larger count the rest of out keeps its old
  // content.
  std::copy_n(table.begin(), std::min<std::size_t>(count, table.size()), out);
  return 0;
}

// Takes no count: in must supply as many values as the table has.
int CCalibFile::SetTable(std::int32_t id, const std::uint16_t* in) {
  const int i = Find(id);
  if (in == nullptr || i < 0) return -3;
  std::copy_n(in, tables_[i].size(), tables_[i].begin());
  return 0;
}

// Gives 0 for a field that would reach past the header, which a caller cannot tell from a stored
// 0.
std::uint32_t CCalibFile::HeaderField(std::size_t offset) const {
  return offset + 4 <= sizeof header_ ? zel::LoadLe32(header_ + offset) : 0;
}
