#pragma once
// The product record object: one print order's product record, read from
// and written to its product information file (UTF-16 ini, section
// ProductInfo, completion mark FileInfo/End).
#include <memory>
#include <string>
#include <string_view>

#include "common/print_base_item.h"
#include "common/print_records.h"

namespace zel {
// A product ID names folders on the print server and is the stem of page
// file names: 1 to 63 letters, digits and '-'.
bool IsValidProductID(std::u16string_view id);
}  // namespace zel

class CZELProduct : public CZELPrintBaseItem {
 public:
  // With new_id set, the record gets a new UUID text as its product ID when
  // it is first allocated.
  explicit CZELProduct(bool new_id);
  ~CZELProduct() override;

  // Reads the file into the record: -1002 when the file is missing or has
  // no completion mark, -1004 when its product ID is not valid; the record
  // is then unchanged.
  virtual int LoadProductInfo(const std::u16string& path);
  // Writes the record to the file, completion mark last; the first failing
  // write's code.
  virtual int SaveProductInfo(const std::u16string& path);
  virtual int GetProductInfo(SZELProductInfo& out);
  // Copies a whole record in; with keep_id the object's own ID stays.
  virtual int SetProductInfo(const SZELProductInfo& info, bool keep_id);
  virtual int GetVersion();
  virtual int SetVersion(int value);
  virtual std::u16string GetProductID();
  // Points into the record; valid while the object lives.
  virtual const char16_t* GetProductIDText();
  virtual bool IsSameProductID(const char16_t* id);
  virtual bool IsSameProductID(const std::u16string& id);
  // At most 63 characters, else -1004.
  virtual int SetProductID(const std::u16string& id);
  virtual int GetOrderID();
  virtual int SetOrderID(int value);
  virtual int GetPaperKind();
  virtual int SetPaperKind(int value);
  virtual int GetPaperType();
  virtual int SetPaperType(int value);
  virtual SZELSize GetPaperSize();
  virtual SZELSize GetPaperSizeMilli();
  virtual int SetPaperSize(const SZELSize& size, const SZELSize& milli);
  // Sets the size and clears the millimetre size.
  virtual int SetPaperSize(const SZELSize& size);
  virtual int GetMagazineID();
  virtual int SetMagazineID(int value);
  virtual int GetPaperSource();
  virtual int SetPaperSource(int value);
  virtual int GetSenderIP();
  virtual int SetSenderIP(int value);
  virtual int GetPrintQuality();
  virtual int SetPrintQuality(int value);
  virtual int GetBrightness();
  virtual int SetBrightness(int value);
  virtual int GetContrast();
  virtual int SetContrast(int value);
  virtual int GetSaturation();
  virtual int SetSaturation(int value);
  virtual SZELColorCalibration GetColorCalibration();
  virtual int SetColorCalibration(int red, int green, int blue);
  virtual int GetPrintCount();
  virtual int SetPrintCount(int value);
  virtual int GetBackPrint(std::u16string& text1, std::u16string& text2);
  // Each text is cut to 127 characters.
  virtual int SetBackPrint(const std::u16string& text1, const std::u16string& text2);
  virtual int GetColorCorrectionType();
  virtual int SetColorCorrectionType(int value);
  virtual int GetResolution();
  virtual int SetResolution(int value);
  virtual bool IsBorderless();
  virtual int SetBorderless(bool value);
  // Allocates the record on first use: 0, or -1003.
  virtual int PrepareRecord();

 private:
  // Under the item lock: the record, allocated when missing; null when that
  // fails.
  SZELProductInfo* Record();
  int PrepareRecordLocked();
  template <typename F>
  int Update(F&& f);
  template <typename T, typename F>
  T Read(T fallback, F&& f);

  std::unique_ptr<SZELProductInfo> record_;
  bool new_id_;
};
