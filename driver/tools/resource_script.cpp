#include "driver/tools/resource_script.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "platform/text.h"
#include "platform/ui/resources/resource_sources.h"

namespace zel::drv {
namespace {

// The words of one statement: bare words, and quoted texts with escapes.
bool Split(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted, std::string* why) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string t;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *why = "text not closed";
          return false;
        }
        if (line[i] == '"') {
          ++i;
          break;
        }
        if (line[i] == '\\') {
          if (i + 1 >= line.size()) {
            *why = "text not closed";
            return false;
          }
          const char e = line[i + 1];
          if (e == 'n') t.push_back('\n');
          else if (e == 't') t.push_back('\t');
          else if (e == '"' || e == '\\') t.push_back(e);
          else {
            *why = std::string("unknown escape \\") + e;
            return false;
          }
          i += 2;
          continue;
        }
        t.push_back(line[i++]);
      }
      words->push_back(t);
      quoted->push_back(true);
    } else {
      const std::size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"') ++i;
      words->push_back(line.substr(start, i - start));
      quoted->push_back(false);
    }
  }
  return true;
}

std::optional<std::uint32_t> Number(const std::string& w, std::uint32_t max) {
  if (w.empty() || w.size() > 10) return std::nullopt;
  std::size_t used = 0;
  unsigned long long v = 0;
  try {
    v = std::stoull(w, &used, 0);
  } catch (...) {
    return std::nullopt;
  }
  if (used != w.size() || w[0] == '-' || w[0] == '+' || v > max) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool ReadAll(const std::filesystem::path& file, std::vector<std::uint8_t>* out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool CompileResourceScript(const std::string& text, const std::filesystem::path& folder,
                           std::vector<std::uint8_t>* bundle, std::string* error) {
  std::string local;
  if (error == nullptr) error = &local;
  ui::ResourceSources src;
  std::map<unsigned, std::u16string> strings;
  std::optional<ui::VersionInfo> version;
  std::vector<std::pair<std::u16string, std::u16string>> version_strings;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w;
    std::vector<bool> q;
    std::string why;
    if (!Split(line, &w, &q, &why)) return fail(why);
    if (w.empty()) continue;
    const std::string& kind = w[0];
    if (kind == "string") {
      if (w.size() != 3 || !q[2]) return fail("string <id> \"<text>\" expected");
      const auto id = Number(w[1], 0xFFEF);
      if (!id) return fail("bad string id " + w[1]);
      if (!strings.emplace(*id, ToUtf16(w[2])).second) return fail("string " + w[1] + " given twice");
    } else if (kind == "version") {
      if (w.size() != 4) return fail("version <a.b.c.d> <language> <code page> expected");
      ui::VersionInfo v;
      std::istringstream parts(w[1]);
      std::string part;
      int i = 0;
      while (std::getline(parts, part, '.')) {
        const auto p = Number(part, 0xFFFF);
        if (!p || i >= 4) return fail("bad version number " + w[1]);
        v.file_version[i] = v.product_version[i] = static_cast<std::uint16_t>(*p);
        ++i;
      }
      if (i != 4) return fail("bad version number " + w[1]);
      const auto language = Number(w[2], 0xFFFF);
      const auto code_page = Number(w[3], 0xFFFF);
      if (!language || !code_page) return fail("bad language or code page");
      v.language = static_cast<std::uint16_t>(*language);
      v.code_page = static_cast<std::uint16_t>(*code_page);
      version = v;
    } else if (kind == "version_string") {
      if (w.size() != 3 || q[1] || !q[2]) return fail("version_string <key> \"<text>\" expected");
      version_strings.emplace_back(ToUtf16(w[1]), ToUtf16(w[2]));
    } else if (kind == "bitmap" || kind == "icon" || kind == "data" || kind == "dialogs") {
      const std::size_t want = kind == "bitmap" || kind == "icon" ? 3 : kind == "data" ? 4 : 2;
      if (w.size() != want) return fail(kind + ": wrong number of words");
      std::vector<std::uint8_t> bytes;
      const std::filesystem::path file = folder / w.back();
      if (!ReadAll(file, &bytes)) return fail("cannot read " + w.back());
      if (kind == "dialogs") {
        std::string dialog_error;
        if (!src.AddDialogScript(std::string(bytes.begin(), bytes.end()), &dialog_error))
          return fail(w.back() + ": " + dialog_error);
      } else if (kind == "bitmap") {
        const auto id = Number(w[1], 0xFFFF);
        if (!id) return fail("bad bitmap id " + w[1]);
        if (!src.AddBitmapFile(ResourceKey(static_cast<std::uint16_t>(*id)), bytes))
          return fail(w.back() + " is not a bitmap file");
      } else if (kind == "icon") {
        const auto id = Number(w[1], 0xFFFF);
        if (!id) return fail("bad icon id " + w[1]);
        if (!src.AddIconFile(ResourceKey(static_cast<std::uint16_t>(*id)), bytes))
          return fail(w.back() + " is not an icon file");
      } else {
        // A type and an id by number, or by name (letters, digits and "_",
        // not beginning with a digit: "SETUPDAT", "GrayCheckChart").
        auto is_name = [](const std::string& t, bool quoted) {
          return !quoted && !t.empty() && !std::isdigit(static_cast<unsigned char>(t[0])) &&
                 t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                     std::string::npos;
        };
        std::optional<ResourceKey> type, id;
        if (is_name(w[1], q[1]))
          type = ResourceKey(ToUtf16(w[1]));
        else if (const auto n = Number(w[1], 0xFFFF))
          type = ResourceKey(static_cast<std::uint16_t>(*n));
        if (is_name(w[2], q[2]))
          id = ResourceKey(ToUtf16(w[2]));
        else if (const auto n = Number(w[2], 0xFFFF))
          id = ResourceKey(static_cast<std::uint16_t>(*n));
        if (!type || !id) return fail("bad data type or id");
        src.AddData(*type, *id, bytes);
      }
    } else {
      return fail("unknown statement " + kind);
    }
  }
  if (!version_strings.empty() && !version) {
    n = 0;
    return fail("version_string without version");
  }
  if (version) {
    version->strings = version_strings;
    src.AddVersion(*version);
  }
  src.AddStrings(strings);
  *bundle = src.Bytes();
  return true;
}

}  // namespace zel::drv
