/*
 * Loads the tone curve and calibration files named in the registry and writes problems to the
 * trace and the event log. ToneCurveReader::Load reads both kinds through ReadKind, which checks
 * the flag, fetches the file name and hands the path to ReadWholeFile; a missing name or
 * unreadable file goes to ReportError. ReportError and LogHalftoneRetry both flatten their text to
 * one line before it reaches the event log.
 */
#include "printdata/bandfeeder/tone_reports.h"

#include <cstdio>
#include <fstream>

#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace zel::bandfeeder {
namespace {

// The checks use >=, so the longest accepted path is 259 bytes of UTF-8, the longest error text
// 255 and the longest retry text 1023.
constexpr std::size_t kPathLimit = 260;
constexpr std::size_t kErrorTextLimit = 256;
constexpr std::size_t kEventTextLimit = 1024;

std::optional<std::u16string> RegText(const std::string& key, const char16_t* name) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, ToUtf16(key), name, &v) != RegResult::Ok) return std::nullopt;
  return v.AsString();
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  // Filled apart from the caller's vector, so *out is unchanged on failure. An empty file succeeds
  // with an empty vector, and a file that yields fewer bytes than its measured size fails.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  *out = std::move(bytes);
  return true;
}

std::vector<std::uint8_t> ToneCurveReader::ReadKind(const std::string& key, int kind) {
  RegValue flag;
  if (RegGetValue(RegHive::LocalMachine, ToUtf16(key), u"Flag", &flag) != RegResult::Ok) return {};
  const auto bits = flag.AsDWord();
  // Kind 1 goes with bit 0, TonFN and error 101; the other kind with bit 1, CalFN and error 1. A
  // missing flag or a clear bit means the data is not wanted, so nothing is reported.
  if (!bits || !(*bits & (kind == 1 ? 1u : 2u))) return {};
  const int error = kind == 1 ? 101 : 1;
  const auto name = RegText(key, kind == 1 ? u"TonFN" : u"CalFN");
  if (!name) {
    ReportError(error);
    return {};
  }
  const std::string path = ToUtf8(*name);
  // A path that is too long gives no data and, unlike a missing name or file, no report.
  if (path.size() >= kPathLimit) return {};
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    ReportError(error);
    return {};
  }
  return bytes;
}

void ToneCurveReader::Load(const char* key_path) {
  if (loaded_) return;
  // Set before any reading, so a null key or a failed read is not tried again. Loaded() therefore
  // says that Load has run, not that there is data.
  loaded_ = true;
  if (!key_path) return;
  tone_ = ReadKind(key_path, 1);
  calibration_ = ReadKind(key_path, 2);
}

void ReportError(int number) {
  char name[16];
  // Padded to four digits: 1 gives E0001 and 101 gives E0101.
  std::snprintf(name, sizeof name, "E%04d", number);
  const auto text = RegText(kErrorTextKey, ToUtf16(name).c_str());
  if (!text) return;
  const std::string line = ToUtf8(*text);
  if (line.size() >= kErrorTextLimit) return;
  TraceFormatA(512, "[ZEL] BandFeeder error %d: %s\n", number, line.c_str());
  // The trace line above keeps the text's own line breaks; only this copy for the event log has
  // them replaced.
  std::string entry = line;
  for (char& c : entry) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  ReportEvent(kEventSource, EventType::Warning, 0, static_cast<unsigned>(number), entry);
}

bool LogHalftoneRetry(unsigned event_id, const HalftoneSetting& d, const HalftoneSetting& r,
                      const std::string& resource_name) {
  char text[kEventTextLimit];
  int n;
  // Event 13 names no settings, so both setting arguments are ignored for it.
  if (event_id == 13) {
    n = std::snprintf(text, sizeof text, "\nID:%d\nHalftone Initialization Failure", static_cast<int>(event_id));
  } else {
    n = std::snprintf(text, sizeof text,
                      "\nID:%d\n[Driver Setting] Color:%d, Intent1:%d, Intent2:%d, Media:%d, Resolution:%d,%d\n"
                      "[Retry Setting] Color:%d, Intent1:%d, Intent2:%d, Media:%d, Resolution:%d,%d",
                      static_cast<int>(event_id), d.color, d.intent1, d.intent2, d.media, d.resolution_x,
                      d.resolution_y, r.color, r.intent1, r.intent2, r.media, r.resolution_x, r.resolution_y);
  }
  // snprintf returns the length the full text needs, so 1024 or more means it was cut. The
  // resource name is added later and does not count towards this limit.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
  // The entry's three insertion texts; the log keeps one entry per line.
  std::string entry = std::string("Halftone; ") + resource_name + ";" + text;
  for (char& c : entry) {
    if (c == '\n') c = ' ';
  }
  // The entry is logged under one fixed number whatever event_id is; the text alone tells 11, 12
  // and 13 apart.
  ReportEvent(kEventSource, EventType::Warning, 0, kHalftoneEventId, entry);
  return true;
}

}  // namespace zel::bandfeeder
