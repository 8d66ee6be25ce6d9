// The BMP image's file side: Create, Open, Save, Close and the accessors.
#include "scancorrect/common/bmp_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <memory>

#include "scancorrect/common/tests/bmp_image_test.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace scancorrect;
using bmptest::RawBmp;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// Reads a little-endian word from the highest byte down: 36 04 00 00 gives 0x436, which is 1078.
// The cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the higher
// bits.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

std::string Folder(const TempRoot& root) { return root.path().string() + "/"; }

}  // namespace

// Follows one object through its whole life: create, save, refused and allowed overwrite, close,
// and reuse with another pixel format.
TEST(BmpFile, CreateAndSaveWriteTheHeadersPaletteAndPaddedRows) {
  TempRoot root;
  CBmpFile img;
  ASSERT_EQ(img.Create(7, 3, 0), kBmpOk);
  EXPECT_EQ(img.GetWidth(), 7u);
  EXPECT_EQ(img.GetHeight(), 3);
  EXPECT_EQ(img.GetBytesPerPixel(), 1u);
  // Rows are padded to a multiple of four bytes: 7 grey pixels take 8 bytes, and the 5 colour
  // pixels further down take 15, rounded up to 16.
  EXPECT_EQ(img.GetLineBytes(), 8u);
  EXPECT_EQ(img.IsColor(), 0);
  // (0, 0) is the start of the last stored row.
  EXPECT_EQ(img.GetPixelAddress(0, 0), img.GetPixelHead() + 2 * 8);
  // Rows are stored bottom first, so y = 2 of a height of 3 is the first stored row and x = 6 is
  // simply byte 6.
  EXPECT_EQ(img.GetPixelAddress(6, 2), img.GetPixelHead() + 6);
  const std::string path = (root.path() / "a.bmp").string();
  ASSERT_EQ(img.Save(path.c_str(), 0), kBmpOk);
  const std::string file = ReadFile(path);
  // 1078 is the 14-byte file header, the 40-byte information header and 256 palette entries of 4
  // bytes.
  ASSERT_EQ(file.size(), 1078u + 8 * 3);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(U32(file, 2), file.size());
  EXPECT_EQ(U32(file, 10), 1078u);
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(U32(file, 18), 7u);
  EXPECT_EQ(U32(file, 22), 3u);
  // This word covers two 16-bit fields: the plane count 1 in the low half and the bits per pixel
  // in the high half.
  EXPECT_EQ(U32(file, 26), 1u | (8u << 16));
  EXPECT_EQ(U32(file, 30), 0u);
  EXPECT_EQ(U32(file, 38), 1000u);
  EXPECT_EQ(U32(file, 42), 1000u);
  EXPECT_EQ(U32(file, 46), 0u);
  // Every palette entry is grey: blue, green and red equal the index and the fourth byte is 0, so
  // a pixel value is its own brightness.
  for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(U32(file, 54 + 4 * i), i | (i << 8) | (i << 16)) << i;
  EXPECT_EQ(file.substr(1078), std::string(24, '\0'));

  // A second save without overwrite fails and leaves the file; with it the
  // file is replaced.
  *img.GetPixelAddress(0, 0) = 9;
  EXPECT_EQ(img.Save(path.c_str(), 0), kBmpWriteFailed);
  EXPECT_EQ(ReadFile(path), file);
  ASSERT_EQ(img.Save(path.c_str(), 1), kBmpOk);
  const std::string replaced = ReadFile(path);
  ASSERT_EQ(replaced.size(), file.size());
  // Pixel (0, 0) opens the last stored row, two rows of 8 bytes after the pixel start.
  EXPECT_EQ(replaced[1078 + 16], 9);

  EXPECT_EQ(img.Close(), kBmpOk);
  // Closing an empty object is reported as invalid, and the accessors then give zero or null
  // instead of stale values.
  EXPECT_EQ(img.Close(), kBmpInvalid);
  EXPECT_EQ(img.GetWidth(), 0u);
  EXPECT_EQ(img.GetPixelHead(), nullptr);
  EXPECT_EQ(img.GetPixelAddress(0, 0), nullptr);
  EXPECT_EQ(img.Save(path.c_str(), 1), kBmpInvalid);
  // The object can be used again.
  ASSERT_EQ(img.Create(5, 2, 1), kBmpOk);
  EXPECT_EQ(img.GetLineBytes(), 16u);
  EXPECT_EQ(img.IsColor(), 1);
  ASSERT_EQ(img.Save(path.c_str(), 1), kBmpOk);
  const std::string colour = ReadFile(path);
  // A colour file has no palette, so its rows start at 54; two rows of 16 bytes make the 32.
  EXPECT_EQ(colour.size(), 54u + 32);
  EXPECT_EQ(U32(colour, 10), 54u);
  EXPECT_EQ(U32(colour, 26), 1u | (24u << 16));
}

TEST(BmpFile, CreateRefusals) {
  // The height 0x80000000 does not fit the signed height and is expected as invalid, although its
  // size would be too large as well. 0x10000 by 0x10000 is exactly 2^32 bytes, which a 32-bit
  // product would turn into 0.
  struct Case {
    std::uint32_t w, h, colour;
    int rc;
  } cases[] = {
      {0, 5, 0, kBmpInvalid},
      {5, 0, 0, kBmpInvalid},
      {5, 5, 2, kBmpInvalid},
      {1, 0x80000000u, 0, kBmpInvalid},
      // More than the 32-bit file size can hold.
      {0xFFFFFFFFu, 0xFFFFu, 1, kBmpNoMemory},
      {0x10000u, 0x10000u, 0, kBmpNoMemory},
  };
  for (const auto& c : cases) {
    CBmpFile img;
    EXPECT_EQ(img.Create(c.w, c.h, c.colour), c.rc) << c.w << "x" << c.h << " colour " << c.colour;
    EXPECT_EQ(img.GetPixelHead(), nullptr);
  }
  CBmpFile img;
  ASSERT_EQ(img.Create(1, 1, 0), kBmpOk);
  // An object that holds a picture refuses both Create and Open until it is closed. The file below
  // is a valid one, so its refusal can only come from the object's state.
  EXPECT_EQ(img.Create(1, 1, 0), kBmpInvalid);
  TempRoot root;
  WriteFile(root.path() / "x.bmp", RawBmp{}.Bytes());
  EXPECT_EQ(img.Open(Folder(root).c_str(), "x.bmp"), kBmpInvalid);
}

TEST(BmpFile, SaveFailures) {
  TempRoot root;
  CBmpFile img;
  ASSERT_EQ(img.Create(4, 4, 0), kBmpOk);
  EXPECT_EQ(img.Save(nullptr, 1), kBmpInvalid);
  EXPECT_EQ(img.Save("", 1), kBmpInvalid);
  // The parent folder does not exist here, and in the next check the target is itself a folder;
  // both count as write failures, not as invalid arguments.
  EXPECT_EQ(img.Save((root.path() / "no" / "such.bmp").c_str(), 0), kBmpWriteFailed);
  EXPECT_EQ(img.Save(root.path().c_str(), 1), kBmpWriteFailed);
  // A write that fails: the device is not removed, the result is 4.
  if (fs::exists("/dev/full")) {
    // On Linux this device can be opened but fails each write as if the disk were full, which
    // exercises the writing step itself. Systems without it skip the check.
    EXPECT_EQ(img.Save("/dev/full", 1), kBmpWriteFailed);
  }
}

// Checks which header combinations Open accepts and where it then finds the pixels. The expected
// offset is counted from the start of the file: with 16 colours it is 14 + 40 + 16 * 4 = 118.
TEST(BmpFile, OpenPlacesPaletteAndPixelsByTheBitCount) {
  TempRoot root;
  struct Case {
    const char* what;
    RawBmp raw;
    int rc;
    std::size_t pixel_offset;
  } cases[] = {
      {"8-bit, 256 entries", RawBmp{}, kBmpOk, 1078},
      {"8-bit, 16 colours", [] { RawBmp r; r.colours_used = 16; return r; }(), kBmpOk, 118},
      {"8-bit, a gap after the palette",
       [] { RawBmp r; r.colours_used = 16; r.stored_offset = 200; r.length = 200 + 4 * 2; return r; }(), kBmpOk, 200},
      {"8-bit, 108-byte header", [] { RawBmp r; r.header_size = 108; return r; }(), kBmpOk, 14 + 108 + 1024},
      {"8-bit, 124-byte header", [] { RawBmp r; r.header_size = 124; return r; }(), kBmpOk, 14 + 124 + 1024},
      {"24-bit", [] { RawBmp r; r.bits = 24; return r; }(), kBmpOk, 54},
      {"24-bit, 124-byte header", [] { RawBmp r; r.bits = 24; r.header_size = 124; return r; }(), kBmpOk, 138},
      {"24-bit, a gap before the rows",
       [] { RawBmp r; r.bits = 24; r.stored_offset = 64; r.length = 64 + 12 * 2; return r; }(), kBmpOk, 64},
      {"stored offset 0", [] { RawBmp r; r.colours_used = 16; r.stored_offset = 0; return r; }(), kBmpInvalid, 0},
      {"stored offset inside the palette", [] { RawBmp r; r.stored_offset = 100; return r; }(), kBmpInvalid, 0},
      {"stored offset past the end", [] { RawBmp r; r.bits = 24; r.stored_offset = 999; return r; }(), kBmpInvalid,
       0},
      {"12-byte header", [] { RawBmp r; r.header_size = 12; return r; }(), kBmpInvalid, 0},
      {"64-byte header", [] { RawBmp r; r.header_size = 64; return r; }(), kBmpInvalid, 0},
      {"8-bit, run-length coded", [] { RawBmp r; r.compression = 1; return r; }(), kBmpInvalid, 0},
      {"24-bit, compression 1", [] { RawBmp r; r.bits = 24; r.compression = 1; return r; }(), kBmpOk, 54},
      {"24-bit, compression 3", [] { RawBmp r; r.bits = 24; r.compression = 3; return r; }(), kBmpInvalid, 0},
      {"1-bit", [] { RawBmp r; r.bits = 1; return r; }(), kBmpInvalid, 0},
      {"32-bit", [] { RawBmp r; r.bits = 32; return r; }(), kBmpInvalid, 0},
      {"16-bit", [] { RawBmp r; r.bits = 16; return r; }(), kBmpInvalid, 0},
      {"rows beyond the end", [] { RawBmp r; r.length = 1078 + 4 * 2 - 1; return r; }(), kBmpInvalid, 0},
      {"palette beyond the end", [] { RawBmp r; r.length = 600; return r; }(), kBmpInvalid, 0},
      {"headers cut short", [] { RawBmp r; r.length = 40; return r; }(), kBmpInvalid, 0},
      {"huge width and height",
       [] { RawBmp r; r.width = 0x7FFFFFFF; r.height = 0x7FFFFFFF; r.length = 2000; return r; }(), kBmpInvalid, 0},
      {"huge 24-bit width", [] { RawBmp r; r.bits = 24; r.width = 0x7FFFFFFF; r.length = 2000; return r; }(),
       kBmpInvalid, 0},
      {"width 0", [] { RawBmp r; r.width = 0; return r; }(), kBmpInvalid, 0},
      {"top-down rows", [] { RawBmp r; r.height = -2; return r; }(), kBmpInvalid, 0},
      {"more than 256 colours", [] { RawBmp r; r.colours_used = 300; return r; }(), kBmpInvalid, 0},
      {"no signature", [] { RawBmp r; r.signature = "XY"; return r; }(), kBmpInvalid, 0},
  };
  for (const auto& c : cases) {
    // A case with a length gets a file of just that many bytes, whatever its header claims. The
    // huge cases thus announce around 2^62 bytes of rows in a file of 2000, which catches size
    // arithmetic that overflows.
    const std::string bytes = c.raw.Bytes();
    WriteFile(root.path() / "in.bmp", bytes);
    CBmpFile img;
    ASSERT_EQ(img.Open(Folder(root).c_str(), "in.bmp"), c.rc) << c.what;
    if (c.rc != kBmpOk) {
      // Refused: the object is empty and the file is free again.
      EXPECT_EQ(img.GetPixelHead(), nullptr) << c.what;
      EXPECT_FALSE(img.IsOpen()) << c.what;
      CMMF other;
      // Opening is exclusive, so a second opening that succeeds, with 0, shows that the refused
      // Open kept no hold on the file.
      EXPECT_EQ(other.Open((root.path() / "in.bmp").c_str()), 0) << c.what;
      continue;
    }
    EXPECT_EQ(img.GetPixelHead() - static_cast<std::uint8_t*>(img.View()),
              static_cast<std::ptrdiff_t>(c.pixel_offset))
        << c.what;
    // The fill value 0x11 has to come through unchanged, also with 16 colours, where index 17 lies
    // beyond the palette.
    EXPECT_EQ(*img.GetPixelAddress(0, 0), 0x11) << c.what;
    EXPECT_EQ(img.GetWidth(), c.raw.width) << c.what;
    EXPECT_EQ(img.GetHeight(), c.raw.height) << c.what;
    EXPECT_EQ(img.Close(), kBmpOk);
  }
}

// Pixels of a file with its own palette must read as brightness, not as indices, while the file on
// disk keeps its indices.
TEST(BmpFile, OpenAppliesAPaletteThatIsNotTheGreyRamp) {
  TempRoot root;
  RawBmp raw;
  raw.width = 4;
  raw.height = 2;
  raw.colours_used = 4;
  std::string bytes = raw.Bytes();
  // Entries: black, white, pure red, mid grey; the rows hold 0 1 2 3 / 3 2 1 0.
  const std::uint8_t palette[4][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {128, 128, 128, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) bytes[54 + 4 * i + k] = static_cast<char>(palette[i][k]);
  // The four palette entries take 16 bytes after the 54 bytes of headers. A width of 4 needs no
  // padding, so the second stored row starts 4 bytes later.
  const std::size_t rows = 54 + 16;
  for (int x = 0; x < 4; ++x) {
    bytes[rows + x] = static_cast<char>(3 - x);  // bottom row first
    bytes[rows + 4 + x] = static_cast<char>(x);
  }
  WriteFile(root.path() / "p.bmp", bytes);
  CBmpFile img;
  ASSERT_EQ(img.Open(Folder(root).c_str(), "p.bmp"), kBmpOk);
  // Palette bytes are in the order blue, green, red, so the third entry is red; with the usual
  // weight 0.299 for red, 255 becomes 76.
  const std::uint8_t top[4] = {0, 255, 76, 128}, bottom[4] = {128, 76, 255, 0};
  for (std::uint32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(*img.GetPixelAddress(x, 0), top[x]) << x;
    EXPECT_EQ(*img.GetPixelAddress(x, 1), bottom[x]) << x;
  }
  // The file itself keeps its indices.
  *img.GetPixelAddress(0, 0) = 9;
  EXPECT_EQ(img.Close(), kBmpOk);
  // The 9 written above must not arrive in the file: translated pixels are a copy. With a grey
  // ramp the opposite holds, as the test of the file's own pixels shows.
  EXPECT_EQ(ReadFile(root.path() / "p.bmp"), bytes);
}

// One object serves for all the failing calls and then opens a real file, so a failed Open must
// leave it usable. A missing or empty file gives kBmpNoMemory, unusable arguments give
// kBmpInvalid.
TEST(BmpFile, OpenFailures) {
  TempRoot root;
  CBmpFile img;
  EXPECT_EQ(img.Open(Folder(root).c_str(), "missing.bmp"), kBmpNoMemory);
  WriteFile(root.path() / "empty.bmp", "");
  EXPECT_EQ(img.Open(Folder(root).c_str(), "empty.bmp"), kBmpNoMemory);
  // Expecting kBmpInvalid rather than the code of a missing file means the length is refused
  // before the file is looked for.
  const std::string longName(300, 'n');
  EXPECT_EQ(img.Open(Folder(root).c_str(), longName.c_str()), kBmpInvalid);
  EXPECT_EQ(img.Open(nullptr, "x"), kBmpInvalid);
  // Held without sharing: a second opening of the same file fails.
  WriteFile(root.path() / "a.bmp", RawBmp{}.Bytes());
  ASSERT_EQ(img.Open(Folder(root).c_str(), "a.bmp"), kBmpOk);
  CBmpFile other;
  EXPECT_EQ(other.Open(Folder(root).c_str(), "a.bmp"), kBmpNoMemory);
  // The file is held here too, yet the code is kBmpInvalid: that the object already has a picture
  // counts before the state of the file.
  EXPECT_EQ(img.Open(Folder(root).c_str(), "a.bmp"), kBmpInvalid);
}

TEST(BmpFile, OpenedPixelsAreTheFilesOwnAndSaveCopiesThem) {
  TempRoot root;
  RawBmp raw;
  raw.width = 5;
  raw.height = 3;
  const std::string bytes = raw.Bytes();
  WriteFile(root.path() / "a.bmp", bytes);
  {
    CBmpFile img;
    ASSERT_EQ(img.Open(Folder(root).c_str(), "a.bmp"), kBmpOk);
    EXPECT_EQ(img.GetLineBytes(), 8u);
    const std::string copy = (root.path() / "copy.bmp").string();
    ASSERT_EQ(img.Save(copy.c_str(), 0), kBmpOk);
    // The copy equals the source byte for byte, headers and palette included.
    EXPECT_EQ(ReadFile(copy), bytes);
    *img.GetPixelAddress(4, 0) = 0x77;
  }
  // Close is never called; the end of the scope alone must bring the changed pixel into the file.
  // Reading the file inside the block could miss it.
  const std::string after = ReadFile(root.path() / "a.bmp");
  // Column 4 of the top row, which is stored last: 1078 + 2 * 8 + 4 = 1098.
  EXPECT_EQ(after[1078 + 2 * 8 + 4], 0x77);
}

TEST(BmpFile, SaveOfAnOpenedFileThatClaimsMoreThanItHoldsIsRefused) {
  TempRoot root;
  std::string bytes = RawBmp{}.Bytes();
  // Raises the size field at byte 2 to 100 more than the 1086 bytes present. Open accepts this,
  // while Save has to refuse it before it creates any output.
  bmptest::Put(bytes, 2, static_cast<std::uint32_t>(bytes.size() + 100), 4);
  WriteFile(root.path() / "a.bmp", bytes);
  CBmpFile img;
  ASSERT_EQ(img.Open(Folder(root).c_str(), "a.bmp"), kBmpOk);
  const std::string out = (root.path() / "out.bmp").string();
  EXPECT_EQ(img.Save(out.c_str(), 0), kBmpInvalid);
  EXPECT_FALSE(fs::exists(out));
}

// Pixels of an opened grey-ramp file are the file's own, so a primitive that wrote into its source
// would change the file. The final comparison would reveal it.
TEST(BmpFile, NoPrimitiveWritesIntoAnOpenedPicture) {
  TempRoot root;
  RawBmp raw;
  raw.width = 13;
  raw.height = 9;
  std::string bytes = raw.Bytes();
  // Gives the pixels varied values but leaves the headers and the palette alone; the palette must
  // stay a grey ramp, or the pixels would be a copy and the test would prove nothing.
  for (std::size_t i = 1078; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37);
  WriteFile(root.path() / "a.bmp", bytes);
  {
    CBmpFile img;
    ASSERT_EQ(img.Open(Folder(root).c_str(), "a.bmp"), kBmpOk);
    std::uint32_t at = 0;
    // The results of these searches do not matter here; they run only for what they might write.
    img.FindDarkestInColumn(3, 0, 8, 200);
    img.FindEdge(2, 0, 1, 100);
    img.FindEdge(2, 1, 0, 100);
    img.GetHorzLineCenter(&at, 0, 0, 13, 9, 128, 9);
    img.GetVertLineCenter(&at, 0, 0, 13, 9, 128, 13);
    // The braced list is evaluated in full before the first pass, so all eight pictures exist at
    // once beside their source.
    for (CBmpFile* made : {img.CreateTrimImage(1, 1, 11, 7), img.CreateHorzAverageImage(0, 0, 13, 9),
                           img.CreateVertAverageImage(0, 0, 13, 9), img.CreateRotateImage(0.03, 0),
                           img.CreateRotateImage(-0.03, 2), img.CreateRotateImage(0.03, 3),
                           img.CreateScaleImage(20, 5, 0), img.CreateScaleImage(6, 17, 2)}) {
      ASSERT_NE(made, nullptr);
      // The results live in memory without a file behind them, and the caller has to close and
      // delete each.
      EXPECT_FALSE(made->IsOpen());
      made->Close();
      delete made;
    }
  }
  EXPECT_EQ(ReadFile(root.path() / "a.bmp"), bytes);
}

namespace {

// Writes beyond `bytes` fail (short write) while it lives.
class FileSizeLimit {
 public:
  // Going past the limit raises SIGXFSZ, which would end the process by default; once it is
  // ignored, the write just fails. Only the soft limit is lowered, so the destructor can raise it
  // again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit goes back first and the handler second, so no write can meet the low limit with the
  // default handler in place. Both settings are process-wide, hence the narrow scope in the test.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace

// The picture needs 1078 + 600 * 4 = 3478 bytes, so a limit of 2000 stops the save after the
// headers and part of the rows.
TEST(BmpFile, AFailedWriteRemovesANewFileAndLeavesAReplacedOne) {
  TempRoot root;
  CBmpFile img;
  ASSERT_EQ(img.Create(600, 4, 0), kBmpOk);
  const std::string fresh = (root.path() / "new.bmp").string();
  const std::string old = (root.path() / "old.bmp").string();
  // Has to be written before the limit applies, since 5000 bytes exceed it. The size also differs
  // from 2000, so the check below can tell a partly written file from an untouched one.
  WriteFile(old, std::string(5000, 'o'));
  {
    FileSizeLimit limit(2000);
    EXPECT_EQ(img.Save(fresh.c_str(), 0), kBmpWriteFailed);
    EXPECT_EQ(img.Save(old.c_str(), 1), kBmpWriteFailed);
    // A new file is removed with overwrite too.
    EXPECT_EQ(img.Save(fresh.c_str(), 1), kBmpWriteFailed);
  }
  EXPECT_FALSE(fs::exists(fresh));
  ASSERT_TRUE(fs::exists(old));
  EXPECT_EQ(fs::file_size(old), 2000u);  // partly overwritten, as it stands
  // The same object saves normally once the limit is gone, and without overwrite, so nothing may
  // be left under the new name.
  EXPECT_EQ(img.Save(fresh.c_str(), 0), kBmpOk);
  EXPECT_EQ(fs::file_size(fresh), 1078u + 600 * 4);
}

// The 4100 * 4100 = 16,810,000 pixel bytes exceed 16 MiB (16,777,216), and a width divisible by
// four adds no padding. The marked pixel is the last of the top row and so the very last byte of
// the file, which shows that the final piece was written in the right place.
TEST(BmpFile, SaveWritesAPictureLargerThanOnePiece) {
  TempRoot root;
  CBmpFile img;
  // 4100 x 4100 grey: more than 16 MiB of rows.
  ASSERT_EQ(img.Create(4100, 4100, 0), kBmpOk);
  *img.GetPixelAddress(4099, 0) = 0xAB;
  const std::string path = (root.path() / "big.bmp").string();
  ASSERT_EQ(img.Save(path.c_str(), 0), kBmpOk);
  EXPECT_GT(fs::file_size(path), std::uintmax_t{kBmpSavePiece});
  // The object must be closed before it can open the file again; the value read afterwards
  // therefore comes from disk and not from the created picture.
  img.Close();
  ASSERT_EQ(img.Open((root.path().string() + "/").c_str(), "big.bmp"), kBmpOk);
  EXPECT_EQ(*img.GetPixelAddress(4099, 0), 0xAB);
  EXPECT_EQ(img.GetWidth(), 4100u);
}
