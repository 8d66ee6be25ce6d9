#pragma once
// A configured printer for tests: the printer information file that the
// printer information service would write, in the machine root's controller
// data folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "platform/text.h"

namespace printhub_test {

inline std::filesystem::path DataFolder(int data_id) {
  char16_t folder[kZELPathChars] = {};
  ZELUtilGetAppDataPath(data_id, folder);
  return std::filesystem::path(zel::ToUtf8(folder));
}

inline void WritePrinterInfo(std::int32_t printer_id) {
  std::filesystem::path folder = DataFolder(2);
  std::filesystem::create_directories(folder);
  std::u16string path = zel::ToUtf16((folder / "ZELPrinterInfo.ini").string());
  CZELFileUtility file;
  file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  std::u16string id = zel::ToUtf16(std::to_string(printer_id));
  file.WriteString(u"Printer", u"PrinterID", id.c_str());
  file.WriteString(u"Printer", u"PrinterName", u"QM-8200");
  file.WriteString(u"Printer", u"ModelName", u"QM-8200");
  file.WriteString(u"Printer", u"DriverName", u"QM-8200 Queue");
  file.WriteString(u"Printer", u"SerialNo", u"");
  file.WriteString(u"Printer", u"HasControlPC", u"1");
  file.WriteString(u"Printer", u"SetupDate", u"4294967396");
}

// Writes a product information file for the ID into `folder`; returns its
// path.
inline std::filesystem::path WriteProductFile(const std::filesystem::path& folder, const std::u16string& id,
                                              int sender_ip = 0x0A000002, int paper_height = 1800,
                                              int resolution = 360, int paper_width = 2154) {
  std::filesystem::create_directories(folder);
  CZELProduct product(false);
  product.SetProductID(id);
  product.SetSenderIP(sender_ip);
  product.SetOrderID(42);
  product.SetPaperSize(SZELSize{paper_width, paper_height});
  product.SetResolution(resolution);
  product.SetPaperKind(-1);     // any paper
  product.SetPaperSource(127);  // any roll
  product.SetMagazineID(0);
  std::filesystem::path path = folder / (zel::ToUtf8(id) + ".pdct");
  product.SaveProductInfo(zel::ToUtf16(path.string()));
  return path;
}

struct TestPage {
  int page = 1;  // from 1; the record and the file names hold page - 1
  bool last = false;
  int print_count = 1;
  bool client_cancel = false;
  int error_retry = 0;
  int width = 4;  // pixels; the page is its whole image
  int height = 2;
  int rotation = -1;  // -1: free
};

// Writes the page of the product into `folder` under its page file
// names (information file and a small image file); returns the information
// file's path.
inline std::filesystem::path WritePage(const std::filesystem::path& folder, const std::u16string& id,
                                       const TestPage& spec) {
  std::filesystem::create_directories(folder);
  SZELPageInfo r{};
  r.stImageSize = {spec.width, spec.height};
  r.stBandRect = {0, 0, spec.width, spec.height};
  r.nResolution = 360;
  r.nColorDepth = 24;
  r.nPrintCount = spec.print_count;
  r.nPageNo = spec.page - 1;
  r.bEndPage = spec.last ? 1 : 0;
  r.eErrorRetry = spec.error_retry;
  r.eRotateAngle = spec.rotation;
  r.bClientCancel = spec.client_cancel ? 1 : 0;
  CZELPageInfo page;
  page.SetPageRecord(r);
  char16_t info[kZELPageFileNameChars] = {};
  char16_t image[kZELPageFileNameChars] = {};
  zel::GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_INFO, r.nPageNo, spec.last, info);
  zel::GeneratePageInfoFileName(id.c_str(), ZEL_PAGE_FILE_IMAGE, r.nPageNo, spec.last, image);
  std::filesystem::path info_path = folder / zel::ToUtf8(info);
  page.SavePageInfo(zel::ToUtf16(info_path.string()));
  std::FILE* f = std::fopen((folder / zel::ToUtf8(image)).c_str(), "wb");
  if (f) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(spec.width) * spec.height * 3);
    // Through a pointer: tests write pages of a few megabytes, and the
    // unoptimised build calls the vector's operator per byte.
    unsigned char* p = pixels.data();
    const std::size_t n = pixels.size();
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7 + spec.page);
    std::fwrite(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
  }
  return info_path;
}

}  // namespace printhub_test
