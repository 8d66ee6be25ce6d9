#include "printhub/products/product_owner.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/products/product.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kRemoveAttempts = 10;
constexpr auto kRemoveRetryWait = std::chrono::milliseconds(1000);
constexpr int kDefaultResolution = 360;
constexpr long long kLongPrintWithLej = 3051;     // tenths of a millimetre
constexpr long long kLongPrintWithoutLej = 4570;  // tenths of a millimetre

// The order's work folder: a direct child of the controller temporary
// folder, since a valid product ID holds no separator and no dot. Empty
// when the ID is not valid or the folder cannot be resolved.
fs::path WorkFolder(const std::u16string& product_id) {
  if (!zel::IsValidProductID(product_id)) return {};
  std::u16string folder = CPrintServerConfig::get().GetProductFolderPath(product_id.c_str());
  if (folder.empty()) return {};
  return fs::path(zel::ToUtf8(folder)).parent_path();
}

// Removes a work folder and what it holds; the number removed, or -1 when
// the folder stays.
long long RemoveFolder(const std::u16string& product_id) {
  fs::path folder = WorkFolder(product_id);
  if (folder.empty()) return -1;
  std::error_code ec;
  auto removed = fs::remove_all(folder, ec);
  if (ec) return -1;
  return static_cast<long long>(removed);
}

// Paper height in tenths of a millimetre, halves away from 0.
long long PaperLength(int height, int resolution) {
  if (resolution == 0) resolution = kDefaultResolution;
  return std::llround(static_cast<double>(height) * 254.0 / static_cast<double>(resolution));
}

}  // namespace

CProductOwner& CProductOwner::get() {
  static CProductOwner owner;
  return owner;
}

CProductOwner::~CProductOwner() = default;

int CProductOwner::AddProduct(const char16_t* product_id, int long_print_mode, bool speed_up) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(product_id != nullptr && zel::IsValidProductID(product_id), zel::ZELERROR_PARAMETER);
    std::u16string id(product_id);
    std::u16string path = CPrintServerConfig::get().GetProductFilePath(product_id);
    ZEL_TRACE_MSG("CProductOwner::AddProduct", "%s", zel::ToUtf8(path).c_str());
    // A queue may hold the registered order: it is never replaced.
    auto unregistered = [&] {
      std::lock_guard lk(m_Lock);
      return m_Products.find(id) == m_Products.end();
    };
    ZEL_CHECK(unregistered(), zel::ZELERROR_PARAMETER);
    std::unique_ptr<CProduct> pProduct(new (std::nothrow) CProduct());
    ZEL_CHECK(pProduct != NULL, zel::ZELERROR_MEMORY);
    // An unfinished file is waited for without the owner's lock.
    int nErrCode = pProduct->LoadProductInfo(path);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    // Queue and owner find an order by the ID in its record.
    ZEL_CHECK(pProduct->IsSameProductID(id), zel::ZELERROR_PARAMETER);
    pProduct->SetStatus(CProduct::kWaiting);

    long long length = PaperLength(pProduct->GetPaperSize().nHeight, pProduct->GetResolution());
    if (long_print_mode == 1) {
      if (length >= kLongPrintWithLej) {
        pProduct->SetLongPrint(true);
        ZEL_TRACE_MSG("CProductOwner::AddProduct", "Set Long print flag : [with LEJ]");
      }
    } else {
      if (!speed_up && length > kLongPrintWithoutLej) {
        pProduct->SetLongPrint(true);
        ZEL_TRACE_MSG("CProductOwner::AddProduct", "Set Long print flag : [without LEJ]");
      }
      ZEL_TRACE_MSG("CProductOwner::AddProduct", "bLongPrintSpeedUp=%d", speed_up ? 1 : 0);
    }
    std::lock_guard lk(m_Lock);
    // The same order added meanwhile keeps the first.
    ZEL_CHECK(m_Products.emplace(std::move(id), std::shared_ptr<CProduct>(std::move(pProduct))).second,
              zel::ZELERROR_PARAMETER);
    return ZELERROR_NO_ERROR;
  });
}

int CProductOwner::RemoveProduct(const std::u16string& product_id) {
  int nErrCode = RemoveProductBody(product_id);
  for (int attempt = 1; nErrCode == zel::ZELERROR_UNKNOWN && attempt < kRemoveAttempts; ++attempt) {
    std::this_thread::sleep_for(kRemoveRetryWait);
    ZEL_TRACE_MSG("CProductOwner::RemoveProduct", "Retry RemoveProduct ");
    nErrCode = RemoveProductBody(product_id);
  }
  return nErrCode;
}

int CProductOwner::RemoveProductBody(const std::u16string& product_id) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    auto it = m_Products.find(product_id);
    if (it == m_Products.end()) {
      ZEL_TRACE_MSG("CProductOwner::RemoveProductBody", "nErrCode=%d, GetLastError=%d ", zel::ZELERROR_PS_NO_PRODUCT,
                    errno);
      return static_cast<int>(zel::ZELERROR_PS_NO_PRODUCT);
    }
    long long nRemoveNum = RemoveFolder(product_id);
    ZEL_CHECK(nRemoveNum >= 0, zel::ZELERROR_UNKNOWN);
    ZEL_TRACE_MSG("CProductOwner::RemoveProductBody", "nRemoveNum=%lld", nRemoveNum);
    m_Products.erase(it);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CProductOwner::RemoveAllProducts() {
  std::lock_guard lk(m_Lock);
  for (auto& [id, product] : m_Products) {
    long long nRemoveNum = RemoveFolder(id);
    ZEL_TRACE_MSG("CProductOwner::RemoveAllProducts", "nRemoveNum=%lld", nRemoveNum);
  }
  m_Products.clear();
  return ZELERROR_NO_ERROR;
}

CProduct* CProductOwner::FindProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_Lock);
  auto it = m_Products.find(product_id);
  return it == m_Products.end() ? nullptr : it->second.get();
}

std::shared_ptr<CProduct> CProductOwner::HoldProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_Lock);
  auto it = m_Products.find(product_id);
  return it == m_Products.end() ? nullptr : it->second;
}

CProduct* CProductOwner::FindProduct(const char16_t* product_id) {
  return product_id ? FindProduct(std::u16string(product_id)) : nullptr;
}
