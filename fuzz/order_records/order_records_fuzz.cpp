// Product and page information files and page file names through
// OrderFiles64's functions, as the print server and the operator side call
// them. A file that reads is written again and reads back to the same
// record; a file that does not read leaves the record as it was.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/product.h"
#include "fuzz/fuzz_support.h"
#include "orderfiles/order_files.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 4 * 1024;  // record files are about 1 KiB

std::u16string U16(const std::filesystem::path& p) { return zel::ToUtf16(p.string()); }

bool Terminated(const char16_t* field, std::size_t chars) { return zel::U16Len(field, chars) < chars; }

// The reader waits for a writer's completion mark; a file without one would
// only time the wait out. Read from the bytes as the reader reads the file.
bool Completed(const std::uint8_t* data, std::size_t size) {
  zel::ProfileSnapshot snapshot;
  snapshot.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<std::u16string> end = snapshot.Get(u"FileInfo", u"End");
  return end && zel::LeadingInteger<int>(*end) != 0;
}

void Product(const std::u16string& path, const std::u16string& copy) {
  ZELOrderHandle h = InitProduct(0);
  FUZZ_CHECK(h != nullptr);
  SZELProductInfo before{}, after{};
  FUZZ_CHECK(GetProductInfo(h, &before) == 0);
  const int rc = ParseProduct(h, path.c_str());
  FUZZ_CHECK(GetProductInfo(h, &after) == 0);
  if (rc != 0) {
    FUZZ_CHECK(rc == -1002 || rc == -1004);
    FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0);
    DestroyProduct(h);
    return;
  }
  FUZZ_CHECK(Terminated(after.strProductID, 64));
  FUZZ_CHECK(zel::IsValidProductID(zel::U16Field(after.strProductID, 64)));
  FUZZ_CHECK(Terminated(after.strBackPrint1, 128) && Terminated(after.strBackPrint2, 128));
  FUZZ_CHECK(after.bBorderless <= 1);

  FUZZ_CHECK(SerializeProduct(h, copy.c_str()) == 0);
  ZELOrderHandle again = InitProduct(0);
  SZELProductInfo back{};
  FUZZ_CHECK(ParseProduct(again, copy.c_str()) == 0);
  FUZZ_CHECK(GetProductInfo(again, &back) == 0);
  FUZZ_CHECK(std::memcmp(&after, &back, sizeof back) == 0);
  DestroyProduct(again);
  DestroyProduct(h);
}

void Page(const std::u16string& path, const std::u16string& copy) {
  ZELOrderHandle h = InitPage();
  FUZZ_CHECK(h != nullptr);
  SZELPageInfo before{}, after{};
  FUZZ_CHECK(GetPageInfo(h, &before) == 0);
  const int rc = ParsePage(h, path.c_str());
  FUZZ_CHECK(GetPageInfo(h, &after) == 0);
  if (rc != 0) {
    FUZZ_CHECK(rc == -1002);
    FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0);
    DestroyPage(h);
    return;
  }
  FUZZ_CHECK(Terminated(after.strBackPrint1, 128) && Terminated(after.strBackPrint2, 128));
  FUZZ_CHECK(after.bEndPage <= 1 && after.bBorderless <= 1 && after.bClientCancel <= 1);

  FUZZ_CHECK(SerializePage(h, copy.c_str()) == 0);
  ZELOrderHandle again = InitPage();
  SZELPageInfo back{};
  FUZZ_CHECK(ParsePage(again, copy.c_str()) == 0);
  FUZZ_CHECK(GetPageInfo(again, &back) == 0);
  FUZZ_CHECK(std::memcmp(&after, &back, sizeof back) == 0);
  DestroyPage(again);
  DestroyPage(h);
}

// A page file name as found in a product's work folder.
void PageFileName(const std::uint8_t* data, std::size_t size) {
  std::u16string name = zel::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  ZELOrderHandle h = InitProduct(0);
  char16_t id[64];
  std::memset(id, 0xAB, sizeof id);
  int page = -7;
  bool last = false;
  const int rc = ParseProductIDFromPageFileName(h, name.c_str(), id, &page, &last);
  if (rc == 0) {
    FUZZ_CHECK(Terminated(id, 64));
    const std::u16string id_text = zel::U16Field(id, 64);
    FUZZ_CHECK(zel::IsValidProductID(id_text));
    // The name made from the parts reads back to the same parts, unless it
    // had to be cut.
    char16_t made[kZELPageFileNameChars];
    FUZZ_CHECK(GeneratePageInfoFileName(id, ZEL_PAGE_FILE_INFO, page, last, made) == 0);
    const std::u16string made_text = zel::U16Field(made, kZELPageFileNameChars);
    if (made_text.size() < 63) {
      char16_t id2[64];
      int page2 = 0;
      bool last2 = false;
      FUZZ_CHECK(ParseProductIDFromPageFileName(h, made, id2, &page2, &last2) == 0);
      FUZZ_CHECK(zel::U16Field(id2, 64) == id_text && page2 == page && last2 == last);
    }
  } else {
    FUZZ_CHECK(rc == -1004 || rc == -1999);
  }
  DestroyProduct(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  // The first byte chooses: a page file name, or a record file read as a
  // page's (odd) or a product's (even) information.
  if (data[0] == 'N') {
    PageFileName(data + 1, size - 1);
    return 0;
  }
  if (!Completed(data + 1, size - 1)) return 0;
  const std::u16string path = U16(zel::fuzz::WriteInput("record.inf", data + 1, size - 1));
  const std::u16string copy = U16(zel::fuzz::Root() / "copy.inf");
  std::error_code ec;
  std::filesystem::remove(zel::fuzz::Root() / "copy.inf", ec);
  if (data[0] & 1)
    Page(path, copy);
  else
    Product(path, copy);
  return 0;
}
