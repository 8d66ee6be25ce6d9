#include "emulator/emulator_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/root.h"
#include "platform/text.h"

namespace qm_emu {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string FolderNameOf(std::u16string_view printer) {
  std::string s = zel::ToUtf8(printer);
  for (char& c : s)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

fs::path DefaultStateFolder(std::u16string_view printer) {
  return zel::MachineRoot() / "emulator" / FolderNameOf(printer);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

FileStamp StampOf(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  FileStamp s;
  s.inode = st.st_ino;
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = st.st_size;
  return s;
}

void IniDoc::Parse(std::string_view text) {
  sections_.clear();
  Section* current = nullptr;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = Trim(line.substr(1, close - 1));
      current = FindSection(name);
      if (!current) {
        sections_.push_back({std::string(name), {}});
        current = &sections_.back();
      }
      continue;
    }
    std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    bool known = false;
    for (auto& [k, v] : current->entries)
      if (zel::EqualsNoCase(k, key)) known = true;  // the first one wins
    if (!known) current->entries.emplace_back(std::string(key), std::string(Trim(line.substr(eq + 1))));
  }
}

std::string IniDoc::Format() const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) out += k + "=" + v + "\n";
    out += "\n";
  }
  return out;
}

IniDoc::Section* IniDoc::FindSection(std::string_view name) {
  for (Section& s : sections_)
    if (zel::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

const IniDoc::Section* IniDoc::FindSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (zel::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

std::optional<std::string> IniDoc::Get(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const auto& [k, v] : s->entries)
    if (zel::EqualsNoCase(k, key)) return v;
  return std::nullopt;
}

void IniDoc::Set(std::string_view section, std::string_view key, std::string value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (auto& [k, v] : s->entries) {
    if (zel::EqualsNoCase(k, key)) {
      v = std::move(value);
      return;
    }
  }
  s->entries.emplace_back(std::string(key), std::move(value));
}

std::vector<std::string> IniDoc::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const auto& [k, v] : s->entries) keys.push_back(k);
  return keys;
}

std::string HexText(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0xF]);
  }
  return out;
}

std::optional<Bytes> HexBytes(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned v = 0;
    auto r = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, v, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + 2 * i + 2) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}

std::optional<std::int64_t> ParseNumber(std::string_view text) {
  text = Trim(text);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v > 0x7FFFFFFFFFFFFFFFull)
    return std::nullopt;
  std::int64_t s = static_cast<std::int64_t>(v);
  return negative ? -s : s;
}

std::optional<Bytes> ParseByteList(std::string_view text) {
  Bytes out;
  text = Trim(text);
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    auto n = ParseNumber(text.substr(0, comma));
    if (!n || *n < 0 || *n > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(*n));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::string FormatByteList(const Bytes& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(list[i]);
  }
  return out;
}

}  // namespace qm_emu
