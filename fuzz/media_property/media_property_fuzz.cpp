// The media property file (papers, modes, data files and maintenance
// relations) read through CXMLAccess into the model, then asked every
// question its users ask about each paper, mode and maintenance the file
// names. Counts and lists agree, lists fill exactly the room they are
// given, file records stay within their fields.
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "common/media_property.h"
#include "common/xml_access.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;
constexpr std::size_t kMaxIds = 8;

// The attribute's number as the file's writer means it (the value as parsed:
// only its leading ASCII is read).
std::int32_t Int(const XmlNode& n, const char* name) {
  return static_cast<std::int32_t>(std::strtol(n.attribute(name).value(), nullptr, 0));
}

// Values the file names under the tag and attribute (and a few besides).
std::set<std::int32_t> Named(CXMLAccess& xml, const char16_t* tag, const char* attribute) {
  std::set<std::int32_t> ids{0, -1};
  if (auto list = xml.GetElementsByTagName(tag))
    for (const XmlNode& n : *list) {
      if (ids.size() >= kMaxIds) break;
      ids.insert(Int(n, attribute));
    }
  return ids;
}

void CheckFile(const MediaFileProperty& f) {
  FUZZ_CHECK(f.kind < 6);
  FUZZ_CHECK(f.option <= 3);
  FUZZ_CHECK(zel::U16Len(f.path, kMediaFilePathChars) < kMediaFilePathChars);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("MediaProperty.xml", data, size);
  const std::u16string path = zel::ToUtf16(file.string());

  CXMLAccess xml;
  if (!xml.LoadDocument(path)) {
    FUZZ_CHECK(!xml.GetElementsByTagName(u"media").has_value());
  }
  const std::set<std::int32_t> media = Named(xml, u"media", "sys_id");
  const std::set<std::int32_t> printer_ids = Named(xml, u"media", "id");
  const std::set<std::int32_t> modes = Named(xml, u"mode", "id");
  const std::set<std::int32_t> maintenances = Named(xml, u"adjustment", "id");
  const std::set<std::int32_t> widths = Named(xml, u"value", "width");

  // The operator side: file records without paths. Every one of them: an
  // element of the file table takes at least 7 bytes of the input.
  CMediaProperty model(kMediaSideOperator, path.c_str());
  MediaFileProperty f{};
  std::uint32_t files = 0;
  while (files <= size / 7 && model.GetFilePropertyByIndex(files, u"S1", f) == 0) {
    FUZZ_CHECK(f.file_index == files && f.path[0] == 0);
    CheckFile(f);
    ++files;
  }

  for (std::int32_t id : media) {
    MediaPropertyInfo info{};
    if (model.GetMediaProperty(id, info) != 0) continue;
    FUZZ_CHECK(info.media_id == id);

    std::uint32_t count = 0;
    FUZZ_CHECK(model.GetSupportQualityNum(id, count) == 0);
    std::vector<std::int32_t> qualities(count);
    FUZZ_CHECK(model.GetSupportQuality(id, count, qualities.data()) == 0);
    FUZZ_CHECK(model.GetSupportQuality(id, count + 1, qualities.data()) != 0);
    // The paper's own qualities and one mode it does not have (whose
    // queries all fail the same way).
    std::set<std::int32_t> asked(qualities.begin(), qualities.end());
    for (std::int32_t m : modes)
      if (asked.insert(m).second) break;
    for (std::int32_t q : asked) {
      for (std::int32_t kind = -1; kind <= 6; ++kind) {
        MediaFileProperty p{};
        p.file_index = 0xFFFFFFFFu;
        if (model.GetFileProperty(id, q, kind, u"S1", p) == 0 && p.file_index != 0xFFFFFFFFu) {
          FUZZ_CHECK(p.file_index < files && p.kind == static_cast<std::uint32_t>(kind));
          CheckFile(p);
        }
      }
      for (std::int32_t w : widths) {
        std::uint32_t heater = 0;
        model.GetHeaterMode(id, w, q, heater);
        std::int32_t value = 0;
        model.GetGenericMediaProperty(kMediaGenericMaxPaperRemain, &id, &q, &w, value);
      }
      for (std::int32_t type = kMediaGenericDG0; type <= kMediaGenericDutyThresholdC + 6; ++type) {
        std::int32_t value = 0;
        if (model.GetGenericMediaProperty(type, &id, &q, nullptr, value) == 0) FUZZ_CHECK(value >= 0 && value <= 0xFFFF);
      }
    }
    for (std::int32_t m : maintenances) {
      std::uint32_t n = 0;
      FUZZ_CHECK(model.GetInfluenceMediaNum(m, id, n) == 0);
      std::unique_ptr<std::int32_t[]> list(new std::int32_t[n + 1]);
      FUZZ_CHECK(model.GetInfluenceMedia(m, id, n, n ? list.get() : nullptr) == 0);
      FUZZ_CHECK(model.GetAdjustablePaperWidthNum(m, id, n) == 0);
      std::unique_ptr<std::int32_t[]> widths_out(new std::int32_t[n + 1]);
      FUZZ_CHECK(model.GetAdjustablePaperWidth(m, id, n, n ? widths_out.get() : nullptr) == 0);
      if (n > 0) FUZZ_CHECK(model.GetAdjustablePaperWidth(m, id, n - 1, widths_out.get()) != 0);
    }
    MaintenanceMediaProperty block{};
    FUZZ_CHECK(model.GetMaintenanceMediaProperty(id, block) == 0);
    FUZZ_CHECK(block[0] == model.Version());

    // Media ID to the printer's ID and back.
    std::uint64_t printer = 0;
    FUZZ_CHECK(model.ConvertMediaID(static_cast<std::uint32_t>(id), printer, false) == 0);
  }
  for (std::int32_t pid : printer_ids) {
    std::uint64_t out = 0;
    FUZZ_CHECK(model.ConvertMediaID(static_cast<std::uint32_t>(pid), out, true) == 0);
  }
  return 0;
}
