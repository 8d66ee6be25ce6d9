/*
 * Loads the bitmap of a stamp, shrinks it to a thumbnail, keeps that in a cache file and tints it
 * for display. PrepareStampPicture drives it: LoadStampPicture takes the thumbnail from ReadCache
 * or, failing that, loads the bitmap and calls MakeThumbnail, which also writes the cache; then
 * AdjustStampPicture applies colour and density. The session owns two blocks of stampSize bytes:
 * stampSource keeps the unchanged thumbnail, and stampPicture is the copy that gets adjusted.
 * While loading, stampPicture also holds the full bitmap for a time, so loading must finish before
 * adjusting.
 */
#include "driver/ui/draw/stamp_picture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/wat.h"
#include "driver/support/nv_res.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/atomic_file.h"
#include "platform/global_memory.h"
#include "platform/private_profile.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/painting.h"

namespace ui = zel::ui;
namespace fs = std::filesystem;
using zel::drv::ReadField;
using zel::drv::WriteField;

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::uint16_t kBm = 0x4D42;
constexpr std::size_t kInfoHeader = 40;
// The record's facts of the bitmap file its cache was made from: size,
// DOS date and DOS time, in the record's unused bytes 428 to 435.
constexpr std::size_t kStoredSize = 428, kStoredDate = 432, kStoredTime = 434;

// Gives the session only when the settings exist too, so a caller that got one may use
// group->settings without a further test. The resources are not covered and need their own check.
CSheetSession* Session(CComGroup* g) { return g && g->session && g->settings ? g->session : nullptr; }

// A negative number in the settings counts as stamp 0. The settings are used unchecked, so Session
// must have succeeded before.
std::uint32_t StampIndex(CComGroup* g) {
  const std::int32_t i = g->settings->Get904();
  return i < 0 ? 0u : static_cast<std::uint32_t>(i);
}

// Clearing the pointer makes a second call harmless and lets a null picture stand for "none
// loaded".
void FreeBlock(void** block) {
  if (*block) zel::GlobalFreeBlock(*block);
  *block = nullptr;
}

std::u16string U16(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Both kinds of slash count. npos is the largest value, so std::max would pick it if one kind were
// absent; hence the two tests before it.
std::size_t LastSeparator(const std::u16string& p) {
  const std::size_t a = p.rfind(u'\\'), b = p.rfind(u'/');
  if (a == std::u16string::npos) return b;
  if (b == std::u16string::npos) return a;
  return std::max(a, b);
}

// The folder of a path with its separator, empty without one.
std::u16string FolderOf(const std::u16string& p) {
  const std::size_t at = LastSeparator(p);
  return at == std::u16string::npos ? std::u16string() : p.substr(0, at + 1);
}

// A dot counts only behind the last separator: "mark.bmp" becomes "mark.SWB", but "v1.2/mark"
// becomes "v1.2/mark.SWB".
std::u16string WithSwbExtension(const std::u16string& name) {
  const std::size_t sep = LastSeparator(name);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return name + u".SWB";
  return name.substr(0, dot + 1) + u"SWB";
}

// Only the folder of the stored cache path is used; the name comes from file_name. With
// "s/old.SWB" stored, "logo.bmp" gives "s/logo.SWB". An empty result means that the settings gave
// no path.
std::u16string CachePathOf(CComGroup* g, std::uint32_t index, const std::u16string& file_name) {
  char16_t swb[wat::kPathChars] = {};
  if (!g->settings->CWat::GetSwbPath(index, swb, wat::kPathChars)) return {};
  return WithSwbExtension(FolderOf(swb) + file_name);
}

// The file's last write as DOS date and time (local time).
bool DosTime(const fs::path& file, std::uint16_t* date, std::uint16_t* time) {
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  if (ec) return false;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local{};
  if (!localtime_r(&t, &local)) return false;
  // Seven bits hold the year, so it is kept within 1980 to 2107. 15 March 2024, 10:30:20 gives the
  // date 44 << 9 | 3 << 5 | 15 = 22639 and the time 10 << 11 | 30 << 5 | 10 = 21450; seconds count
  // in steps of two.
  const int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  *date = static_cast<std::uint16_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  *time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return true;
}

// Puts a block in place of stampPicture.
bool SetPicture(CSheetSession* s, const std::uint8_t* data, std::size_t bytes) {
  // The new block is filled before the old one is freed. A failed allocation therefore keeps the
  // old picture, and MakeThumbnail can go on reading the old block up to this call. Pointers into
  // the old block are dead after success.
  void* block = zel::GlobalAllocZeroed(bytes);
  if (!block) return false;
  std::memcpy(block, data, bytes);
  FreeBlock(&s->stampPicture);
  s->stampPicture = block;
  return true;
}

// The first 18 bytes are judged before the rest is read, and the order decides the result: a huge
// file that is no bitmap gives kNotABitmap, so that the message about size appears only for files
// that begin like a bitmap.
short LoadFromFile(CSheetSession* s, const std::u16string& path) {
  const fs::path file = zel::PathFromU16(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) return stamp::kCannotOpen;
  std::uint8_t head[kFileHeader + kInfoHeader] = {};
  in.read(reinterpret_cast<char*>(head), kFileHeader);
  if (in.gcount() != static_cast<std::streamsize>(kFileHeader)) return stamp::kCannotOpen;
  if (ReadField<std::uint16_t>(head) != kBm) return stamp::kNotABitmap;
  in.read(reinterpret_cast<char*>(head + kFileHeader), 4);
  if (in.gcount() != 4) return stamp::kNotABitmap;
  const std::uint32_t header_size = ReadField<std::uint32_t>(head, kFileHeader);
  if (header_size != 12 && header_size != 40 && header_size != 108) return stamp::kNotABitmap;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return stamp::kReadError;
  // Tested before the whole file is read into memory.
  if (size > stamp::kMaxFileBytes) return stamp::kTooLarge;
  std::string bytes;
  if (!zel::ReadWholeFile(file, &bytes)) return stamp::kReadError;
  std::vector<std::uint8_t> packed;
  const short r = stamp::PackBitmap(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &packed);
  if (r != stamp::kLoaded) return r;
  return SetPicture(s, packed.data(), packed.size()) ? stamp::kLoaded : stamp::kNoMemory;
}

// The resource has to hold a complete bitmap file image, file header included, because PackBitmap
// looks for it. Name and type are numbers passed as pointers; such numbers have 16 bits, hence the
// limit of 0xFFFF.
short LoadFromResource(CComGroup* g, std::uint32_t index) {
  CNVCommonRes* common = g->resources ? g->resources->CommonResource() : nullptr;
  std::span<const std::uint8_t> bytes;
  const auto name = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(stamp::kResourceFirst + index));
  const auto type = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(stamp::kResourceType));
  if (!common || !common->Module() || stamp::kResourceFirst + index > 0xFFFF ||
      !ui::FindResourceBytes(common->Module(), name, type, &bytes))
    return stamp::kNoResource;
  std::vector<std::uint8_t> packed;
  const short r = stamp::PackBitmap(bytes.data(), bytes.size(), &packed);
  if (r != stamp::kLoaded) return r;
  return SetPicture(g->session, packed.data(), packed.size()) ? stamp::kLoaded : stamp::kNoMemory;
}

}  // namespace

void ShowBmpTooLarge(CComGroup* group) {
  if (!group || !group->resources) return;
  char16_t text[260] = {}, caption[260] = {};
  group->resources->LoadLanguageString(stamp::kTooLargeText, text, 260);
  group->resources->LoadLanguageString(stamp::kErrorCaption, caption, 260);
  group->MessageBox(text, caption, ui::MB_OK);
}

// Answers 1 only when the cache file of a built-in stamp could be opened, and leaves it open in
// the caller's stream. The contents are not looked at here; ReadCache does that.
int OpenCachedStamp(CComGroup* group, std::uint32_t index, std::ifstream* file) {
  if (!Session(group) || !file || !group->resources) return 0;
  char16_t name[260] = {};
  if (group->resources->LoadLanguageString(stamp::kBuiltInFileNames + index, name, 260) <= 0) return 0;
  const std::u16string path = CachePathOf(group, index, name);
  if (path.empty()) return 0;
  file->open(zel::PathFromU16(path), std::ios::binary);
  return file->is_open() ? 1 : 0;
}

// Returns the size of the block now in stampPicture, or 0 when the thumbnail has to be made from
// the bitmap. Zero is thus a normal answer, and stampPicture is then unchanged.
std::uint32_t ReadCache(CComGroup* group, std::uint32_t index, const char16_t* path) {
  CSheetSession* s = Session(group);
  if (!s) return 0;
  CData& d = *group->settings;
  std::uint32_t count = 0;
  const fs::path bitmap = zel::PathFromU16(U16(path));
  std::error_code ec;
  // The cache is compared with its bitmap only if that file exists. With an empty path or a
  // missing file the cache is taken on its own merits.
  if (d.CWat::GetCount(&count) && index < count && path && path[0] && fs::is_regular_file(bitmap, ec)) {
    const std::uintmax_t size = fs::file_size(bitmap, ec);
    std::uint16_t date = 0, time = 0;
    if (ec || !DosTime(bitmap, &date, &time)) return 0;
    std::vector<std::uint8_t> record(wat::kRecord);
    if (!d.CWat::GetRecord(index, record.data(), wat::kRecord)) return 0;
    const auto size32 = static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, 0xFFFFFFFFu));
    // One differing fact is enough to drop the cache. If a bitmap grows from 5000 to 5200 bytes,
    // this call stores 5200 and returns 0, the caller makes a new thumbnail, and the next call
    // finds the facts equal.
    if (ReadField<std::uint32_t>(record.data(), kStoredSize) != size32 ||
        ReadField<std::uint16_t>(record.data(), kStoredDate) != date ||
        ReadField<std::uint16_t>(record.data(), kStoredTime) != time) {
      WriteField<std::uint32_t>(record.data(), kStoredSize, size32);
      WriteField<std::uint16_t>(record.data(), kStoredDate, date);
      WriteField<std::uint16_t>(record.data(), kStoredTime, time);
      // Kept in the record files, so that the next sheet finds the cache
      // it is about to get current.
      if (d.CWat::SetRecord(index, record.data(), wat::kRecord)) d.CWat::Save();
      return 0;
    }
  }
  char16_t swb[wat::kPathChars] = {};
  if (!d.CWat::GetSwbPath(index, swb, wat::kPathChars) || !swb[0]) return 0;
  const fs::path cache = zel::PathFromU16(swb);
  const std::uintmax_t cache_size = fs::file_size(cache, ec);
  // At most 14 + 1024 + 16384 + 552 = 17974 bytes are read, so a wrong file under this name costs
  // little memory. The second comparison of sizes below catches a file that changed in between.
  if (ec || cache_size <= kFileHeader || cache_size > stamp::kMaxCacheBytes) return 0;
  std::string bytes;
  if (!zel::ReadWholeFile(cache, &bytes) || bytes.size() != cache_size) return 0;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Only a thumbnail as MakeThumbnail writes it is taken.
  if (!stamp::CheckCacheImage(b, bytes.size())) return 0;
  const std::uint8_t* dib = b + kFileHeader;
  const std::size_t dib_bytes = bytes.size() - kFileHeader;
  // The block goes in without its file header, and the size returned leaves it out as well. That
  // matches MakeThumbnail, so LoadStampPicture can treat both results alike.
  if (!SetPicture(s, dib, dib_bytes)) return 0;
  return static_cast<std::uint32_t>(dib_bytes);
}

// Saves stampPicture under the bitmap's name. The size must not exceed that block, since so many
// bytes are copied from it. The folder belongs to the stamp selected in the settings, not to an
// index passed in; PrepareStampPicture loads just that stamp. The result is 1 in every case, so it
// says nothing about success.
int WriteCache(CComGroup* group, std::uint32_t size, const char16_t* path) {
  CSheetSession* s = Session(group);
  if (!s || !s->stampPicture || !path) return 1;
  const std::u16string p = path;
  const std::size_t sep = LastSeparator(p);
  const std::u16string cache = CachePathOf(group, StampIndex(group), sep == std::u16string::npos ? p : p.substr(sep + 1));
  if (cache.empty()) return 1;
  std::string bytes(kFileHeader, '\0');
  WriteField<std::uint16_t>(bytes.data(), 0, kBm);
  // This total and the 14 at offset 10 are what CheckCacheImage compares, so writer and check have
  // to change together. The 14 marks the start of the DIB header, not of the bits.
  WriteField<std::uint32_t>(bytes.data(), 2, size + static_cast<std::uint32_t>(kFileHeader));
  WriteField<std::uint32_t>(bytes.data(), 10, static_cast<std::uint32_t>(kFileHeader));
  bytes.append(static_cast<const char*>(s->stampPicture), size);
  // A cache that cannot be written is made again next time.
  zel::WriteFileAtomic(zel::PathFromU16(cache), bytes, false);
  return 1;
}

// Draws the full bitmap in stampPicture scaled into a screen bitmap, reads that back with 1 or 8
// bits per pixel and puts the result in place of stampPicture. Returns the size of the new block;
// on 0 the full bitmap is still there and the caller has to free it.
std::uint32_t MakeThumbnail(CComGroup* group, int bits, const char16_t* path, std::uint32_t) {
  CSheetSession* s = Session(group);
  if (!s || !s->stampPicture || (bits != 1 && bits != 8)) return 0;
  const auto* source = static_cast<const std::uint8_t*>(s->stampPicture);
  const std::size_t source_bytes = zel::GlobalBlockSize(source);
  ui::DibFormat f;
  if (!stamp::ValidPackedDib(source, source_bytes, &f)) return 0;
  const std::size_t source_head = ReadField<std::uint32_t>(source) + ColorTableBytes(reinterpret_cast<const ui::BITMAPINFOHEADER*>(source));
  const int w = f.width, h = f.height;
  // The longer side becomes 128 and the other follows in proportion: 400 x 100 gives 128 x 32.
  // Small pictures are enlarged the same way. A very flat one, such as 1000 x 2, would come to 0
  // and is held at 1.
  int tw = stamp::kThumbnailSide, th = stamp::kThumbnailSide;
  if (h < w)
    th = std::max(1, h * stamp::kThumbnailSide / w);
  else
    tw = std::max(1, w * stamp::kThumbnailSide / h);

  const std::size_t colours = std::size_t{1} << bits;
  const std::size_t head_bytes = kInfoHeader + colours * 4;
  std::vector<std::uint8_t> head(head_bytes, 0);
  auto* info = reinterpret_cast<ui::BITMAPINFO*>(head.data());
  ui::BITMAPINFOHEADER& bh = info->bmiHeader;
  bh.biSize = kInfoHeader;
  bh.biWidth = tw;
  bh.biHeight = th;
  bh.biPlanes = 1;
  bh.biBitCount = static_cast<std::uint16_t>(bits);
  bh.biCompression = ui::BI_RGB;
  bh.biClrUsed = static_cast<std::uint32_t>(colours);

  ui::HDC screen = ui::GetDC(group->hwnd);
  // No bits are handed over, so this only fixes the size; the pixels come from StretchDIBits
  // below.
  ui::HBITMAP bitmap = ui::CreateDIBitmap(screen, &bh, 0, nullptr, 0, nullptr, 0, ui::DIB_RGB_COLORS);
  std::uint32_t result = 0;
  // Without a buffer for bits this call only completes the header, which is then copied to the
  // front of the block.
  if (bitmap && ui::GetDIBits(screen, bitmap, 0, static_cast<ui::UINT>(th), nullptr, 0, info, head_bytes,
                              ui::DIB_RGB_COLORS)) {
    ui::HDC memory = ui::CreateCompatibleDC(screen);
    ui::HGDIOBJ old = ui::SelectObject(memory, bitmap);
    ui::SetStretchBltMode(memory, ui::COLORONCOLOR);
    const int drawn = ui::StretchDIBits(memory, 0, 0, tw, th, 0, 0, w, h, source + source_head,
                                        source_bytes - source_head, reinterpret_cast<const ui::BITMAPINFO*>(source),
                                        source_head, ui::DIB_RGB_COLORS, ui::SRCCOPY);
    // GetDIBits and DeleteObject need the bitmap out of any device context, so it is deselected
    // first.
    ui::SelectObject(memory, old);
    ui::DeleteDC(memory);
    // There is one byte per pixel even for 1 bit. After the 40 bytes of header, 512 of the spare
    // bytes are left for rows padded to 4 bytes: at 125 x 128 the rows need 128 * 128 = 16384
    // bytes, and 125 * 128 + 512 = 16512 are there. CheckCacheImage uses the same sum.
    const std::size_t block_bytes = colours * 4 + std::size_t(tw) * th + stamp::kThumbnailSpare;
    std::vector<std::uint8_t> block(block_bytes, 0);
    std::memcpy(block.data(), head.data(), head_bytes);
    auto* out_info = reinterpret_cast<ui::BITMAPINFO*>(block.data());
    // SetPicture stands last because it frees the block that source points into, and only a
    // thumbnail with all its rows may replace it.
    if (drawn > 0 && ui::GetDIBits(screen, bitmap, 0, static_cast<ui::UINT>(th), block.data() + head_bytes,
                                   block_bytes - head_bytes, out_info, head_bytes, ui::DIB_RGB_COLORS) == th &&
        SetPicture(s, block.data(), block_bytes))
      result = static_cast<std::uint32_t>(block_bytes);
  }
  if (bitmap) ui::DeleteObject(bitmap);
  ui::ReleaseDC(group->hwnd, screen);
  // WriteCache reads stampPicture, which holds the thumbnail only once SetPicture has succeeded.
  if (result) WriteCache(group, result, path);
  return result;
}

void AdjustStampPicture(CComGroup* group) {
  CSheetSession* s = Session(group);
  if (!s || !s->stampPicture || !s->stampSource || s->stampSize < kInfoHeader) return;
  // Each call starts again from the unchanged thumbnail, so that repeated calls do not lighten the
  // picture further and further. Both blocks have stampSize bytes, as LoadStampPicture made them.
  std::memcpy(s->stampPicture, s->stampSource, s->stampSize);
  auto* p = static_cast<std::uint8_t*>(s->stampPicture);
  CData& d = *group->settings;
  const std::uint32_t index = StampIndex(group);
  const std::uint32_t header = ReadField<std::uint32_t>(p);
  if (header != kInfoHeader && header != 108) return;
  const std::uint16_t bits = ReadField<std::uint16_t>(p, 14);
  const std::uint32_t used = ReadField<std::uint32_t>(p, 32);
  // A count of 0 means a full table, 256 entries at 8 bits. Above 8 bits there are none, and the
  // colour steps below change nothing.
  const std::size_t entries = bits <= 8 ? (used ? used : std::size_t{1} << bits) : 0;
  // Keeps every write to the table inside the block. The plain copy made above stays as the
  // picture.
  if (std::uint64_t{header} + entries * 4 > s->stampSize) return;
  std::uint8_t* table = p + header;
  auto sum = [&](std::size_t e) { return table[4 * e] + table[4 * e + 1] + table[4 * e + 2]; };
  if (bits == 1 && entries >= 2) {
    std::uint32_t colour = 0;
    if (d.Get340() != 1 || !d.CWat::GetColor(index, &colour, 4)) colour = 0;
    // Entry 0 is the one rewritten in both cases. If it is the lighter of the two, it becomes pure
    // white; if it is the darker, or both are equal, it takes the colour, which is black unless
    // the settings supply one.
    if (sum(1) < sum(0)) {
      table[0] = table[1] = table[2] = 255;
    } else {
      table[0] = static_cast<std::uint8_t>(colour);
      table[1] = static_cast<std::uint8_t>(colour >> 8);
      table[2] = static_cast<std::uint8_t>(colour >> 16);
    }
  }
  // The stamp's density (its record's watermark value, copied to the
  // settings with the stamp) lightens every colour; displays of fewer than
  // 5 bits per pixel show the colours as they are.
  std::int32_t density = 100;
  if (!d.CWat::GetExtraValue(index, &density)) density = 100;
  ui::HDC screen = ui::GetDC(group->hwnd);
  if (ui::GetDeviceCaps(screen, ui::BITSPIXEL) < 5) density = 100;
  ui::ReleaseDC(group->hwnd, screen);
  // Within 0 to 100 the formula below cannot leave the range of a byte.
  density = std::clamp(density, 0, 100);
  // The distance to white is scaled: at density 40 a value of 100 becomes 255 - 155 * 40 / 100 =
  // 193. Density 0 turns everything white, and 255 stays 255 at any density.
  if (density != 100)
    for (std::size_t e = 0; e < entries; ++e)
      for (int c = 0; c < 3; ++c)
        table[4 * e + c] = static_cast<std::uint8_t>(255 - (255 - table[4 * e + c]) * density / 100);
  // Stores the width as a percentage of the height: 128 x 32 gives 400. The height may be negative
  // in a DIB whose rows run from the top, hence the absolute value; zero leaves the setting alone.
  const std::int32_t width = ReadField<std::int32_t>(p, 4), height = ReadField<std::int32_t>(p, 8);
  if (height != 0) d.Set936(static_cast<std::int32_t>(std::int64_t{width} * 100 / std::abs(std::int64_t{height})));
}

// On success stampSource holds the thumbnail and stampPicture is a zeroed block of equal size,
// which AdjustStampPicture has to fill before it is shown. Once there is a session, every failure
// leaves stampPicture null, and PrepareStampPicture relies on that.
short LoadStampPicture(CComGroup* group, const char16_t* path, std::uint32_t, std::uint32_t index) {
  CSheetSession* s = Session(group);
  if (!s) return stamp::kCannotOpen;
  CData& d = *group->settings;
  const std::u16string file = U16(path);
  std::uint32_t builtin = 0;
  if (!d.CWat::GetSystemCount(&builtin)) builtin = 0;
  bool cached = false;
  // A built-in stamp may do without a bitmap file at this point. Any other stamp needs one that
  // opens, even if its cache is good.
  if (index < builtin) {
    std::ifstream cache;
    cached = OpenCachedStamp(group, index, &cache) == 1;
  } else if (!std::ifstream(zel::PathFromU16(file), std::ios::binary)) {
    FreeBlock(&s->stampPicture);
    return stamp::kCannotOpen;
  }
  std::uint32_t kind = 0;
  if (!d.CWat::GetKind(index, &kind)) kind = 0;
  if (index < builtin && kind == 3) d.CWat::CreateBitmap(index);

  std::uint32_t size = 0;
  // Kinds 2 and 3 use the cache only if it was opened above, so outside the built-in stamps they
  // are made anew each time. Other kinds leave the decision to ReadCache.
  if (cached || (kind != 2 && kind != 3)) size = ReadCache(group, index, path);
  if (size == 0) {
    // No usable cache: the picture is made from the stamp's bitmap.
    const short r = kind == 2 ? LoadFromResource(group, index) : LoadFromFile(s, file);
    if (r != stamp::kLoaded) {
      FreeBlock(&s->stampPicture);
      return r;
    }
    std::uint32_t kind0 = 0;
    std::vector<std::uint8_t> record(wat::kRecord);
    if (d.CWat::GetRecord(index, record.data(), wat::kRecord)) kind0 = ReadField<std::uint32_t>(record.data());
    // Only kind 1 with a first record field other than 1 keeps 8 bits. The rest get 1 bit, the
    // form that AdjustStampPicture can recolour.
    const int bits = kind == 1 && kind0 != 1 ? 8 : 1;
    size = MakeThumbnail(group, bits, path, wat::kPathChars);
    // Whatever stopped the thumbnail is reported as kNoMemory. The full bitmap is still in
    // stampPicture and must not pass for a thumbnail.
    if (size == 0) {
      FreeBlock(&s->stampPicture);
      return stamp::kNoMemory;
    }
  }
  // The thumbnail changes owner without a copy: the old source is freed, stampSource takes the
  // block, and stampPicture gets a new one. Should that allocation fail, stampSource and stampSize
  // still fit each other.
  FreeBlock(&s->stampSource);
  s->stampSource = s->stampPicture;
  s->stampSize = size;
  s->stampPicture = zel::GlobalAllocZeroed(size);
  return s->stampPicture ? stamp::kLoaded : stamp::kNoMemory;
}

// The return value is 1 in every case. Only a file that is too large brings up a message; other
// failures show just in the null picture, which resets the watermark settings to their defaults.
int PrepareStampPicture(CComGroup* group) {
  CSheetSession* s = Session(group);
  if (!s) return 1;
  const std::uint32_t index = StampIndex(group);
  char16_t path[wat::kPathChars] = {};
  if (!group->settings->CWat::GetBitmapPath(index, path, wat::kPathChars)) path[0] = 0;
  if (LoadStampPicture(group, path, wat::kPathChars, index) == stamp::kTooLarge) ShowBmpTooLarge(group);
  if (s->stampPicture)
    AdjustStampPicture(group);
  else
    group->settings->ResetWatermarkDefaults();
  return 1;
}
