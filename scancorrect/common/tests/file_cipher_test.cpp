/*
 * Pins down the file cipher by fixed keystream bytes, by round trips through real files and by
 * split buffers. An object takes its settings from SetParams, then a key from DeriveKey, and only
 * then do the transforms here succeed. The state that calls on one object share is the key and the
 * position in its RC4 stream: buffer calls move the position on until a final one, while a file
 * transform starts from the first byte. The failure tests also compare what is left on disk, since
 * a refused call must not disturb an existing target.
 */
#include "scancorrect/common/file_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace scancorrect;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// The loop variable is unsigned so that bytes from 0x80 up give an index from 0 to 15 and not a
// negative one: 0xb2 becomes digits[11] and digits[2], "b2".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// The standard fixes the output of mt19937 for a given seed, so the same n and seed give the same
// bytes on every run. Each byte is the low eight bits of one draw; n = 0 gives an empty string.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Sets the one combination that the tests expect DeriveKey to accept. It yields no key by itself,
// so a transform straight after it still fails.
void UseDefaults(CFileCipher& c) {
  c.SetParams("Microsoft Enhanced Cryptographic Provider v1.0", kCipherProviderRsaFull, kCipherHashSha1,
              kCipherRc4, kCipherKey128);
}

}  // namespace

TEST(FileCipher, KeystreamMatchesPublishedVectors) {
  // RC4 test vectors for 40- and 128-bit keys at offsets 0, 16 and 240.
  const unsigned char key40[] = {1, 2, 3, 4, 5};
  const unsigned char key128[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The length counts key bytes, so 5 is 40 bits and 16 is 128. The offset is how many keystream
  // bytes are skipped before the block.
  struct Case {
    const unsigned char* key;
    std::size_t length;
    std::size_t offset;
    const char* stream;
  } cases[] = {
      {key40, 5, 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {key40, 5, 16, "6982944f18fc82d589c403a47a0d0919"},
      {key128, 16, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {key128, 16, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {key128, 16, 240, "065902e4b620f6cc36c8589f66432f2b"},
  };
  for (const auto& c : cases) {
    // Enciphering is an XOR with the keystream, so a block of zeros comes back as the keystream
    // itself and can be compared with the table directly.
    std::string block(16, '\0');
    CFileCipher::Rc4(c.key, c.length, reinterpret_cast<unsigned char*>(block.data()), block.size(), c.offset);
    EXPECT_EQ(Hex(block), c.stream) << c.length << "@" << c.offset;
  }
}

// A round trip would pass with any repeatable key. Comparing against fixed bytes ties the result
// to this one way of turning the phrase into a key, so files enciphered earlier stay readable.
TEST(FileCipher, KeyIsTheSha1OfThePassPhrase) {
  TempRoot root;
  const auto plain = root.path() / "zeros.bin";
  const auto enc = root.path() / "zeros.enc";
  WriteFile(plain, std::string(32, '\0'));
  CFileCipher c;
  UseDefaults(c);
  ASSERT_TRUE(c.DeriveKey("QM pass"));
  ASSERT_TRUE(c.TransformFile(kCipherEncrypt, enc.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
  // RC4 keyed with the first 16 bytes of SHA-1("QM pass").
  EXPECT_EQ(Hex(ReadFile(enc)), "8bd421612f7c27d79eaee76578895c7280cfb00e257ec905aeb79cabd4416664");
}

// One object with one derived key handles every file here, so each transform has to begin the
// stream again; otherwise the decrypt pass would continue where the encrypt pass stopped and not
// restore the text.
TEST(FileCipher, FilesRoundTripAndKeepTheirLength) {
  TempRoot root;
  CFileCipher c;
  UseDefaults(c);
  ASSERT_TRUE(c.DeriveKey("parameter files"));
  // 65536 and 131072 are whole multiples of 64 KiB, 200001 leaves 3393 bytes over, and 0 must
  // still produce a file.
  for (std::size_t size : {std::size_t{65536}, std::size_t{0}, std::size_t{200001}, std::size_t{131072}}) {
    const auto plain = root.path() / ("plain" + std::to_string(size));
    const auto enc = root.path() / ("enc" + std::to_string(size));
    const auto back = root.path() / ("back" + std::to_string(size));
    const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
    WriteFile(plain, bytes);
    ASSERT_TRUE(c.TransformFile(kCipherEncrypt, enc.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
    ASSERT_TRUE(c.TransformFile(kCipherDecrypt, back.c_str(), enc.c_str(), kFileCreateAlways, kFileOpenExisting));
    // A stream cipher needs no padding, so the enciphered file has exactly the input's length,
    // even when that is zero.
    EXPECT_EQ(fs::file_size(enc), size);
    // Two empty files are equal, so only an input with bytes in it can show a difference.
    if (size > 0) {
      EXPECT_NE(ReadFile(enc), bytes);
    }
    EXPECT_EQ(ReadFile(back), bytes) << size;
  }
  // One stream per file: the same input gives the same output twice, and a
  // file transformed in place comes back.
  const auto plain = root.path() / "plain65536";
  // The files from the first pass of the loop are used again here, after three other sizes have
  // gone through the same object.
  const auto again = root.path() / "again";
  ASSERT_TRUE(c.TransformFile(kCipherEncrypt, again.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
  EXPECT_EQ(ReadFile(again), ReadFile(root.path() / "enc65536"));
  // Input and output are the same path, so the target must not be emptied before its old contents
  // have been read.
  ASSERT_TRUE(c.TransformFile(kCipherDecrypt, again.c_str(), again.c_str(), kFileCreateAlways, kFileOpenExisting));
  EXPECT_EQ(ReadFile(again), ReadFile(plain));
}

TEST(FileCipher, FailuresLeaveFilesAlone) {
  TempRoot root;
  const auto plain = root.path() / "plain";
  const auto out = root.path() / "out";
  WriteFile(plain, "hello");
  CFileCipher c;
  UseDefaults(c);
  // No key: no output.
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, out.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
  EXPECT_FALSE(fs::exists(out));
  // Settings other than SHA-1, RC4 and 128 bits give no key.
  struct Settings {
    // The fields follow the order of the last four SetParams arguments. Each row departs from
    // UseDefaults in one of them: hash, cipher, flags, then provider type.
    std::uint32_t type, hash, cipher, flags;
  } refused[] = {{kCipherProviderRsaFull, 0x8003, kCipherRc4, kCipherKey128},
                 {kCipherProviderRsaFull, kCipherHashSha1, 0x6610, kCipherKey128},
                 {kCipherProviderRsaFull, kCipherHashSha1, kCipherRc4, 0x00280000},
                 {24, kCipherHashSha1, kCipherRc4, kCipherKey128}};
  for (const auto& s : refused) {
    c.SetParams("p", s.type, s.hash, s.cipher, s.flags);
    EXPECT_FALSE(c.DeriveKey("x"));
    EXPECT_FALSE(c.HasKey());
  }
  // The refused settings are still in the object, so the good ones must be set again before a key
  // can be derived.
  UseDefaults(c);
  ASSERT_TRUE(c.DeriveKey("x"));
  EXPECT_TRUE(c.HasKey());
  // A missing input, a bad direction or a refused output mode change nothing.
  WriteFile(out, "keep");
  // The target already holds "keep" and kFileCreateAlways permits replacing it, so a transform
  // that emptied the output before opening the input would be caught by the comparison further
  // down.
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, out.c_str(), (root.path() / "none").c_str(), kFileCreateAlways,
                               kFileOpenExisting));
  EXPECT_FALSE(c.TransformFile(2, out.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
  // The input and direction are good here; the call fails because the target exists and
  // kFileCreateNew insists on a new file.
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, out.c_str(), plain.c_str(), kFileCreateNew, kFileOpenExisting));
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, (root.path() / "nofolder/x").c_str(), plain.c_str(),
                               kFileCreateAlways, kFileOpenExisting));
  // An input that cannot be read (a folder) leaves the target as it was.
  fs::create_directories(root.path() / "dir");
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, out.c_str(), (root.path() / "dir").c_str(), kFileCreateAlways,
                               kFileOpenExisting));
  EXPECT_EQ(ReadFile(out), "keep");
  std::size_t entries = 0;
  // The comparison adds 1 for each entry ending in .tmp. Only the root folder itself is listed,
  // not its subfolders.
  for (const auto& e : fs::directory_iterator(root.path())) entries += e.path().extension() == ".tmp";
  EXPECT_EQ(entries, 0u);  // no temporary file left behind
  c.Release();
  EXPECT_FALSE(c.HasKey());
}

// A new output is written where it goes (the same bytes as a replaced one),
// an existing one is refused and kept, and no temporary file is left.
TEST(FileCipher, CreateNewWritesOnlyANewFile) {
  TempRoot root;
  const std::string plain = (root.path() / "plain").string();
  const std::string made = (root.path() / "made").string();
  const std::string replaced = (root.path() / "replaced").string();
  const std::string text = RandomBytes(70000, 7);  // a full block and a short one
  WriteFile(plain, text);
  CFileCipher c;
  UseDefaults(c);
  ASSERT_TRUE(c.DeriveKey("new file"));
  ASSERT_TRUE(c.TransformFile(kCipherEncrypt, made.c_str(), plain.c_str(), kFileCreateNew, kFileOpenExisting));
  // The earlier content sends this call down the replacing path, while the call above created its
  // file; both must give the same bytes.
  WriteFile(replaced, "old");
  ASSERT_TRUE(c.TransformFile(kCipherEncrypt, replaced.c_str(), plain.c_str(), kFileCreateAlways, kFileOpenExisting));
  EXPECT_EQ(ReadFile(made), ReadFile(replaced));
  EXPECT_EQ(ReadFile(made).size(), text.size());
  EXPECT_NE(ReadFile(made), text);
  const std::string before = ReadFile(made);
  // The refusal has to come from the existing target, as the key, direction and input are all
  // valid.
  EXPECT_FALSE(c.TransformFile(kCipherDecrypt, made.c_str(), plain.c_str(), kFileCreateNew, kFileOpenExisting));
  EXPECT_EQ(ReadFile(made), before);
  // A missing input makes no output.
  const std::string none = (root.path() / "none").string();
  EXPECT_FALSE(c.TransformFile(kCipherEncrypt, (root.path() / "never").c_str(), none.c_str(), kFileCreateNew,
                               kFileOpenExisting));
  EXPECT_FALSE(fs::exists(root.path() / "never"));
  const std::string back = (root.path() / "back").string();
  ASSERT_TRUE(c.TransformFile(kCipherDecrypt, back.c_str(), made.c_str(), kFileCreateNew, kFileOpenExisting));
  EXPECT_EQ(ReadFile(back), text);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(root.path())) entries += e.path().extension() == ".tmp";
  EXPECT_EQ(entries, 0u);
}

// Whatever the buffer calls before it left of the stream, a file transform
// starts at the key's first keystream byte, and so does the buffer call
// after it.
TEST(FileCipher, AFileStartsTheStreamAfreshAfterUnfinishedBuffers) {
  TempRoot root;
  const std::string plain = (root.path() / "plain").string();
  const std::string text = RandomBytes(300, 11);
  WriteFile(plain, text);
  // Both objects get the same pass phrase and hence the same key; this one never sees a buffer
  // call and supplies the reference output.
  CFileCipher fresh;
  UseDefaults(fresh);
  ASSERT_TRUE(fresh.DeriveKey("restart"));
  const std::string expected = (root.path() / "expected").string();
  ASSERT_TRUE(fresh.TransformFile(kCipherEncrypt, expected.c_str(), plain.c_str(), kFileCreateNew, kFileOpenExisting));
  CFileCipher used;
  UseDefaults(used);
  ASSERT_TRUE(used.DeriveKey("restart"));
  unsigned char part[10] = {};
  std::size_t n = sizeof part;
  // Passing false leaves the stream open at byte 10. If the file transform went on from there, its
  // output would differ from the reference.
  ASSERT_TRUE(used.TransformBuffer(kCipherEncrypt, part, sizeof part, part, &n, false));
  const std::string after = (root.path() / "after").string();
  ASSERT_TRUE(used.TransformFile(kCipherEncrypt, after.c_str(), plain.c_str(), kFileCreateNew, kFileOpenExisting));
  EXPECT_EQ(ReadFile(after), ReadFile(expected));
  unsigned char again[10] = {};
  n = sizeof again;
  // Matching the first ten keystream bytes shows that the position is neither left at 10 nor
  // carried past the 300 bytes of the file.
  ASSERT_TRUE(used.TransformBuffer(kCipherEncrypt, again, sizeof again, again, &n, true));
  EXPECT_EQ(std::memcmp(again, part, sizeof part), 0);
  // Zeros enciphered are the keystream: the file's first bytes XOR its text.
  std::string head = ReadFile(expected).substr(0, sizeof again);
  // Cipher byte XOR text byte gives back the keystream byte, which must equal what the zero buffer
  // turned into.
  for (std::size_t i = 0; i < sizeof again; ++i) head[i] = static_cast<char>(head[i] ^ text[i]);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), sizeof again), head);
}

TEST(FileCipher, BuffersContinueTheStreamUntilFinal) {
  CFileCipher c;
  UseDefaults(c);
  ASSERT_TRUE(c.DeriveKey("buffer"));
  // Both arrays start as zeros and so end up holding keystream. The final flag on the first call
  // rewinds the stream, which lets the split run of 15 and then 25 bytes cover the same 40.
  unsigned char whole[40] = {}, parts[40] = {};
  std::size_t n = 40;
  ASSERT_TRUE(c.TransformBuffer(kCipherEncrypt, whole, sizeof whole, whole, &n, true));
  n = 15;
  ASSERT_TRUE(c.TransformBuffer(kCipherEncrypt, parts, sizeof parts, parts, &n, false));
  n = 25;
  ASSERT_TRUE(c.TransformBuffer(kCipherEncrypt, parts + 15, 25, parts + 15, &n, true));
  EXPECT_EQ(0, std::memcmp(whole, parts, sizeof whole));
  unsigned char small[4];
  // Eight input bytes cannot fit a destination of four, so the call is refused.
  n = 8;
  EXPECT_FALSE(c.TransformBuffer(kCipherEncrypt, small, sizeof small, whole, &n, true));
  // With four bytes the sizes agree, which leaves the direction 7 as the only reason to fail.
  n = 4;
  EXPECT_FALSE(c.TransformBuffer(7, small, sizeof small, whole, &n, true));
}
