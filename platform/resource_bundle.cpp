#include "platform/resource_bundle.h"

#include <cstring>
#include <fstream>
#include <optional>

#include "platform/byte_view.h"

namespace zel {
namespace {


constexpr std::uint16_t kIntegerKey = 0;
constexpr std::uint16_t kNameKey = 1;

// Reads one key of an index entry; false when it is out of the name pool.
bool ReadKey(const std::vector<std::uint8_t>& bytes, std::uint64_t pool, std::uint64_t pool_size,
             std::uint16_t kind, std::uint32_t value, std::optional<ResourceKey>* out) {
  if (kind == kIntegerKey) {
    if (value > 0xFFFF) return false;
    out->emplace(static_cast<std::uint16_t>(value));
    return true;
  }
  if (kind != kNameKey) return false;
  if (value > pool_size || pool_size - value < 4) return false;
  const std::uint64_t count = LoadLe32(bytes.data() + pool + value);
  if (count == 0 || count > (pool_size - value - 4) / 2) return false;
  std::u16string name(count, u'\0');
  const std::uint8_t* p = bytes.data() + pool + value + 4;
  for (std::uint64_t i = 0; i < count; ++i) name[i] = static_cast<char16_t>(LoadLe16(p + 2 * i));
  out->emplace(std::move(name));
  return true;
}

}  // namespace

std::unique_ptr<ResourceBundle> ResourceBundle::Open(const std::filesystem::path& file,
                                                     ResourceBundleError* error) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size >= 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) in.setstate(std::ios::failbit);
    }
  }
  if (!in) {
    if (error) *error = ResourceBundleError::kMissing;
    return nullptr;
  }
  return FromBytes(std::move(bytes), error);
}

std::unique_ptr<ResourceBundle> ResourceBundle::FromBytes(std::vector<std::uint8_t> bytes,
                                                          ResourceBundleError* error) {
  auto fail = [error]() -> std::unique_ptr<ResourceBundle> {
    if (error) *error = ResourceBundleError::kMalformed;
    return nullptr;
  };
  const std::uint64_t size = bytes.size();
  if (size < kResourceBundleHeaderSize) return fail();
  const std::uint8_t* h = bytes.data();
  if (std::memcmp(h, kResourceBundleMagic, sizeof kResourceBundleMagic) != 0) return fail();
  if (LoadLe32(h + 8) != kResourceBundleFormat) return fail();
  const std::uint64_t count = LoadLe32(h + 12);
  const std::uint64_t pool = LoadLe32(h + 16);
  const std::uint64_t pool_size = LoadLe32(h + 20);
  if (LoadLe64(h + 24) != size) return fail();
  const std::uint64_t index_end = kResourceBundleHeaderSize + count * kResourceBundleEntrySize;
  if (index_end > size) return fail();
  if (pool < index_end || pool > size || pool_size > size - pool) return fail();

  std::unique_ptr<ResourceBundle> bundle(new ResourceBundle);
  bundle->bytes_ = std::move(bytes);
  const std::vector<std::uint8_t>& b = bundle->bytes_;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = b.data() + kResourceBundleHeaderSize + i * kResourceBundleEntrySize;
    std::optional<ResourceKey> type;
    std::optional<ResourceKey> id;
    if (!ReadKey(b, pool, pool_size, LoadLe16(e), LoadLe32(e + 4), &type)) return fail();
    if (!ReadKey(b, pool, pool_size, LoadLe16(e + 2), LoadLe32(e + 8), &id)) return fail();
    if (LoadLe32(e + 12) != 0) return fail();
    const std::uint64_t offset = LoadLe64(e + 16);
    const std::uint64_t length = LoadLe64(e + 24);
    if (offset > size || length > size - offset) return fail();
    auto key = std::make_pair(std::move(*type), std::move(*id));
    std::span<const std::uint8_t> data(b.data() + offset, static_cast<std::size_t>(length));
    if (!bundle->index_.emplace(std::move(key), data).second) return fail();
  }
  if (error) *error = ResourceBundleError::kNone;
  return bundle;
}

bool ResourceBundle::Find(const ResourceKey& type, const ResourceKey& id,
                          std::span<const std::uint8_t>* out) const {
  auto it = index_.find(std::make_pair(type, id));
  if (it == index_.end()) return false;
  if (out) *out = it->second;
  return true;
}

std::vector<std::pair<ResourceKey, ResourceKey>> ResourceBundle::Keys() const {
  std::vector<std::pair<ResourceKey, ResourceKey>> keys;
  keys.reserve(index_.size());
  for (const auto& entry : index_) keys.push_back(entry.first);
  return keys;
}

bool ResourceBundleWriter::Add(const ResourceKey& type, const ResourceKey& id,
                               std::span<const std::uint8_t> data) {
  if ((!type.IsInteger() && type.Name().empty()) || (!id.IsInteger() && id.Name().empty())) return false;
  entries_[std::make_pair(type, id)].assign(data.begin(), data.end());
  return true;
}

std::vector<std::uint8_t> ResourceBundleWriter::Bytes() const {
  // Name pool first, so every entry knows its name offsets.
  std::vector<std::uint8_t> pool;
  std::map<std::u16string, std::uint32_t> name_at;
  auto name_offset = [&](const ResourceKey& key) -> std::uint32_t {
    if (key.IsInteger()) return key.Integer();
    auto [it, added] = name_at.emplace(key.Name(), static_cast<std::uint32_t>(pool.size()));
    if (added) {
      const std::size_t at = pool.size();
      pool.resize(at + 4 + 2 * key.Name().size());
      StoreLe32(pool.data() + at, static_cast<std::uint32_t>(key.Name().size()));
      for (std::size_t i = 0; i < key.Name().size(); ++i) StoreLe16(pool.data() + at + 4 + 2 * i, key.Name()[i]);
    }
    return it->second;
  };
  struct Row {
    std::uint16_t type_kind, id_kind;
    std::uint32_t type_value, id_value;
    const std::vector<std::uint8_t>* data;
  };
  std::vector<Row> rows;
  for (const auto& [key, data] : entries_) {
    Row row{key.first.IsInteger() ? kIntegerKey : kNameKey, key.second.IsInteger() ? kIntegerKey : kNameKey,
            name_offset(key.first), name_offset(key.second), &data};
    rows.push_back(row);
  }
  const std::size_t pool_at = kResourceBundleHeaderSize + rows.size() * kResourceBundleEntrySize;
  std::size_t data_at = pool_at + pool.size();
  std::size_t total = data_at;
  for (const Row& row : rows) total += row.data->size();

  std::vector<std::uint8_t> out(total, 0);
  std::memcpy(out.data(), kResourceBundleMagic, sizeof kResourceBundleMagic);
  StoreLe32(out.data() + 8, kResourceBundleFormat);
  StoreLe32(out.data() + 12, static_cast<std::uint32_t>(rows.size()));
  StoreLe32(out.data() + 16, static_cast<std::uint32_t>(pool_at));
  StoreLe32(out.data() + 20, static_cast<std::uint32_t>(pool.size()));
  StoreLe64(out.data() + 24, total);
  std::size_t entry_at = kResourceBundleHeaderSize;
  for (const Row& row : rows) {
    StoreLe16(out.data() + entry_at, row.type_kind);
    StoreLe16(out.data() + entry_at + 2, row.id_kind);
    StoreLe32(out.data() + entry_at + 4, row.type_value);
    StoreLe32(out.data() + entry_at + 8, row.id_value);
    StoreLe64(out.data() + entry_at + 16, data_at);
    StoreLe64(out.data() + entry_at + 24, row.data->size());
    if (!row.data->empty()) std::memcpy(out.data() + data_at, row.data->data(), row.data->size());
    data_at += row.data->size();
    entry_at += kResourceBundleEntrySize;
  }
  if (!pool.empty()) std::memcpy(out.data() + pool_at, pool.data(), pool.size());
  return out;
}

}  // namespace zel
