#pragma once
// The despool output: the band render device of output slot 1 whose
// document and page entries turn a replayed job into a print order - one
// product file and, per page, a page image file and a page information
// file in the suite's temporary folder, each announced to the printer port
// by a spool file record written into the spooler job.
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "orderfiles/order_files_binding.h"
#include "platform/module_loader.h"
#include "spoolrenderer/device/dspl_device.h"

namespace zel::despool {

using dspl::DsplDevice;
using jc::JobConContext;

// Job record fields the output reads.
namespace jf {
inline constexpr std::size_t kDocBackPrint = 2392, kPageBackPrint = 2580, kPaperKind = 2768,
                             kPaperHeight = 2774, kPaperWidth = 2776, kPaperHeightMm = 2778,
                             kPaperWidthMm = 2780, kAreaOffsetX = 2784, kAreaOffsetY = 2788,
                             kPaperSource = 2800, kPrintQuality = 2802, kPrintCount = 2804,
                             kCorrectionType = 2808, kBrightness = 2810, kContrast = 2812, kSaturation = 2814,
                             kCalibrationRed = 2816, kCalibrationGreen = 2818, kCalibrationBlue = 2820,
                             kBorderless = 2824;
inline constexpr std::size_t kBackPrintSize = 188;
inline constexpr std::size_t kJobInfoDocument = 1568;
}  // namespace jf

// OrderFiles64's 16 functions with the module that holds them.
struct OrderFilesApi : OrderFilesFunctions {
  LoadedModule module;
};
bool BindOrderFiles(LoadedModule module, OrderFilesApi& api);
void UnbindOrderFiles(OrderFilesApi& api);

// What DataOut keeps of the page image: first and end line of the rows
// written (end 0: nothing yet) and the drawn area (right and bottom
// exclusive, bottom counted from the top line).
struct ImageExtent {
  std::int32_t top = 0, bottom = 0;
  std::int32_t left = 0, area_top = 0, right = 0, area_bottom = 0;
};

// The output's state, kept in the device.
struct DespoolFiles {
  OrderFilesApi order;
  LoadedModule ui_module;
  ZELOrderHandle product = nullptr;
  std::u16string product_id;
  std::u16string product_path;
  std::uint32_t page_counter = 0;
  // The page being drawn.
  std::u16string page_path;
  int page_file = -1;
  ImageExtent extent;
  // The last non-empty page, held back until it is known to be the last.
  bool pending = false;
  std::u16string pending_path;
  ImageExtent pending_extent;
  std::array<std::uint8_t, jf::kBackPrintSize> pending_back_print{};
  std::vector<std::u16string> file_list;
  // Files a spool file record of the job names.
  std::vector<std::u16string> announced;
  std::vector<std::uint8_t> white_row;
  // Pixel rows of a unit, compacted.
  std::vector<std::uint8_t> rows;

  ~DespoolFiles();
  void ClosePage();
};

DespoolFiles* FilesOf(DsplDevice* device);
// Removes a file of the job; one that is not there is no error.
void RemoveFile(const std::u16string& path);

// The document and page entries (slots 0 to 4). 1/0; DsplStartPage the
// band count, 0 on failure.
int DsplStartDoc(JobConContext* job, DsplDevice* unused = nullptr);
int DsplStartPage(JobConContext* job, std::uint32_t* band_unit, std::uint32_t* units_per_band, DsplDevice*);
int DsplEndPage(JobConContext* job, int cancelled, DsplDevice*);
int DsplEndDoc(JobConContext* job, DsplDevice*);
int DsplAbortDoc(JobConContext* job, DsplDevice*);
// Writes and announces the pending page's information file. 1/0.
int SendProductPageFile(JobConContext* job, DsplDevice* device, std::uint8_t end_flag);
// Writes and announces the product file. 1/0.
int SendProductFile(JobConContext* job, DsplDevice* device);

// The band callback: appends a unit of 64 rows of 32-bit pixels to the
// page image file as 24-bit rows. The context is the device.
int DataOut(std::uint16_t reserved, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t reserved2,
            void* device, const RasterArea* area);

// Back-print texts of a settings block (188 bytes) into buffers of the
// given sizes (characters); local time and the console user's date order
// (0 MDY, 1 DMY, 2 YMD, -1 none).
void BuildBackPrintTexts(const std::uint8_t* settings, const char16_t* document, const std::tm& now,
                         int date_order, char16_t* text1, std::size_t size1, char16_t* text2,
                         std::size_t size2);
// The same with the job's document name, the local time and the user's order.
void BackPrintTexts(const std::uint8_t* settings, const JobConContext& job, char16_t* text1, std::size_t size1,
                    char16_t* text2, std::size_t size2);

// The output factory of the job controller: the despool output for index 1
// of a job whose output options ask for files.
std::unique_ptr<jc::OutputDevice> MakeDespoolOutput(JobConContext& job, int index);

}  // namespace zel::despool
