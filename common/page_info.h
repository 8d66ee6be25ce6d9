#pragma once
// The page record object: one page's record, read from and written to its
// page information file (UTF-16 ini, section PageInfo, completion mark
// FileInfo/End), and the names of a page's files.
#include <memory>
#include <string>

#include "common/print_base_item.h"
#include "common/print_records.h"

namespace zel {

// "<base>_<page>[_End].<ext>", cut to 63 characters, into a buffer of 512
// characters (cleared first). A base of 64 characters or more: -1004 and
// the output untouched.
int GeneratePageInfoFileName(const char16_t* base, int kind, int page_no, bool last_page,
                             char16_t* output);

// Splits a page file name into product ID, page number and last-page flag.
// -1004 for a null handle, an empty name, a name without ".imf" or ".img",
// fewer than two parts or a product ID that is not valid; -1999 for a page
// number that is not a whole decimal number. id_out holds 64 characters.
int ParseProductIDFromPageFileName(const void* handle, const char16_t* name, char16_t* id_out,
                                   int* page_no, bool* last_page);

}  // namespace zel

class CZELPageInfo : public CZELPrintBaseItem {
 public:
  CZELPageInfo();
  ~CZELPageInfo() override;

  // Reads the file into the record: -1002 when the file is missing or has
  // no completion mark; the record is then unchanged.
  virtual int LoadPageInfo(const std::u16string& path);
  // Writes the record to the file, completion mark last; the first failing
  // write's code.
  virtual int SavePageInfo(const std::u16string& path);
  virtual int GetPageRecord(SZELPageInfo& out);
  virtual int SetPageRecord(const SZELPageInfo& info);
  virtual int GetVersion();
  virtual int SetVersion(int value);
  virtual SZELRect GetBandRect();
  virtual int SetBandRect(const SZELRect& rect);
  virtual SZELRect GetClipRect();
  virtual int SetClipRect(const SZELRect& rect);
  virtual SZELSize GetImageSize();
  virtual int SetImageSize(const SZELSize& size);
  virtual int GetColorDepth();
  virtual int SetColorDepth(int value);
  virtual int GetColorModel();
  virtual int SetColorModel(int value);
  virtual int GetPrintCount();
  virtual int SetPrintCount(int value);
  // Kept on the object, not in the record.
  virtual int GetPageTag();
  virtual int SetPageTag(int value);
  virtual int GetPageNo();
  virtual int SetPageNo(int value);
  virtual int GetBackPrint(std::u16string& text1, std::u16string& text2);
  // Each text is cut to 127 characters.
  virtual int SetBackPrint(const std::u16string& text1, const std::u16string& text2);
  virtual bool IsEndPage();
  virtual int SetEndPage(bool value);
  virtual int GetErrorRetry();
  virtual int SetErrorRetry(int value);
  virtual int GetResolution();
  virtual int SetResolution(int value);
  virtual int GetRotateAngle();
  virtual int SetRotateAngle(int value);
  virtual int GetFittingType();
  virtual int SetFittingType(int value);
  virtual unsigned char* GetImagePointer();
  virtual std::u16string GetImageFileName();
  virtual int SetImageFileName(const std::u16string& name);
  virtual bool IsBorderless();
  virtual int SetBorderless(bool value);
  virtual bool IsClientCancel();
  virtual int SetClientCancel(bool value);
  // This page's file name of the kind, from the record's page number and
  // end-page flag; output holds 512 characters.
  virtual int GeneratePageFileName(const char16_t* base, int kind, char16_t* output);
  // Allocates the record on first use: 0, or -1003.
  virtual int PrepareRecord();

 protected:
  // The page's pixels; set by derived classes.
  unsigned char* image_pointer_ = nullptr;

 private:
  int PrepareRecordLocked();
  template <typename F>
  int Update(F&& f);
  template <typename T, typename F>
  T Read(T fallback, F&& f);

  std::unique_ptr<SZELPageInfo> record_;
  int page_tag_ = 0;
  std::u16string image_file_name_;
};
