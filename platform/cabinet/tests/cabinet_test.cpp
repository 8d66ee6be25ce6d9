// Cabinets made by gcab, LZ files made by mscompress and hand-laid cabinet
// sets, expanded through the stand-in and compared with what cabextract and
// msexpand make of the same files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/compression.h"
#include "platform/cabinet/fdi.h"
#include "platform/cabinet/lz.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::cabinet;
using zel::test::ReadFile;
using zel::test::WriteFile;

// Collects standard output only, so a command that should show its errors needs 2>&1. A command
// that cannot be started gives an empty string, the same as one that prints nothing.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Keeps the shell from splitting a path at its spaces.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The same size and seed give the same text, so a test can build its expected content again
// instead of storing it. The character is picked from the upper bits of x, since the low bits of
// such a generator repeat after a few steps.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  unsigned x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Text-like bytes, so that the compressors find something to do.
    s[i] = static_cast<char>("abcdefgh \n"[(x >> 16) % 10]);
  }
  return s;
}

// What the notification handler saw.
struct Recorder {
  // Entries are created here, directly in this folder; the handler makes no subdirectories.
  fs::path folder;
  std::vector<std::string> events;
  std::vector<std::string> written;
  // With skip_all the copy request is still recorded and then answered with 0. abort_copy is
  // tested before it and wins when both are set.
  bool skip_all = false;
  bool abort_copy = false;
  // Overwritten at each close, so after a copy they hold the stamp of the last entry closed.
  std::uint16_t date = 0, time = 0;
};

std::intptr_t Record(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n) {
  // pv carries the user pointer given to FDICopy, so each copy can have its own recorder.
  auto* r = static_cast<Recorder*>(n->pv);
  switch (type) {
    case fdintCABINET_INFO:
      r->events.push_back("info:" + std::string(n->psz1));
      return 0;
    case fdintPARTIAL_FILE:
      r->events.push_back("partial:" + std::string(n->psz1) + ":" + n->psz2);
      return 0;
    case fdintNEXT_CABINET:
      r->events.push_back("next:" + std::string(n->psz1));
      return 0;
    case fdintENUMERATE:
      r->events.push_back("enumerate");
      return 0;
    case fdintCOPY_FILE: {
      // Recorded before the answer is chosen, so that skipped and aborted entries show up in the
      // events as well.
      r->events.push_back("copy:" + std::string(n->psz1) + ":" + std::to_string(n->cb));
      if (r->abort_copy) return -1;
      if (r->skip_all) return 0;
      std::string name = n->psz1;
      // Flattens the stored path: "sub\data.txt" is written as "sub_data.txt".
      for (char& c : name)
        if (c == '\\') c = '_';
      r->written.push_back(name);
      // If the open fails, its -1 is also the answer that aborts the copy, so the failure is not
      // mistaken for a skipped entry.
      return ::open((r->folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    case fdintCLOSE_FILE_INFO:
      r->events.push_back("close:" + std::string(n->psz1));
      // The stamp arrives with the close notification; the handler only notes it and does not set
      // it on the file.
      r->date = n->date;
      r->time = n->time;
      ::close(static_cast<int>(n->hf));
      return 1;
  }
  return 0;
}

class CabinetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = root_.path() / "media";
    out_ = root_.path() / "out";
    fs::create_directories(dir_ / "sub");
    fs::create_directories(out_);
  }
  // A two-file MSZIP cabinet made by gcab: "setup.ini" and "sub\data.txt".
  fs::path MakeGcabCabinet() {
    // The literal is 21 bytes long, so setup.ini has 3021 bytes. The 150000 bytes of data.txt do
    // not fit in one cabinet data block, which expands to 32768 bytes at most, so expansion has to
    // carry on across blocks.
    WriteFile(dir_ / "setup.ini", "[Setup]\nName=QM-8200\n" + Pattern(3000, 1));
    WriteFile(dir_ / "sub" / "data.txt", Pattern(150000, 2));
    const fs::path cab = dir_ / "two.cab";
    const std::string cmd = "cd " + Quote(dir_) + " && gcab -c -z two.cab setup.ini sub/data.txt 2>&1";
    // gcab is expected to print nothing; with 2>&1 in the command, an error text fails the test
    // here and is shown.
    EXPECT_EQ(Output(cmd), "");
    return cab;
  }
  // An LZ file made by mscompress under the stored name "setup.in_", its
  // header given the name's last letter.
  fs::path MakeLzFile(const std::string& content) {
    const fs::path plain = dir_ / "lz" / "setup.ini";
    fs::create_directories(plain.parent_path());
    WriteFile(plain, content);
    // mscompress leaves "setup.ini_" beside its source, and the rename below turns that into the
    // stored form "setup.in_".
    Output("mscompress " + Quote(plain));
    const fs::path stored = dir_ / "lz" / "setup.in_";
    fs::rename(dir_ / "lz" / "setup.ini_", stored);
    // With the plain file gone, a lookup of setup.ini can be answered only from the stored file.
    fs::remove(plain);
    std::string bytes = ReadFile(stored);
    // In the SZDD header, eight signature bytes and one mode byte come before the missing
    // character, which puts it at index 9.
    bytes[9] = 'i';
    WriteFile(stored, bytes);
    return stored;
  }
  zel::test::TempRoot root_;
  fs::path dir_, out_;
};

TEST_F(CabinetTest, GcabCabinetIsRecognisedAndCopiedAsCabextractExpandsIt) {
  const fs::path cab = MakeGcabCabinet();
  // The context keeps filling this record on later copies, so it has to stay alive as long as the
  // context is used.
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  ASSERT_NE(hfdi, nullptr);
  const int fd = ::open(cab.c_str(), O_RDONLY);
  FDICABINETINFO info;
  EXPECT_EQ(FDIIsCabinet(hfdi, fd, &info), 1);
  ::close(fd);
  EXPECT_EQ(info.cFiles, 2);
  EXPECT_EQ(info.cFolders, 1);
  EXPECT_EQ(info.hasnext, 0);

  Recorder r;
  r.folder = out_;
  // FDICopy puts the path and the name together as they are, so the separator must be there
  // already.
  const std::string path = dir_.string() + "/";
  ASSERT_EQ(FDICopy(hfdi, "two.cab", path.c_str(), 0, Record, &r), 1);
  EXPECT_EQ(erf.fError, 0);
  // Comparing the whole list fixes the order too: cabinet information first, each copy followed by
  // its close, and the enumeration last. The empty text after "info:" is the name of the next
  // cabinet, which this one does not have.
  const std::vector<std::string> expected = {
      "info:", "copy:setup.ini:" + std::to_string(fs::file_size(dir_ / "setup.ini")), "close:setup.ini",
      "copy:sub\\data.txt:150000", "close:sub\\data.txt", "enumerate"};
  EXPECT_EQ(r.events, expected);
  // Compared inside EXPECT_TRUE, a mismatch reports only false; EXPECT_EQ would print both
  // contents.
  EXPECT_TRUE(ReadFile(out_ / "setup.ini") == Output("cabextract -q -p -F setup.ini " + Quote(cab)));
  // cabextract matches the name with a slash, although the notification gives it with a backslash.
  EXPECT_TRUE(ReadFile(out_ / "sub_data.txt") == Output("cabextract -q -p -F sub/data.txt " + Quote(cab)));
  EXPECT_TRUE(ReadFile(out_ / "sub_data.txt") == ReadFile(dir_ / "sub" / "data.txt"));
  FDIDestroy(hfdi);
}

TEST_F(CabinetTest, SkippedEntriesWriteNothingAndAnAbortFailsTheCopy) {
  MakeGcabCabinet();
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  const std::string path = dir_.string() + "/";
  Recorder skip;
  skip.folder = out_;
  skip.skip_all = true;
  // Skipping each entry is still a successful copy.
  EXPECT_EQ(FDICopy(hfdi, "two.cab", path.c_str(), 0, Record, &skip), 1);
  EXPECT_TRUE(fs::is_empty(out_));
  Recorder abort;
  abort.folder = out_;
  abort.abort_copy = true;
  EXPECT_EQ(FDICopy(hfdi, "two.cab", path.c_str(), 0, Record, &abort), 0);
  EXPECT_EQ(erf.erfOper, FDIERROR_USER_ABORT);
  // The same aborting recorder is passed again, but a cabinet that cannot be found fails before
  // any entry is offered, so the error is not the user abort.
  EXPECT_EQ(FDICopy(hfdi, "missing.cab", path.c_str(), 0, Record, &abort), 0);
  EXPECT_EQ(erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
  FDIDestroy(hfdi);
}

TEST_F(CabinetTest, DamagedCabinetsFailWithoutWritingPastTheirBytes) {
  const fs::path cab = MakeGcabCabinet();
  const std::string whole = ReadFile(cab);
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  const std::string path = dir_.string() + "/";
  // Cut inside the header, inside the file entries, inside the data; and
  // the compressed data overwritten.
  std::string flipped = whole;
  // Inverting a byte always changes it, whatever it was, so all 64 bytes from the middle on are
  // sure to be damaged.
  for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  // 20 bytes end before the 36-byte header does. The fourth case has a right signature followed by
  // fields that are all at their highest value, so sizes, counts and offsets point far outside its
  // 44 bytes.
  for (const std::string& bytes : {whole.substr(0, 20), whole.substr(0, 50), whole.substr(0, whole.size() / 2),
                                   std::string("MSCF") + std::string(40, '\xff'), flipped}) {
    WriteFile(dir_ / "bad.cab", bytes);
    Recorder r;
    r.folder = out_;
    // The length printed on failure tells which of the damaged forms was being read.
    EXPECT_EQ(FDICopy(hfdi, "bad.cab", path.c_str(), 0, Record, &r), 0) << bytes.size();
    EXPECT_EQ(erf.fError, 1);
  }
  FDIDestroy(hfdi);
}

// A cabinet of one uncompressed folder of one data block, laid by hand: the
// only way here to make a set whose entry spans two cabinets. A block split
// between cabinets has the expanded size 0 in its first part and the whole
// block's in its second.
struct HandEntry {
  std::string name;
  // The offset counts from the start of the folder's expanded data, not from the start of the
  // cabinet file.
  std::uint32_t size, offset;
  // Either a folder index or one of the continuation values that mark an entry as spanning
  // cabinets.
  std::uint16_t folder;
};
// Puts together header, neighbour names, one folder record, file entries, one block header and the
// data, in that order. The offsets in the header and folder are worked out from the lengths of the
// parts, so a change of the order has to be made in both places.
std::string HandCabinet(const std::vector<HandEntry>& entries, const std::string& data, std::uint16_t flags,
                        const std::string& previous, const std::string& next, std::uint16_t index,
                        std::uint16_t uncompressed) {
  std::string names;
  // Bit 0 announces a previous cabinet and bit 1 a next one. Each brings a cabinet name and a disk
  // name, both ended by a zero byte, with the previous pair first.
  if (flags & 1) names += previous + '\0' + "disk" + '\0';
  if (flags & 2) names += next + '\0' + "disk" + '\0';
  std::string files;
  for (const HandEntry& e : entries) {
    std::uint8_t f[16] = {};
    zel::StoreLe32(f, e.size);
    zel::StoreLe32(f + 4, e.offset);
    zel::StoreLe16(f + 8, e.folder);
    zel::StoreLe16(f + 10, static_cast<std::uint16_t>((45 << 9) | (6 << 5) | 15));  // 2025-06-15
    zel::StoreLe16(f + 12, static_cast<std::uint16_t>((10 << 11) | (30 << 5)));    // 10:30:00
    // Only the archive bit is set, so the entry is not read-only.
    zel::StoreLe16(f + 14, 0x20);
    files.append(reinterpret_cast<char*>(f), 16);
    files += e.name + '\0';
  }
  // For set1.cab the names take 14 bytes ("set2.cab" and "disk" with their zeros), so the folder
  // record is at 50 and the entries at 58. Two entries of 16 + 6 bytes put the block header at
  // 102.
  const std::uint32_t folder_at = 36 + static_cast<std::uint32_t>(names.size());
  const std::uint32_t files_at = folder_at + 8;
  const std::uint32_t data_at = files_at + static_cast<std::uint32_t>(files.size());
  std::uint8_t h[36] = {'M', 'S', 'C', 'F'};
  // The total covers the 8-byte block header as well: for set1.cab 102 + 8 + 2200 = 2310.
  zel::StoreLe32(h + 8, data_at + 8 + static_cast<std::uint32_t>(data.size()));
  zel::StoreLe32(h + 16, files_at);
  // The format version 1.3, minor byte first.
  h[24] = 3;
  h[25] = 1;
  zel::StoreLe16(h + 26, 1);
  zel::StoreLe16(h + 28, static_cast<std::uint16_t>(entries.size()));
  zel::StoreLe16(h + 30, flags);
  // Both cabinets of the set carry the same set number, and the index gives the place of each in
  // it.
  zel::StoreLe16(h + 32, 0x4d51);
  zel::StoreLe16(h + 34, index);
  std::uint8_t folder[8] = {};
  zel::StoreLe32(folder, data_at);
  // One data block. The compression type in the last two bytes stays 0, which means stored without
  // compression.
  zel::StoreLe16(folder + 4, 1);
  // The checksum in the first four bytes stays 0, which the format takes as no checksum given.
  std::uint8_t block[8] = {};
  zel::StoreLe16(block + 4, static_cast<std::uint16_t>(data.size()));
  zel::StoreLe16(block + 6, uncompressed);
  return std::string(reinterpret_cast<char*>(h), 36) + names + std::string(reinterpret_cast<char*>(folder), 8) +
         files + std::string(reinterpret_cast<char*>(block), 8) + data;
}

TEST_F(CabinetTest, AnEntrySpanningASetIsCopiedFromItsFirstCabinetWithTheNextAskedFor) {
  // The split block holds 1000 + 1200 bytes in the first cabinet and 1800 in the second, 4000 in
  // all, which is the expanded size written in the second. b.txt has offset 1000 in both cabinets,
  // because the offset counts from the start of the whole folder.
  const std::string a = Pattern(1000, 3), b = Pattern(3000, 4);
  // Cabinet 1: a whole, b's first 1200 bytes; cabinet 2: the rest of b, in
  // one block split between them.
  WriteFile(dir_ / "set1.cab", HandCabinet({{"a.txt", 1000, 0, 0}, {"b.txt", 3000, 1000, kFolderContinuedToNext}},
                                           a + b.substr(0, 1200), 2, "", "set2.cab", 0, 0));
  WriteFile(dir_ / "set2.cab", HandCabinet({{"b.txt", 3000, 1000, kFolderContinuedFromPrevious}}, b.substr(1200), 1,
                                           "set1.cab", "", 1, 4000));
  // cabextract reads the set the same way.
  EXPECT_TRUE(Output("cabextract -q -p -F b.txt " + Quote(dir_ / "set1.cab")) == b);

  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  // Destroys the context even when an ASSERT leaves the test early. It is declared after erf, so
  // the record outlives it.
  std::unique_ptr<FdiContext, int (*)(HFDI)> guard(hfdi, FDIDestroy);
  const std::string path = dir_.string() + "/";
  Recorder first;
  first.folder = out_;
  ASSERT_EQ(FDICopy(hfdi, "set1.cab", path.c_str(), 0, Record, &first), 1) << erf.erfOper;
  // The block that a ends in continues in the next cabinet.
  const std::vector<std::string> expected1 = {"info:set2.cab", "copy:a.txt:1000", "next:set2.cab", "close:a.txt",
                                              "copy:b.txt:3000", "close:b.txt", "enumerate"};
  EXPECT_EQ(first.events, expected1);
  EXPECT_TRUE(ReadFile(out_ / "a.txt") == a);
  EXPECT_TRUE(ReadFile(out_ / "b.txt") == b);
  // The DOS date and time of the entry, local time, become the file's.
  tm local{};
  // tm counts years from 1900 and months from 0, so 125 and 5 are June 2025. The -1 set next lets
  // mktime find out whether summer time applies.
  local.tm_year = 125, local.tm_mon = 5, local.tm_mday = 15, local.tm_hour = 10, local.tm_min = 30,
  local.tm_isdst = -1;
  EXPECT_EQ(DosTimeToUnix(first.date, first.time), std::mktime(&local));

  // The second cabinet alone reports the entry as partial.
  Recorder second;
  second.folder = out_;
  // A partial entry is reported and passed over, and the copy still counts as a success.
  ASSERT_EQ(FDICopy(hfdi, "set2.cab", path.c_str(), 0, Record, &second), 1);
  const std::vector<std::string> expected2 = {"info:", "partial:b.txt:set1.cab", "enumerate"};
  EXPECT_EQ(second.events, expected2);

  // A missing next cabinet fails the spanning entry.
  fs::remove(dir_ / "set2.cab");
  Recorder missing;
  missing.folder = out_;
  EXPECT_EQ(FDICopy(hfdi, "set1.cab", path.c_str(), 0, Record, &missing), 0);
  EXPECT_EQ(erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
}

TEST_F(CabinetTest, LzFileExpandsAsMsexpandDoesUnderItsExpandedName) {
  const std::string content = "[Setup]\nmodel=QM-8200\n" + Pattern(40000, 5);
  const fs::path stored = MakeLzFile(content);
  fs::path expanded;
  ASSERT_EQ(GetExpandedNameW(stored, &expanded), 1);
  EXPECT_EQ(expanded.filename(), "setup.ini");

  // LZOpenFileW does not look at the share bits, so they change nothing here.
  const int in = LZOpenFileW(stored, OF_READ | OF_SHARE_DENY_WRITE);
  const int out = LZOpenFileW(out_ / "setup.ini", OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // The target is a regular file, so the answer comes from how far its position moved, not from
  // the size in the header.
  EXPECT_EQ(LZCopy(in, out), static_cast<long>(content.size()));
  LZClose(in);
  LZClose(out);
  EXPECT_TRUE(ReadFile(out_ / "setup.ini") == content);
  EXPECT_TRUE(ReadFile(out_ / "setup.ini") == Output("msexpand < " + Quote(stored)));

  // A recorded character that would make the name a path is not used.
  for (const char c : {'/', '\\', ':', '\x01'}) {
    // Each round starts again from the good stored file, so only byte 9 differs.
    std::string bytes = ReadFile(stored);
    bytes[9] = c;
    WriteFile(dir_ / "odd.in_", bytes);
    ASSERT_EQ(GetExpandedNameW(dir_ / "odd.in_", &expanded), 1);
    // The trailing "_" stays as well: a refused character leaves the whole path untouched. The
    // character is printed as a number because '\x01' would not be visible.
    EXPECT_EQ(expanded, dir_ / "odd.in_") << int(c);
  }

  // A plain file keeps its name and is copied as it is.
  WriteFile(dir_ / "plain.txt", "plain");
  ASSERT_EQ(GetExpandedNameW(dir_ / "plain.txt", &expanded), 1);
  EXPECT_EQ(expanded.filename(), "plain.txt");
  EXPECT_EQ(GetExpandedNameW(dir_ / "none.txt", &expanded), LZERROR_BADINHANDLE);
  EXPECT_EQ(LZOpenFileW(dir_ / "none.txt", OF_READ), LZERROR_BADINHANDLE);
  // A negative source is refused before the target is looked at.
  EXPECT_EQ(LZCopy(-1, 1), LZERROR_BADINHANDLE);
}

// A full disk: the last bytes fail when the file is closed, and that is
// an error, not a success.
std::intptr_t ToFullDevice(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n) {
  // Opening /dev/full succeeds, but every write to it fails for lack of space.
  if (type == fdintCOPY_FILE) return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (type == fdintCLOSE_FILE_INFO) ::close(static_cast<int>(n->hf));
  return 1;
}

TEST_F(CabinetTest, WritesThatFailAreErrors) {
  MakeGcabCabinet();
  // 30000 expanded bytes stay under the 65536-byte write buffer, so the first real write happens
  // when the library closes its output. LZCopy can then learn of the failure only through
  // TakeWriteFailure.
  const fs::path stored = MakeLzFile(Pattern(30000, 9));
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  const std::string path = dir_.string() + "/";
  // The null user pointer is fine with this handler, which never reads pv.
  EXPECT_EQ(FDICopy(hfdi, "two.cab", path.c_str(), 0, ToFullDevice, nullptr), 0);
  EXPECT_EQ(erf.erfOper, FDIERROR_TARGET_FILE);
  FDIDestroy(hfdi);
  const int in = LZOpenFileW(stored, OF_READ);
  // Without OF_CREATE the device is opened as it is, with no creating or truncating.
  const int out = LZOpenFileW("/dev/full", OF_WRITE);
  ASSERT_GE(out, 0);
  EXPECT_EQ(LZCopy(in, out), LZERROR_WRITE);
  LZClose(in);
  LZClose(out);
}

TEST_F(CabinetTest, CompressionInfoTellsTheStoredFormAndItsType) {
  MakeGcabCabinet();
  MakeLzFile(Pattern(5000, 6));
  WriteFile(dir_ / "plain.dat", "0123456789");
  struct Case {
    // The file asked for and the one found differ when only the compressed form is on disk, as
    // with setup.ini and setup.in_.
    fs::path asked, actual;
    std::uint32_t result;
    unsigned type;
    // For a cabinet this is the size of its first entry, here that of setup.ini.
    std::uint32_t target_size;
  };
  const Case cases[] = {
      {dir_ / "plain.dat", dir_ / "plain.dat", 0, FILE_COMPRESSION_NONE, 10},
      {dir_ / "lz" / "setup.ini", dir_ / "lz" / "setup.in_", 0, FILE_COMPRESSION_WINLZA, 5000},
      {dir_ / "lz" / "setup.in_", dir_ / "lz" / "setup.in_", 0, FILE_COMPRESSION_WINLZA, 5000},
      {dir_ / "two.cab", dir_ / "two.cab", 0, FILE_COMPRESSION_MSZIP,
       static_cast<std::uint32_t>(fs::file_size(dir_ / "setup.ini"))},
      {dir_ / "missing.dat", {}, kCabErrorFileNotFound, 0, 0},
  };
  for (const Case& c : cases) {
    fs::path actual;
    std::uint32_t source_size = 0, target_size = 0;
    // Starts at a value that none of the cases expects, so a type that was never filled in is
    // noticed.
    unsigned type = 99;
    EXPECT_EQ(SetupGetFileCompressionInfoW(c.asked, &actual, &source_size, &target_size, &type), c.result)
        << c.asked;
    // After an error only the result is checked; the outputs are not part of what the test
    // expects.
    if (c.result != 0) continue;
    EXPECT_EQ(actual, c.actual);
    EXPECT_EQ(type, c.type) << c.asked;
    EXPECT_EQ(target_size, c.target_size) << c.asked;
    // The source size is that of the file on disk in its stored form, not of the expanded content.
    EXPECT_EQ(source_size, fs::file_size(c.actual));
  }
  // A three-character extension has its last character replaced by "_", a shorter one gets "_"
  // added, and a name without an extension gets "._".
  EXPECT_EQ(CompressedName("a/setup.ini"), "a/setup.in_");
  EXPECT_EQ(CompressedName("a/x.h"), "a/x.h_");
  EXPECT_EQ(CompressedName("a/readme"), "a/readme._");
}

TEST_F(CabinetTest, DecompressOrCopyReplacesTheTargetInOneStepAndNeverHalfWrites) {
  const fs::path cab = MakeGcabCabinet();
  const std::string lz_content = Pattern(7000, 7);
  const fs::path lz = MakeLzFile(lz_content);
  WriteFile(out_ / "data.txt", "old");
  // The target's file name picks the entry: data.txt matches the last part of "sub\data.txt",
  // although setup.ini comes first in the cabinet.
  EXPECT_EQ(SetupDecompressOrCopyFileW(cab, out_ / "data.txt", nullptr), 0u);
  EXPECT_TRUE(ReadFile(out_ / "data.txt") == ReadFile(dir_ / "sub" / "data.txt"));
  // A target named like no entry gets the first.
  EXPECT_EQ(SetupDecompressOrCopyFileW(cab, out_ / "other.ini", nullptr), 0u);
  EXPECT_TRUE(ReadFile(out_ / "other.ini") == ReadFile(dir_ / "setup.ini"));
  EXPECT_EQ(SetupDecompressOrCopyFileW(lz, out_ / "setup.ini", nullptr), 0u);
  EXPECT_TRUE(ReadFile(out_ / "setup.ini") == lz_content);
  // A damaged source leaves the target as it was, and no temporary file.
  WriteFile(dir_ / "bad.cab", ReadFile(cab).substr(0, 200));
  EXPECT_NE(SetupDecompressOrCopyFileW(dir_ / "bad.cab", out_ / "data.txt", nullptr), 0u);
  // data.txt still has its 150000 bytes from the first call, so a target cut short or partly
  // overwritten would show here.
  EXPECT_TRUE(ReadFile(out_ / "data.txt") == ReadFile(dir_ / "sub" / "data.txt"));
  // The three files are data.txt, other.ini and setup.ini; a temporary file left behind would make
  // four.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 3);
  EXPECT_EQ(SetupDecompressOrCopyFileW(dir_ / "none", out_ / "x", nullptr), kCabErrorFileNotFound);
}

// A plain program copied keeps its execute bits; a plain data file gets none.
TEST_F(CabinetTest, PlainCopyOfAProgramStaysExecutable) {
  struct Case {
    const char* name;
    mode_t source_mode;
    mode_t target_mode;
  };
  // The expected modes are the source's execute bits added to 0644: 0700 keeps only the owner's
  // execute bit and gives 0744, while 0755 keeps all three and stays 0755.
  for (const Case c : {Case{"tool", 0755, 0755}, Case{"data.txt", 0644, 0644}, Case{"owner-only", 0700, 0744}}) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / c.name, "#!/bin/sh\n");
    ::chmod((dir_ / c.name).c_str(), c.source_mode);
    ASSERT_EQ(SetupDecompressOrCopyFileW(dir_ / c.name, out_ / c.name, nullptr), 0u);
    struct stat st{};
    ASSERT_EQ(::stat((out_ / c.name).c_str(), &st), 0);
    // The mask removes the file type bits that stat returns together with the permissions.
    EXPECT_EQ(st.st_mode & 07777, c.target_mode);
  }
}

// An entry recorded read-only comes out read-only; the other one writable,
// and both readable by everyone.
TEST_F(CabinetTest, ExpandedEntryKeepsItsReadOnlyAttribute) {
  const fs::path cab = MakeGcabCabinet();
  std::string bytes = ReadFile(cab);
  // The first CFFILE (at coffFiles) holds its attributes at offset 14.
  const std::size_t files = static_cast<unsigned char>(bytes[16]) | static_cast<unsigned char>(bytes[17]) << 8;
  // The entry's 16 fixed bytes must lie inside the file before the byte at offset 14 is changed.
  ASSERT_LT(files + 16, bytes.size());
  // The first entry is setup.ini, and bit 0x01 is read-only. The other bits are kept, and data.txt
  // is left as a writable counterpart.
  bytes[files + 14] = static_cast<char>(bytes[files + 14] | 0x01);
  WriteFile(cab, bytes);
  ASSERT_EQ(SetupDecompressOrCopyFileW(cab, out_ / "setup.ini", nullptr), 0u);
  ASSERT_EQ(SetupDecompressOrCopyFileW(cab, out_ / "data.txt", nullptr), 0u);
  EXPECT_TRUE(IsReadOnly(out_ / "setup.ini"));
  EXPECT_FALSE(IsReadOnly(out_ / "data.txt"));
  for (const char* name : {"setup.ini", "data.txt"}) {
    struct stat st{};
    ASSERT_EQ(::stat((out_ / name).c_str(), &st), 0);
    // All three read bits are required, for owner, group and others; the write bits are covered by
    // IsReadOnly above.
    EXPECT_EQ(st.st_mode & 0444, 0444u) << name;
  }
  EXPECT_TRUE(ClearReadOnly(out_ / "setup.ini"));
}

TEST_F(CabinetTest, EntryAttributesKeepOnlyReadOnly) {
  struct Case {
    std::uint16_t attributes;
    bool read_only;
  };
  // 0x20 is archive, 0x01 read-only, 0x02 hidden and 0x04 system. So 0x27 is read-only through its
  // lowest bit, while 0x06, hidden and system alone, must leave the file writable.
  for (const Case c : {Case{0x20, false}, Case{0x21, true}, Case{0x27, true}, Case{0x06, false}}) {
    const fs::path f = out_ / "f.txt";
    WriteFile(f, "x");
    ::chmod(f.c_str(), 0644);
    // The date packs years since 1980, month and day: 45, 1 and 2 give 2025-01-02, and time 0 is
    // midnight.
    ASSERT_TRUE(ApplyEntryTimeAndAttributes(f, (45 << 9) | (1 << 5) | 2, 0, c.attributes));
    EXPECT_EQ(IsReadOnly(f), c.read_only) << c.attributes;
    struct stat st{};
    ::stat(f.c_str(), &st);
    // Checked for the read-only cases too, so setting that attribute must not cost the file its
    // time.
    EXPECT_EQ(st.st_mtime, DosTimeToUnix((45 << 9) | (1 << 5) | 2, 0));
    // Makes the file writable again before it is removed, as the next round creates it under the
    // same name.
    EXPECT_TRUE(ClearReadOnly(f));
    fs::remove(f);
  }
}

}  // namespace
