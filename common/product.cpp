#include "common/product.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/errors.h"
#include "common/record_keys.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

using K = RecordKeyKind;

#define ZEL_PRODUCT_KEY(name, kind, def, field, chars) \
  RecordKey { u##name, kind, def, offsetof(SZELProductInfo, field), chars }

// Keys of section ProductInfo in the order they are written and read.
const std::array<RecordKey, 25> kProductKeys = {
    ZEL_PRODUCT_KEY("Version", K::Int, 0, nStructureVersion, 0),
    ZEL_PRODUCT_KEY("ProductID", K::ProductID, 0, strProductID, 64),
    ZEL_PRODUCT_KEY("OrderID", K::Int, 0, nOrderID, 0),
    ZEL_PRODUCT_KEY("PaperKind", K::Int, -1, ePaperKind, 0),
    ZEL_PRODUCT_KEY("PaperType", K::Int, 0, nPaperType, 0),
    ZEL_PRODUCT_KEY("PaperSizeH", K::Int, 0, stPaperSize.nHeight, 0),
    ZEL_PRODUCT_KEY("PaperSizeW", K::Int, 0, stPaperSize.nWidth, 0),
    ZEL_PRODUCT_KEY("PaperSizeMilliH", K::Int, 0, stPaperSizeMilli.nHeight, 0),
    ZEL_PRODUCT_KEY("PaperSizeMilliW", K::Int, 0, stPaperSizeMilli.nWidth, 0),
    ZEL_PRODUCT_KEY("PaperSource", K::Int, 127, ePaperSourceNo, 0),
    ZEL_PRODUCT_KEY("MagazineID", K::Int, -1, eMagazineID, 0),
    ZEL_PRODUCT_KEY("SenderIP", K::Int, 0, nSenderIP, 0),
    ZEL_PRODUCT_KEY("PrintQuality", K::Int, 0, ePrintQuality, 0),
    ZEL_PRODUCT_KEY("Brightness", K::Int, 0, nBrightness, 0),
    ZEL_PRODUCT_KEY("Contrast", K::Int, 0, nContrast, 0),
    ZEL_PRODUCT_KEY("Saturation", K::Int, 0, nSaturation, 0),
    ZEL_PRODUCT_KEY("ColorCalibrationR", K::Int, 0, stColorCalibration.nRed, 0),
    ZEL_PRODUCT_KEY("ColorCalibrationG", K::Int, 0, stColorCalibration.nGreen, 0),
    ZEL_PRODUCT_KEY("ColorCalibrationB", K::Int, 0, stColorCalibration.nBlue, 0),
    ZEL_PRODUCT_KEY("PrintCount", K::Int, 0, nPrintCount, 0),
    ZEL_PRODUCT_KEY("BackPrint1", K::Text, 0, strBackPrint1, 128),
    ZEL_PRODUCT_KEY("BackPrint2", K::Text, 0, strBackPrint2, 128),
    ZEL_PRODUCT_KEY("ColorCorrectionType", K::Int, 3, eColorCorrectionType, 0),
    ZEL_PRODUCT_KEY("Resolution", K::Int, 0, nResolution, 0),
    ZEL_PRODUCT_KEY("Borderless", K::Bool, 0, bBorderless, 0),
};

#undef ZEL_PRODUCT_KEY

bool IdChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         c == u'-';
}

void Terminate(SZELProductInfo& r) {
  r.strProductID[63] = 0;
  r.strBackPrint1[127] = 0;
  r.strBackPrint2[127] = 0;
}

}  // namespace

namespace zel {
bool IsValidProductID(std::u16string_view id) {
  if (id.empty() || id.size() > static_cast<std::size_t>(kZELProductIDMax)) return false;
  for (char16_t c : id)
    if (!IdChar(c)) return false;
  return true;
}
}  // namespace zel

CZELProduct::CZELProduct(bool new_id) : new_id_(new_id) {}

CZELProduct::~CZELProduct() = default;

int CZELProduct::PrepareRecordLocked() {
  if (record_) return ZELERROR_NO_ERROR;
  record_.reset(new (std::nothrow) SZELProductInfo{});
  if (!record_) {
    ZEL_TRACE_CHECK("m_pProductInfo != NULL", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  if (new_id_ && ZELUtilCreateUuidString(record_->strProductID, 64) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELUtilCreateUuidString == ZELERROR_NO_ERROR", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  return ZELERROR_NO_ERROR;
}

SZELProductInfo* CZELProduct::Record() {
  PrepareRecordLocked();
  return record_.get();
}

template <typename F>
int CZELProduct::Update(F&& f) {
  return ZelGuard([&]() -> int {
    std::lock_guard<std::mutex> hold(ItemLock());
    ZEL_CHECK_OK(PrepareRecordLocked());
    return f(*record_);
  });
}

template <typename T, typename F>
T CZELProduct::Read(T fallback, F&& f) {
  std::lock_guard<std::mutex> hold(ItemLock());
  SZELProductInfo* r = Record();
  return r ? f(*r) : fallback;
}

int CZELProduct::PrepareRecord() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return PrepareRecordLocked();
}

int CZELProduct::LoadProductInfo(const std::u16string& path) {
  return Update([&](SZELProductInfo& r) {
    return LoadRecordFile(path, u"ProductInfo", kProductKeys, &r, sizeof r);
  });
}

int CZELProduct::SaveProductInfo(const std::u16string& path) {
  return Update(
      [&](SZELProductInfo& r) { return SaveRecordFile(path, u"ProductInfo", kProductKeys, &r); });
}

int CZELProduct::GetProductInfo(SZELProductInfo& out) {
  return Update([&](SZELProductInfo& r) {
    out = r;
    return ZELERROR_NO_ERROR;
  });
}

int CZELProduct::SetProductInfo(const SZELProductInfo& info, bool keep_id) {
  return Update([&](SZELProductInfo& r) {
    std::array<char16_t, 64> id;
    std::memcpy(id.data(), r.strProductID, sizeof r.strProductID);
    r = info;
    if (keep_id) std::memcpy(r.strProductID, id.data(), sizeof r.strProductID);
    Terminate(r);
    return ZELERROR_NO_ERROR;
  });
}

#define ZEL_PRODUCT_INT(Get, Set, field, fallback)                          \
  int CZELProduct::Get() {                                                  \
    return Read(int(fallback), [](SZELProductInfo& r) { return r.field; }); \
  }                                                                         \
  int CZELProduct::Set(int value) {                                         \
    return Update([&](SZELProductInfo& r) {                                 \
      r.field = value;                                                      \
      return ZELERROR_NO_ERROR;                                             \
    });                                                                     \
  }

ZEL_PRODUCT_INT(GetVersion, SetVersion, nStructureVersion, 0)
ZEL_PRODUCT_INT(GetOrderID, SetOrderID, nOrderID, 0)
ZEL_PRODUCT_INT(GetPaperKind, SetPaperKind, ePaperKind, -1)
ZEL_PRODUCT_INT(GetPaperType, SetPaperType, nPaperType, ZELERROR_MEMORY)
ZEL_PRODUCT_INT(GetMagazineID, SetMagazineID, eMagazineID, -1)
ZEL_PRODUCT_INT(GetPaperSource, SetPaperSource, ePaperSourceNo, 0)
ZEL_PRODUCT_INT(GetSenderIP, SetSenderIP, nSenderIP, 0)
ZEL_PRODUCT_INT(GetPrintQuality, SetPrintQuality, ePrintQuality, 0)
ZEL_PRODUCT_INT(GetBrightness, SetBrightness, nBrightness, 0)
ZEL_PRODUCT_INT(GetContrast, SetContrast, nContrast, 0)
ZEL_PRODUCT_INT(GetSaturation, SetSaturation, nSaturation, 0)
ZEL_PRODUCT_INT(GetPrintCount, SetPrintCount, nPrintCount, 0)
ZEL_PRODUCT_INT(GetColorCorrectionType, SetColorCorrectionType, eColorCorrectionType, 0)
ZEL_PRODUCT_INT(GetResolution, SetResolution, nResolution, 0)

#undef ZEL_PRODUCT_INT

std::u16string CZELProduct::GetProductID() {
  return Read(std::u16string(), [](SZELProductInfo& r) { return U16Field(r.strProductID, 64); });
}

const char16_t* CZELProduct::GetProductIDText() {
  return Read<const char16_t*>(u"", [](SZELProductInfo& r) { return r.strProductID; });
}

bool CZELProduct::IsSameProductID(const char16_t* id) {
  if (!id) return false;
  return IsSameProductID(std::u16string(id));
}

bool CZELProduct::IsSameProductID(const std::u16string& id) {
  return Read(false, [&](SZELProductInfo& r) { return U16Field(r.strProductID, 64) == id; });
}

int CZELProduct::SetProductID(const std::u16string& id) {
  return Update([&](SZELProductInfo& r) {
    ZEL_CHECK(id.size() <= static_cast<std::size_t>(kZELProductIDMax), ZELERROR_PARAMETER);
    U16Copy(r.strProductID, 64, id);
    return ZELERROR_NO_ERROR;
  });
}

SZELSize CZELProduct::GetPaperSize() {
  return Read(SZELSize{0, 0}, [](SZELProductInfo& r) { return r.stPaperSize; });
}

SZELSize CZELProduct::GetPaperSizeMilli() {
  return Read(SZELSize{0, 0}, [](SZELProductInfo& r) { return r.stPaperSizeMilli; });
}

int CZELProduct::SetPaperSize(const SZELSize& size, const SZELSize& milli) {
  return Update([&](SZELProductInfo& r) {
    r.stPaperSize = size;
    r.stPaperSizeMilli = milli;
    return ZELERROR_NO_ERROR;
  });
}

int CZELProduct::SetPaperSize(const SZELSize& size) { return SetPaperSize(size, SZELSize{0, 0}); }

SZELColorCalibration CZELProduct::GetColorCalibration() {
  return Read(SZELColorCalibration{0, 0, 0},
              [](SZELProductInfo& r) { return r.stColorCalibration; });
}

int CZELProduct::SetColorCalibration(int red, int green, int blue) {
  return Update([&](SZELProductInfo& r) {
    r.stColorCalibration = SZELColorCalibration{red, green, blue};
    return ZELERROR_NO_ERROR;
  });
}

int CZELProduct::GetBackPrint(std::u16string& text1, std::u16string& text2) {
  return Update([&](SZELProductInfo& r) {
    text1 = U16Field(r.strBackPrint1, 128);
    text2 = U16Field(r.strBackPrint2, 128);
    return ZELERROR_NO_ERROR;
  });
}

int CZELProduct::SetBackPrint(const std::u16string& text1, const std::u16string& text2) {
  return Update([&](SZELProductInfo& r) {
    U16Copy(r.strBackPrint1, 128, text1);
    U16Copy(r.strBackPrint2, 128, text2);
    return ZELERROR_NO_ERROR;
  });
}

bool CZELProduct::IsBorderless() {
  return Read(false, [](SZELProductInfo& r) { return r.bBorderless != 0; });
}

int CZELProduct::SetBorderless(bool value) {
  return Update([&](SZELProductInfo& r) {
    r.bBorderless = value ? 1 : 0;
    return ZELERROR_NO_ERROR;
  });
}
