/*
 * Builds the report of one task as a single string, then appends it to the file in one write. The
 * walk goes through the task's children in order: a product adds its own record and, through
 * ForEachPage, one block for a page by way of AppendPage, while a sorter request adds one line.
 * The text stays narrow until the walk is over and is turned into UTF-16LE just before the write,
 * so a failure during the walk leaves the file untouched.
 */
#include "stationagent/task_report.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

#include "common/errors.h"
#include "platform/text.h"
#include "stationagent/client_page.h"
#include "stationagent/client_product.h"
#include "stationagent/client_task.h"
#include "stationagent/print_item_support.h"
#include "stationagent/request_sorter.h"

namespace {

using zel::cpsitem::Text;

// The attribute makes the compiler check the arguments against the format string, which a plain
// variadic function does not get.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // vsnprintf stops at 1023 characters and still terminates the buffer, so an overlong line is cut
  // and loses its line break.
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// The record is a zeroed local copy that the page fills. The unique page ID is not read from that
// record but asked from the page object.
void AppendPage(std::string& out, CZELCPageInfo* page) {
  SZELPageInfo r{};
  page->GetPageRecord(r);
  out += Format("          Page No [%d] ----------------------------------\n", r.nPageNo);
  out += Format("              nClientUniquePageID [%d] \n", page->GetClientUniquePageID());
  out += Format("              stBandRect [%d,%d,%d,%d] \n", r.stBandRect.nLeft, r.stBandRect.nTop, r.stBandRect.nRight,
                r.stBandRect.nBottom);
  out += Format("              stClipRect [%d,%d,%d,%d] \n", r.stClipRect.nLeft, r.stClipRect.nTop, r.stClipRect.nRight,
                r.stClipRect.nBottom);
  out += Format("              stImageSize [%d,%d] \n", r.stImageSize.nWidth, r.stImageSize.nHeight);
  out += Format("              nColorDepth [%d] \n", r.nColorDepth);
  out += Format("              eColorModel [%d] \n", r.eColorModel);
  out += Format("              nPrintCount [%d] \n", r.nPrintCount);
  out += Format("              nPageNo [%d] \n", r.nPageNo);
  out += Format("              strBackPrint1[%s] \n", Text(r.strBackPrint1, 128).c_str());
  out += Format("              strBackPrint2[%s] \n", Text(r.strBackPrint2, 128).c_str());
  out += Format("              eRotateAngle[%d] \n", r.eRotateAngle);
  out += Format("              bBorderless[%d] \n", r.bBorderless);
  out += Format("              eFittingType[%d] \n", r.eFittingType);
  out += Format("              nResolution[%d] \n", r.nResolution);
  out += Format("              eErrorRetry [%d] \n", r.eErrorRetry);
  out += Format("              bEndPage [%d] \n", r.bEndPage);
}

}  // namespace

void AppendTaskReport(CZELCTask* task, const std::filesystem::path& file) {
  if (!task) return;
  // Nothing may escape to the caller, so an exception from the walk or from an allocation ends the
  // report silently.
  try {
    std::string out;
    const std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's own struct, so no buffer is shared with other threads.
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as 2024/01.
    std::tm local{};
    localtime_r(&now, &local);
    out += Format("\n\nRequest PrintServer Send Date[%d/%02d/%02d %02d:%02d:%02d] \n", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    out += Format("Task ID[%d] --------------------------------------------- \n", task->GetTaskID());
    const int count = task->GetChildCount();
    out += Format("     Child Count[%d] \n", count);
    // Counts products alone, while i counts all children: product, sorter, product gives Child [0]
    // with <Product>[0], Child [1] as the sorter and Child [2] with <Product>[1].
    int product_no = 0;
    for (int i = 0; i < count; ++i) {
      CZELPrintBaseItem* child = task->GetContainerChildObject(i);
      if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
        SZELProductInfo r{};
        product->GetProductInfo(r);
        out += Format("     Child [%d] <Product>[%d] ----------------------------------------\n", i, product_no++);
        out += Format("          ProductID[%s] \n", Text(r.strProductID, 64).c_str());
        out += Format("          Page Count[%d] \n", product->GetChildCount());
        out += Format("          stPaperSize [w:%d, h:%d] \n", r.stPaperSize.nWidth, r.stPaperSize.nHeight);
        out += Format("          ePaperKind[%d] \n", r.ePaperKind);
        out += Format("          nPaperType[%d] \n", r.nPaperType);
        out += Format("          ePaperSourceNo[%d] \n", r.ePaperSourceNo);
        out += Format("          eMagazineID[%d] \n", r.eMagazineID);
        out += Format("          nSenderIP[%x] \n", static_cast<unsigned>(r.nSenderIP));
        out += Format("          ePrintQuality[%d] \n", r.ePrintQuality);
        out += Format("          nResolution[%d] \n", r.nResolution);
        // The lambda holds out by reference, so the page blocks land directly below the lines of
        // their product.
        product->ForEachPage([&](CZELCPageInfo* page) -> int {
          AppendPage(out, page);
          return zel::ZELERROR_NO_ERROR;
        });
      } else if (dynamic_cast<CZELCRequestSorter*>(child)) {
        out += Format("\n     Child [%d] <Sorter>    ----------------------------------------\n", i);
      } else {
        // A null child also ends here, since dynamic_cast of null gives null. Later children are
        // not listed, although Child Count above gives the full number.
        break;
      }
    }
    // Wide text: UTF-16LE with its byte-order mark at the start of the file.
    std::error_code ec;
    // The error_code overloads do not throw. The result is not looked at here, because a missing
    // folder shows up as a stream that fails to open.
    std::filesystem::create_directories(file.parent_path(), ec);
    // A file that exists but is empty counts as fresh too. If its size cannot be read, file_size
    // returns the largest value, not 0, and no mark is written.
    const bool fresh = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
    std::ofstream stream(file, std::ios::binary | std::ios::app);
    if (!stream) return;
    std::u16string wide = zel::ToUtf16(out);
    if (fresh) wide.insert(wide.begin(), u'\xFEFF');
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    // The low byte goes first whatever the byte order of the machine: U+FEFF becomes FF FE and 'A'
    // becomes 41 00.
    for (char16_t c : wide) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (...) {
  }
}
