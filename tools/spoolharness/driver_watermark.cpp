/*
 * Looks up a watermark of the printer's driver by name and writes it into a job already built in
 * memory. FindDriverWatermark walks the driver's list and fills a PageWatermark; ApplyWatermark
 * then sets the layout bit in the job record and writes the same values into the head of each
 * memory page. The job record and pages must exist before ApplyWatermark runs, because it edits
 * them in place and adds none.
 */
#include "tools/spoolharness/driver_watermark.h"

#include <cstring>

#include "driver/settings/wat.h"
#include "platform/text.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"

namespace zel::spoolharness {

namespace {

// Page settings of the watermark.
constexpr std::size_t kHas = 100, kId = 104, kKind = 106, kFlags = 108, kBitmap = 112, kTint = 636,
                      kDensity = 640, kAnchor = 644, kSize = 646;
constexpr std::uint16_t kTintBlack = 0x4;
constexpr std::uint16_t kLayoutWatermark = 0x100;

// A value that would not fit wholly inside the buffer is dropped silently, so a short record keeps
// its bytes and its size.
template <typename T>
void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  if (at + sizeof v <= b.size()) std::memcpy(b.data() + at, &v, sizeof v);
}

// The page's anchor for the list's position code: the eight edges and
// corners; the centre for any other (the user's own place included).
std::uint16_t AnchorOf(std::int32_t position) {
  switch (position) {
    case 1: return 1;  // top left
    case 2: return 5;  // top
    case 3: return 2;  // top right
    case 4: return 6;  // left
    case 5: return 7;  // right
    case 6: return 3;  // bottom left
    case 7: return 8;  // bottom
    case 8: return 4;  // bottom right
    default: return 0;
  }
}

}  // namespace

bool FindDriverWatermark(const std::u16string& printer, const std::u16string& model, spooler::PrinterHandle handle,
                         const std::u16string& name, PageWatermark* out, std::string* error) {
  CWat list;
  std::uint32_t count = 0;
  if (list.Init(printer.c_str(), model.c_str(), handle) != 1 || list.GetCount(&count) != 1) {
    *error = "the printer's driver has no watermark list";
    return false;
  }
  // The index becomes the 16-bit signed id of the page, so the search ends at 32766 however long
  // the list is.
  for (std::uint32_t i = 0; i < count && i < 0x7FFF; ++i) {
    char16_t listed[wat::kNameChars + 1] = {};
    // An entry whose name cannot be read is passed over. Of entries with equal names the first one
    // decides, even when its other values then fail to read.
    if (list.GetName(i, listed, wat::kNameChars + 1) != 1 || name != listed) continue;
    char16_t bitmap[wat::kPathChars] = {};
    std::int32_t size = 0, position = 0;
    std::uint32_t colour = 0;
    if (list.GetBitmapPath(i, bitmap, wat::kPathChars) != 1 || bitmap[0] == 0 || list.GetSize(i, &size) != 1 ||
        list.GetPosition(i, &position) != 1 || list.GetColor(i, &colour, sizeof colour) != 1) {
      *error = "the watermark " + ToUtf8(name) + " has no bitmap";
      return false;
    }
    // *out is written only after every value has been read, so a failed search leaves it as it
    // was.
    out->id = static_cast<std::int16_t>(i);
    out->bitmap = bitmap;
    out->rgb = colour & 0xFFFFFF;  // blue, green, red bytes
    out->size = static_cast<std::int16_t>(size);
    out->anchor = AnchorOf(position);
    return true;
  }
  *error = "the printer's driver has no watermark " + ToUtf8(name);
  return false;
}

void ApplyWatermark(const PageWatermark& w, JobDescription* job) {
  auto& r = job->record;
  std::uint16_t layout = 0;
  // The other layout bits are kept: a two-up job with 0x8 ends with 0x108.
  if (jc::jr::kLayoutFlags + 2 <= r.size()) std::memcpy(&layout, r.data() + jc::jr::kLayoutFlags, 2);
  Put<std::uint16_t>(r, jc::jr::kLayoutFlags, static_cast<std::uint16_t>(layout | kLayoutWatermark));
  for (RenderPage& page : job->pages) {
    auto& m = page.memory;
    // Pages given as files have no memory and are left alone. The path copy below does not go
    // through Put, so this check is its only bound.
    if (m.size() < jc::kPageHeadSize) continue;
    Put<std::uint32_t>(m, kHas, 1);
    Put<std::int16_t>(m, kId, w.id);
    Put<std::int16_t>(m, kKind, 0);
    Put<std::uint16_t>(m, kFlags, kTintBlack);
    // Cut to one character less than the field and then filled up with zeros, so the path always
    // ends in a null and no older text stays behind it.
    std::u16string path = w.bitmap.substr(0, wat::kPathChars - 1);
    path.resize(wat::kPathChars, u'\0');
    std::memcpy(m.data() + kBitmap, path.data(), 2 * wat::kPathChars);
    Put<std::uint32_t>(m, kTint, w.rgb);
    Put<std::int16_t>(m, kDensity, 100);
    Put<std::uint16_t>(m, kAnchor, w.anchor);
    Put<std::int16_t>(m, kSize, w.size);
  }
}

}  // namespace zel::spoolharness
