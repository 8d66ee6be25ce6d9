/*
 * Holds the print settings of one page in a plain record, stores them as a section of a file
 * through a key table, and builds and takes apart the names of page files. Access to the record
 * goes through Update or Read, which take the item lock and create the record on first use, so no
 * call has to come first. The page tag, image pointer and image file name are members outside the
 * record and are not part of what is loaded or saved.
 */
#include "common/page_info.h"

#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "platform/number_text.h"
#include "common/product.h"
#include "common/record_keys.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

using K = RecordKeyKind;

// The key carries only the field's offset, so kind and chars have to agree with the field's
// declared type and length; the compiler does not compare them.
#define ZEL_PAGE_KEY(name, kind, def, field, chars) \
  RecordKey { u##name, kind, def, offsetof(SZELPageInfo, field), chars }

// Keys of section PageInfo in the order they are written and read.
const std::array<RecordKey, 24> kPageKeys = {
    ZEL_PAGE_KEY("Version", K::Int, 0, nStructureVersion, 0),
    ZEL_PAGE_KEY("BandRectL", K::Int, 0, stBandRect.nLeft, 0),
    ZEL_PAGE_KEY("BandRectT", K::Int, 0, stBandRect.nTop, 0),
    ZEL_PAGE_KEY("BandRectR", K::Int, 0, stBandRect.nRight, 0),
    ZEL_PAGE_KEY("BandRectB", K::Int, 0, stBandRect.nBottom, 0),
    ZEL_PAGE_KEY("ClipRectL", K::Int, 0, stClipRect.nLeft, 0),
    ZEL_PAGE_KEY("ClipRectT", K::Int, 0, stClipRect.nTop, 0),
    ZEL_PAGE_KEY("ClipRectR", K::Int, 0, stClipRect.nRight, 0),
    ZEL_PAGE_KEY("ClipRectB", K::Int, 0, stClipRect.nBottom, 0),
    ZEL_PAGE_KEY("ImageSizeH", K::Int, 0, stImageSize.nHeight, 0),
    ZEL_PAGE_KEY("ImageSizeW", K::Int, 0, stImageSize.nWidth, 0),
    ZEL_PAGE_KEY("ColorDepth", K::Int, 0, nColorDepth, 0),
    ZEL_PAGE_KEY("ColorModel", K::Int, -1, eColorModel, 0),
    ZEL_PAGE_KEY("PrintCount", K::Int, 0, nPrintCount, 0),
    ZEL_PAGE_KEY("PageNo", K::Int, 0, nPageNo, 0),
    ZEL_PAGE_KEY("BackPrint1", K::Text, 0, strBackPrint1, 128),
    ZEL_PAGE_KEY("BackPrint2", K::Text, 0, strBackPrint2, 128),
    ZEL_PAGE_KEY("EndPage", K::Bool, 0, bEndPage, 0),
    ZEL_PAGE_KEY("ErrorRetry", K::Int, 0, eErrorRetry, 0),
    ZEL_PAGE_KEY("Resolution", K::Int, 0, nResolution, 0),
    ZEL_PAGE_KEY("RotateAngle", K::Int, -1, eRotateAngle, 0),
    ZEL_PAGE_KEY("Borderless", K::Bool, 0, bBorderless, 0),
    ZEL_PAGE_KEY("FittingType", K::Int, 0, eFittingType, 0),
    ZEL_PAGE_KEY("ClientCancel", K::Bool, 0, bClientCancel, 0),
};

#undef ZEL_PAGE_KEY

// Longest file name in characters, without the terminating zero.
constexpr std::size_t kNameMax = 63;

std::u16string Decimal(int value) {
  char buf[16];
  // to_chars writes no terminating zero, so the length comes from res.ptr; the longest int,
  // -2147483648, takes 11 of the 16 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return ToUtf16(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

// Base "AB12", page 3 and the last page give "AB12_3_End.imf" for the info kind. A kind that is
// neither info nor image ends in the bare dot.
std::u16string MakeName(std::u16string_view base, int kind, int page_no, bool last_page) {
  std::u16string name(base);
  name += u"_";
  name += Decimal(page_no);
  if (last_page) name += u"_End";
  name += u".";
  if (kind == ZEL_PAGE_FILE_INFO) name += u"imf";
  if (kind == ZEL_PAGE_FILE_IMAGE) name += u"img";
  if (name.size() > kNameMax) name.resize(kNameMax);
  return name;
}

// Puts a zero in the last place of both 128-character texts, whatever was copied into them.
void Terminate(SZELPageInfo& r) {
  r.strBackPrint1[127] = 0;
  r.strBackPrint2[127] = 0;
}

}  // namespace

namespace zel {

int GeneratePageInfoFileName(const char16_t* base, int kind, int page_no, bool last_page,
                             char16_t* output) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(base != nullptr && output != nullptr, ZELERROR_PARAMETER);
    // Counts at most 64 characters, so a base that is too long is refused here; the unbounded
    // U16Len below relies on this check having passed.
    ZEL_CHECK(U16Len(base, kNameMax + 1) <= kNameMax, ZELERROR_PARAMETER);
    std::u16string name =
        MakeName(std::u16string_view(base, U16Len(base)), kind, page_no, last_page);
    U16Copy(output, kZELPageFileNameChars, name);
    return ZELERROR_NO_ERROR;
  });
}

// Reverses MakeName: "AB12_3_End.imf" gives the ID "AB12", page 3 and the last-page flag.
int ParseProductIDFromPageFileName(const void* handle, const char16_t* name, char16_t* id_out,
                                   int* page_no, bool* last_page) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(handle != nullptr, ZELERROR_PARAMETER);
    ZEL_CHECK(name != nullptr && name[0] != 0, ZELERROR_PARAMETER);
    ZEL_CHECK(id_out != nullptr && page_no != nullptr && last_page != nullptr, ZELERROR_PARAMETER);
    std::u16string rest(name);
    std::size_t at = rest.find(u".imf");
    if (at == std::u16string::npos) at = rest.find(u".img");
    ZEL_CHECK(at != std::u16string::npos, ZELERROR_PARAMETER);
    // Removes just the four characters of the extension; text behind it stays and is split along
    // with the rest.
    rest.erase(at, 4);

    std::vector<std::u16string_view> tokens;
    // The tokens are views into rest, so rest must not change from here on.
    std::u16string_view view(rest);
    while (!view.empty()) {
      std::size_t cut = view.find(u'_');
      std::u16string_view token = view.substr(0, cut);
      // Empty parts are dropped, so "AB12__3" reads like "AB12_3".
      if (!token.empty()) tokens.push_back(token);
      if (cut == std::u16string_view::npos) break;
      view.remove_prefix(cut + 1);
    }
    ZEL_CHECK(!tokens.empty(), ZELERROR_PARAMETER);
    // The caller's buffer must hold 64 characters. Failures above this line leave it untouched,
    // later ones have cleared it.
    std::memset(id_out, 0, 64 * sizeof(char16_t));
    // The ID names the product's folder on the server: only a valid one is given out.
    ZEL_CHECK(IsValidProductID(tokens[0]), ZELERROR_PARAMETER);
    U16Copy(id_out, 64, tokens[0]);
    // The ID is already written at this point, so a name without a page number fails but still
    // delivers its ID.
    ZEL_CHECK(tokens.size() >= 2, ZELERROR_PARAMETER);
    int number = 0;
    // Page number and flag are set only once the number has parsed. The flag depends on there
    // being a third part, not on its text.
    ZEL_CHECK(ParseInteger(tokens[1], number), ZELERROR_UNKNOWN);
    *page_no = number;
    *last_page = tokens.size() >= 3;
    return ZELERROR_NO_ERROR;
  });
}

}  // namespace zel

CZELPageInfo::CZELPageInfo() = default;

CZELPageInfo::~CZELPageInfo() = default;

// The caller must hold the item lock. The record is made once and kept; the non-throwing new turns
// a lack of memory into an error code.
int CZELPageInfo::PrepareRecordLocked() {
  if (record_) return ZELERROR_NO_ERROR;
  record_.reset(new (std::nothrow) SZELPageInfo{});
  if (!record_) {
    ZEL_TRACE_CHECK("m_pPageInfo != NULL", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  return ZELERROR_NO_ERROR;
}

// Runs f on the record with the lock held and returns its status. std::mutex is not recursive, so
// f must not call a method that locks again, such as a getter of the same object. The lock sits
// inside the guard, so it is released before an exception reaches ZelGuard.
template <typename F>
int CZELPageInfo::Update(F&& f) {
  return ZelGuard([&]() -> int {
    std::lock_guard<std::mutex> hold(ItemLock());
    ZEL_CHECK_OK(PrepareRecordLocked());
    return f(*record_);
  });
}

// The fallback is returned only when the record cannot be created; on a new object a getter
// returns what the fresh record holds. The result is copied out before the lock is released.
template <typename T, typename F>
T CZELPageInfo::Read(T fallback, F&& f) {
  std::lock_guard<std::mutex> hold(ItemLock());
  if (PrepareRecordLocked() != ZELERROR_NO_ERROR) return fallback;
  return f(*record_);
}

int CZELPageInfo::PrepareRecord() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return PrepareRecordLocked();
}

int CZELPageInfo::LoadPageInfo(const std::u16string& path) {
  // The file is read with the lock held, so other users of the record wait until loading is done.
  return Update(
      [&](SZELPageInfo& r) { return LoadRecordFile(path, u"PageInfo", kPageKeys, &r, sizeof r); });
}

int CZELPageInfo::SavePageInfo(const std::u16string& path) {
  return Update([&](SZELPageInfo& r) { return SaveRecordFile(path, u"PageInfo", kPageKeys, &r); });
}

int CZELPageInfo::GetPageRecord(SZELPageInfo& out) {
  // Uses Update rather than Read so that a failure to create the record reaches the caller; out
  // then keeps its old content.
  return Update([&](SZELPageInfo& r) {
    out = r;
    return ZELERROR_NO_ERROR;
  });
}

int CZELPageInfo::SetPageRecord(const SZELPageInfo& info) {
  return Update([&](SZELPageInfo& r) {
    r = info;
    // The caller's record may fill its text arrays to the last character, so the copy is
    // terminated here.
    Terminate(r);
    return ZELERROR_NO_ERROR;
  });
}

// Makes a getter and setter pair for one field. The setter stores the value as given, without a
// range check.
#define ZEL_PAGE_VALUE(Type, Get, Set, field, fallback)                   \
  Type CZELPageInfo::Get() {                                              \
    return Read(Type(fallback), [](SZELPageInfo& r) { return r.field; }); \
  }                                                                       \
  int CZELPageInfo::Set(Type value) {                                     \
    return Update([&](SZELPageInfo& r) {                                  \
      r.field = value;                                                    \
      return ZELERROR_NO_ERROR;                                           \
    });                                                                   \
  }

ZEL_PAGE_VALUE(int, GetVersion, SetVersion, nStructureVersion, 0)
ZEL_PAGE_VALUE(int, GetColorDepth, SetColorDepth, nColorDepth, 0)
ZEL_PAGE_VALUE(int, GetColorModel, SetColorModel, eColorModel, -1)
ZEL_PAGE_VALUE(int, GetPrintCount, SetPrintCount, nPrintCount, 0)
ZEL_PAGE_VALUE(int, GetPageNo, SetPageNo, nPageNo, 0)
ZEL_PAGE_VALUE(int, GetErrorRetry, SetErrorRetry, eErrorRetry, 0)
ZEL_PAGE_VALUE(int, GetResolution, SetResolution, nResolution, 0)
ZEL_PAGE_VALUE(int, GetRotateAngle, SetRotateAngle, eRotateAngle, 0)
ZEL_PAGE_VALUE(int, GetFittingType, SetFittingType, eFittingType, 0)

#undef ZEL_PAGE_VALUE

#define ZEL_PAGE_FLAG(Is, Set, field)                                 \
  bool CZELPageInfo::Is() {                                           \
    return Read(false, [](SZELPageInfo& r) { return r.field != 0; }); \
  }                                                                   \
  int CZELPageInfo::Set(bool value) {                                 \
    return Update([&](SZELPageInfo& r) {                              \
      r.field = value ? 1 : 0;                                        \
      return ZELERROR_NO_ERROR;                                       \
    });                                                               \
  }

ZEL_PAGE_FLAG(IsEndPage, SetEndPage, bEndPage)
ZEL_PAGE_FLAG(IsBorderless, SetBorderless, bBorderless)
ZEL_PAGE_FLAG(IsClientCancel, SetClientCancel, bClientCancel)

#undef ZEL_PAGE_FLAG

SZELRect CZELPageInfo::GetBandRect() {
  // The four sides are copied under one lock, so they never mix two SetBandRect calls.
  return Read(SZELRect{0, 0, 0, 0}, [](SZELPageInfo& r) { return r.stBandRect; });
}

int CZELPageInfo::SetBandRect(const SZELRect& rect) {
  return Update([&](SZELPageInfo& r) {
    r.stBandRect = rect;
    return ZELERROR_NO_ERROR;
  });
}

SZELRect CZELPageInfo::GetClipRect() {
  return Read(SZELRect{0, 0, 0, 0}, [](SZELPageInfo& r) { return r.stClipRect; });
}

int CZELPageInfo::SetClipRect(const SZELRect& rect) {
  return Update([&](SZELPageInfo& r) {
    r.stClipRect = rect;
    return ZELERROR_NO_ERROR;
  });
}

SZELSize CZELPageInfo::GetImageSize() {
  return Read(SZELSize{0, 0}, [](SZELPageInfo& r) { return r.stImageSize; });
}

int CZELPageInfo::SetImageSize(const SZELSize& size) {
  return Update([&](SZELPageInfo& r) {
    r.stImageSize = size;
    return ZELERROR_NO_ERROR;
  });
}

int CZELPageInfo::GetPageTag() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return page_tag_;
}

int CZELPageInfo::SetPageTag(int value) {
  // Locks directly instead of through Update, since the tag needs no record and setting it creates
  // none.
  std::lock_guard<std::mutex> hold(ItemLock());
  page_tag_ = value;
  return ZELERROR_NO_ERROR;
}

int CZELPageInfo::GetBackPrint(std::u16string& text1, std::u16string& text2) {
  // Both texts are read under the same lock and so belong to the same state of the record.
  return Update([&](SZELPageInfo& r) {
    text1 = U16Field(r.strBackPrint1, 128);
    text2 = U16Field(r.strBackPrint2, 128);
    return ZELERROR_NO_ERROR;
  });
}

int CZELPageInfo::SetBackPrint(const std::u16string& text1, const std::u16string& text2) {
  return Update([&](SZELPageInfo& r) {
    // 128 is the length of each array; it has to change together with the lengths in kPageKeys and
    // the index 127 in Terminate.
    U16Copy(r.strBackPrint1, 128, text1);
    U16Copy(r.strBackPrint2, 128, text2);
    return ZELERROR_NO_ERROR;
  });
}

// The lock covers reading the pointer, not the image bytes behind it; callers must coordinate
// access to those themselves.
unsigned char* CZELPageInfo::GetImagePointer() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return image_pointer_;
}

std::u16string CZELPageInfo::GetImageFileName() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return image_file_name_;
}

int CZELPageInfo::SetImageFileName(const std::u16string& name) {
  // Copying the string can throw for lack of memory, hence the guard although no record is
  // involved.
  return ZelGuard([&]() -> int {
    std::lock_guard<std::mutex> hold(ItemLock());
    image_file_name_ = name;
    return ZELERROR_NO_ERROR;
  });
}

int CZELPageInfo::GeneratePageFileName(const char16_t* base, int kind, char16_t* output) {
  return Update([&](SZELPageInfo& r) {
    // Page number and end flag are taken from the record in one step. The function called is the
    // free one, which takes no lock, so it can run while this one is held.
    return zel::GeneratePageInfoFileName(base, kind, r.nPageNo, r.bEndPage != 0, output);
  });
}
