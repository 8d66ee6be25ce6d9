#include "tools/spoolharness/print_images.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "tools/spoolharness/driver_watermark.h"
#include "tools/spoolharness/spool_harness.h"

namespace zel::spoolharness {

namespace {

namespace jr = jc::jr;

template <typename T>
T Get(const std::vector<std::uint8_t>& b, std::size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
template <typename T>
void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
bool PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& s, std::size_t max_chars) {
  if (s.size() >= max_chars) return false;
  std::memcpy(b.data() + at, s.c_str(), 2 * (s.size() + 1));
  return true;
}

// Job record fields of the despool output.
inline constexpr std::size_t kPaperKind = 2768, kPaperHeight = 2774, kPaperWidth = 2776, kPaperHeightMm = 2778,
                             kPaperWidthMm = 2780, kPaperSource = 2800, kPrintQuality = 2802, kPrintCount = 2804,
                             kBorderless = 2824;

// The image as a 24-bit picture (blue, green, red; rows top first).
jc::Bytes PictureOf(const ui::Surface& s) {
  const std::uint32_t row = (static_cast<std::uint32_t>(s.width()) * 3 + 3) / 4 * 4;
  jc::Bytes pixels(static_cast<std::size_t>(row) * static_cast<std::size_t>(s.height()), 0);
  for (int y = 0; y < s.height(); ++y) {
    const std::uint32_t* in = s.Row(y);
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(row) * y;
    for (int x = 0; x < s.width(); ++x) {
      out[3 * x] = static_cast<std::uint8_t>(in[x]);
      out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
      out[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
    }
  }
  return jc::MakePicture(5, s.width(), -s.height(), row, {}, pixels);
}

// The largest rectangle of the image's shape in the page, centred.
jc::Rect32 Fitted(int iw, int ih, std::int64_t pw, std::int64_t ph) {
  std::int64_t w = pw, h = pw * ih / iw;
  if (h > ph) h = ph, w = ph * iw / ih;
  const std::int64_t l = (pw - w) / 2, t = (ph - h) / 2;
  return {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(l + w),
          static_cast<std::int32_t>(t + h)};
}

}  // namespace

bool BuildPrintJob(const std::vector<std::uint8_t>& s, const PrintTarget& target, const std::vector<ui::Surface>& images,
                   JobDescription* out, std::string* error, const PrintLayout& layout) {
  if (s.size() < dm::kMinimumSize) {
    *error = "the printer has no settings record";
    return false;
  }
  const std::int32_t rx = Get<std::int32_t>(s, dm::kResolutionX), ry = Get<std::int32_t>(s, dm::kResolutionY);
  const std::int32_t ew = Get<std::int32_t>(s, dm::kPaperExtent), eh = Get<std::int32_t>(s, dm::kPaperExtent + 4);
  std::int32_t m[4];
  for (int i = 0; i < 4; ++i) m[i] = Get<std::int32_t>(s, dm::kMargins + 4 * i);
  const std::int64_t pw = static_cast<std::int64_t>(ew) - m[0] - m[2], ph = static_cast<std::int64_t>(eh) - m[1] - m[3];
  if (rx <= 0 || ry <= 0 || rx > 0xFFFF || ry > 0xFFFF || pw <= 0 || ph <= 0 || pw > 0x7FFF || ph > 0x7FFF) {
    *error = "the settings record gives no printable page";
    return false;
  }
  if (images.empty()) {
    *error = "no images";
    return false;
  }
  const int nup = layout.pages_per_sheet;
  const int tiles = layout.poster_columns * layout.poster_rows;
  const bool poster = tiles > 0;
  const bool square_poster =
      layout.poster_columns == layout.poster_rows && layout.poster_columns >= 2 && layout.poster_columns <= 4;
  const bool two_tiles = tiles == 2 && (layout.poster_columns == 1 || layout.poster_rows == 1);
  if ((nup != 1 && nup != 2 && nup != 4) || (poster && nup != 1) || (poster && !square_poster && !two_tiles)) {
    *error = "no such layout";
    return false;
  }
  JobDescription d;
  d.name = "print" + std::to_string(target.job_id);
  d.job_id = target.job_id;
  d.document = target.document;
  d.settings = s;
  d.record.assign(jc::kJobCopyArea, 0);
  auto& r = d.record;
  Put<std::uint16_t>(r, jr::kOutputOptions, 0x4000);
  // The page as the paper lies; the sheet, and what is drawn on it, turned
  // in landscape (the job controller turns the page to match, and the
  // band device turns the drawing back onto the paper).
  const bool landscape = Get<std::int16_t>(s, dm::kOrientation) == 2;
  const std::int64_t sw = landscape ? ph : pw, sh = landscape ? pw : ph;
  // The sheet as the job controller will see it: two-up turns it (and the
  // orientation). A page is its cell in the sheet's lengths (a poster the
  // whole poster), given as it lies on the paper.
  // A poster of two tiles turns the sheet as two-up does.
  const bool turns = nup == 2 || two_tiles;
  const bool turned = turns ? !landscape : landscape;
  const std::int64_t W = turns ? sh : sw, H = turns ? sw : sh;
  std::int64_t cw = nup == 1 ? W : W / 2, ch = nup == 4 ? H / 2 : H;
  if (poster) cw = W * layout.poster_columns, ch = H * layout.poster_rows;
  if (two_tiles) {
    // Two tiles join two sheets along their long sides: side by side when
    // the sheet is upright (2x1), one above the other when it lies wide
    // (1x2); the job controller lays them along its turned sheet.
    if ((layout.poster_columns == 2) != (W > H)) {
      *error = layout.poster_columns == 2 ? "a 2x1 poster needs an upright sheet (1x2 on this one)"
                                          : "a 1x2 poster needs a wide sheet (2x1 on this one)";
      return false;
    }
    cw = W > H ? W : 2 * W;
    ch = W > H ? 2 * H : H;
  }
  if (cw <= 0 || ch <= 0 || cw > 0x7FFF || ch > 0x7FFF) {
    *error = "the layout gives no printable page";
    return false;
  }
  Put<std::uint32_t>(r, jr::kPageWidth, static_cast<std::uint32_t>(turned ? ch : cw));
  Put<std::uint32_t>(r, jr::kPageHeight, static_cast<std::uint32_t>(turned ? cw : ch));
  Put<std::uint32_t>(r, jr::kSheetWidth, static_cast<std::uint32_t>(sw));
  Put<std::uint32_t>(r, jr::kSheetHeight, static_cast<std::uint32_t>(sh));
  Put<std::int16_t>(r, jr::kOrientation, landscape ? 2 : 1);
  if (nup > 1) {
    Put<std::uint16_t>(r, jr::kLayoutFlags, 0x8);
    Put<std::uint16_t>(r, jr::kNupKind, nup == 4 ? 3 : 2);
    Put<std::int16_t>(r, jr::kNupOrder, layout.order);
  }
  if (poster) {
    // Poster divisions: -1 two by two, -2 three by three, -3 four by four,
    // -4 two tiles; every tile is printed.
    Put<std::uint32_t>(r, jr::kFeatureFlags, 0x1);
    Put<std::int16_t>(r, jr::kPosterDivision, static_cast<std::int16_t>(two_tiles ? -4 : 1 - layout.poster_columns));
    Put<std::uint32_t>(r, jr::kPosterTileMask, static_cast<std::uint32_t>((std::uint64_t{1} << tiles) - 1));
  }
  Put<std::uint16_t>(r, jr::kExtensionSize, static_cast<std::uint16_t>(jc::kJobExtensionMax));
  Put<std::uint8_t>(r, jr::kOutputFlags, 0x2);
  Put<std::int16_t>(r, 1364, 1);
  Put<std::uint16_t>(r, jr::kResolutionX, static_cast<std::uint16_t>(rx));
  Put<std::uint16_t>(r, jr::kResolutionY, static_cast<std::uint16_t>(ry));
  if (!PutText(r, jr::kDriverIniPath, target.driver_ini, jr::kIniPathChars) ||
      !PutText(r, jr::kPrinterName, target.printer, 260)) {
    *error = "driver path or printer name too long";
    return false;
  }
  Put<std::uint64_t>(r, jr::kPrinterHandle, target.handle);
  Put<std::uint32_t>(r, kPaperKind, Get<std::uint32_t>(s, dm::kMediaType));
  Put<std::int16_t>(r, kPaperWidth, static_cast<std::int16_t>(ew));
  Put<std::int16_t>(r, kPaperHeight, static_cast<std::int16_t>(eh));
  // In tenths of a millimetre, as the paper sizes of the settings record and
  // the print server's rolls.
  Put<std::int16_t>(r, kPaperWidthMm, static_cast<std::int16_t>((static_cast<std::int64_t>(ew) * 254 + rx / 2) / rx));
  Put<std::int16_t>(r, kPaperHeightMm, static_cast<std::int16_t>((static_cast<std::int64_t>(eh) * 254 + ry / 2) / ry));
  Put<std::int16_t>(r, kPaperSource, Get<std::int16_t>(s, dm::kDefaultSource));
  Put<std::int16_t>(r, kPrintQuality, Get<std::int16_t>(s, dm::kPrintQuality));
  const std::int16_t copies = Get<std::int16_t>(s, dm::kCopies);
  Put<std::uint32_t>(r, kPrintCount, layout.copies ? layout.copies : static_cast<std::uint32_t>(copies > 0 ? copies : 1));
  Put<std::uint32_t>(r, kBorderless, (m[0] | m[1] | m[2] | m[3]) == 0 ? 1u : 0u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const ui::Surface& image = images[i];
    if (image.width() <= 0 || image.height() <= 0) {
      *error = "empty image " + std::to_string(i + 1);
      return false;
    }
    jc::PageBuilder page;
    jc::PageBuilder::ImageSpec spec;
    spec.wide = true;
    spec.dest = Fitted(image.width(), image.height(), cw, ch);
    spec.source = jc::Rect32{0, 0, image.width(), image.height()};
    spec.picture = PictureOf(image);
    page.Image(spec).Summary(0, 1, 1);
    RenderPage p;
    p.memory = page.Page();
    p.last_page = i + 1 == images.size() ? 1 : 0;
    p.tile_mask = Get<std::uint32_t>(r, jr::kPosterTileMask);
    d.pages.push_back(std::move(p));
  }
  *out = std::move(d);
  return true;
}

const char kPrintUsage[] =
    "usage: spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up] [--order <n>] [--copies <n>]\n"
    "                          [--watermark <name>] [--poster <cols>x<rows>] [--record <file>] <images...>\n";

bool Number(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// The options before the images; false with the reason.
bool ReadPrintOptions(int argc, char** argv, int* first_image, JobFields* fields, PrintLayout* layout,
                      std::string* error) {
  int i = 3;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      *error = option + " needs a value";
      return false;
    }
    const char* value = argv[i + 1];
    long n = 0;
    if (option == "--job") {
      if (!ReadJobFields(value, fields, error)) return false;
    } else if (option == "--layout") {
      const std::string v = value;
      if (v != "1up" && v != "2up" && v != "4up") {
        *error = "--layout is 1up, 2up or 4up";
        return false;
      }
      layout->pages_per_sheet = v[0] - '0';
    } else if (option == "--order") {
      if (!Number(value, 0, 6, &n)) {
        *error = "--order is a number from 0 to 6";
        return false;
      }
      layout->order = static_cast<std::int16_t>(n);
    } else if (option == "--copies") {
      if (!Number(value, 1, 9999, &n)) {
        *error = "--copies is a number from 1 to 9999";
        return false;
      }
      layout->copies = static_cast<std::uint32_t>(n);
    } else if (option == "--watermark") {
      layout->watermark = ToUtf16(value);
      if (layout->watermark.empty()) {
        *error = "--watermark names one of the driver's watermarks";
        return false;
      }
    } else if (option == "--record") {
      layout->record_file = value;
    } else if (option == "--poster") {
      const std::string v = value;
      const auto x = v.find('x');
      long cols = 0, rows = 0;
      if (x == std::string::npos || !Number(v.substr(0, x).c_str(), 1, 4, &cols) ||
          !Number(v.substr(x + 1).c_str(), 1, 4, &rows) || !(cols == rows ? cols >= 2 : cols * rows == 2)) {
        *error = "--poster is 2x1, 1x2, 2x2, 3x3 or 4x4";
        return false;
      }
      layout->poster_columns = static_cast<int>(cols);
      layout->poster_rows = static_cast<int>(rows);
    } else {
      *error = "no option " + option;
      return false;
    }
  }
  if (layout->poster_columns && layout->pages_per_sheet != 1) {
    *error = "a poster is printed one page a sheet";
    return false;
  }
  *first_image = i;
  return true;
}

int RunPrintCommand(int argc, char** argv) {
  // Job record and page fields from a file, over those of the settings record
  // and the layout.
  JobFields fields;
  PrintLayout layout;
  int first_image = 3;
  std::string option_error;
  if (argc < 3 || !ReadPrintOptions(argc, argv, &first_image, &fields, &layout, &option_error)) {
    if (!option_error.empty()) std::fprintf(stderr, "spoolharness: %s\n", option_error.c_str());
    std::fputs(kPrintUsage, stderr);
    return 2;
  }
  if (argc <= first_image) {
    std::fputs(kPrintUsage, stderr);
    return 2;
  }
  const std::u16string printer = ToUtf16(argv[2]);
  // The driver's document events run as the spooler runs them when the
  // printer's driver has a plug-in that loads; otherwise the job goes to
  // the queue without them.
  SpoolHarness harness;
  const bool events = harness.Open(printer);
  spooler::PrinterHandle own = 0;
  if (!events) {
    if (!spooler::OpenPrinter(printer, &own)) {
      std::fprintf(stderr, "spoolharness: no printer %s\n", argv[2]);
      return 1;
    }
    std::fprintf(stderr, "spoolharness: %s: printing without the driver's document events\n",
                 harness.error().c_str());
  }
  struct Closer {
    spooler::PrinterHandle h;
    ~Closer() {
      if (h) spooler::ClosePrinter(h);
    }
  } closer{own};
  const spooler::PrinterHandle h = events ? harness.printer() : own;
  spooler::PrinterInfo info;
  spooler::DriverInfo driver;
  if (!spooler::GetPrinter(h, 2, &info) || !spooler::GetPrinterDriver(h, 2, &driver)) {
    std::fprintf(stderr, "spoolharness: the printer or its driver cannot be read\n");
    return 1;
  }
  // The device context as the driver makes it; the job is built from the
  // printer's settings record, which carries the output page.
  std::vector<std::uint8_t> record = info.devmode;
  if (!layout.record_file.empty()) {
    std::ifstream in(layout.record_file, std::ios::binary);
    record.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) record.clear();
    if (record.size() < dm::kMinimumSize) {
      std::fprintf(stderr, "spoolharness: %s holds no settings record\n", layout.record_file.c_str());
      return 1;
    }
  }
  if (events) {
    std::vector<std::uint8_t> made;
    const int created = harness.CreateDc(record.empty() ? nullptr : record.data(), &made);
    std::printf("createdc -> %d\n", created);
    if (created != 1) {
      std::fprintf(stderr, "spoolharness: the driver refused the device context\n");
      return 1;
    }
    // A printer that stores no record of its own prints with the one the
    // driver makes for the device context.
    if (record.empty()) record = std::move(made);
  }
  std::vector<ui::Surface> images;
  for (int i = first_image; i < argc; ++i) {
    ui::RgbaImage image;
    if (ui::ReadPngFile(argv[i], &image) != 0) {
      std::fprintf(stderr, "spoolharness: cannot read %s\n", argv[i]);
      return 1;
    }
    images.push_back(std::move(image.color));
  }
  // The watermark by the name the driver's list gives it.
  PageWatermark watermark;
  if (!layout.watermark.empty()) {
    std::string error;
    if (!FindDriverWatermark(printer, driver.name, h, layout.watermark, &watermark, &error)) {
      std::fprintf(stderr, "spoolharness: %s\n", error.c_str());
      return 1;
    }
  }
  PrintTarget target;
  target.printer = printer;
  target.driver_ini = driver.data_file;
  target.handle = h;
  target.document = std::filesystem::path(argv[first_image]).filename().string();
  JobRun run;
  target.job_id = events ? harness.BeginJob(ToUtf16(target.document), record, &run)
                         : spooler::StartDocPrinter(h, ToUtf16(target.document), u"RAW", record);
  if (events) std::printf("startdoc -> %d, startdocpost -> %d\n", run.start_doc, run.start_doc_post);
  if (target.job_id == 0) {
    std::fprintf(stderr, "spoolharness: the queue refused the job\n");
    return 1;
  }
  JobDescription job;
  std::string error;
  RenderJob render;
  int ended = 0;
  bool sent = true;
  const bool built = BuildPrintJob(record, target, images, &job, &error, layout);
  if (built) {
    if (!layout.watermark.empty()) ApplyWatermark(watermark, &job);
    ApplyJobFields(fields, &job);
    // The render module hands every page the job's poster tile mask.
    for (auto& page : job.pages) page.tile_mask = Get<std::uint32_t>(job.record, jr::kPosterTileMask);
    // Job ids count per queue: jobs of other queues may run beside this one.
    job.name += "-" + std::to_string(::getpid());
  }
  if (!built || !render.Prepare(job) || !render.Start()) {
    std::fprintf(stderr, "spoolharness: %s\n", error.empty() ? render.error().c_str() : error.c_str());
    spooler::AbortPrinter(h);
    return 1;
  }
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    const int r = render.SendPage(i);
    std::printf("page %zu -> %d\n", i + 1, r);
    sent = sent && r != 0;
  }
  ended = render.End(!sent);
  std::printf("job %u end -> %d\n", target.job_id, ended);
  // A job the despooler could not print well is failed in the queue, as the
  // spooler fails the job of a print processor that fails.
  const bool good = sent && ended;
  const std::u16string failure = good ? u"" : u"the despooler failed the job";
  bool closed = false;
  if (events) {
    closed = harness.FinishJob(&run, failure);
    std::printf("enddoc -> %d\n", run.end_doc);
  } else {
    closed = good ? spooler::EndDocPrinter(h) : spooler::FailDocPrinter(h, failure);
  }
  if (!good) std::printf("job %u failed\n", target.job_id);
  if (!closed) return 1;
  return good ? 0 : 1;
}

}  // namespace zel::spoolharness
