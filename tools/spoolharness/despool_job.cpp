/*
 * Turns a text job description into a job record, settings and pages, and drives the spool
 * renderer library with them. ReadJobDescription collects the values first and builds the pages at
 * the end, since a page may embed the finished record and settings. ReadJobFields and
 * ApplyJobFields patch single fields into such a job afterwards. RenderJob then expects Prepare,
 * Start, SendPage for the pages and End in that order. Job progress and the request word live in a
 * named shared section guarded by a named mutex; SetJobRequest reaches both by job name alone.
 */
#include "tools/spoolharness/despool_job.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/named_objects.h"
#include "platform/text.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"

namespace zel::spoolharness {
namespace {

namespace fs = std::filesystem;
namespace jr = jc::jr;

// Decides how many bytes a value takes and how it is encoded. Text is stored as UTF-16 with a
// terminating zero, so its length depends on the value.
enum class Type { U8, U16, I16, U32, I32, Text };
// Ties a key of the description files to its place and type in the job record.
struct NamedField {
  const char* name;
  std::size_t offset;
  Type type;
};

// Both readers look keys up here after their own keywords have failed to match. A field without an
// entry can still be set through the "field <type> <offset>" form, which needs no change to the
// table.
constexpr NamedField kFields[] = {
    {"output_options", jr::kOutputOptions, Type::U16},   {"sheet_rotation", jr::kSheetRotation, Type::U16},
    {"page_width", jr::kPageWidth, Type::U32},           {"page_height", jr::kPageHeight, Type::U32},
    {"sheet_width", jr::kSheetWidth, Type::U32},         {"sheet_height", jr::kSheetHeight, Type::U32},
    {"object_cache_size", jr::kObjectCacheSize, Type::U32}, {"orientation", jr::kOrientation, Type::I16},
    {"mode1_switch", jr::kMode1Switch, Type::I16},       {"printer_name", jr::kPrinterName, Type::Text},
    {"extension_size", jr::kExtensionSize, Type::U16},   {"layout_kind", jr::kLayoutKind, Type::I16},
    {"resolution_x", jr::kResolutionX, Type::U16},       {"resolution_y", jr::kResolutionY, Type::U16},
    {"layout_flags", jr::kLayoutFlags, Type::U16},       {"nup_kind", jr::kNupKind, Type::U16},
    {"nup_order", jr::kNupOrder, Type::I16},             {"binding_side_a", jr::kBindingSideA, Type::I16},
    {"binding_side_b", jr::kBindingSideB, Type::I16},    {"output_flags", jr::kOutputFlags, Type::U8},
    {"order_override", jr::kOrderOverride, Type::I16},   {"correction_switch", jr::kCorrectionSwitch, Type::I16},
    {"mode_selector_a", 1364, Type::I16},                {"mode_selector_b", 1386, Type::I16},
    {"watermark_flags", jr::kWatermarkFlags, Type::U8},  {"driver_key", jr::kDriverKeyName, Type::Text},
    {"feature_flags", jr::kFeatureFlags, Type::U32},     {"poster_division", jr::kPosterDivision, Type::I16},
    {"poster_tile_mask", jr::kPosterTileMask, Type::U32}, {"poster_flags", jr::kPosterFlags, Type::U32},
    {"job_switches", jr::kJobSwitches, Type::U32},       {"cm_flags", jr::kCmFlags, Type::U32},
    {"red_eye_mode", jr::kRedEyeMode, Type::I16},        {"trace_switch", jr::kTraceSwitch, Type::U16},
};

// Bytes of the status section. The word at kSheetsExpected ends at 36 and so fits.
constexpr std::size_t kSectionSize = 64;
// Byte offset within the status section, not a count of sheets.
constexpr std::uint32_t kSheetsExpected = 32;
// The last 520 bytes take the document name: 259 UTF-16 units and a terminating zero, 2 * 260
// bytes.
constexpr std::size_t kJobInfoSize = 1568 + 520;

// Cutting "\r" too lets files with CRLF line ends parse like others. A string of blanks alone
// gives an empty one; the test on b comes first because e is npos as well then.
std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Accepts the whole text or nothing: "12x" fails because end stops at the x. Base 0 takes the
// notation from the prefix, so "0x10" is 16 and "010" is 8. *value is written even when the result
// is false, so callers must test the result first.
bool Number(const std::string& text, std::int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so a value left by an
  // earlier call would fail a good number.
  errno = 0;
  *value = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && end && *end == 0;
}

// Writes the text with its terminating zero, or nothing when both do not fit: "abc" needs 8 bytes
// from offset on. Bytes after the terminator keep their old content.
bool PutText(std::vector<std::uint8_t>& r, std::size_t offset, const std::u16string& text) {
  if (offset + 2 * (text.size() + 1) > r.size()) return false;
  std::memcpy(r.data() + offset, text.c_str(), 2 * (text.size() + 1));
  return true;
}

// Encodes a textual value at an offset of r and leaves r unchanged on failure. Integers are cut to
// the width of the type, not range checked: -1 as u16 is stored as 0xFFFF, and 300 as u8 as 44.
bool PutValue(std::vector<std::uint8_t>& r, std::size_t offset, Type type, const std::string& value) {
  if (type == Type::Text) return PutText(r, offset, ToUtf16(value));
  std::int64_t v = 0;
  if (!Number(value, &v)) return false;
  const std::size_t size = type == Type::U8 ? 1 : (type == Type::U16 || type == Type::I16) ? 2 : 4;
  // The bounds test must stand before the switch, as SetField gets a bare pointer and no size.
  if (offset + size > r.size()) return false;
  switch (type) {
    case Type::U8: jc::SetField<std::uint8_t>(r.data(), offset, static_cast<std::uint8_t>(v)); break;
    case Type::U16: jc::SetField<std::uint16_t>(r.data(), offset, static_cast<std::uint16_t>(v)); break;
    case Type::I16: jc::SetField<std::int16_t>(r.data(), offset, static_cast<std::int16_t>(v)); break;
    case Type::U32: jc::SetField<std::uint32_t>(r.data(), offset, static_cast<std::uint32_t>(v)); break;
    default: jc::SetField<std::int32_t>(r.data(), offset, static_cast<std::int32_t>(v)); break;
  }
  return true;
}

// Leaves *type untouched for an unknown name; callers use it only after a true result.
bool TypeOf(const std::string& name, Type* type) {
  static const std::pair<const char*, Type> kTypes[] = {{"u8", Type::U8},   {"u16", Type::U16}, {"i16", Type::I16},
                                                        {"u32", Type::U32}, {"i32", Type::I32}, {"text", Type::Text}};
  for (const auto& [n, t] : kTypes)
    if (name == n) {
      *type = t;
      return true;
    }
  return false;
}

// Replaces the content of *bytes. An empty file is a success with no bytes.
bool ReadBytes(const fs::path& file, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// A page still to be built once the whole description is read.
struct PageSpec {
  std::string form;  // file, summary, chain
  fs::path file;
  // Carried unchanged into the summary that ends the page.
  std::uint8_t flags = 0, images = 0, weight = 0;
  unsigned parts = 1;
  std::uint64_t pad = 0;  // zero record bytes of the first part, left sparse
  std::uint8_t settings_kind = 0;
  bool chart = false;  // a test chart of drawing records
  std::uint32_t number = 0;  // the page number of the head; 0: the page's place
  // Parsing sets the last-page flag and the tile mask here; the file or memory is filled in once
  // the page is built, then the whole is moved into the job.
  RenderPage page;
};

// Reads "file <name>", "summary <flags> <images> <weight>" or "chain <name> <parts> <flags>
// <images> <weight>", followed by options. For example "chain p1 2 0 1 5 last" asks for two parts,
// flags 0, images 1 and weight 5 on the last page. Nothing is built or written here. Words are
// split at blanks, so a file name cannot contain one.
bool ParsePage(const std::string& value, const fs::path& folder, PageSpec* spec) {
  std::istringstream in(value);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return false;
  spec->form = words[0];
  std::size_t at = 1;
  std::int64_t v = 0;
  // Consumes a word even when it is no number. That does no harm because a false result ends the
  // parse in the fixed part and in the options alike.
  auto take = [&](std::int64_t* out) { return at < words.size() && Number(words[at++], out); };
  if (spec->form == "file") {
    if (at >= words.size()) return false;
    spec->file = folder / words[at++];
  } else if (spec->form == "summary" || spec->form == "chain") {
    if (spec->form == "chain") {
      if (at >= words.size()) return false;
      spec->file = folder / words[at++];
      // Parts run from 1 to 8; a single part is a chain whose first file is also its last.
      if (!take(&v) || v < 1 || v > 8) return false;
      spec->parts = static_cast<unsigned>(v);
    }
    if (!take(&v)) return false;
    spec->flags = static_cast<std::uint8_t>(v);
    if (!take(&v)) return false;
    spec->images = static_cast<std::uint8_t>(v);
    if (!take(&v)) return false;
    spec->weight = static_cast<std::uint8_t>(v);
  } else {
    return false;
  }
  // Options may come in any order, and a repeated one overrides the earlier. If an option's number
  // is missing or out of range, its condition fails, no later branch matches the word, and the
  // final else rejects the page.
  while (at < words.size()) {
    const std::string& w = words[at++];
    if (w == "last") {
      spec->page.last_page = 1;
    } else if (w == "mask" && take(&v)) {
      spec->page.tile_mask = static_cast<std::uint32_t>(v);
    } else if (w == "pad" && spec->form == "chain" && take(&v) && v >= 0 && v <= (std::int64_t{1} << 32)) {
      spec->pad = static_cast<std::uint64_t>(v);
    } else if (w == "settings" && take(&v) && (v == 17 || v == 18)) {
      spec->settings_kind = static_cast<std::uint8_t>(v);
    } else if (w == "chart" && spec->form != "file") {
      spec->chart = true;
    } else if (w == "number" && spec->form == "chain" && take(&v) && v >= 1 && v <= 0xFFFFFFFFll) {
      // The pages of one N-up sheet share its number.
      spec->number = static_cast<std::uint32_t>(v);
    } else {
      return false;
    }
  }
  return true;
}

// A test chart over the job's page: colour patches along the top, a
// framed grey ramp picture, a dashed diagonal and a line of glyphs.
std::vector<std::uint8_t> ChartRecords(const JobDescription& job) {
  // The sizes come from the record, so a page_width line placed after the page line in the
  // description still counts.
  const auto w = jc::Field<std::uint32_t>(job.record.data(), jr::kPageWidth);
  const auto h = jc::Field<std::uint32_t>(job.record.data(), jr::kPageHeight);
  // The limit is applied before the cast, so a huge unsigned size cannot turn negative.
  const std::int32_t W = static_cast<std::int32_t>(std::min<std::uint32_t>(w, 30000));
  const std::int32_t H = static_cast<std::int32_t>(std::min<std::uint32_t>(h, 30000));
  // Below 16 units the divisions by 16 would place shapes at 0 or give them no extent. The page
  // then simply has no chart records.
  if (W < 16 || H < 16) return {};
  jc::PageBuilder b;
  const std::uint32_t colours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  // Six patches an eighth of the page wide, the first starting one patch in. With W = 1000 the
  // patch is 125, so the first spans x 125 to 235 (250 less a gap of 15) and the next starts at
  // 250.
  const std::int32_t patch = W / 8;
  for (int i = 0; i < 6; ++i)
    b.FillRect(false, {patch * (i + 1), H / 16, patch * (i + 2) - patch / 8, H / 16 + patch}, colours[i]);
  std::vector<std::uint8_t> ramp(64 * 64);
  // The 64 rows are alike: grey rises from 0 at the left by 4 a column to 252 at the right.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>((i % 64) * 4);
  jc::PageBuilder::ImageSpec image;
  image.dest = {W / 4, H / 3, W * 3 / 4, H * 2 / 3};
  image.source = jc::Rect32{0, 0, 64, 64};
  image.picture = jc::MakePicture(3, 64, 64, 64, {}, ramp);
  b.Image(image);
  b.Brush(1, 0, 0).Pen(0, 1, 3, 0x000000).Graphic(6, {{W / 4, H / 3}, {W * 3 / 4, H * 2 / 3}}, false, 0x04);
  b.Pen(1, 1, 1, 0x800000).Graphic(18, {{W / 8, H * 3 / 4}, {W * 7 / 8, H * 7 / 8}}, false, 0x04);
  // Two bytes for each of the 16 rows, enough for the glyph's width of 12.
  const std::vector<std::uint8_t> bits(2 * 16, 0xAA);
  b.TextColour(0x202020);
  for (int i = 0; i < 20; ++i) b.Glyph(false, {W / 8 + i * 14, H * 15 / 16}, jc::MakeGlyph(0, 12, 16, bits));
  return b.Records();
}

// Records of a built page: its settings record and test chart when asked for.
std::vector<std::uint8_t> PageRecords(const PageSpec& spec, const JobDescription& job) {
  // The settings record goes before the chart. The result is empty when neither was asked for, and
  // SummaryPage then adds no raw bytes at all.
  std::vector<std::uint8_t> records;
  if (spec.settings_kind) records = SettingsRecord(spec.settings_kind, job.record, job.settings);
  if (spec.chart) {
    const std::vector<std::uint8_t> chart = ChartRecords(job);
    records.insert(records.end(), chart.begin(), chart.end());
  }
  return records;
}

// A chain of page files: the records go to the first part, every part has
// 16 filler bytes of markers, the summary ends the last.
bool WriteChain(const PageSpec& spec, const JobDescription& job) {
  // The suffix follows the whole file name, extension included: "p.dat" in three parts gives
  // p.dat, p.dat-2 and p.dat-3.
  const std::string stem = spec.file.filename().string();
  for (unsigned i = 0; i < spec.parts; ++i) {
    const std::string name = i == 0 ? stem : stem + "-" + std::to_string(i + 1);
    // Each part names its successor without a folder; the last gets an empty name, which ends the
    // chain.
    const std::string next = i + 1 < spec.parts ? stem + "-" + std::to_string(i + 2) : std::string();
    jc::PageBuilder b;
    b.Next(ToUtf16(next));
    if (i == 0) {
      // The page settings block the preview reads: page number, print mask
      // (every tile when none is given), printed-page counter.
      const std::uint32_t number = spec.number ? spec.number : static_cast<std::uint32_t>(job.pages.size() + 1);
      // A mask of 0 counts as none given, so "mask 0" also selects every tile in the head.
      const std::uint32_t mask = spec.page.tile_mask ? spec.page.tile_mask : 0xFFFFFFFFu;
      b.Head<std::uint32_t>(744, number).Head<std::uint32_t>(748, mask).Head<std::uint32_t>(752, number);
      b.Raw(PageRecords(spec, job));
    }
    for (int m = 0; m < 4; ++m) b.Marker(19);
    b.Summary(spec.flags, spec.images, spec.weight);
    const fs::path file = spec.file.parent_path() / name;
    const bool last = i + 1 == spec.parts;
    // Padding concerns the first part alone; the others are written in one go.
    if (!spec.pad || i != 0) {
      if (!jc::WritePageFile(file, last ? b.Page() : b.Part())) return false;
      continue;
    }
    // Padding left sparse between the records and the summary.
    const jc::Bytes part = b.Part();
    std::error_code ec;
    if (!jc::WritePageFile(file, part)) return false;
    // Growing a file fills the new range with zero bytes, which a file system with sparse files
    // need not store. This is what makes a pad of up to 4 GiB practical.
    fs::resize_file(file, part.size() + spec.pad, ec);
    if (ec) return false;
    // When the padded part is also the last, its summary has to follow the zeros, so it is
    // appended here instead of being written with the part. If more parts follow, the last of them
    // carries the summary.
    if (last && !jc::WritePageFile(file, {20, spec.flags, spec.images, spec.weight}, true)) return false;
  }
  return true;
}

}  // namespace

// Lays out a four-byte head (kind, a zero byte, 16-bit settings size), the job record with its
// extension, then the settings, zero-filled to a multiple of 4. A job record shorter than the
// computed length is completed with zeros.
std::vector<std::uint8_t> SettingsRecord(std::uint8_t kind, const std::vector<std::uint8_t>& job_record,
                                         const std::vector<std::uint8_t>& settings) {
  std::uint16_t extension = 0;
  // The extension size is read only if the record reaches that far; otherwise it stays 0 and is
  // raised to 2 below.
  if (job_record.size() >= jc::kJobRecordFixed + 2)
    extension = jc::Field<std::uint16_t>(job_record.data(), jc::kJobRecordFixed);
  // A size beyond the maximum is dropped altogether, not clamped, so just the size word itself
  // remains of the extension.
  if (extension > jc::kJobExtensionMax) extension = 0;
  // The size word counts itself, so that the record's length follows from it.
  if (extension < 2) extension = 2;
  const std::size_t job_bytes = jc::kJobRecordFixed + extension;
  std::vector<std::uint8_t> r(4, 0);
  r[0] = kind;
  // ReadJobDescription admits at most 0xFFFF settings bytes, so its sizes fit the 16-bit count.
  const auto count = static_cast<std::uint16_t>(settings.size());
  jc::SetField<std::uint16_t>(r.data(), 2, count);
  std::vector<std::uint8_t> job(job_bytes, 0);
  std::memcpy(job.data(), job_record.data(), std::min(job_bytes, job_record.size()));
  // Written again after the copy, because the size may have been corrected above and must match
  // the bytes that follow.
  jc::SetField<std::uint16_t>(job.data(), jc::kJobRecordFixed, extension);
  r.insert(r.end(), job.begin(), job.end());
  r.insert(r.end(), settings.begin(), settings.begin() + count);
  // Rounds up to the next multiple of 4: 101 bytes become 104, while 104 stay 104.
  r.resize((r.size() + 3) & ~std::size_t{3}, 0);
  return r;
}

// Builds a page held in memory: the records if there are any, one marker, then the summary. Unlike
// a chain it has no successor and writes no file.
std::vector<std::uint8_t> SummaryPage(std::uint8_t flags, std::uint8_t images, std::uint8_t weight,
                                      const std::vector<std::uint8_t>& records) {
  jc::PageBuilder page;
  if (!records.empty()) page.Raw(records);
  return page.Marker(19).Summary(flags, images, weight).Page();
}

// Reads "key = value" lines and replaces *job only when the whole description succeeds; on failure
// *job keeps its content and *error gives the reason, with file and line for a bad line. Relative
// paths count from the folder of the description. Chain pages are written to disk as a side
// effect, after the last line has been read.
bool ReadJobDescription(const fs::path& file, JobDescription* job, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file.string();
    return false;
  }
  const fs::path folder = file.parent_path();
  JobDescription d;
  // The record starts as zeros over the whole copy area, so fields no line sets read as 0. The
  // defaults below are in place before the first line and can be overridden by it.
  d.record.assign(jc::kJobCopyArea, 0);
  jc::SetField<std::uint32_t>(d.record.data(), jr::kPageWidth, 1000);
  jc::SetField<std::uint32_t>(d.record.data(), jr::kPageHeight, 1500);
  jc::SetField<std::uint32_t>(d.record.data(), jr::kSheetWidth, 2000);
  jc::SetField<std::uint32_t>(d.record.data(), jr::kSheetHeight, 3000);
  jc::SetField<std::int16_t>(d.record.data(), jr::kOrientation, 1);
  jc::SetField<std::uint16_t>(d.record.data(), jr::kExtensionSize, static_cast<std::uint16_t>(jc::kJobExtensionMax));
  jc::SetField<std::uint8_t>(d.record.data(), jr::kOutputFlags, 0x2);
  jc::SetField<std::int16_t>(d.record.data(), 1364, 1);
  std::vector<PageSpec> specs;
  std::string line;
  // The count goes up on blank and comment lines too, so messages give the real line of the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // A "#" starts a comment anywhere in the line, so no value can contain one.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    // The first "=" separates key and value; further ones belong to the value.
    const auto eq = line.find('=');
    auto fail = [&](const std::string& why) {
      *error = file.filename().string() + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    if (eq == std::string::npos) return fail("no \"=\"");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    std::int64_t v = 0;
    if (key == "name") {
      // The name becomes part of the names of the status section and mutex, hence no separators or
      // blanks.
      if (value.empty() || value.find_first_of("\\/ ") != std::string::npos) return fail("bad job name");
      d.name = value;
    } else if (key == "module") {
      d.module = folder / value;
    } else if (key == "output") {
      if (value != "recording" && value != "files") return fail("output is recording or files");
      d.recording = value == "recording";
    } else if (key == "driver_ini") {
      // A failed check may leave the path in d.record already, which does not matter as d is
      // discarded with the error.
      if (!PutText(d.record, jr::kDriverIniPath, ToUtf16((folder / value).string())) ||
          (folder / value).string().size() > 259)
        return fail("driver ini path too long");
    } else if (key == "settings") {
      std::istringstream words(value);
      std::string form;
      words >> form;
      // "blank 200" makes 200 zero bytes. Otherwise the whole value is a file name, so blanks are
      // allowed in it.
      if (form == "blank") {
        std::int64_t n = 0;
        std::string count;
        words >> count;
        if (!Number(count, &n) || n < 0 || n > 0xFFFF) return fail("bad settings size");
        d.settings.assign(static_cast<std::size_t>(n), 0);
      } else if (!ReadBytes(folder / value, &d.settings) || d.settings.size() > 0xFFFF) {
        return fail("cannot read the settings record " + value);
      }
    } else if (key == "end") {
      if (value != "abort" && value != "end") return fail("end is \"end\" or \"abort\"");
      d.abort = value == "abort";
    } else if (key == "document") {
      d.document = value;
    } else if (key == "job_id" || key == "caller_options" || key == "control_options" ||
               key == "sheets_expected") {
      if (!Number(value, &v)) return fail("not a number: " + value);
      // Picks one of four 32-bit members by reference so that they share a single parse and
      // assignment. The cast keeps the low 32 bits: -1 becomes 0xFFFFFFFF.
      auto& target = key == "job_id" ? d.job_id
                     : key == "caller_options" ? d.caller_options
                     : key == "control_options" ? d.control_options
                                                : d.sheets_expected;
      target = static_cast<std::uint32_t>(v);
    } else if (key == "page") {
      PageSpec spec;
      if (!ParsePage(value, folder, &spec)) return fail("bad page: " + value);
      // Pages are kept as specifications until the loop ends, since later lines may still change
      // the record or the settings they embed.
      specs.push_back(std::move(spec));
    } else if (key.rfind("field ", 0) == 0) {
      std::istringstream words(key.substr(6));
      std::string type_name, offset_text;
      words >> type_name >> offset_text;
      Type type;
      std::int64_t offset = 0;
      // The order matters: type and offset are used by PutValue only after the earlier tests have
      // succeeded. For instance "field i16 1364 = 2" writes the same two bytes as "mode_selector_a
      // = 2".
      if (!TypeOf(type_name, &type) || !Number(offset_text, &offset) || offset < 0 ||
          !PutValue(d.record, static_cast<std::size_t>(offset), type, value))
        return fail("bad field: " + key);
    } else {
      const NamedField* field = nullptr;
      for (const auto& f : kFields)
        if (key == f.name) field = &f;
      if (!field) return fail("unknown key " + key);
      if (!PutValue(d.record, field->offset, field->type, value)) return fail("bad value of " + key);
    }
  }
  // Built in file order. WriteChain takes the page number from the pages already added, so each
  // must be moved into d.pages before the next is built.
  for (auto& spec : specs) {
    if (spec.form == "file") {
      spec.page.file = spec.file;
    } else if (spec.form == "summary") {
      spec.page.memory = SummaryPage(spec.flags, spec.images, spec.weight, PageRecords(spec, d));
    } else {
      if (!WriteChain(spec, d)) {
        *error = "cannot write the page files of " + spec.file.string();
        return false;
      }
      spec.page.file = spec.file;
    }
    d.pages.push_back(std::move(spec.page));
  }
  *job = std::move(d);
  return true;
}

std::string StatusSectionName(const std::string& job) { return "Local\\RenderJobStatus-" + job; }
std::string StatusMutexName(const std::string& job) { return "Local\\RenderJobMutex-" + job; }

// Changes the request word of a running job from outside its RenderJob, knowing just the job name.
// Returns false if the section or mutex does not exist, the section is too small or the lock is
// not obtained.
bool SetJobRequest(const std::string& job, std::int32_t request) {
  const auto section = SharedMemory::Open(StatusSectionName(job));
  const auto mutex = NamedMutex::Open(StatusMutexName(job));
  if (!section || !mutex || section->Size() < jc::kStatusRequest + 4) return false;
  const auto got = mutex->Lock(5000);
  // An abandoned mutex has been acquired as well: its former owner ended without releasing it. It
  // must therefore be unlocked below like a normal one.
  if (got != WaitResult::Signaled && got != WaitResult::Abandoned) return false;
  jc::SetField<std::int32_t>(static_cast<std::uint8_t*>(section->Data()), jc::kStatusRequest, request);
  mutex->Unlock();
  return true;
}

// The stream is cleared first and then pointed at the lock, as the other order would wipe the
// pointer. The lock is a member, so the object must stay at its address while the stream is in
// use.
RenderJob::RenderJob() : stream_(std::make_unique<jc::PrinterStream>()) {
  std::memset(stream_.get(), 0, sizeof(jc::PrinterStream));
  stream_->lock = &stream_lock_;
}

// Aborts a job that was started but never ended. The body runs before the members are destroyed,
// so the library, stream and control block still exist during the call.
RenderJob::~RenderJob() {
  if (context_ && abort_) abort_(context_);
}

// Loads the library, resolves its four entry points, then creates and fills the status objects, so
// that they are complete before Start hands them over. On false, error_ holds the reason.
bool RenderJob::Prepare(const JobDescription& job, std::int32_t request) {
  // Kept as a copy because Start and SendPage pass pointers into its record, settings and page
  // memory.
  job_ = job;
  // Without a module path the library is taken from the lib folder beside the program's own
  // folder: for /opt/x/bin/tool that is /opt/x/lib.
  fs::path module = job.module;
  if (module.empty()) {
    std::error_code ec;
    module = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "lib" /
             (job.recording ? "libSpoolRendererRecording64.so" : "libSpoolRenderer64.so");
  }
  module_ = LoadedModule(module);
  if (!module_.Loaded()) {
    error_ = "SpoolRenderer64 does not load: " + LastModuleError();
    return false;
  }
  start_ = module_.Function<decltype(start_)>("JCStartDoc");
  send_ = module_.Function<decltype(send_)>("JCSendPage");
  end_ = module_.Function<decltype(end_)>("JCEndDoc");
  abort_ = module_.Function<decltype(abort_)>("JCAbortDoc");
  if (!start_ || !send_ || !end_ || !abort_) {
    error_ = "SpoolRenderer64 lacks a job controller export";
    return false;
  }
  bool existed = false;
  section_ = SharedMemory::Create(StatusSectionName(job.name), kSectionSize, &existed);
  // A section that already exists belongs to another job of that name. Leaving before the memset
  // below keeps that job's counters and request intact.
  if (!section_ || existed) {
    error_ = existed ? "a job of that name runs already" : "the job status section cannot be made";
    section_.reset();
    return false;
  }
  mutex_ = NamedMutex::Create(StatusMutexName(job.name));
  if (!mutex_) {
    error_ = "the job status mutex cannot be made";
    return false;
  }
  auto* bytes = static_cast<std::uint8_t*>(section_->Data());
  std::memset(bytes, 0, kSectionSize);
  jc::SetField<std::uint32_t>(bytes, kSheetsExpected, job.sheets_expected);
  // The initial request is in place before the library sees the section, so a job can start with a
  // request already pending.
  jc::SetField<std::int32_t>(bytes, jc::kStatusRequest, request);
  std::snprintf(section_ref_.name, sizeof section_ref_.name, "%s", StatusSectionName(job.name).c_str());
  std::snprintf(mutex_ref_.name, sizeof mutex_ref_.name, "%s", StatusMutexName(job.name).c_str());
  control_ = {};
  control_.options = static_cast<std::uint8_t>(job.control_options);
  // The control block carries the addresses of the two name members as integers, another reason
  // why this object must not move while the job runs.
  control_.status_section = reinterpret_cast<std::uintptr_t>(&section_ref_);
  control_.status_mutex = reinterpret_cast<std::uintptr_t>(&mutex_ref_);
  job_info_.assign(kJobInfoSize, 0);
  jc::SetField<std::uint32_t>(job_info_.data(), 0, job.job_id);
  // Cutting to 259 units makes the name fit exactly: 1568 + 2 * 260 is kJobInfoSize. PutText would
  // otherwise refuse a longer name and leave the field empty.
  PutText(job_info_, 1568, ToUtf16(job.document).substr(0, 259));
  return true;
}

// Needs a successful Prepare. Empty settings are passed as a null pointer, and a null context from
// the library means the job did not start.
bool RenderJob::Start() {
  if (!start_) return false;
  context_ = start_(job_.record.data(), job_.settings.empty() ? nullptr : job_.settings.data(), stream_.get(),
                    &control_, job_.caller_options);
  return context_ != nullptr;
}

// Sends page i either from memory or by file name; memory wins when it is not empty. An index past
// the end gives 0 without calling the library.
int RenderJob::SendPage(std::size_t i) {
  if (!send_ || i >= job_.pages.size()) return 0;
  const RenderPage& page = job_.pages[i];
  if (!page.memory.empty())
    return send_(context_, page.memory.data(), static_cast<std::uint32_t>(page.memory.size()), nullptr,
                 page.last_page, page.tile_mask, job_info_.data());
  // The local string owns the converted path, so the pointer passed on is valid until the call
  // returns.
  const std::u16string path = ToUtf16(page.file.string());
  return send_(context_, nullptr, 0, path.c_str(), page.last_page, page.tile_mask, job_info_.data());
}

// Ends or aborts the job and returns the library's result.
int RenderJob::End(bool abort) {
  if (!end_) return 0;
  void* context = context_;
  // Cleared before the call so that the destructor does not abort the same context a second time.
  context_ = nullptr;
  return abort ? abort_(context) : end_(context);
}

// Reads a status word at a byte offset, or 0 while there is no section, so the counters below can
// be asked before Prepare.
std::uint32_t RenderJob::Word(std::uint32_t offset) const {
  return section_ ? jc::Field<std::uint32_t>(static_cast<const std::uint8_t*>(section_->Data()), offset) : 0;
}

std::uint32_t RenderJob::SheetsDone() const { return Word(jc::kStatusSheetsDone); }
std::uint32_t RenderJob::ProgressDone() const { return Word(jc::kStatusProgressDone); }
std::uint32_t RenderJob::ProgressTotal() const { return Word(jc::kStatusProgressTotal); }

// Parses the same line syntax as ReadJobDescription but yields pieces of bytes with offsets
// instead of a record. It knows field names plus "field" and "page" with type and offset; job keys
// such as "name" are errors here. *fields is replaced only on success.
bool ReadJobFields(const fs::path& file, JobFields* fields, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file.string();
    return false;
  }
  JobFields out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) {
      *error = file.filename().string() + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    const auto eq = line.find('=');
    if (eq == std::string::npos) return fail("no \"=\"");
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    // The limit is the job record's copy area, or the page head for a "page" key.
    std::size_t offset = 0, limit = jc::kJobCopyArea;
    Type type = Type::U8;
    bool page = false;
    if (key.rfind("field ", 0) == 0 || key.rfind("page ", 0) == 0) {
      page = key[0] == 'p';
      std::istringstream words(key.substr(page ? 5 : 6));
      std::string type_name, offset_text;
      words >> type_name >> offset_text;
      std::int64_t v = 0;
      if (!TypeOf(type_name, &type) || !Number(offset_text, &v) || v < 0) return fail("bad field: " + key);
      offset = static_cast<std::size_t>(v);
      if (page) limit = jc::kPageHeadSize;
    } else {
      const NamedField* field = nullptr;
      for (const auto& f : kFields)
        if (key == f.name) field = &f;
      if (!field) return fail("unknown key " + key);
      offset = field->offset, type = field->type;
    }
    // Catches offsets that start past the end. A value that starts inside but runs over, such as a
    // u32 at limit - 2, is refused by PutValue below.
    if (offset >= limit) return fail("offset beyond the record: " + key);
    // The value is encoded into a zeroed buffer of the target's size, so PutValue does both
    // conversion and bounds check. The bytes it wrote are then cut out as the piece.
    std::vector<std::uint8_t> scratch(limit, 0);
    if (!PutValue(scratch, offset, type, value)) return fail("bad value of " + key);
    // Must agree with the widths PutValue uses, or the piece would lose bytes or overwrite
    // neighbours with zeros. Text "abc" gives 2 * (3 + 1) = 8 bytes, terminator included.
    const std::size_t size = type == Type::Text ? 2 * (ToUtf16(value).size() + 1)
                             : type == Type::U8 ? 1
                             : (type == Type::U16 || type == Type::I16) ? 2
                                                                         : 4;
    (page ? out.page : out.record)
        .emplace_back(offset, std::vector<std::uint8_t>(scratch.begin() + static_cast<std::ptrdiff_t>(offset),
                                                         scratch.begin() + static_cast<std::ptrdiff_t>(offset + size)));
  }
  *fields = std::move(out);
  return true;
}

// Pieces go in by file order, so a later line wins where two overlap. One that does not fit its
// target is skipped without a message.
void ApplyJobFields(const JobFields& fields, JobDescription* job) {
  auto put = [](const std::pair<std::size_t, std::vector<std::uint8_t>>& f, std::vector<std::uint8_t>& into) {
    if (f.first + f.second.size() <= into.size()) std::copy(f.second.begin(), f.second.end(), into.begin() + static_cast<std::ptrdiff_t>(f.first));
  };
  for (const auto& f : fields.record) put(f, job->record);
  // Page pieces reach pages held in memory with a complete head. A page sent by file name has no
  // memory and stays as it is on disk.
  for (auto& p : job->pages)
    if (p.memory.size() >= jc::kPageHeadSize)
      for (const auto& f : fields.page) put(f, p.memory);
}

}  // namespace zel::spoolharness
