#include "printhub/products/image_owner.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/products/product_owner.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kDataControllerTemporary = 3;
constexpr std::size_t kPageFileNameMax = 63;

std::u16string LeafName(const std::u16string& path) {
  std::size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

bool HasExtension(const fs::path& p, std::u16string_view ext) {
  return zel::EqualsNoCase(zel::ToUtf16(p.extension().string()), ext);
}

// The same file with the extension "img".
std::u16string ImageFileName(const std::u16string& info_path) {
  std::size_t leaf = info_path.find_last_of(u"/\\");
  std::size_t dot = info_path.find_last_of(u'.');
  if (dot == std::u16string::npos || (leaf != std::u16string::npos && dot < leaf)) return info_path + u".img";
  return info_path.substr(0, dot) + u".img";
}

std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }

}  // namespace

CImageOwner& CImageOwner::get() {
  static CImageOwner owner;
  return owner;
}

CImageOwner::CImageOwner() {
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(kDataControllerTemporary, folder) == ZELERROR_NO_ERROR)
    m_strWorkFolder = std::u16string(folder) + u"/";
}

CImageOwner::~CImageOwner() = default;

int CImageOwner::AddImage(const std::u16string& product_id, const std::u16string& info_path) {
  if (product_id.empty()) return zel::ZELERROR_PARAMETER;
  int result = zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_ImageLock);
    ZEL_TRACE_MSG("CImageOwner::AddImage", "%s", U8(info_path).c_str());
    std::unique_ptr<CImageData> pImageData(new (std::nothrow) CImageData());
    ZEL_CHECK(pImageData != NULL, zel::ZELERROR_MEMORY);
    int nErrCode = pImageData->LoadPageInfo(info_path);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    pImageData->SetInfoFileName(info_path);
    pImageData->SetImageFileName(ImageFileName(info_path));
    if (pImageData->IsClientCancel()) pImageData->SetCancelRequested(true);
    std::u16string leaf = LeafName(pImageData->GetImageFileName());
    auto [first, last] = m_PendingCancels.equal_range(product_id);
    for (auto it = first; it != last; ++it) {
      if (it->second != leaf) continue;
      pImageData->SetCancelRequested(true);
      m_PendingCancels.erase(it);
      break;
    }
    m_Images.emplace(product_id, std::move(pImageData));
    return ZELERROR_NO_ERROR;
  });
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CImageOwner::AddImage", "Error=%d", result);
  return result;
}

CImageData* CImageOwner::FindImage(const std::u16string& product_id, int page_no) {
  std::lock_guard lk(m_ImageLock);
  auto [first, last] = m_Images.equal_range(product_id);
  for (auto it = first; it != last; ++it)
    if (it->second->GetPageNo() + 1 == page_no) return it->second.get();
  return nullptr;
}

int CImageOwner::CountImages(const std::u16string& product_id) {
  std::lock_guard lk(m_ImageLock);
  return static_cast<int>(m_Images.count(product_id));
}

int CImageOwner::GetEndPageNumber(const std::u16string& product_id) {
  std::lock_guard lk(m_ImageLock);
  auto [first, last] = m_Images.equal_range(product_id);
  for (auto it = first; it != last; ++it)
    if (it->second->IsEndPage()) return it->second->GetPageNo() + 1;
  return 0;
}

bool CImageOwner::IsImageReceived(const std::u16string& product_id, const std::u16string& path) {
  std::lock_guard lk(m_ImageLock);
  std::u16string leaf = LeafName(path);
  auto [first, last] = m_Images.equal_range(product_id);
  for (auto it = first; it != last; ++it)
    if (LeafName(it->second->GetInfoFileName()) == leaf) return true;
  return false;
}

int CImageOwner::CancelPage(const std::u16string& product_id, const std::u16string& image_name) {
  if (product_id.empty()) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_ImageLock);
    auto [first, last] = m_Images.equal_range(product_id);
    for (auto it = first; it != last; ++it) {
      if (LeafName(it->second->GetImageFileName()) != image_name) continue;
      it->second->SetCancelRequested(true);
      return ZELERROR_NO_ERROR;
    }
    m_PendingCancels.emplace(product_id, image_name);
    return ZELERROR_NO_ERROR;
  });
}

int CImageOwner::RemoveImagesOfProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_ImageLock);
  m_Images.erase(product_id);
  return ZELERROR_NO_ERROR;
}

int CImageOwner::ClearImages() {
  std::lock_guard lk(m_ImageLock);
  m_Images.clear();
  return ZELERROR_NO_ERROR;
}

bool CImageOwner::IsFirstPageErrorRetry(const std::u16string& product_id) {
  std::lock_guard lk(m_ImageLock);
  CImageData* first = FindImage(product_id, 1);
  return !first || first->GetErrorRetry() != 0;
}

bool CImageOwner::GetImageFromFolder(const std::u16string& product_id, int page_no, CZELPageInfo* page) {
  int result = zel::ZelGuard([&]() -> int {
    ZEL_CHECK(page != nullptr, zel::ZELERROR_PARAMETER);
    std::u16string folder = CPrintServerConfig::get().GetProductFolderPath(product_id.c_str());
    char16_t strImageInfoFileName[kZELPageFileNameChars];
    char16_t strImageInfoFileNameEnd[kZELPageFileNameChars];
    int nErrCode =
        zel::GeneratePageInfoFileName(product_id.c_str(), ZEL_PAGE_FILE_INFO, page_no, false, strImageInfoFileName);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    nErrCode = zel::GeneratePageInfoFileName(product_id.c_str(), ZEL_PAGE_FILE_INFO, page_no, true,
                                             strImageInfoFileNameEnd);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    if (strImageInfoFileName[0] == 0 || strImageInfoFileNameEnd[0] == 0) {
      ZEL_TRACE_WORD(strImageInfoFileName[0] == 0 ? "strImageInfoFileName[0] != NULL"
                                                  : "strImageInfoFileNameEnd[0] != NULL",
                     "bail");
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    std::u16string path;
    std::error_code ec;
    for (const char16_t* name : {strImageInfoFileName, strImageInfoFileNameEnd}) {
      std::u16string candidate = folder + name;
      if (fs::exists(fs::path(U8(candidate)), ec)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) return 1;
    nErrCode = page->LoadPageInfo(path);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return ZELERROR_NO_ERROR;
  });
  if (result < 0) ZEL_TRACE_MSG("CImageOwner::GetImageFromFolder", "Error=%d", result);
  return result == ZELERROR_NO_ERROR;
}

int CImageOwner::GetTotalReceivedImages() {
  std::lock_guard lk(m_CountLock);
  std::error_code ec;
  fs::directory_iterator folders(fs::path(U8(m_strWorkFolder)), ec);
  for (; !ec && folders != fs::directory_iterator(); folders.increment(ec)) {
    if (!folders->is_directory(ec)) continue;
    fs::directory_iterator files(folders->path(), ec);
    for (; !ec && files != fs::directory_iterator(); files.increment(ec)) {
      const fs::path& file = files->path();
      if (!HasExtension(file, u".imf")) continue;
      std::u16string leaf = zel::ToUtf16(file.filename().string());
      if (leaf.size() > kPageFileNameMax) continue;
      char16_t id[64] = {};
      int page_no = 0;
      bool last_page = false;
      if (zel::ParseProductIDFromPageFileName(this, leaf.c_str(), id, &page_no, &last_page) != ZELERROR_NO_ERROR)
        continue;
      if (!CProductOwner::get().FindProduct(id)) {
        ZEL_TRACE_MSG("CImageOwner::GetTotalReceivedImages", "Not request : strProductID=%s", U8(id).c_str());
        continue;
      }
      if (m_ReceivedPages.count(leaf)) continue;
      CImageData page;
      int nErrCode = page.LoadPageInfo(zel::ToUtf16(file.string()));
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG("CImageOwner::GetTotalReceivedImages", "nErrCode=%d", nErrCode);
        continue;
      }
      int nPrintCount = page.GetPrintCount();
      m_ReceivedPages[leaf] = nPrintCount;
      m_nTotalReceived = std::max(0, m_nTotalReceived + nPrintCount);
      ZEL_TRACE_MSG("CImageOwner::GetTotalReceivedImages", "strFilename=%s, nTotalPageNum=%d, nPrintCount=%d ",
                    U8(leaf).c_str(), m_nTotalReceived, nPrintCount);
    }
  }
  // A folder removed while scanning ends the scan; what was counted stays.
  if (ec && ec != std::errc::no_such_file_or_directory)
    ZEL_TRACE_MSG("CImageOwner::GetTotalReceivedImages", "nErrCode=%d, GetLastError=%d ", zel::ZELERROR_UNKNOWN,
                  ec.value());
  return m_nTotalReceived;
}

int CImageOwner::RemoveReceivedImages(const std::u16string& product_id) {
  std::lock_guard lk(m_CountLock);
  int nEraseNum = 0;
  for (auto it = m_ReceivedPages.begin(); it != m_ReceivedPages.end();) {
    if (it->first.find(product_id) == std::u16string::npos) {
      ++it;
      continue;
    }
    nEraseNum += it->second;
    it = m_ReceivedPages.erase(it);
  }
  m_nTotalReceived = std::max(0, m_nTotalReceived - nEraseNum);
  ZEL_TRACE_MSG("CImageOwner::RemoveReceivedImages", "strProductID=%s, nTotalPageNum=%d, nEraseNum=%d ",
                U8(product_id).c_str(), m_nTotalReceived, nEraseNum);
  return ZELERROR_NO_ERROR;
}

int CImageOwner::ResetReceivedImages() {
  std::lock_guard lk(m_CountLock);
  m_ReceivedPages.clear();
  m_nTotalReceived = 0;
  return ZELERROR_NO_ERROR;
}

int CImageOwner::RemoveAllImageDataFile(const std::u16string& product_id) {
  if (product_id.empty()) return zel::ZELERROR_PARAMETER;
  // The ID names a folder whose files are deleted.
  if (!zel::IsValidProductID(product_id)) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_CountLock);
  std::error_code ec;
  fs::directory_iterator files(fs::path(U8(m_strWorkFolder + product_id)), ec);
  for (; !ec && files != fs::directory_iterator(); files.increment(ec)) {
    const fs::path& file = files->path();
    if (files->is_directory(ec) || !(HasExtension(file, u".imf") || HasExtension(file, u".img"))) continue;
    fs::remove(file, ec);
    if (ec) break;
  }
  if (!ec) return ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CImageOwner::RemoveAllImageDataFile", "nErrCode=%d, GetLastError=%d ", zel::ZELERROR_UNKNOWN,
                ec.value());
  return zel::ZELERROR_UNKNOWN;
}
