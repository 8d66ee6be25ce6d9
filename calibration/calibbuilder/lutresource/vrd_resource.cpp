/*
 * Loads, edits and saves a resource whose table and tag array run in parallel: table entry i
 * describes the tag in tags_[i]. The output-type information has to be loaded first, since the
 * file and memory calls return 0 without it. A binary read goes header, table, tags, because
 * CreateTag takes the version characters from the header. A binary write first settles the
 * offsets, then stores the three parts into one zero-filled buffer. With the text flag set, the
 * file calls hand over to ReadTextForm and WriteTextForm, while LoadFromMemory refuses.
 */
#include "calibration/calibbuilder/lutresource/vrd_resource.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/atomic_file.h"

VrdResource::VrdResource() {
  try {
    const std::string path = DefaultOutputTypeInfoPath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    info_loaded_ = info_.LoadDefinitions(path);
    if (info_loaded_ == 1) info_path_ = path;
  } catch (...) {
    info_loaded_ = 0;
  }
}

int VrdResource::LoadOutputTypeInfo(const std::string& path) {
  // Only the first successful load counts; a later call returns 0 and leaves info_ and info_path_
  // as they are.
  if (info_loaded_ == 1) return 0;
  try {
    info_loaded_ = info_.LoadDefinitions(path);
    if (info_loaded_ == 1) info_path_ = path;
    return info_loaded_;
  } catch (...) {
    return 0;
  }
}

RsrcTagBase* VrdResource::AddTag(std::uint32_t entry_signature, std::uint32_t tag_signature) {
  const int existing = table_.FindEntry(entry_signature);
  if (existing < 0 && table_.GetCount() >= kMaxTags) return nullptr;
  // The tag is created before the table is touched, so a signature that CreateTag refuses leaves
  // no entry without a tag.
  auto tag = CreateTag(tag_signature, info_path_, header_.GetVersionCharacters());
  if (!tag) return nullptr;
  const int index = table_.AddEntry(entry_signature);
  if (index < 0 || index >= kMaxTags) return nullptr;
  tags_[static_cast<std::size_t>(index)] = std::move(tag);
  return tags_[static_cast<std::size_t>(index)].get();
}

int VrdResource::RemoveTag(std::uint32_t signature) {
  const int index = table_.FindEntry(signature);
  if (index < 0) return -1;
  table_.RemoveEntry(index);
  // Closes the gap so that slot i still belongs to entry i: after removing entry 1 of 3, the tag
  // from slot 2 sits in slot 1.
  for (int i = index; i + 1 < kMaxTags; ++i) tags_[static_cast<std::size_t>(i)] = std::move(tags_[static_cast<std::size_t>(i) + 1]);
  tags_[kMaxTags - 1].reset();
  return table_.GetCount();
}

void VrdResource::Reset() {
  for (auto& t : tags_) t.reset();
  table_.SetCount(0);
  RsrcHeader fresh;
  header_.Load(fresh.GetPointer(0), fresh.GetSize());
}

RsrcTagBase* VrdResource::FindTag(std::uint32_t signature) {
  const int index = table_.FindEntry(signature);
  return index < 0 || index >= kMaxTags ? nullptr : tags_[static_cast<std::size_t>(index)].get();
}

int VrdResource::ReadBinary(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 1) return 0;
  if (size < 16 || data[0] != 'N' || data[1] != 'V' || data[15] != '5') return 0;
  // The old contents survive a buffer refused by the checks above; from here on they are gone even
  // if the read fails.
  Reset();
  if (header_.Load(data, 0, size) == 0 || static_cast<std::size_t>(RsrcHeader::kSize) >= size) return 0;
  // The count first: a table longer than 64 entries or the buffer is refused.
  if (size < RsrcHeader::kSize + 4u) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, data + RsrcHeader::kSize, 4);
  if (count > static_cast<std::uint32_t>(kMaxTags)) return 0;
  if (table_.Load(data + RsrcHeader::kSize, 0, size - RsrcHeader::kSize) == 0) {
    table_.SetCount(0);
    return 0;
  }
  for (int e = 0; e < table_.GetCount(); ++e) {
    const std::uint32_t offset = table_.GetEntryOffset(e);
    // The first test has to come first: size - offset is unsigned and would wrap to a huge number
    // for an offset past the end.
    if (offset >= size || size - offset < 4) return 0;
    std::uint32_t signature = 0;
    std::memcpy(&signature, data + offset, 4);
    auto tag = CreateTag(signature, info_path_, header_.GetVersionCharacters());
    if (!tag) return 0;
    const int loaded = tag->Load(data + offset, 0, size - offset);
    tags_[static_cast<std::size_t>(e)] = std::move(tag);
    if (loaded == 0) return 0;
  }
  return 1;
}

int VrdResource::LoadFromMemory(int size, const std::uint8_t* data, int text) {
  if (info_loaded_ != 1 || text != 0 || size < 1) return 0;
  try {
    return ReadBinary(data, static_cast<std::size_t>(size));
  } catch (...) {
    return 0;
  }
}

int VrdResource::LoadFromFile(const std::string& path, int text) {
  if (info_loaded_ != 1) return 0;
  try {
    if (text != 0) return ReadTextForm(path);
    std::string bytes;
    if (!zel::ReadWholeFile(path, &bytes)) return 0;
    return ReadBinary(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  } catch (...) {
    return 0;
  }
}

std::vector<std::uint8_t> VrdResource::BuildBinary() {
  const int count = table_.GetCount();
  // The header, a 4-byte count and 8 bytes per entry come before the tags, so with two entries the
  // first tag starts 20 bytes after the header.
  std::uint64_t total = RsrcHeader::kSize + 4 + 8ull * static_cast<std::uint64_t>(count);
  for (int e = 0; e < count; ++e) {
    if (total > UINT32_MAX) return {};
    table_.SetEntryOffset(e, static_cast<std::uint32_t>(total));
    if (e < kMaxTags && tags_[static_cast<std::size_t>(e)]) {
      total += static_cast<std::uint64_t>(tags_[static_cast<std::size_t>(e)]->GetSize());
      // Rounds up to a multiple of 4: 41 becomes 44, and 44 stays 44.
      total = (total + 3) & ~std::uint64_t{3};
    }
  }
  if (total < 1 || total > INT32_MAX) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
  header_.Store(out.data());
  table_.Store(out.data() + RsrcHeader::kSize);
  for (int e = 0; e < count && e < kMaxTags; ++e) {
    const std::uint32_t offset = table_.GetEntryOffset(e);
    if (offset >= total) return {};
    if (tags_[static_cast<std::size_t>(e)]) tags_[static_cast<std::size_t>(e)]->Store(out.data() + offset);
  }
  return out;
}

int VrdResource::SaveToFile(const std::string& path, int text) {
  if (info_loaded_ != 1) return 0;
  try {
    if (text != 0) return WriteTextForm(path);
    const auto bytes = BuildBinary();
    if (bytes.empty()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so its result counts as much as that of fwrite.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
