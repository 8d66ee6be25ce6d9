#pragma once
// The process's register of received pages. The image monitor hands each
// page information file that arrives in a product's work folder to the
// owner, which keeps one page object per file until the product is removed;
// the print job and the renderer ask it which pages are there. Apart from
// that it counts the prints of every page file on disk that belongs to a
// requested product. Two recursive locks, never held together: the image
// lock (pages, pending cancels) and the count lock (the received-page table,
// its total and the deletion of page files).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "printhub/imaging/image_data.h"

class CImageOwner {
 public:
  static CImageOwner& get();
  virtual ~CImageOwner();
  CImageOwner(const CImageOwner&) = delete;
  CImageOwner& operator=(const CImageOwner&) = delete;

  // Registers the page of a page information file. 0; -1004 for an empty
  // ID; -1003; the file's read error (nothing registered then); -1999.
  virtual int AddImage(const std::u16string& product_id, const std::u16string& info_path);
  // The product's page whose record's page number + 1 is page_no, or null.
  // The page stays valid until the product's pages are removed.
  virtual CImageData* FindImage(const std::u16string& product_id, int page_no);
  virtual int CountImages(const std::u16string& product_id);
  // Page number + 1 of the product's last page, 0 before it has arrived.
  virtual int GetEndPageNumber(const std::u16string& product_id);
  // Whether a page of the product came from a file of that name.
  virtual bool IsImageReceived(const std::u16string& product_id, const std::u16string& path);
  // Marks the page whose image file has that name, now or when it arrives.
  virtual int CancelPage(const std::u16string& product_id, const std::u16string& image_name);
  virtual int RemoveImagesOfProduct(const std::u16string& product_id);
  // Every page of every product; pending cancels stay.
  virtual int ClearImages();
  // False only when page 1 is registered without its error-retry mark.
  virtual bool IsFirstPageErrorRetry(const std::u16string& product_id);
  // Reads page page_no's information file straight from the product's
  // folder (plain or last-page name); true when read. Page files are
  // numbered as the records' PageNo, from kFirstPageFileNo.
  static constexpr int kFirstPageFileNo = 0;
  virtual bool GetImageFromFolder(const std::u16string& product_id, int page_no, CZELPageInfo* page);
  // Scans the work folder: the prints of every page file of a requested
  // product, each file counted once.
  virtual int GetTotalReceivedImages();
  // Drops the table entries whose file name contains the product ID.
  virtual int RemoveReceivedImages(const std::u16string& product_id);
  virtual int ResetReceivedImages();
  // Deletes the page information and image files of the product's folder.
  // 0; -1004 for an ID that is not valid; -1999 when the folder or a file
  // cannot be handled.
  virtual int RemoveAllImageDataFile(const std::u16string& product_id);

 private:
  CImageOwner();

  std::recursive_mutex m_ImageLock;
  std::multimap<std::u16string, std::unique_ptr<CImageData>> m_Images;
  std::multimap<std::u16string, std::u16string> m_PendingCancels;
  std::recursive_mutex m_CountLock;
  std::u16string m_strWorkFolder;
  std::map<std::u16string, int> m_ReceivedPages;
  int m_nTotalReceived = 0;
};
