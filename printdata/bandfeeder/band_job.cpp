/*
 * Runs one print job from set-up to release: SetUp loads the libraries, opens the raster job and
 * starts the stream, and pages then go through InitPage, BandOut and TerminatePage until Finish. A
 * band is laid out as source lines, which are prepared, halftoned one or two at a time and drawn
 * through RasterWriter. The Processor carries the halftoning handle and buffers over to later
 * pages with equal parameters. Its line_base and lines_done place pages on the sheet, and end_
 * decides whether the next page starts a new one. Library errors are turned into negative codes
 * and leave as BandFailure.
 */
#include "printdata/bandfeeder/band_job.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/trace.h"
#include "platform/byte_view.h"
#include "platform/root.h"
#include "printdata/bandfeeder/band_error.h"
#include "printdata/bandfeeder/band_lines.h"

namespace zel::bandfeeder {
namespace {

constexpr std::size_t kNameLimit = 260;
constexpr std::uint16_t kRasterResourceType = 4000;
constexpr std::int32_t kHalftoneEndFailed = -200;
constexpr std::int32_t kHalftonePageEndFailed = -201;
constexpr std::int32_t kBadLine = -202;
constexpr std::int32_t kBadBitmap = -203;
constexpr std::int32_t kBadPage = -204;
constexpr std::int32_t kNoLineMemory = -205;
constexpr std::int32_t kHalftoneBinding = -206;
constexpr std::int32_t kColourOrderFailed = -3005;
constexpr std::int32_t kBrsCalibration = -100;
constexpr std::int32_t kBrsNoRasterJob = -101;
constexpr std::int32_t kBrsNoGetValue = -102;
constexpr std::int32_t kBrsBinding = -103;
constexpr std::int32_t kGrayDocumentType = 7;

// Zero and negative results pass through unchanged; positive library codes are mapped, so 512
// becomes -3002 and an unlisted 300 becomes -3004. Callers can therefore throw the result as it
// is.
std::int32_t HalftoneCode(std::int32_t r) {
  if (r <= 0) return r;
  switch (r) {
    case 256: return -3001;
    case 512: return -3002;
    case 768: return -3003;
    default: return -3004;
  }
}

// RasterWriter's services.
void* Allocate(std::size_t size) { return size == 0 ? nullptr : std::calloc(1, size); }
// Size 0 is handled here because realloc leaves that case to the implementation. If realloc fails,
// null comes back and the old block still belongs to the caller.
void* Resize(void* block, std::size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}
int Free(void* block) {
  std::free(block);
  return 0;
}
void Copy(void* d, const void* s, std::size_t n) { std::memcpy(d, s, n); }
void Move(void* d, const void* s, std::size_t n) { std::memmove(d, s, n); }
void Fill(void* d, int v, std::size_t n) { std::memset(d, v, n); }
// Blank bytes at the start or end of a line: whole words of zeros are
// skipped eight bytes at a time, then the bytes one by one.
std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// The first loop stops at a word with a nonzero byte or when fewer than eight bytes are left, and
// the second finishes. Bytes 0 0 5 with count 3 give 2; an all-zero line gives count.
std::int32_t LeadingBlank(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i + 8 <= count && Word(p + i) == 0) i += 8;
  while (i < count && p[i] == 0) ++i;
  return i;
}
std::int32_t TrailingBlank(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i + 8 <= count && Word(p + count - i - 8) == 0) i += 8;
  while (i < count && p[count - 1 - i] == 0) ++i;
  return i;
}
// The context is the OutputWriter set as writeContext. The result is 1 for written and 0 for
// refused, and a negative length is refused before the cast to size_t could turn it into a huge
// count.
std::int32_t RasterWrite(void* context, const void* data, std::int32_t length, std::int32_t flag) {
  if (length < 0) return 0;
  return static_cast<OutputWriter*>(context)->RasterWrite(data, static_cast<std::size_t>(length), flag) ? 1 : 0;
}
// Id 0 stands for resource 16384. The pointer refers to bytes found in the ResourceLibraries and
// nothing is copied here, so it holds only while they stay loaded and ReleaseRasterResource has
// nothing to free.
const void* LoadRasterResource(void* context, std::uint32_t id, std::uint32_t* size) {
  std::span<const std::uint8_t> bytes;
  const auto* libraries = static_cast<const ResourceLibraries*>(context);
  if (!libraries->Find(kRasterResourceType, static_cast<std::uint16_t>(id == 0 ? 16384 : id), &bytes)) return nullptr;
  if (size) *size = static_cast<std::uint32_t>(bytes.size());
  return bytes.data();
}
void ReleaseRasterResource(void*, const void*) {}
void RasterTrace(const char* text) {
  char line[1025];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  TraceFormatA(1100, "%s", line);
}

// Signed bytes of the head-offset text: pairs of decimal digits from the
// fourth character on.
std::array<std::int8_t, 16> HeadOffsets(const char* text) {
  std::array<std::int8_t, 16> out{};
  if (!text) return out;
  const std::size_t length = std::strlen(text);
  if (length < 4) return out;
  // Each pair takes two characters after the first three: length 7 gives (7 - 3) / 2 = 2 pairs, so
  // "abc1234" yields 12 and 34. Longer texts stop at 16, the size of the array. Entries without a
  // pair, or with a non-digit in it, stay 0.
  const std::size_t pairs = length > 36 ? 16 : (length - 3) / 2;
  for (std::size_t i = 0; i < pairs && 3 + 2 * i + 1 < length; ++i) {
    const char a = text[3 + 2 * i], b = text[3 + 2 * i + 1];
    int v = 0;
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9') v = (a - '0') * 10 + (b - '0');
    out[i] = static_cast<std::int8_t>(v);
  }
  return out;
}

}  // namespace

// An empty result means no usable name: missing, empty or longer than 260 characters. A name
// starting with a slash is taken as it is; others, even with a folder part, are resolved against
// the system folder.
std::string LibraryPath(const char* name) {
  if (!name || !*name) return {};
  const std::size_t length = std::strlen(name);
  if (length > kNameLimit) return {};
  if (name[0] == '/') return name;
  return (SystemFolder() / name).string();
}

CoordinateConverter::CoordinateConverter(int planes, int bits, std::int32_t, std::int32_t print_width, BandPoint src,
                                         BandPoint prt) {
  if (planes <= 0 || print_width <= 0 || src.x <= 0 || src.y <= 0 || prt.x <= 0 || prt.y <= 0)
    Raise(kParameterException);
  // 270 to 720 and 540 to 720 are 8:3 and 4:3, which no whole ratio can express, so they are kinds
  // of their own; widths aligned to 3 pixels make X come out exact. Equal resolutions fall to
  // Multiply with ratio 1.
  if (src.x == 270 && prt.x == 720) kind_ = Kind::EightThirds, alignment_ = 3;
  else if (src.x == 540 && prt.x == 720) kind_ = Kind::FourThirds, alignment_ = 3;
  else if (prt.x < src.x) kind_ = Kind::Divide, ratio_ = src.x / prt.x, alignment_ = ratio_ == 2 ? 8 : 4;
  else kind_ = Kind::Multiply, ratio_ = prt.x / src.x, alignment_ = 4;
  if (ratio_ <= 0) Raise(kParameterException);
  // A printer coarser than the source would give 0 here, so the factor stays at least 1; 360 to
  // 720 gives 2, and each source line prints twice.
  vertical_ = std::max(1, prt.y / src.y);
  // The width is rounded up to the alignment first: 1000 source pixels at 8:3 become 1002, X makes
  // 2672 printer columns of them, and at 2 bits a column that is 5344 bits or 668 bytes per plane
  // line.
  source_width_ = (print_width + alignment_ - 1) / alignment_ * alignment_;
  const std::int64_t bits_per_line = static_cast<std::int64_t>(X(source_width_)) * bits;
  plane_bytes_ = static_cast<std::int32_t>((bits_per_line + 7) / 8);
  if (plane_bytes_ <= 0) Raise(kParameterException);
}

std::int32_t CoordinateConverter::X(std::int32_t x) const {
  switch (kind_) {
    case Kind::EightThirds: return x * 8 / 3;
    case Kind::FourThirds: return x * 4 / 3;
    case Kind::Divide: return x / ratio_;
    case Kind::Multiply: return x * ratio_;
  }
  return x;
}

// Rounds an end position up when halving, so a last odd pixel keeps its column: at ratio 2,
// EndX(5) is 3 while X(5) is 2.
std::int32_t CoordinateConverter::EndX(std::int32_t x) const {
  return kind_ == Kind::Divide ? (x + 1) / ratio_ : X(x);
}

int CoordinateConverter::ScaleCode() const {
  switch (kind_) {
    case Kind::EightThirds: return 2051;
    case Kind::FourThirds: return 1027;
    case Kind::Divide: return ratio_ == 2 ? -1 : 0;
    case Kind::Multiply: return ratio_ - 1;
  }
  return 0;
}

// The band processor of a page: its halftoning handle, descriptions and
// line buffers; kept while the pages' parameters stay the same.
struct BandJob::Processor {
  HTSTRUCT3 page{};
  std::string calibration_file;
  std::string tone_key;
  BandOutputValues output_values{};
  int bytes_per_pixel = 3;
  bool reduce = false;       // lines become gray (monochrome printing)
  bool gray_print = false;   // lines become gray and are expanded again
  int preference = 0;        // colour preference mode
  bool aux_plane = false;    // the auxiliary plane goes to halftoning
  bool attributes = false;   // halftoning takes attribute rows
  std::int32_t selectors[2] = {-1, -1};  // plane selectors of the two sources
  void* handle = nullptr;
  // Points at the job's own ht_, so the processor has to go before ht_ is cleared or the library
  // unloaded; ReleaseAll keeps that order.
  const HalftoneFunctions* ht = nullptr;
  ToneCurveReader tuna;
  std::vector<std::uint8_t> file560;
  std::int32_t gamma = 0;
  std::int32_t value_a = 0;
  // The descriptions, tags and init record point at one another and at other fields here, so a
  // Processor must stay at one address for as long as its handle is in use; unique_ptr sees to
  // that.
  SourceDescription sources[2]{};
  HalftoneTagList tags[2]{};
  OutputDescription output{};
  InitParams init{};
  std::vector<std::uint8_t> lines;   // two printer lines of all planes
  std::vector<std::uint8_t> gathered[2];  // source pixels of a line
  std::vector<std::uint8_t> aux[2];       // its auxiliary bytes
  std::vector<std::uint8_t> reduced[2];   // its gray bytes
  std::vector<std::uint8_t> expanded[2];  // gray again in the source layout
  std::vector<std::uint8_t> zeros;        // attribute row of two sources without the plane
  std::int64_t line_base = 0;        // raster line of page line 0
  std::int64_t lines_done = 0;       // raster lines counted on the sheet

  ~Processor() {
    if (handle && ht && ht->end) ht->end(handle);
  }
  // Decides whether the halftoning handle can be kept. Texts and output values are compared by
  // content against the copies above, but calibration and halftone data by address only, so a
  // caller with new data has to pass a new pointer.
  bool Same(const HTSTRUCT3& other) const {
    auto text = [](const char* t) { return std::string(t ? t : ""); };
    const BandOutputValues values = other.lpOutputValues ? *other.lpOutputValues : BandOutputValues{};
    return page.color_correction == other.color_correction && page.doRotation == other.doRotation &&
           page.halftone_type == other.halftone_type && page.brightness == other.brightness &&
           page.contrast == other.contrast && page.saturation == other.saturation &&
           page.r_strength == other.r_strength && page.g_strength == other.g_strength &&
           page.b_strength == other.b_strength && page.gamma == other.gamma && page.OsCMM == other.OsCMM &&
           page.lpCalibratePro == other.lpCalibratePro && page.lpCalibrateData == other.lpCalibrateData &&
           page.lpHalftoneData == other.lpHalftoneData && tone_key == text(other.lpSMBCalibrate_Tbl) &&
           calibration_file == text(other.lpszCalibrationFile) &&
           std::memcmp(&output_values, &values, sizeof values) == 0;
  }
};

BandJob::BandJob() = default;
BandJob::~BandJob() { ReleaseAll(); }

namespace {

// The library named `name` (a bare name from the system folder), loaded; a
// name that gives no path or a library that does not load is traced with
// both and raised.
LoadedModule LoadNamed(const char* role, const char* name) {
  const std::string path = LibraryPath(name);
  if (path.empty())
    RaiseLibrary(role, name, path, name && *name ? "name longer than the limit" : "no name given");
  LoadedModule module(path);
  if (!module.Loaded()) RaiseLibrary(role, name, path, LastModuleError());
  return module;
}

}  // namespace

void BandJob::LoadLibraries(const OPTSTRUCT& options) {
  std::vector<std::string> resource_paths;
  for (std::int32_t i = 0; i < options.nRscFileCount && options.lppszRsc_File; ++i) {
    const std::string path = LibraryPath(options.lppszRsc_File[i]);
    if (path.empty()) RaiseLibrary("resource", options.lppszRsc_File[i], path, "no name given or name too long");
    resource_paths.push_back(path);
  }
  halftone_module_ = LoadNamed("halftoning", options.lpszHT_File);
  raster_module_ = LoadNamed("raster", options.lpszMW_File);
  resources_.Load(resource_paths);

  const LoadedModule& h = halftone_module_;
  // Functions are bound by ordinal, not by name. All of them are needed, so a library lacking one
  // is refused here instead of failing in the middle of a page.
  ht_.init = h.Function<NvhtInit_t>(1u);
  ht_.end = h.Function<NvhtEnd_t>(2u);
  ht_.halftone = h.Function<Halftone_t>(3u);
  ht_.page_end = h.Function<HalftonePageEnd_t>(4u);
  ht_.work_size = h.Function<NvhtWorkSize_t>(5u);
  ht_.colour_order = h.Function<HalftoneOutColorOrder_t>(6u);
  ht_.colour_num = h.Function<HalftoneOutColorNum_t>(7u);
  if (!ht_.init || !ht_.end || !ht_.halftone || !ht_.page_end || !ht_.work_size || !ht_.colour_order ||
      !ht_.colour_num)
    throw BandFailure{kHalftoneBinding};
  const LoadedModule& r = raster_module_;
  rstr_.start_job = r.Function<RSTR_StartJob_t>(501u);
  rstr_.end_job = r.Function<RSTR_EndJob_t>(502u);
  rstr_.start_page = r.Function<RSTR_StartPage_t>(503u);
  rstr_.end_page = r.Function<RSTR_EndPage_t>(504u);
  rstr_.draw = r.Function<RSTR_DrawData_t>(505u);
  rstr_.memory_size = r.Function<RSTR_GetMemorySize_t>(506u);
  rstr_.abort_job = r.Function<RSTR_AbortJob_t>(507u);
  rstr_.get_value = r.Function<RSTR_GetValue_t>(508u);
  rstr_.change_specification = r.Function<RSTR_ChangeSpecification_t>(509u);
  // get_value and change_specification may be missing: StartRaster then skips the specification
  // change, and StartBrs raises kBrsNoGetValue only when a BRS library is in use.
  if (!rstr_.start_job || !rstr_.end_job || !rstr_.start_page || !rstr_.end_page || !rstr_.draw ||
      !rstr_.memory_size || !rstr_.abort_job)
    throw BandFailure{kNoRasterLibrary};
}

void BandJob::StartRaster() {
  const PRTSTRUCT3& j = job_;
  BandPoint size = j.src_print_area;
  // Bit 16 or 10 selects the caller's print area, and src_print_area stays if there is none; bit 4
  // counts only when neither of them is set. Only the height is used below, as the line size comes
  // from the converter.
  if ((j.ex_option & (1u << 16)) || (j.ex_option & (1u << 10))) {
    if (j.lpPrintArea) size = {j.lpPrintArea->width, j.lpPrintArea->height};
  } else if (j.ex_option & (1u << 4)) {
    size = j.src_print_area_ex;
  }
  std::uint8_t head_option = 0;
  // Only version 1 is accepted. Its first byte is a switch: 0 leaves the option at 0, 1 takes the
  // second byte, and larger values are refused.
  if (const BandHeadOption* option = j.lpHeadOption) {
    if (option->version != 1 || !option->bytes) throw BandFailure{kBadHeadOption};
    if (option->bytes[0] > 1) throw BandFailure{kBadHeadOption};
    if (option->bytes[0] == 1) head_option = option->bytes[1];
  }
  if (params_.Key(11018) == 1 && j.lpszHeadOffset) head_offsets_ = HeadOffsets(j.lpszHeadOffset);
  if (params_.Key(11025) == -1) throw BandFailure{kBadHeadOption};

  // The contexts set below point at out_ and resources_. Both must live until the raster job has
  // ended, which is why ReleaseAll calls end_job before it resets them.
  services_ = RstrServices{};
  services_.allocate = Allocate;
  services_.resize = Resize;
  services_.free = Free;
  services_.copy = Copy;
  services_.move = Move;
  services_.fill = Fill;
  services_.leadingBlank = LeadingBlank;
  services_.trailingBlank = TrailingBlank;
  services_.write = RasterWrite;
  services_.writeContext = out_.get();
  services_.loadResource = LoadRasterResource;
  services_.resourceContext = &resources_;
  services_.releaseResource = ReleaseRasterResource;
  services_.trace = RasterTrace;
  services_.planning[0] = j.raster_specification;

  RstrJobMode mode{params_.Key(11025) & 0xFF, (j.ex_option & (1u << 16)) ? 2 : 3};
  RstrPageFormat format{conv_->PlaneLineBytes(), size.y * conv_->VerticalFactor(), params_.planes};
  RstrJobOptions options{static_cast<std::int8_t>(head_option), head_offsets_.data(), (j.ex_option >> 9) & 1u};
  std::int16_t geometry[2] = {0, 0};
  const std::int32_t r = rstr_.start_job(&raster_, &mode, &format, &options, geometry, &services_);
  // Positive results are errors, moved into a range of their own: 5 becomes -2005. The handle is
  // cleared so that ReleaseAll does not end a job that never started.
  if (r > 0) {
    raster_ = nullptr;
    throw BandFailure{-2000 - r};
  }
  if (j.raster_specification != 0 && rstr_.change_specification) {
    RstrPassReport report{};
    rstr_.change_specification(raster_, &report, 2, j.raster_specification);
  }
}

// Must follow StartRaster, since the record carries the raster job's handle. Without a loaded BRS
// library this does nothing, so callers need no test of their own.
void BandJob::StartBrs() {
  const PRTSTRUCT3& j = job_;
  if (!brs_module_.Loaded()) return;
  if (!ReadWholeFile(j.lpBRSData->lpszCalibFile, &brs_calibration_)) throw BandFailure{kBrsCalibration};
  if (!raster_) throw BandFailure{kBrsNoRasterJob};
  if (!rstr_.get_value) throw BandFailure{kBrsNoGetValue};
  BrsOpenRecord record{};
  record.paper_length = j.src_print_area.y * conv_->VerticalFactor();
  record.media_class = params_.Key(10000);
  record.unidirectional = (j.mw_type & 4u) ? 0 : 1;
  record.raster_job = raster_;
  record.exchange = brs_exchange_.data();
  record.get_value = rstr_.get_value;
  record.services = &services_;
  record.calibration = brs_calibration_.data();
  record.calibration_size = brs_calibration_.size();
  const std::int32_t r = brs_.open(&record, &brs_job_);
  if (r > 0) {
    brs_job_ = nullptr;
    throw BandFailure{-5000 - r};
  }
}

// The order matters: the resources feed the parameters, and the parameters, converter and output
// writer feed the raster job. A throw part-way leaves started_ false and keeps what was already
// made in place for ReleaseAll.
void BandJob::SetUp(const JobRecords& records, const OPTSTRUCT& options) {
  if (started_) throw BandFailure{kWrongState};
  records_ = records;
  // A plain copy keeps the old pointers, which could dangle once StartJob's local records are
  // gone, so they are turned to the copies held here.
  if (records_.job.lpAdjustment) records_.job.lpAdjustment = &records_.adjustment;
  if (records_.job.lpJobInfo) records_.job.lpJobInfo = &records_.info;
  LoadLibraries(options);
  ParameterReader reader(resources_, job_);
  params_ = reader.Read();
  out_ = std::make_unique<OutputWriter>(options.lpfnOutput, options.hParam, (job_.ex_option >> 1) & 1u);
  BandPoint area = job_.src_print_area;
  if (job_.ex_option & (1u << 4)) area = job_.src_print_area_ex;
  conv_ = std::make_unique<CoordinateConverter>(params_.planes, job_.bit_p_color, job_.src_margin.x, area.x,
                                                job_.src_resolution, job_.prt_resolution);
  // BRS runs only when bit 0x100 of mw_type is set and both file names are present and not empty;
  // otherwise no library is loaded and StartBrs returns at once.
  if ((job_.mw_type & 0x100u) && job_.lpBRSData && job_.lpBRSData->lpszBRS_File && job_.lpBRSData->lpszCalibFile &&
      *job_.lpBRSData->lpszBRS_File && *job_.lpBRSData->lpszCalibFile) {
    brs_module_ = LoadNamed("BRS", job_.lpBRSData->lpszBRS_File);
    brs_.open = brs_module_.Function<BrsOpen_t>(501u);
    brs_.close = brs_module_.Function<BrsClose_t>(502u);
    brs_.page = brs_module_.Function<BrsPage_t>(503u);
    brs_.end_page = brs_module_.Function<BrsEndPage_t>(504u);
    if (!brs_.open || !brs_.close || !brs_.page || !brs_.end_page) throw BandFailure{kBrsBinding};
  }
  StartRaster();
  StartBrs();
  if (job_.lpPrintArea) offset_x_ = job_.lpPrintArea->offset_x, offset_y_ = job_.lpPrintArea->offset_y;
  if (job_.lpszHMM_File) {
    // Exactly 260 characters still pass. The name is then kept in hmm_file_, so the record no
    // longer depends on the caller's text.
    if (std::strlen(job_.lpszHMM_File) > kNameLimit) throw BandFailure{kNameTooLong};
    hmm_file_ = job_.lpszHMM_File;
    job_.lpszHMM_File = hmm_file_.data();
  }
  if (options.nRscFileCount > 0 && options.lppszRsc_File && options.lppszRsc_File[0]) {
    if (std::strlen(options.lppszRsc_File[0]) > kNameLimit) throw BandFailure{kResourceNameTooLong};
    resource_name_ = options.lppszRsc_File[0];
  }
  continuous_ = job_.ex_option & 1u;
  stream_ = std::make_unique<JobStream>(*out_, params_, job_);
  stream_->JobStart();
  // Set last, after the stream's start went through, so Finish writes a job end only for a job
  // that has a job start.
  started_ = true;
}

// The halftoning descriptions of a page. The document type comes from
// color_correction; the rest is taken from the job and page records so that
// the parameter rows of ScreenTables match:
//   media index        media_type (the paper's print correction ID: 1 glossy,
//                      2 luster, 3 matte)
//   halftone method    the page's halftone_type (PrintHub: 3, the block engine)
//   ink-set code       prt_format (PrintHub: 3, six inks)
//   resolutions        prt_resolution x and y
//   output bit code    output_bit_per_color_HT, else bit_p_color (2)
//   input kind         src_format, 0 when lines are reduced to gray
//   horizontal scale   the coordinate converter's scale (-1 halving, 0 1:1,
//                      n - 1 for n:1, 1027 for 4:3, 2051 for 8:3)
//   page width         the print width in source pixels, aligned
//   tone values        brightness, contrast, saturation and the three
//                      strengths of the page; gamma as tag 1; the nine
//                      output values of the page (the gray tone of a
//                      monochrome job) when it has them
//   sub-type           a gray job (document type 7) prints with every ink
//                      of the job's ink set, and its parameter rows are
//                      told apart by that ink count: the job's plane count
//                      (8 for prt_format 9, 10 for 16). Other document
//                      types use sub-type 0.
void BandJob::StartHalftoning(Processor& p) {
  const PRTSTRUCT3& j = job_;
  const HTSTRUCT3& h = p.page;
  auto sub_type_of = [&](std::int32_t type) { return type == kGrayDocumentType ? params_.planes : 0; };
  auto document_type = [](std::int32_t cc) {
    switch (cc) {
      case 2: case 4: case 5: case 6: case 7: return cc;
      case 10: return 0;
      case 11: return 5;
      default: return 0;
    }
  };
  // Two sources for document types 10 and 11; with the auxiliary plane the
  // second source takes the primary's document type.
  const bool mixed = h.color_correction == 10 || h.color_correction == 11;
  const bool two = mixed || p.aux_plane;
  for (int s = 0; s < 2; ++s) {
    SourceDescription& d = p.sources[s];
    d = SourceDescription{};
    d.brightness = h.brightness;
    d.contrast = h.contrast;
    d.saturation = h.saturation;
    d.redStrength = h.r_strength;
    d.greenStrength = h.g_strength;
    d.blueStrength = h.b_strength;
    d.mediaIndex = j.media_type;
    // Types 10 and 11 print two sources: the first becomes 0 or 5 and the second is fixed at 2.
    // With only the auxiliary plane, both take the same mapped type.
    d.documentType = s == 0 || !mixed ? document_type(h.color_correction) : 2;
    d.subType = sub_type_of(d.documentType);
    d.monoValue = 1;
    HalftoneTagList& t = p.tags[s];
    t = HalftoneTagList{};
    auto tag = [&](std::uint32_t key, const void* value) {
      // The count stays below kMaxHalftoneTags, so at least one cleared entry follows the last
      // tag; a tag that would break this is dropped.
      if (t.list.count + 1 < kMaxHalftoneTags) t.tags[t.list.count++] = {key, value};
    };
    tag(1, &p.gamma);
    if (!p.tuna.ToneCurve().empty()) tag(256, p.tuna.ToneCurve().data());
    // A calibration from the tone table outranks the page's own: it goes in as 544, with 512
    // present but null, and the page's pointers are used only without it.
    if (!p.tuna.Calibration().empty()) {
      tag(544, p.tuna.Calibration().data());
      tag(512, nullptr);
    } else {
      if (h.lpCalibratePro) tag(512, h.lpCalibratePro);
      if (h.lpCalibrateData) tag(513, h.lpCalibrateData);
    }
    if (h.lpHalftoneData) tag(514, h.lpHalftoneData);
    if (!p.file560.empty()) tag(560, p.file560.data());
    std::int64_t a = 0;
    if ((j.ex_option & (1u << 16)) && AdjustmentValue(j, 0, &a)) {
      p.value_a = static_cast<std::int32_t>(a);
      tag(768, &p.value_a);
    }
    if (p.aux_plane && p.selectors[s] != -1) tag(1024, &p.selectors[s]);
    t.list.tags = t.tags;
    d.tags = &t.list;
  }
  OutputDescription& o = p.output;
  o = OutputDescription{};
  o.halftoneMethod = h.halftone_type;
  o.inputKind = p.reduce ? 0 : j.src_format;
  o.inkSet = j.prt_format;
  o.horizontalResolution = j.prt_resolution.x;
  o.verticalResolution = j.prt_resolution.y;
  o.outputBits = j.output_bit_per_color_HT > 0 ? j.output_bit_per_color_HT : j.bit_p_color;
  o.horizontalScale = conv_->ScaleCode();
  o.pageWidth = conv_->X(conv_->SourceWidth());  // in printer columns, as halftoning counts them
  if (h.lpOutputValues && h.lpOutputValues->count > 0) std::memcpy(o.toneValues, h.lpOutputValues->values, sizeof o.toneValues);
  InitParams& init = p.init;
  init = InitParams{};
  init.twoSources = two ? 1 : 0;
  init.primary = &p.sources[0];
  init.second = &p.sources[1];
  init.output.output = &o;
  init.tables = resources_.First();

  auto setting = [&]() {
    return HalftoneSetting{o.inputKind, p.sources[0].documentType, two ? p.sources[1].documentType : -1,
                           p.sources[0].mediaIndex, o.horizontalResolution, o.verticalResolution};
  };
  std::int32_t r = p.ht->init(&p.handle, 1, &init);
  if (r == 0) return;
  p.handle = nullptr;
  const HalftoneSetting first = setting();
  const int first1 = p.sources[0].documentType, first2 = p.sources[1].documentType;
  // When the page's type is refused, others are tried in this order with the sub-type refitted,
  // and the first success wins. A page of type 5 with one source skips 5 and goes on with 0, 6, 2
  // and 4; with two sources a value is skipped only if both already had it. Both sources share the
  // retried type.
  for (int retry : {5, 0, 6, 2, 4}) {
    if (retry == first1 && (!two || retry == first2)) continue;
    p.sources[0].documentType = p.sources[1].documentType = retry;
    p.sources[0].subType = p.sources[1].subType = sub_type_of(retry);
    r = p.ht->init(&p.handle, 1, &init);
    if (r == 0) {
      LogHalftoneRetry(11, first, setting(), resource_name_);
      return;
    }
    p.handle = nullptr;
    LogHalftoneRetry(12, first, setting(), resource_name_);
  }
  // r holds the last attempt's result here, so the thrown code tells why the final retry failed,
  // not the first call.
  LogHalftoneRetry(13, first, first, resource_name_);
  throw BandFailure{HalftoneCode(r)};
}

std::unique_ptr<BandJob::Processor> BandJob::MakeProcessor(const HTSTRUCT3& page) {
  const PRTSTRUCT3& j = job_;
  if (page.OsCMM != 0) throw BandFailure{kBadPage};
  auto p = std::make_unique<Processor>();
  p->page = page;
  p->ht = &ht_;
  p->tone_key = page.lpSMBCalibrate_Tbl ? page.lpSMBCalibrate_Tbl : "";
  p->calibration_file = page.lpszCalibrationFile ? page.lpszCalibrationFile : "";
  if (page.lpOutputValues) p->output_values = *page.lpOutputValues;
  p->bytes_per_pixel = SourceBytesPerPixel(j.src_format);
  if (p->bytes_per_pixel == 0) throw BandFailure{kBadPage};
  const bool gray_option = (j.ex_option & (1u << 18)) != 0;
  if (gray_option && j.prt_format == 0) throw BandFailure{kBadPage};
  // Reduction belongs to prt_format 0, which gray printing refuses just above, so the two are
  // never on together.
  p->reduce = j.prt_format == 0 && (j.src_format == 2 || j.src_format == 4 || j.src_format == 7);
  p->gray_print = gray_option;
  // The two preference bits cancel each other: one alone gives mode 1 or 2, both or none give 0.
  // Only four-byte pixels that are not turned gray qualify.
  const bool prefer1 = (j.ex_option & (1u << 17)) != 0, prefer2 = (j.ex_option & (1u << 20)) != 0;
  if (!p->reduce && !p->gray_print && p->bytes_per_pixel == 4)
    p->preference = prefer1 && !prefer2 ? 1 : (prefer2 && !prefer1 ? 2 : 0);
  // Keys 11029 and 11030 are the plane selectors of the primary and the
  // second source; either one set enables the auxiliary plane.
  p->selectors[0] = params_.Key(11029);
  p->selectors[1] = params_.Key(11030);
  p->aux_plane = p->selectors[0] != -1 || p->selectors[1] != -1;
  p->attributes = p->aux_plane || page.color_correction == 10 || page.color_correction == 11;
  p->gamma = page.gamma;
  if (page.lpSMBCalibrate_Tbl) p->tuna.Load(page.lpSMBCalibrate_Tbl);
  if (page.lpszCalibrationFile && !ReadWholeFile(page.lpszCalibrationFile, &p->file560)) {
    TraceFormatA(512, "[ZEL] BandFeeder: calibration file %s cannot be read; tag 560 left out\n",
                 page.lpszCalibrationFile);
    p->file560.clear();
  }
  // DotScreen reads the curve set up to the size at its start: a file that
  // holds less would be read past its end.
  if (!p->file560.empty()) {
    std::uint32_t declared = 0;
    if (!ByteView(p->file560.data(), p->file560.size()).U32(0, &declared) || declared > p->file560.size()) {
      TraceFormatA(512, "[ZEL] BandFeeder: calibration file %s is shorter than its curve set; tag 560 left out\n",
                   page.lpszCalibrationFile);
      p->file560.clear();
    }
  }
  // Line buffers are sized once for the widest line, so BandOut can reuse them for every band.
  // Running out of memory here gets its own code, kNoLineMemory, instead of the kRaised that Run
  // would give.
  try {
    p->lines.assign(static_cast<std::size_t>(conv_->PlaneLineBytes()) * params_.planes * 2, 0);
    // A line holds at most the aligned print width, one white pixel and
    // the padding of a reduced line.
    const std::size_t pixels = static_cast<std::size_t>(conv_->SourceWidth() + conv_->Alignment() + 1);
    for (int s = 0; s < 2; ++s) {
      p->gathered[s].assign(pixels * static_cast<std::size_t>(p->bytes_per_pixel), 0);
      p->aux[s].assign(pixels, 0);
      p->reduced[s].assign(pixels, 0);
      if (p->gray_print) p->expanded[s].assign(pixels * static_cast<std::size_t>(p->bytes_per_pixel), 0);
    }
    if (p->attributes) p->zeros.assign(pixels, 0);
  } catch (const std::bad_alloc&) {
    throw BandFailure{kNoLineMemory};
  }
  // Comes last because the tags take the addresses of the tone curve and file data loaded above.
  StartHalftoning(*p);
  return p;
}

// Opens a page on a new sheet or below the last one, depending on how the previous page ended.
// page_open_ is set only at the end, so after a throw the page counts as closed and BandOut
// refuses it.
void BandJob::InitPage(const HTSTRUCT3& page) {
  if (page_open_) {
    if (continuous_) {
      // The page follows the previous one, its blank lines included.
      ++pages_;
      // The owed lines are added to the base but stay pending until BandOut counts them: 900 lines
      // done and 100 owed put the new page at 1000.
      if (processor_) processor_->line_base = processor_->lines_done + pending_lines_;
      return;
    }
    throw BandFailure{kWrongState};
  }
  const PRTSTRUCT3& j = job_;
  if ((j.ex_option & (1u << 18)) && (page.color_correction == 10 || page.color_correction == 11))
    throw BandFailure{kBadRecord};
  const bool new_sheet = end_.bEndSheet != 0 || end_.bAbort != 0;
  // Read before the reset below, since the raster position must survive a change of processor when
  // the page continues a sheet.
  std::int64_t carried = processor_ ? processor_->lines_done : 0;
  if (!processor_ || !processor_->Same(page)) {
    processor_.reset();
    processor_ = MakeProcessor(page);
    processor_->lines_done = carried;
  }
  if (new_sheet) {
    if (!raster_) {
      // The previous page was abandoned with its raster job.
      StartRaster();
      StartBrs();
    }
    ++pages_;
    stream_->PageStart();
    std::uint8_t colours[16];
    std::memset(colours, 0xFF, sizeof colours);
    if (ht_.colour_order(colours, 16, 1, &processor_->init) < 0) throw BandFailure{kColourOrderFailed};
    const std::int32_t r = rstr_.start_page(raster_, conv_->X(j.src_margin.x + offset_x_), colours);
    if (r > 0) throw BandFailure{-2000 - r};
    if (brs_job_) {
      const std::int32_t b = brs_.page(brs_job_, params_.Key(10000));
      // The handle is closed and cleared here, so neither the abort path nor ReleaseAll closes it
      // a second time.
      if (b > 0) {
        brs_.close(brs_job_);
        brs_job_ = nullptr;
        throw BandFailure{-5000 - b};
      }
    }
    // A new sheet starts at the vertical offset in raster lines: offset 10 with factor 2 gives 20.
    // sheet_start_ remembers it so that the line count at the sheet's end leaves the offset out.
    processor_->line_base = static_cast<std::int64_t>(offset_y_) * conv_->VerticalFactor();
    processor_->lines_done = processor_->line_base;
    sheet_start_ = processor_->line_base;
  } else {
    processor_->line_base = processor_->lines_done;
  }
  stream_->PageInfo(page.lpML_PageInfoStruct);
  page_open_ = true;
}

// Raster lines of the page's print height.
std::int64_t BandJob::PageLines() const {
  return static_cast<std::int64_t>(job_.src_print_area.y) * conv_->VerticalFactor();
}

// Needs an open page, and checks the bitmaps before it touches a counter or the raster job, so a
// band refused by these checks changes nothing. Rotation, mirroring and clipping are handed to
// LayOutBand; the loop below works on the source lines it returns.
void BandJob::BandOut(const BandRect& clip, const BandBitmap* bitmap, const BandBitmap* aux, const BandRect& band,
                      const BandNumber* info) {
  if (!page_open_) throw BandFailure{kWrongState};
  if (!bitmap || !bitmap->bits) throw BandFailure{kBadBitmap};
  Processor& p = *processor_;
  const PRTSTRUCT3& j = job_;
  const std::int32_t bpp = p.bytes_per_pixel;
  const std::int32_t band_width = band.right - band.left;
  if (bitmap->bytes_per_line < band_width * bpp) throw BandFailure{kBadBitmap};
  // Three-byte layouts carry the auxiliary plane in a bitmap of their own.
  const AuxSource aux_source = AuxSourceOf(j.src_format);
  if (p.aux_plane) {
    if (aux_source == AuxSource::Bitmap && (!aux || !aux->bits || aux->bytes_per_line < band_width))
      throw BandFailure{kBadBitmap};
    if (bpp != 3 && bpp != 4) throw BandFailure{kBadBitmap};
  }
  const BandBitmap* aux_bitmap = p.aux_plane && aux_source == AuxSource::Bitmap ? aux : nullptr;
  // Blank lines a continued page still owes go first.
  if (continuous_ && pending_lines_ > 0) {
    p.lines_done += pending_lines_;
    pending_lines_ = 0;
    pending_ = false;
  }

  BandShape shape;
  shape.bytes_per_pixel = bpp;
  shape.print_width = conv_->SourceWidth();
  shape.print_height = j.src_print_area.y;
  shape.rotate = p.page.doRotation != 0;
  shape.mirror = (j.ex_option & (1u << 7)) != 0;
  shape.reverse = (j.ex_option & (1u << 8)) != 0;
  shape.whole_band = continuous_;
  const std::vector<SourceLine> source = LayOutBand(shape, clip, band, *bitmap, aux_bitmap, info ? info->border : 0);
  if (source.empty()) return;

  const int f = conv_->VerticalFactor();
  const std::size_t plane_bytes = static_cast<std::size_t>(conv_->PlaneLineBytes());
  const std::size_t line_bytes = plane_bytes * static_cast<std::size_t>(params_.planes);
  // Printer lines in order, each with its source line.
  struct Line {
    const SourceLine* source;
    std::int64_t printer_line;
  };
  std::vector<Line> todo;
  todo.reserve(source.size() * static_cast<std::size_t>(f));
  for (const SourceLine& line : source)
    for (int rep = 0; rep < f; ++rep) todo.push_back({&line, line.y * f + rep});

  // One line made ready for halftoning in the buffers of `slot`.
  auto prepare = [&](const SourceLine& line, int slot, const std::uint8_t** pixels, const std::uint8_t** attribute) {
    const std::int32_t width = line.width + (line.tail ? 1 : 0);
    // The auxiliary bytes go to halftoning with the plane and are kept by
    // gray printing.
    const bool with_aux = p.aux_plane || p.gray_print;
    // The caller's bitmap is read in place when the line is contiguous and nothing else is wanted
    // from it. Colour preference changes pixels in its buffer, so it forces a copy to leave the
    // caller's bitmap alone.
    const bool copy = !line.Contiguous(bpp) || p.preference != 0 || with_aux;
    const std::uint8_t* px = line.first;
    std::uint8_t* aux_row = p.aux[slot].data();
    if (copy) {
      GatherLine(line, bpp, j.src_format, p.gathered[slot].data(), with_aux ? aux_row : nullptr);
      px = p.gathered[slot].data();
    }
    // Two sources without the plane: attribute rows of 0.
    *attribute = p.aux_plane ? aux_row : (p.attributes ? p.zeros.data() : nullptr);
    if (p.reduce || p.gray_print) {
      ReduceToGray(px, width, j.src_format, conv_->Alignment(), p.reduced[slot].data());
      px = p.reduced[slot].data();
      if (p.gray_print) {
        if (!ExpandGray(px, aux_row, width, j.src_format, p.expanded[slot].data()))
          throw BandFailure{kBadLine};
        px = p.expanded[slot].data();
      }
    } else if (p.preference) {
      ApplyColourPreference(p.gathered[slot].data(), width, j.src_format, p.preference);
    }
    *pixels = px;
  };

  for (std::size_t i = 0; i < todo.size();) {
    const SourceLine& first_line = *todo[i].source;
    const bool pair = i + 1 < todo.size() && todo[i + 1].printer_line == todo[i].printer_line + 1 &&
                      todo[i + 1].source->x == first_line.x && todo[i + 1].source->width == first_line.width &&
                      todo[i + 1].source->tail == first_line.tail;
    const int count = pair ? 2 : 1;
    // A line may cover only part of the row while RasterWriter gets the whole row, so dots left by
    // the previous call have to be cleared.
    std::fill(p.lines.begin(), p.lines.end(), 0);
    HalftoneRowsIn in{{nullptr, nullptr}, {nullptr, nullptr}};
    prepare(first_line, 0, &in.source[0], &in.attribute[0]);
    if (pair) {
      // A repeated source line is prepared once and serves both rows.
      if (todo[i + 1].source == &first_line) in.source[1] = in.source[0], in.attribute[1] = in.attribute[0];
      else prepare(*todo[i + 1].source, 1, &in.source[1], &in.attribute[1]);
    }
    const std::int32_t width = first_line.width + (first_line.tail ? 1 : 0);
    const std::int32_t out_x = conv_->X(first_line.x);
    // Halftoning takes printer columns: it widens each source pixel by the
    // scale code itself.
    const std::int32_t out_width = conv_->X(first_line.x + width) - out_x;
    // Byte and phase together locate the first column: column 5 at 2 bits starts at bit 10, so
    // byte 1 and phase 1.
    const std::size_t byte_offset = static_cast<std::size_t>(out_x) * j.bit_p_color / 8;
    HalftoneRowsOut out{{p.lines.data() + byte_offset, pair ? p.lines.data() + line_bytes + byte_offset : nullptr}};
    const std::int32_t phase = j.bit_p_color > 0 ? (out_x * j.bit_p_color % 8) / j.bit_p_color : 0;
    const std::int32_t r = ht_.halftone(p.handle, &in, &out, static_cast<std::int32_t>(plane_bytes), phase, out_width,
                                        out_x, count, static_cast<std::int32_t>(todo[i].printer_line), 0, 0);
    if (r != 0) throw BandFailure{HalftoneCode(r)};
    const std::uint8_t* rows[2] = {p.lines.data(), p.lines.data() + line_bytes};
    const std::int64_t first = p.line_base + todo[i].printer_line;
    RstrBand rband{rows, static_cast<std::int32_t>(plane_bytes), count, static_cast<std::int32_t>(first)};
    const std::int32_t d = rstr_.draw(raster_, &rband);
    if (d > 0) throw BandFailure{-2000 - d};
    // The mark only moves down: a band higher up must not pull it back, or the next page could
    // land on printed lines.
    p.lines_done = std::max(p.lines_done, first + count);
    i += static_cast<std::size_t>(count);
  }
}

// A normal end closes the page in the raster job, BRS, halftoning and the stream, in that order; a
// throw skips the steps after it.
void BandJob::EndPageNow(bool abort) {
  if (abort) {
    // The abandoned raster job takes its page with it; the BRS job bound to
    // it goes too, and the next sheet starts both again.
    if (brs_job_) {
      brs_.end_page(brs_job_);
      brs_.close(brs_job_);
      brs_job_ = nullptr;
    }
    rstr_.abort_job(raster_);
    // A null handle tells InitPage to start the raster and BRS jobs again, and keeps ReleaseAll
    // from ending the aborted one.
    raster_ = nullptr;
  } else {
    const std::int32_t r = rstr_.end_page(raster_);
    if (r > 0) throw BandFailure{-2000 - r};
    if (brs_job_) brs_.end_page(brs_job_);
  }
  if (processor_) {
    if (!processor_->handle) throw BandFailure{kHalftonePageEndFailed};
    const std::int32_t h = ht_.page_end(processor_->handle);
    if (h != 0) throw BandFailure{HalftoneCode(h)};
  }
  // Counted from the sheet's start: base 20 and 1020 lines done give 1000.
  const std::int64_t lines = processor_ ? processor_->lines_done - sheet_start_ : 0;
  stream_->PageEnd(abort, pages_, lines, pending_);
}

void BandJob::TerminatePage(const PageEndRecord& end) {
  end_ = end;
  if (!page_open_) throw BandFailure{kWrongState};
  if (continuous_) {
    // The page stays open on the printer; the blank lines below its last
    // printed line are owed until a following band prints.
    if (!end.bAbort && processor_) {
      // A page at base 0 with a height of 1000 lines and 900 printed owes 100; a page that ran
      // past its height owes none.
      pending_lines_ = std::max<std::int64_t>(processor_->line_base + PageLines() - processor_->lines_done, 0);
      pending_ = pending_lines_ > 0;
    }
    return;
  }
  page_open_ = false;
  if (end.bEndSheet || end.bAbort) {
    EndPageNow(end.bAbort != 0);
  } else if (processor_) {
    // The next page continues the sheet below this page's whole height.
    processor_->lines_done = std::max(processor_->lines_done, processor_->line_base + PageLines());
  }
}

void BandJob::Finish() {
  std::int32_t first_error = 0;
  // Later steps run even if an earlier one raised a BandFailure, and the first code is the one
  // reported.
  auto step = [&](auto&& f) {
    try {
      f();
    } catch (const BandFailure& e) {
      if (first_error == 0) first_error = e.code;
    }
  };
  if (started_) {
    // A sheet is still open if a page is, or if the last page ended without closing it. Ending it
    // here gives the stream its page end before the job end.
    if (page_open_ || (pages_ > 0 && end_.bEndSheet == 0 && end_.bAbort == 0)) {
      step([&] {
        page_open_ = false;
        end_.bEndSheet = 1;
        EndPageNow(false);
      });
    }
    step([&] { stream_->JobEnd(); });
  }
  // Runs before the error is thrown, so a Finish that reports a failed step has still freed the
  // job's libraries.
  ReleaseAll();
  if (first_error) throw BandFailure{first_error};
}

// Handles go before the libraries whose code ends them, and the raster job before out_ and
// resources_, which its services use. The function pointers are tested because set-up can stop
// before binding them. Handles are cleared as they go, so the destructor can run this again after
// Finish.
void BandJob::ReleaseAll() {
  processor_.reset();
  if (brs_job_ && brs_.close) brs_.close(brs_job_);
  brs_job_ = nullptr;
  if (raster_ && rstr_.end_job) rstr_.end_job(raster_);
  raster_ = nullptr;
  stream_.reset();
  conv_.reset();
  out_.reset();
  brs_module_.Reset();
  raster_module_.Reset();
  halftone_module_.Reset();
  resources_ = ResourceLibraries{};
  ht_ = {};
  rstr_ = {};
  brs_ = {};
  started_ = false;
  page_open_ = false;
  pending_ = false;
  pending_lines_ = 0;
}

}  // namespace zel::bandfeeder
