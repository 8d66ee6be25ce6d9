// The region of an image's opaque pixels, the memory stream and its
// resource source, colour settings, the memory DC and the file finder.
#include <gtest/gtest.h>

#include <cstring>

#include "maintenance/uikit/ctrl_color.h"
#include "maintenance/uikit/dib.h"
#include "maintenance/uikit/mem_dc.h"
#include "maintenance/uikit/memory_stream.h"
#include "maintenance/uikit/nvf_file_find.h"
#include "maintenance/uikit/tests/image_fixture.h"
#include "maintenance/uikit/tests/uikit_fixture.h"
#include "platform/resource_bundle.h"
#include "platform/ui/resources/resources.h"

namespace zel::uikit::test {
namespace {

// The region is checked in three ways: against a union built run by run, against the exact list of
// rectangles, and point by point. Equality alone would pass a region cut into single pixels, so
// the list also pins down that a run of opaque pixels becomes one rectangle.
TEST(RegionFromDib, RunsOfOpaquePixelsEqualTheUnionOfOnePixelRows) {
  // 6 x 4, '#' opaque, '.' black (transparent).
  const char* shape[] = {
      "##..##",
      ".####.",
      "......",
      "#.#.##",
  };
  // A '#' becomes a non-black colour and a '.' becomes 0, the colour handed to CreateRegionFromDib
  // as transparent. The callback's y counts from the top, as shape[0] is the top row.
  const Dib dib = MakeDib(6, 4, [&](int x, int y) { return shape[y][x] == '#' ? 0x20A040u : 0u; });
  ui::HRGN rgn = CreateRegionFromDib(dib, ui::RGB(0, 0, 0));
  ASSERT_NE(rgn, nullptr);
  // The same region made the slow way, one rectangle at a time.
  ui::HRGN slow = ui::CreateRectRgn(0, 0, 0, 0);
  // The inner loop has no step of its own: x moves by one over a transparent pixel and jumps to
  // the run's end otherwise. In row 0 the run at x = 0 ends at 2 and gives (0,0,2,1), then x = 4
  // ends at 6 and gives (4,0,6,1).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6;) {
      if (shape[y][x] != '#') {
        ++x;
        continue;
      }
      int end = x;
      while (end < 6 && shape[y][end] == '#') ++end;
      ui::HRGN one = ui::CreateRectRgn(x, y, end, y + 1);
      ui::CombineRgn(slow, slow, one, ui::RGN_OR);
      // CombineRgn has put the result into slow, so the one-run region is no longer needed.
      // Without this call each run would leave a region handle behind.
      ui::DeleteObject(one);
      x = end;
    }
  EXPECT_TRUE(ui::EqualRgn(rgn, slow));
  // Rectangles are expected from top to bottom and, within a row, from left to right, with right
  // and bottom exclusive. Row 1, ".####.", gives the single entry {1,1,5,2}; the empty row 2 gives
  // none.
  const std::vector<ui::RECT> want = {{0, 0, 2, 1}, {4, 0, 6, 1}, {1, 1, 5, 2}, {0, 3, 1, 4}, {2, 3, 3, 4}, {4, 3, 6, 4}};
  // A wrong count ends the test here, because the loop below indexes both lists by the same i.
  ASSERT_EQ(rgn->data.rects().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ui::RECT& r = rgn->data.rects()[i];
    EXPECT_TRUE(r.left == want[i].left && r.top == want[i].top && r.right == want[i].right &&
                r.bottom == want[i].bottom)
        << i;
  }
  // The scan goes one pixel beyond the picture on each side, so a region that spills over its
  // edges is caught too.
  for (int y = -1; y <= 4; ++y)
    for (int x = -1; x <= 6; ++x) {
      // The range tests must come before the lookup: they keep shape from being read at -1, or at
      // row 4 or column 6.
      const bool inside = x >= 0 && x < 6 && y >= 0 && y < 4 && shape[y][x] == '#';
      EXPECT_EQ(ui::PtInRegion(rgn, x, y) != 0, inside) << x << "," << y;
    }
  ui::DeleteObject(slow);
  ui::DeleteObject(rgn);
  // An 8-bit picture compares its table colours.
  Dib grey;
  grey.Create(3, 1, 8);
  // Index 0 is black in the grey table, so pixel 1 drops out of the region. Pixel 0 is left as
  // Create made it and must be inside, so the check relies on a new 8-bit picture not starting out
  // black.
  grey.GetRow(0)[1] = 0;
  ui::HRGN g = CreateRegionFromDib(grey, ui::RGB(0, 0, 0));
  EXPECT_TRUE(ui::PtInRegion(g, 0, 0));
  EXPECT_FALSE(ui::PtInRegion(g, 1, 0));
  ui::DeleteObject(g);
}

using IO::Private::MemoryStream;

// The table is one continuous sequence on a single stream: a case starts from the position the
// previous one left, so the rows cannot be reordered or removed on their own. A refused seek must
// leave the position where it was.
TEST(MemoryStreamTest, SeeksWithinTheBlockOnly) {
  const char data[] = "0123456789";
  // The length is passed as 10 although the array has 11 bytes, which keeps the string's closing
  // zero out of the stream.
  MemoryStream* s = MemoryStream::Create(data, 10);
  ASSERT_NE(s, nullptr);
  struct Case {
    std::int64_t offset;
    ui::DWORD origin;
    HRESULT result;
    std::uint64_t position;  // after the call
  } cases[] = {
      {10, STREAM_SEEK_SET, S_OK, 10},  // exactly the end
      {11, STREAM_SEEK_SET, STG_E_INVALIDPOINTER, 10},
      {-1, STREAM_SEEK_SET, STG_E_INVALIDPOINTER, 10},
      {-4, STREAM_SEEK_CUR, S_OK, 6},
      {5, STREAM_SEEK_CUR, STG_E_INVALIDPOINTER, 6},
      {4, STREAM_SEEK_CUR, S_OK, 10},
      {0x1FFFFFFFAll, STREAM_SEEK_CUR, S_OK, 4},  // the low 32 bits: -6
      {0, STREAM_SEEK_END, S_OK, 10},
      {1, STREAM_SEEK_END, STG_E_INVALIDPOINTER, 10},
      {-10, STREAM_SEEK_END, S_OK, 0},
      {-11, STREAM_SEEK_END, STG_E_INVALIDPOINTER, 0},
      {0, 3, E_INVALIDARG, 0},
  };
  // Relative moves trace as 10 - 4 = 6, then 6 + 5 = 11 is refused and the position stays 6, then
  // 6 + 4 = 10. The offset 0x1FFFFFFFA counts by its low half 0xFFFFFFFA, which is -6 as a signed
  // number, so 10 becomes 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
    // 999 lies outside the possible positions 0 to 10, so a successful Seek that forgets to report
    // its position is noticed.
    std::uint64_t reported = 999;
    EXPECT_EQ(s->Seek(c.offset, c.origin, &reported), c.result);
    EXPECT_EQ(s->Position(), c.position);
    // After a failure the reported value is left unchecked; the table fixes only the result code
    // and the stream's own position.
    if (c.result == S_OK) {
      EXPECT_EQ(reported, c.position);
    }
  }
  // The stream starts with one reference, so a single Release brings the count to zero.
  EXPECT_EQ(s->Release(), 0u);
}

// Follows one stream from its first read to its end, then checks its description, the operations
// it refuses and the independence of a clone. The clone part relies on the reads above having
// moved the original off its start.
TEST(MemoryStreamTest, ReadsStatAndRefusedOperations) {
  const char data[] = "abcdef";
  MemoryStream* s = MemoryStream::Create(data, 6);
  ASSERT_NE(s, nullptr);
  char buf[8] = {};
  std::uint32_t n = 0;
  EXPECT_EQ(s->Read(buf, 4, &n), S_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // Eight bytes are asked for while two are left. A short read still answers S_OK, so a caller has
  // to look at n to learn how much arrived.
  EXPECT_EQ(s->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  // S_FALSE comes once nothing at all could be read, and n is then set to 0 and does not keep the
  // 2 of the previous call.
  EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
  EXPECT_EQ(n, 0u);

  STATSTG st;
  EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_FALSE(st.has_name);
  EXPECT_EQ(st.type, 3u);
  EXPECT_EQ(st.size, 6u);
  EXPECT_EQ(st.mode, 0x20u);
  EXPECT_EQ(st.locks_supported, 0u);
  EXPECT_EQ(st.state_bits, 0u);
  for (std::uint8_t b : st.clsid) EXPECT_EQ(b, 0);
  // The same structure is filled again, so has_name must change from false to true. With the
  // default flag a name is present but empty.
  EXPECT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_TRUE(st.has_name);
  EXPECT_TRUE(st.name.empty());

  // Refusals come in two kinds: changing the data or reverting is access denied, while copying,
  // committing and locking are not implemented. Callers can tell the two apart by the code.
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(1), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->Revert(), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->CopyTo(nullptr, 1, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(s->Commit(0), E_NOTIMPL);
  EXPECT_EQ(s->LockRegion(0, 1, 0), E_NOTIMPL);
  EXPECT_EQ(s->UnlockRegion(0, 1, 0), E_NOTIMPL);

  MemoryStream* clone = nullptr;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  // The original stands at its end, 6, but the clone begins at 0: the position is not carried
  // over.
  EXPECT_EQ(clone->Position(), 0u);
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  // The original is let go completely before the clone is read, so the bytes must outlive the
  // stream the clone was made from.
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(clone->Read(buf, 1, &n), S_OK);  // over the same block
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(clone->Release(), 0u);
}

// Checks that a stream over a resource has the length of that resource and no more. The second raw
// resource holds nines under a name that differs in the last letter, so a wrong lookup would show
// in the bytes.
TEST(MemoryStreamTest, ResourceStreamCoversExactlyTheStoredBytes) {
  ImageFolder f;
  ResourceBundleWriter w;
  const std::vector<std::uint8_t> blob = {1, 2, 3, 4, 5};
  const std::vector<std::uint8_t> next = {9, 9, 9};
  ASSERT_TRUE(w.Add(ResourceKey(ui::RT_RCDATA), ResourceKey(u"PICTURE"), blob));
  ASSERT_TRUE(w.Add(ResourceKey(ui::RT_RCDATA), ResourceKey(u"PICTURF"), next));
  ASSERT_TRUE(w.Add(ResourceKey(ui::RT_BITMAP), ResourceKey(u"OTHER"), next));
  const auto path = f.Write("module.res", w.Bytes());
  void* module = ui::LoadResourceModule(path);
  ASSERT_NE(module, nullptr);
  MemoryStream* s = nullptr;
  // The name is given in lower case while the bundle stores "PICTURE", so the lookup has to ignore
  // case.
  ASSERT_EQ(CreateStreamOnResource(u"picture", module, &s), S_OK);
  std::uint8_t buf[16] = {};
  std::uint32_t n = 0;
  EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  // Sixteen bytes were requested; five is the stored length.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::memcmp(buf, blob.data(), 5), 0);
  EXPECT_EQ(s->Seek(1, STREAM_SEEK_END, nullptr), STG_E_INVALIDPOINTER);
  s->Release();
  // The pointer begins as a non-null value that is not a stream, so the null check below proves
  // that a failed call clears the output. It must not be dereferenced.
  MemoryStream* missing = reinterpret_cast<MemoryStream*>(&n);
  EXPECT_EQ(CreateStreamOnResource(u"OTHER", module, &missing), E_FAIL);  // not raw data
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(CreateStreamOnResource(u"NONE", module, &missing), E_FAIL);
  EXPECT_EQ(CreateStreamOnResource(u"PICTURE", nullptr, &missing), E_FAIL);
}

TEST(ColorSettings, FontColorPairsAndSingleColours) {
  CtrlColor c(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT);
  EXPECT_EQ(c.text_color.Get(), ui::GetSysColor(ui::COLOR_BTNTEXT));
  EXPECT_EQ(c.disabled_text_color.Get(), ui::GetSysColor(ui::COLOR_GRAYTEXT));
  // In a pair the first colour is for enabled text and the second for disabled text.
  c.SetTextColors(u"FF0000,00FF80");
  EXPECT_EQ(c.text_color.Get(), ui::RGB(0xFF, 0, 0));
  EXPECT_EQ(c.disabled_text_color.Get(), ui::RGB(0, 0xFF, 0x80));
  // A single colour goes to the disabled text, not to the enabled one. The enabled text turns
  // black and still counts as custom, so the earlier FF0000 does not survive.
  c.SetTextColors(u"123456");
  EXPECT_EQ(c.text_color.Get(), ui::RGB(0, 0, 0));
  EXPECT_TRUE(c.text_color.IsCustom());
  EXPECT_EQ(c.disabled_text_color.Get(), ui::RGB(0x12, 0x34, 0x56));
  // Reset ties the setting to a system colour again, which also ends its custom state.
  c.text_color.Reset(ui::COLOR_WINDOWTEXT);
  EXPECT_FALSE(c.text_color.IsCustom());
  EXPECT_EQ(c.text_color.Get(), ui::GetSysColor(ui::COLOR_WINDOWTEXT));
}

TEST(ColorSettings, TextColourFollowsTheWindowsEnabledState) {
  RegisterPlainClass();
  ui::HWND w = ui::CreateWindowExW(0, u"UikitTestWindow", u"x", ui::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The fifth argument names a system colour for the background brush, which ApplyTo returns
  // below. The constructor calls without it leave the null brush in place.
  CtrlColor c(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::OPAQUE, ui::COLOR_BTNFACE);
  c.SetTextColors(u"102030,405060");
  EXPECT_EQ(c.TextColorFor(w), ui::RGB(0x10, 0x20, 0x30));
  ui::EnableWindow(w, FALSE);
  EXPECT_EQ(c.TextColorFor(w), ui::RGB(0x40, 0x50, 0x60));
  // The control-colour answer.
  CMemDC dc(nullptr, 4, 4);
  // The window is still disabled here, so ApplyTo must put the second colour of the pair, 405060,
  // into the DC. It sets text colour, background colour and background mode in the DC and hands
  // the brush back as its result.
  EXPECT_EQ(c.ApplyTo(dc, w), ui::GetSysColorBrush(ui::COLOR_BTNFACE));
  EXPECT_EQ(ui::GetTextColor(dc), ui::RGB(0x40, 0x50, 0x60));
  EXPECT_EQ(ui::GetBkColor(dc), ui::GetSysColor(ui::COLOR_BTNFACE));
  EXPECT_EQ(ui::GetBkMode(dc), ui::OPAQUE);
  ui::DestroyWindow(w);
}

TEST(ColorSettings, BackColourIsAnOwnedEightByEightPatternBrush) {
  CtrlColor c(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::OPAQUE);
  c.SetBackColor(ui::RGB(0x11, 0x88, 0xEE));
  ASSERT_TRUE(c.back_brush.IsCustom());
  EXPECT_TRUE(c.back_brush.IsOwned());
  ui::HBRUSH brush = c.back_brush.Get();
  ASSERT_EQ(brush->style, ui::Brush::Style::kPattern);
  EXPECT_EQ(brush->pattern.width(), 8);
  EXPECT_EQ(brush->pattern.height(), 8);
  // The DC is larger than the 8 x 8 pattern in both directions, so the fill has to repeat the
  // brush. A pattern filled only in part would show up past column 7 or row 7.
  CMemDC dc(nullptr, 12, 10);
  // Calling through a CDC reference makes the compiler look FillRect up in CDC and not in CMemDC.
  ui::CDC& base = dc;
  base.FillRect(ui::RECT{0, 0, 12, 10}, brush);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(PixelsOf(dc).At(x, y), 0x1188EEu);
  // Replacing it deletes the owned brush.
  c.SetBackColor(ui::RGB(0, 0, 1));
  // The old handle is used only for the liveness query, as the brush behind it is gone.
  EXPECT_FALSE(ui::IsLiveObject(brush));
  // The handle is saved before Release, because the setting no longer gives it out afterwards.
  // Release deletes an owned brush and returns null, so a caller gets no handle to something
  // deleted.
  ui::HBRUSH second = c.back_brush.Get();
  EXPECT_EQ(c.back_brush.Release(), nullptr);
  EXPECT_FALSE(ui::IsLiveObject(second));
  EXPECT_EQ(c.back_brush.Get(), ui::GetSysColorBrush(0));
}

// The counterpart for brushes the setting does not own: Release, Reset and destruction may detach
// them but must leave them alive.
TEST(ColorSettings, ReleasingTheNullBrushDetachesTheStockBrush) {
  ui::HBRUSH stock = ui::AsBrush(ui::GetStockObject(ui::NULL_BRUSH));
  ui::HBRUSH mine = ui::CreateSolidBrush(ui::RGB(1, 2, 3));
  {
    CtrlColor c(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT);
    EXPECT_EQ(c.back_brush.Get(), stock);
    EXPECT_FALSE(c.back_brush.IsOwned());
    // A brush that is not owned comes back from Release, unlike the owned one in the test above.
    // Afterwards Get falls back to the brush of system colour 0.
    EXPECT_EQ(c.back_brush.Release(), stock);
    EXPECT_FALSE(c.back_brush.IsCustom());
    EXPECT_EQ(c.back_brush.Get(), ui::GetSysColorBrush(0));
    // Attached brushes are never deleted by the setting.
    c.back_brush.SetBrush(mine);
    EXPECT_EQ(c.back_brush.Get(), mine);
    c.Reset(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT);
    EXPECT_EQ(c.back_brush.Get(), stock);
    EXPECT_TRUE(ui::IsLiveObject(mine));
    // With a background colour index given, Reset selects that system brush and no longer the null
    // brush.
    c.Reset(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT, ui::COLOR_WINDOW);
    EXPECT_EQ(c.back_brush.Get(), ui::GetSysColorBrush(ui::COLOR_WINDOW));
    // The foreign brush is attached once more so that the destructor at the end of this scope
    // meets it.
    c.back_brush.SetBrush(mine);
  }
  EXPECT_TRUE(ui::IsLiveObject(stock));
  EXPECT_TRUE(ui::IsLiveObject(mine));  // the setting's end detaches it
  EXPECT_TRUE(ui::DeleteObject(mine));
  ui::HBRUSH other = ui::AsBrush(ui::GetStockObject(ui::NULL_BRUSH));
  EXPECT_EQ(other, stock);
}

TEST(MemDC, WidthZeroIsUsableAndDrawsNothing) {
  CMemDC target(nullptr, 4, 4);
  Fill(target, [](int, int) { return 0x123456u; });
  CMemDC empty(&target, 0, 5);
  ASSERT_NE(empty.GetSafeHdc(), nullptr);
  // No colour bitmap is made for a width of 0, yet the DC handle itself exists and accepts drawing
  // calls.
  EXPECT_EQ(empty.ColorBitmap(), nullptr);
  EXPECT_EQ(empty.Reference(), &target);
  empty.FillSolidRect(ui::RECT{0, 0, 4, 4}, ui::RGB(255, 0, 0));
  target.BitBlt(0, 0, 4, 4, &empty, 0, 0, ui::SRCCOPY);
  // The loop asks that no red reaches the target; it does not compare with the 0x123456 painted
  // before.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NE(PixelsOf(target).At(x, y), 0xFF0000u);
}

TEST(MemDC, DestructionDeselectsAndDeletesItsBitmaps) {
  // The handles live outside the scope so that they can still be queried after both DCs are gone.
  ui::HBITMAP colour_bitmap = nullptr, mono_bitmap = nullptr;
  {
    CMemDC colour(nullptr, 3, 2);
    colour_bitmap = colour.ColorBitmap();
    ASSERT_NE(colour_bitmap, nullptr);
    EXPECT_EQ(colour.m_hDC->bitmap, colour_bitmap);
    EXPECT_EQ(PixelsOf(colour).width(), 3);
    EXPECT_TRUE(PixelsOf(colour).bottom_up());
    // Selected, so it cannot be deleted while the DC holds it.
    EXPECT_FALSE(ui::DeleteObject(colour_bitmap));
    // The monochrome DC uses the colour one as its reference. Locals are destroyed in reverse
    // order, so the reference outlives it.
    CMemDC mono(&colour, 5, 5, TRUE);
    mono_bitmap = mono.m_hDC->bitmap;
    ASSERT_NE(mono_bitmap, nullptr);
    EXPECT_TRUE(mono.m_hDC->monochrome());
    // ColorBitmap stays null for a monochrome DC although a bitmap is selected, which is why the
    // handle was read from m_hDC above.
    EXPECT_EQ(mono.ColorBitmap(), nullptr);
  }
  EXPECT_FALSE(ui::IsLiveObject(colour_bitmap));
  EXPECT_FALSE(ui::IsLiveObject(mono_bitmap));
}

TEST(FileFind, FindsTheFirstFileMatchingAPattern) {
  ImageFolder f;
  // The two matching files are written with the later name first and with different case in the
  // extension. The first result must be the alphabetically first one, and "*.xml" must match
  // ".XML".
  f.Write("ZELzeta.xml", {});
  f.Write("ZELalpha.XML", {});
  f.Write("other.xml", {});
  // A folder that fits the pattern is reported like a file, so a caller wanting files has to
  // filter with IsDirectory.
  std::filesystem::create_directories(f.path() / "ZELfolder.xml");
  CNvfFileFind find;
  ASSERT_TRUE(find.FindFile((U16(f.path()) + u"/ZEL*.xml").c_str()));
  std::vector<std::u16string> files;
  BOOL more = TRUE;
  while (more) {
    // FindNextFile loads an entry and tells whether another one follows. The entry is valid even
    // when the answer is FALSE, so the body must handle it before the loop ends; stopping at once
    // would lose the last match.
    more = find.FindNextFile();
    if (find.IsDirectory()) continue;
    files.push_back(find.GetFileName());
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], u"ZELalpha.XML");
  EXPECT_EQ(find.GetRoot(), U16(f.path()) + u"/");
  find.Close();
  ASSERT_TRUE(find.FindFile((U16(f.path()) + u"/ZEL*.xml").c_str()));
  find.FindNextFile();
  EXPECT_EQ(find.GetFilePath(), U16(f.path() / "ZELalpha.XML"));
  // A full path answers whether it exists.
  CNvfFileFind exact;
  EXPECT_TRUE(exact.FindFile(U16(f.path() / "other.xml").c_str()));
  // FALSE here means that no second match exists; the one file found has been loaded and its name
  // can be read.
  EXPECT_FALSE(exact.FindNextFile());
  EXPECT_EQ(exact.GetFileName(), u"other.xml");
  EXPECT_FALSE(exact.IsDirectory());
  // The same finder is used again without Close, so a new search has to replace the old one. A
  // missing file, a pattern without matches and a missing folder all fail the same way.
  EXPECT_FALSE(exact.FindFile(U16(f.path() / "none.xml").c_str()));
  EXPECT_FALSE(exact.FindFile((U16(f.path()) + u"/*.bmp").c_str()));
  EXPECT_FALSE(exact.FindFile(u"/no/such/folder/*.xml"));
  // '[' is an ordinary character; "*" meets the dot entries as well.
  f.Write("a[1].xml", {});
  // Read as a character set, "[1]" would match the single character 1 and miss this name.
  EXPECT_TRUE(exact.FindFile((U16(f.path()) + u"/a[1]*").c_str()));
  ASSERT_TRUE(exact.FindFile((U16(f.path()) + u"/*").c_str()));
  exact.FindNextFile();
  EXPECT_EQ(exact.GetFileName(), u".");
  EXPECT_TRUE(exact.IsDots());
}

}  // namespace
}  // namespace zel::uikit::test
