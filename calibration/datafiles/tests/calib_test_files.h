#pragma once
// Test texts of the calibration data files: as UTF-16LE files (with or
// without a byte-order mark, or as UTF-8) and as memory references.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/include/ncb_requests.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace calibtest {

enum class Encoding { Utf16Bom, Utf16NoBom, Utf8Bom };

inline void WriteText(const std::filesystem::path& p, const std::string& utf8, Encoding enc = Encoding::Utf16Bom) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (enc == Encoding::Utf8Bom) {
    out << "\xEF\xBB\xBF" << utf8;
    return;
  }
  if (enc == Encoding::Utf16Bom) out << "\xFF\xFE";
  for (char16_t c : zel::ToUtf16(utf8)) {
    out.put(static_cast<char>(c & 0xFF));
    out.put(static_cast<char>(c >> 8));
  }
}

// A reference to text held by the caller (kind 0).
inline NCBDataRef MemoryRef(const std::u16string& text) {
  return NCBDataRef{0, 0, static_cast<std::uint32_t>(text.size() * 2), text.data()};
}

// A reference to a path held by the caller (kind 1).
inline NCBDataRef PathRef(const std::u16string& path) {
  return NCBDataRef{1, 0, static_cast<std::uint32_t>(path.size() * 2), path.data()};
}

// Result of reading a text block with a data-file object.
struct ReadResult {
  int rc;
  std::uint32_t flags;
};

template <typename File>
ReadResult ReadBlock(File& file, const std::string& utf8, const char16_t* columns) {
  const std::u16string block = zel::ToUtf16(utf8);
  NCBDataRef ref = MemoryRef(block);
  ReadResult r{file.Read(&ref, columns), 0};
  file.GetErrorFlags(&r.flags);
  return r;
}

// The text read once as a file of that name below a scratch folder (path
// reference) and once as a block, each object then handed to expect.
template <typename File, typename Expect>
void ReadAsFileAndBlock(const char* name, const std::string& utf8, const char16_t* columns, Expect expect) {
  zel::test::TempRoot root;
  const auto p = root.path() / name;
  WriteText(p, utf8);
  const std::u16string path = zel::ToUtf16(p.string());
  NCBDataRef ref = PathRef(path);
  File file;
  ASSERT_EQ(file.Read(&ref, columns), 0);
  expect(file);
  File block;
  ASSERT_EQ(ReadBlock(block, utf8, columns).rc, 0);
  expect(block);
}

// A read expected to fail: the text, the result and the error flags.
struct FailedRead {
  const char* what;
  std::string text;
  int rc;
  std::uint32_t flags;
};

template <typename File>
void ExpectFailedReads(const std::vector<FailedRead>& cases, const char16_t* columns) {
  for (const auto& c : cases) {
    File file;
    const ReadResult r = ReadBlock(file, c.text, columns);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.flags, c.flags) << c.what;
  }
}

// The text with the first `from` in it replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace calibtest
