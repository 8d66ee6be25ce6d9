#include "platform/private_profile.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>
#include <csignal>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Section lines as the profile functions read them: the name runs to the
// first ']' or to the end of the line. Every reader answers alike.
TEST(PrivateProfile, EveryReaderTakesSectionLinesAlike) {
  struct Case {
    const char* text;
    const char16_t* section;
    const char16_t* key;
    std::optional<std::u16string> want;
  };
  const Case cases[] = {
      {"[Open\nk=2\n", u"Open", u"k", u"2"},
      {"[A]\nk=1\n[B\nk=2\n", u"B", u"k", u"2"},
      {"[A]\n[B\nk=2\n", u"A", u"k", std::nullopt},  // B starts a section
      {"  [ Spaced ]  \nk=3\n", u"Spaced", u"k", u"3"},
      {"[A]b]\nk=4\n", u"A", u"k", u"4"},
      {"[A]\n;[C]\nk=5\n", u"A", u"k", u"5"},  // a comment, not a section
      {"[A]\n;[C]\nk=5\n", u"C", u"k", std::nullopt},
      {"[\nk=6\n", u"", u"k", u"6"},
  };
  test::TempRoot root;
  fs::path file = root.path() / "s.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::WriteFile(file, c.text);
    EXPECT_EQ(ProfileGet(file, c.section, c.key), c.want);
    ProfileSnapshot snap;
    ASSERT_TRUE(snap.Load(file));
    EXPECT_EQ(snap.Get(c.section, c.key), c.want);
    auto narrow = ReadProfileString(file, ToUtf8(c.section), ToUtf8(c.key));
    EXPECT_EQ(narrow ? std::optional(ToUtf16(*narrow)) : std::nullopt, c.want);
    // The bytes held in memory read the same.
    EXPECT_EQ(ProfileText(c.text).Get(c.section, c.key), c.want);
    ProfileSnapshot from_bytes;
    from_bytes.LoadBytes(c.text);
    EXPECT_EQ(from_bytes.Get(c.section, c.key), c.want);
    EXPECT_EQ(from_bytes.Sections(), ProfileSections(file));
    EXPECT_EQ(ProfileText(c.text).Sections(), ProfileSections(file));
    EXPECT_EQ(ProfileText(c.text).Keys(c.section), ProfileKeys(file, c.section));
  }
  // Either encoding with its mark, from memory.
  const std::string utf16("\xFF\xFE[\0A\0]\0\n\0k\0=\0\xE9\0", 16);
  EXPECT_EQ(ProfileText(utf16).Get(u"a", u"K"), u"\u00E9");
  EXPECT_EQ(ProfileText("\xEF\xBB\xBF[A]\r\nk = \" x \"\r\n").Get(u"A", u"k"), u" x ");
  test::WriteFile(file, "[A]\nx=1\n[B\ny=2\n");
  EXPECT_EQ(ProfileSections(file), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(ProfileKeys(file, u"A"), (std::vector<std::u16string>{u"x"}));
  // A write into the unclosed section finds it rather than adding another.
  std::u16string k = u"y", v = u"3";
  ASSERT_TRUE(ProfileWrite(file, u"B", &k, &v));
  EXPECT_EQ(ProfileSections(file), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(ProfileGet(file, u"B", u"y"), u"3");
}

// A snapshot answers every key as a single read of the same bytes does:
// the first section of a name counts, the first key of a name in it, names
// without regard to case, keys before any section belong to none.
TEST(PrivateProfile, SnapshotAnswersAsSingleReads) {
  const char* texts[] = {
      "k=0\n[A]\nk=1\nK=2\n[a]\nk=3\nj=4\n[B]\nk=5\n",
      "[A]\n[B]\nk=1\n[A]\nk=2\n[b]\nk=3\n",
      "[ A ]\n  Key  =  \" v \"  \r\n;k=9\nkey=2\n[]\n=e\nk=\n",
      "[S]\nk=1\n[T]\nk=2\n[S]\nk=3\n[U]\nk=4\n[t]\nm=5\n",
      "\xEF\xBB\xBF[A]\r\nk=1\r\n[A]\r\nk=2\r\n",
      "[Open\nk=2\n[Open]\nk=3\n",
  };
  const std::u16string names[] = {u"", u"a", u"A", u"b", u"B", u"k", u"K", u"key", u"KEY", u"j", u"m",
                                  u"s", u"S", u"t", u"T", u"u", u"open", u"Open"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ProfileSnapshot snap;
    snap.LoadBytes(text);
    const ProfileText single(text);
    for (const auto& section : names)
      for (const auto& key : names) EXPECT_EQ(snap.Get(section, key), single.Get(section, key)) << ToUtf8(section + u"/" + key);
  }
  // Many sections, each named once and twice.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  for (int i = 0; i < 300; ++i) many += "[S" + std::to_string(i) + "]\nk=x\nj=y\n";
  ProfileSnapshot snap;
  snap.LoadBytes(many);
  for (int i = 0; i < 300; i += 7) {
    EXPECT_EQ(snap.Get(u"S" + ToUtf16(std::to_string(i)), u"K"), ToUtf16(std::to_string(i)));
    EXPECT_EQ(snap.Get(u"s" + ToUtf16(std::to_string(i)), u"j"), std::nullopt);
  }
}

// A UTF-16 file whose characters hold the bytes of a line feed, '=' and ']'
// in either half: only the characters themselves end lines, keys and names.
TEST(PrivateProfile, Utf16CharactersHoldingMarkBytesAreText) {
  auto utf16 = [](std::u16string_view text) {
    std::string bytes("\xFF\xFE");
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  };
  const std::u16string section = u"A\u5D5D\u0A5D", key = u"\u0A3D\u3D0A", value = u"\u5D0A\u0A0A=\u3D3D";
  const std::string bytes = utf16(u"[" + section + u"]\r\n" + key + u"=" + value + u"\r\n\u0A0A=1\r\n");
  ProfileSnapshot snap;
  snap.LoadBytes(bytes);
  const ProfileText single(bytes);
  EXPECT_EQ(snap.Get(section, key), value);
  EXPECT_EQ(single.Get(section, key), value);
  EXPECT_EQ(snap.Get(section, u"\u0A0A"), u"1");
  EXPECT_EQ(single.Keys(section), (std::vector<std::u16string>{key, u"\u0A0A"}));
  EXPECT_EQ(single.Sections(), (std::vector<std::u16string>{section}));
}

// A snapshot answers as the text read line by line: texts made of
// duplicate and differently cased sections and keys, keys before any
// section, comments, quotes, blanks and unclosed section lines.
TEST(PrivateProfile, SnapshotReadsAsTheTextLineByLine) {
  const char* const pieces[] = {"[a]", "[A]", "[ b ]", "[B", "[", "[]", "k=1", "K = 2", " k=3", "k2='x'",
                                "K2=\"y\"", ";k=4", "=5", "x", "", "\r", "k=", "a b=c d", "k==6", "[a]z", "\t[b]\t"};
  const std::u16string sections[] = {u"a", u"A", u"b", u"B", u"", u"c"};
  const std::u16string keys[] = {u"k", u"K", u"k2", u"", u"a b", u"x", u"z"};
  std::mt19937 random(135);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int lines = static_cast<int>(random() % 24);
    for (int i = 0; i < lines; ++i) {
      text += pieces[random() % std::size(pieces)];
      text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    if (random() % 2 == 0 && !text.empty()) text.pop_back();
    SCOPED_TRACE(text);
    const ProfileText lines_read(text);
    ProfileSnapshot snap;
    snap.LoadBytes(text);
    const ProfileSnapshot copy = snap;
    EXPECT_EQ(snap.Sections(), lines_read.Sections());
    for (const auto& section : sections) {
      for (const auto& key : keys) {
        EXPECT_EQ(snap.Get(section, key), lines_read.Get(section, key)) << ToUtf8(section) << "/" << ToUtf8(key);
        EXPECT_EQ(copy.Get(section, key), lines_read.Get(section, key));
        const auto view = snap.Find(section, key);
        EXPECT_EQ(view ? std::optional(std::u16string(*view)) : std::nullopt, lines_read.Get(section, key));
      }
    }
  }
  // Many sections and keys, in either encoding.
  std::string many;
  for (int s = 0; s < 300; ++s) {
    many += "[Sec" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 20; ++k) many += "KEY_" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\r\n";
  }
  std::string wide = "\xFF\xFE";
  for (char c : many) wide += std::string{c, '\0'};
  for (const std::string* bytes : {&many, &wide}) {
    ProfileSnapshot snap;
    snap.LoadBytes(*bytes);
    for (int s = 0; s < 300; s += 7)
      for (int k = 0; k < 21; ++k)
        EXPECT_EQ(snap.Get(u"sec" + ToUtf16(std::to_string(s)), u"key_" + ToUtf16(std::to_string(k))),
                  k < 20 ? std::optional(ToUtf16(std::to_string(s * 100 + k))) : std::nullopt);
  }
  // Names and values of every length around the signs that end them, and
  // units that hold a sign's byte without being it.
  for (std::size_t k = 0; k < 12; ++k) {
    for (std::size_t v = 0; v < 12; ++v) {
      const std::u16string key = std::u16string(k, u'\u010A') + u"k" + std::u16string(k % 3, u'\u3D0A');
      const std::u16string value = std::u16string(v, u'\u0A3D') + std::u16string(v % 5, u'v');
      const std::string text = "[S]\n" + ToUtf8(key) + "=" + ToUtf8(value) + "\n" + std::string(k + v, 'x') + "\n";
      ProfileSnapshot snap;
      snap.LoadBytes(text);
      EXPECT_EQ(snap.Get(u"S", key), value) << k << " " << v;
      EXPECT_EQ(ProfileText(text).Get(u"S", key), value) << k << " " << v;
    }
  }
  // A snapshot loaded again holds the new text only.
  ProfileSnapshot again;
  again.LoadBytes("[A]\nk=1\n");
  again.LoadBytes("[B]\nk=2\n");
  EXPECT_EQ(again.Get(u"A", u"k"), std::nullopt);
  EXPECT_EQ(again.Get(u"B", u"k"), u"2");
}

// Texts a line cannot hold are refused before anything is written.
// A key read answers from the file as it is now, however often the same
// bytes were read before: a change of the same size made behind the
// writer's back is seen at once, in either encoding and at any path.
TEST(PrivateProfile, ReadsFollowEveryChangeOfTheFile) {
  test::TempRoot root;
  const fs::path a = root.path() / "a.ini", b = root.path() / "b.ini";
  const std::string one = "[S]\r\nK=1\r\n", two = "[S]\r\nK=2\r\n";
  for (int round = 0; round < 3; ++round) {
    for (const auto& [text, expected] : {std::pair<const std::string*, const char16_t*>{&one, u"1"}, {&two, u"2"}}) {
      test::WriteFile(a, *text);
      for (int read = 0; read < 3; ++read) EXPECT_EQ(ProfileGet(a, u"s", u"k"), std::u16string(expected));
    }
  }
  test::WriteFile(b, one);
  EXPECT_EQ(ProfileGet(b, u"S", u"K"), std::u16string(u"1"));
  EXPECT_EQ(ProfileGet(a, u"S", u"K"), std::u16string(u"2"));
  // The same text as UTF-16 with its mark.
  std::string wide = "\xFF\xFE";
  for (char c : two) wide += std::string{c, '\0'};
  test::WriteFile(b, wide);
  EXPECT_EQ(ProfileGet(b, u"S", u"K"), std::u16string(u"2"));
  fs::remove(a);
  EXPECT_EQ(ProfileGet(a, u"S", u"K"), std::nullopt);
}

TEST(PrivateProfile, WritesOfLineBreaksAndNulAreRefused) {
  const std::u16string bad[] = {u"a\nb", u"a\r\nb", u"a\rb", std::u16string(u"a\0b", 3), u"\n[FileInfo]\nEnd=1"};
  test::TempRoot root;
  fs::path file = root.path() / "w.ini";
  fs::path fresh = root.path() / "fresh.ini";
  const std::u16string key = u"K", ok = u"fine";
  ASSERT_TRUE(ProfileWrite(file, u"S", &key, &ok));
  const std::string before = test::ReadFile(file);
  for (const auto& text : bad) {
    SCOPED_TRACE(ToUtf8(text));
    EXPECT_FALSE(ProfileCanHold(text));
    EXPECT_FALSE(ProfileWrite(file, u"S", &key, &text));
    EXPECT_FALSE(ProfileWrite(file, u"S", &text, &ok));
    EXPECT_FALSE(ProfileWrite(file, text, &key, &ok));
    EXPECT_FALSE(ProfileWriteEntries(file, {{u"S", u"New", u"1"}, {u"S", u"K", text}}, false));
    EXPECT_FALSE(ProfileWriteEntries(fresh, {{u"S", u"New", u"1"}, {u"T", text, u"1"}}, true));
    EXPECT_EQ(test::ReadFile(file), before);
    EXPECT_FALSE(fs::exists(fresh));
  }
  EXPECT_TRUE(ProfileCanHold(u"tab\tand ; = [ ] \"quotes\""));
  EXPECT_EQ(ProfileGet(file, u"S", u"K"), u"fine");
}

// Without its lock file a write does not go ahead unlocked.
TEST(PrivateProfile, WriteWithoutItsLockIsRefused) {
  test::TempRoot root;
  fs::path file = root.path() / "l.ini";
  ASSERT_TRUE(EnsureFolder(RunFolder()));
  test::WriteFile(RunFolder() / "locks", "not a folder");
  const std::u16string key = u"K", value = u"1";
  EXPECT_FALSE(ProfileWrite(file, u"S", &key, &value));
  EXPECT_FALSE(ProfileWriteEntries(file, {{u"S", u"K", u"1"}}, true));
  EXPECT_FALSE(fs::exists(file));
}

// A writer that holds the lock past the wait makes the write fail in time,
// with the file untouched; one that lets it go within the wait, or before,
// lets the write go ahead. The wait is ten seconds unless given.
TEST(PrivateProfile, WriteWaitsForTheLockOnlySoLong) {
  EXPECT_EQ(ProfileLockWait(), std::chrono::seconds(10));
  test::TempRoot root;
  fs::path file = root.path() / "h.ini";
  const std::u16string key = u"K", first = u"1", second = u"2", third = u"3";
  ASSERT_TRUE(ProfileWrite(file, u"S", &key, &first));
  std::vector<fs::path> locks;
  for (const auto& e : fs::directory_iterator(RunFolder() / "locks")) locks.push_back(e.path());
  ASSERT_EQ(locks.size(), 1u);
  const auto wait = std::chrono::milliseconds(600);
  struct GivenWait {
    explicit GivenWait(std::chrono::milliseconds w) { SetProfileLockWait(w); }
    ~GivenWait() { SetProfileLockWait(std::chrono::seconds(10)); }
  } given(wait);
  {
    LockFile holder(locks[0], true);
    ASSERT_TRUE(holder.Held());
    const auto start = std::chrono::steady_clock::now();
    auto write = std::async(std::launch::async, [&] { return ProfileWrite(file, u"S", &key, &second); });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(write.get());
    EXPECT_GE(std::chrono::steady_clock::now() - start, wait);
  }
  EXPECT_EQ(ProfileGet(file, u"S", u"K"), u"1");
  {
    auto holder = std::make_unique<LockFile>(locks[0], true);
    ASSERT_TRUE(holder->Held());
    auto write = std::async(std::launch::async, [&] { return ProfileWrite(file, u"S", &key, &third); });
    std::this_thread::sleep_for(wait / 6);
    holder.reset();
    ASSERT_EQ(write.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(write.get()) << "released within the wait";
  }
  EXPECT_EQ(ProfileGet(file, u"S", u"K"), u"3");
  EXPECT_TRUE(ProfileWrite(file, u"S", &key, &second));
  EXPECT_EQ(ProfileGet(file, u"S", u"K"), u"2");
}

}  // namespace
// Writers killed at random points of their writes leave temporary files
// beside the profile; the next write takes them away, and the profile is
// whole after each.
TEST(PrivateProfile, TheNextWriteRemovesTheFilesOfKilledWriters) {
  test::TempRoot root;
  const fs::path file = root.path() / "s.ini";
  const std::u16string key = u"k", value = u"v";
  ASSERT_TRUE(ProfileWrite(file, u"Small", &key, &value));
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.path()))
      if (e.path().filename().string().rfind("s.ini.~", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };
  std::mt19937 random(7);
  std::size_t left_behind = 0;
  for (int round = 0; round < 12; ++round) {
    // Every other writer is ended by the system inside its write (the file
    // size limit), the others are killed at a random point.
    const bool over_limit = round % 2 == 1;
    test::Child writer({(test::BinDir() / "platform_test_helper").string(),
                        over_limit ? "write-profile-over-limit" : "write-profile", file.string()});
    if (over_limit) {
      EXPECT_EQ(writer.Wait(), 128 + SIGXFSZ);
    } else {
      ASSERT_TRUE(writer.WaitFor("ready"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
      writer.Signal(SIGKILL);
      writer.Wait();
    }
    left_behind += temporaries().size();
    ASSERT_TRUE(ProfileWrite(file, u"Small", &key, &value));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    const auto photo = ProfileGet(file, u"Large", u"Photo");
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->size(), 2u << 20);
  }
  // Writers did die inside their writes.
  EXPECT_GE(left_behind, 6u);
}

}  // namespace zel
