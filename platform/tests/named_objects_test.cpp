#include "platform/named_objects.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel {
namespace {

std::string Helper() { return (test::BinDir() / "platform_test_helper").string(); }

std::string SegmentFile(const std::string& key) { return "/dev/shm/zel." + RootKey() + "." + key; }

TEST(NamedObjects, OpenOfMissingObjectFails) {
  test::TempRoot root;
  EXPECT_EQ(NamedMutex::Open("Global\\Nothing"), nullptr);
  EXPECT_EQ(NamedEvent::Open("Global\\Nothing"), nullptr);
  EXPECT_EQ(SharedMemory::Open("Global\\Nothing"), nullptr);
  EXPECT_FALSE(NamedObjectExists("Global\\Nothing"));
}

// A stamp taken before an object is made or removed is never the stamp
// after it (which may also read as unsettled, -1).
TEST(NamedObjects, StampChangesWhenObjectsComeAndGo) {
  test::TempRoot root;
  const std::int64_t before_make = NamedObjectsStamp();
  auto m = NamedMutex::Create("Global\\Stamped");
  ASSERT_NE(m, nullptr);
  const std::int64_t after_make = NamedObjectsStamp();
  EXPECT_TRUE(after_make == -1 || after_make != before_make) << after_make;
  const std::int64_t before_close = NamedObjectsStamp();
  m.reset();
  const std::int64_t after_close = NamedObjectsStamp();
  EXPECT_TRUE(after_close == -1 || after_close != before_close) << after_close;
}

// One name's stamp: unsettled at the first look, which leaves the name's
// lock file behind; a later making changes it, also when an earlier object
// left its lock file behind, while objects of other names leave it as it was.
TEST(NamedObjects, NameStampChangesOnlyWhenThatNameIsMade) {
  test::TempRoot root;
  EXPECT_EQ(NamedObjectStamp("Global\\Watched"), -1);
  EXPECT_TRUE(std::filesystem::is_regular_file(RunFolder() / "obj" / "Global_Watched"));
  EXPECT_FALSE(NamedObjectExists("Global\\Watched"));
  EXPECT_EQ(NamedMutex::Open("Global\\Watched"), nullptr);
  const auto settled = [] {
    std::int64_t s = -1;
    test::WaitFor([&] { return (s = NamedObjectStamp("Global\\Watched")) != -1; }, std::chrono::seconds(10),
                  std::chrono::milliseconds(20));
    return s;
  };
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    const std::int64_t before = NamedObjectStamp("Global\\Watched");
    auto m = NamedMutex::Create("Global\\Watched");
    ASSERT_NE(m, nullptr);
    const std::int64_t made = NamedObjectStamp("Global\\Watched");
    EXPECT_TRUE(made == -1 || made != before) << made;
    m.reset();
    const std::int64_t quiet = settled();
    ASSERT_NE(quiet, -1);
    EXPECT_NE(quiet, before);
    for (int i = 0; i < 3; ++i) {
      auto other = NamedEvent::Create("Global\\Other", false, false);
      ASSERT_NE(other, nullptr);
    }
    EXPECT_EQ(NamedObjectStamp("Global\\Watched"), quiet);
  }
}

// Where the name's lock file cannot be made, the stamp reads as settled
// absence, which no object of the name can leave unchanged.
TEST(NamedObjects, NameStampWithoutRunFolderIsZero) {
  test::TempRoot root;
  test::WriteFile(root.path() / "run", "not a folder");
  EXPECT_EQ(NamedObjectStamp("Global\\Watched"), 0);
  EXPECT_EQ(NamedObjectStamp("Global\\Watched"), 0);
  EXPECT_EQ(NamedMutex::Create("Global\\Watched"), nullptr);
  std::filesystem::remove(root.path() / "run");
  auto m = NamedMutex::Create("Global\\Watched");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(NamedObjectStamp("Global\\Watched"), 0);
}

// A watch of a name counts the makings and endings of its objects, made
// here or by another process, and nothing else.
TEST(NamedObjects, WatchCountsTheMakingsAndEndingsOfItsName) {
  test::TempRoot root;
  auto watch = NamedObjectWatch::Make("Global\\Counted");
  ASSERT_NE(watch, nullptr);
  auto other_watch = NamedObjectWatch::Make("Global\\Counted");
  ASSERT_NE(other_watch, nullptr);
  std::unique_ptr<NamedMutex> first, second;
  std::unique_ptr<test::Child> holder;
  struct Step {
    const char* what;
    std::function<void()> run;
    bool counted;
  };
  const Step steps[] = {
      {"made", [&] { first = NamedMutex::Create("Global\\Counted"); }, true},
      {"opened again", [&] { second = NamedMutex::Open("Global\\Counted"); }, false},
      {"made while it lives", [&] { EXPECT_NE(NamedMutex::Create("Global\\Counted"), nullptr); }, false},
      {"closed by one of two holders", [&] { first.reset(); }, false},
      {"closed by the last holder", [&] { second.reset(); }, true},
      {"opened while absent", [&] { EXPECT_EQ(NamedMutex::Open("Global\\Counted"), nullptr); }, false},
      {"another name made and ended", [&] { EXPECT_NE(NamedEvent::Create("Global\\Other", false, false), nullptr); },
       false},
      {"made by another process",
       [&] {
         holder = std::make_unique<test::Child>(std::vector<std::string>{Helper(), "hold-section", "Global\\Counted", "x"});
         ASSERT_TRUE(holder->WaitFor("ready"));
       },
       true},
  };
  std::uint64_t count = watch->Changes();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    const std::uint64_t now = watch->Changes();
    EXPECT_EQ(now != count, step.counted) << count << " " << now;
    EXPECT_EQ(other_watch->Changes(), now);
    count = now;
  }
  // What a killed holder left is counted as ended when a creator (or a
  // reaper of another process, which may hold the lock file while this
  // process's creator passes it by) removes it.
  holder->Signal(SIGKILL);
  holder->Wait();
  EXPECT_TRUE(test::WaitFor(
      [&] {
        EXPECT_NE(NamedEvent::Create("Global\\Sweeps", false, false), nullptr);
        return watch->Changes() != count;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(5)));
  EXPECT_FALSE(std::filesystem::exists(SegmentFile("Global_Counted")));
}

TEST(NamedObjects, WatchWithoutRunFolderIsNotMade) {
  test::TempRoot root;
  test::WriteFile(root.path() / "run", "not a folder");
  EXPECT_EQ(NamedObjectWatch::Make("Global\\Watched"), nullptr);
}

// An unheld handle works on the same object as its holders, but the object
// ends with their last close, so the next creator makes it anew.
TEST(NamedObjects, UnheldOpenSharesTheObjectWithoutKeepingIt) {
  test::TempRoot root;
  EXPECT_EQ(NamedEvent::OpenUnheld("Global\\Ev"), nullptr);
  EXPECT_EQ(SharedMemory::OpenUnheld("Global\\Sec"), nullptr);
  auto event = NamedEvent::Create("Global\\Ev", false, false);
  auto section = SharedMemory::Create("Global\\Sec", 64);
  ASSERT_TRUE(event && section);
  std::strcpy(static_cast<char*>(section->Data()), "shared");
  EXPECT_FALSE(event->Held());  // no other handle
  auto unheld_event = NamedEvent::OpenUnheld("Global\\Ev");
  auto unheld_section = SharedMemory::OpenUnheld("Global\\Sec");
  ASSERT_TRUE(unheld_event && unheld_section);
  EXPECT_EQ(SharedMemory::OpenUnheld("Global\\Ev"), nullptr);  // another kind
  EXPECT_STREQ(static_cast<const char*>(unheld_section->Data()), "shared");
  EXPECT_EQ(unheld_section->Size(), 64u);
  unheld_event->Set();
  EXPECT_EQ(event->Wait(0), WaitResult::Signaled);
  EXPECT_TRUE(unheld_event->Held());
  EXPECT_FALSE(event->Held());  // the unheld handle holds nothing

  event.reset();
  section.reset();
  EXPECT_FALSE(unheld_event->Held());
  EXPECT_FALSE(NamedObjectExists("Global\\Ev"));
  EXPECT_FALSE(NamedObjectExists("Global\\Sec"));
  EXPECT_FALSE(std::filesystem::exists(SegmentFile("Global_Sec")));
  bool existed = true;
  auto fresh = SharedMemory::Create("Global\\Sec", 64, &existed);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(static_cast<const char*>(fresh->Data())[0], '\0');
  // The unheld handle's memory is still its own to read.
  EXPECT_STREQ(static_cast<const char*>(unheld_section->Data()), "shared");
  ASSERT_NE(NamedEvent::Create("Global\\Ev", false, false, &existed), nullptr);
  EXPECT_FALSE(existed);
}

TEST(NamedObjects, CreateTwiceReportsExisting) {
  test::TempRoot root;
  bool existed = true;
  auto a = NamedEvent::Create("Global\\Ev", false, false, &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  auto b = NamedEvent::Create("Global\\Ev", false, false, &existed);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(existed);
}

TEST(NamedObjects, ObjectLivesOnlyWhileHeld) {
  test::TempRoot root;
  {
    auto s = SharedMemory::Create("Global\\Sec", 128);
    ASSERT_NE(s, nullptr);
    std::strcpy(static_cast<char*>(s->Data()), "kept");
    auto o = SharedMemory::Open("Global\\Sec");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(static_cast<char*>(o->Data()), "kept");
    s.reset();
    // The opener still holds it.
    auto again = SharedMemory::Open("Global\\Sec");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(static_cast<char*>(again->Data()), "kept");
  }
  EXPECT_EQ(SharedMemory::Open("Global\\Sec"), nullptr);
  bool existed = true;
  auto fresh = SharedMemory::Create("Global\\Sec", 128, &existed);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(static_cast<char*>(fresh->Data())[0], '\0');
}

TEST(NamedObjects, ObjectOfKilledCreatorIsAbsentAndReclaimed) {
  test::TempRoot root;
  test::Child c({Helper(), "hold-section", "Global\\Dead", "payload"});
  ASSERT_TRUE(c.WaitFor("ready"));
  {
    auto o = SharedMemory::Open("Global\\Dead");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(static_cast<char*>(o->Data()), "payload");
  }
  c.Signal(SIGKILL);
  c.Wait();
  EXPECT_FALSE(NamedObjectExists("Global\\Dead"));
  EXPECT_EQ(SharedMemory::Open("Global\\Dead"), nullptr);
  bool existed = true;
  auto s = SharedMemory::Create("Global\\Dead", 64, &existed);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(existed);
}

// Killed holders leave their segment behind; the next creator or opener of
// any object removes it, and leaves live ones alone.
TEST(NamedObjects, SegmentOfKilledHolderIsRemovedByTheNextCreatorOrOpener) {
  test::TempRoot root;
  test::Child live({Helper(), "hold-section", "Global\\Live", "alive"});
  ASSERT_TRUE(live.WaitFor("ready"));
  for (bool create : {true, false}) {
    SCOPED_TRACE(create ? "create" : "open");
    test::Child c({Helper(), "hold-section", "Global\\Gone", "x"});
    ASSERT_TRUE(c.WaitFor("ready"));
    ASSERT_TRUE(std::filesystem::exists(SegmentFile("Global_Gone")));
    c.Signal(SIGKILL);
    c.Wait();
    if (create)
      EXPECT_NE(NamedEvent::Create("Global\\Other", false, false), nullptr);
    else
      EXPECT_EQ(NamedEvent::Open("Global\\Absent"), nullptr);
    // A reaper of another process (other roots' objects run it too) may hold
    // the companion at that moment; it then removes the segment itself.
    zel::test::WaitFor([] { return !std::filesystem::exists(SegmentFile("Global_Gone")); }, std::chrono::seconds(10),
                       std::chrono::milliseconds(5));
    EXPECT_FALSE(std::filesystem::exists(SegmentFile("Global_Gone")));
    EXPECT_TRUE(std::filesystem::exists(SegmentFile("Global_Live")));
  }
  auto o = SharedMemory::Open("Global\\Live");
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(static_cast<char*>(o->Data()), "alive");
}

TEST(NamedObjects, SegmentOfADeletedRootIsRemoved) {
  test::TempRoot mine;
  test::Child live({Helper(), "hold-section", "Global\\Held", "alive"});
  ASSERT_TRUE(live.WaitFor("ready"));
  const std::string held = SegmentFile("Global_Held");
  std::string orphan;
  {
    test::TempRoot deleted;
    test::Child c({Helper(), "hold-section", "Global\\Orphan", "x"});
    ASSERT_TRUE(c.WaitFor("ready"));
    orphan = SegmentFile("Global_Orphan");
    ASSERT_TRUE(std::filesystem::exists(orphan));
    c.Signal(SIGKILL);
    c.Wait();
  }
  EXPECT_NE(NamedMutex::Create("Global\\Any"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(orphan));
  EXPECT_TRUE(std::filesystem::exists(held));  // its holder lives
}

TEST(NamedObjects, MutexOfDeadHolderIsAbandonedNotStuck) {
  test::TempRoot root;
  auto mine = NamedMutex::Create("Global\\M");
  ASSERT_NE(mine, nullptr);
  test::Child c({Helper(), "hold-mutex", "Global\\M"});
  ASSERT_TRUE(c.WaitFor("ready"));
  EXPECT_EQ(mine->Lock(50), WaitResult::Timeout);
  c.Signal(SIGKILL);
  c.Wait();
  EXPECT_EQ(mine->Lock(5000), WaitResult::Abandoned);
  mine->Unlock();
  EXPECT_EQ(mine->Lock(5000), WaitResult::Signaled);
  mine->Unlock();
}

// Waits with a time limit exclude each other like waits without one (and
// the thread sanitizer sees them do so).
TEST(NamedObjects, TimedLocksExcludeEachOther) {
  test::TempRoot root;
  auto m = NamedMutex::Create("Global\\T");
  ASSERT_NE(m, nullptr);
  int count = 0;  // guarded by the named mutex only
  // One handle: the sanitizer knows a mutex by its address, and each handle
  // maps the segment at an address of its own.
  auto add = [&] {
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(m->Lock(10000), WaitResult::Signaled);
      ++count;
      m->Unlock();
    }
  };
  std::thread a(add), b(add);
  a.join();
  b.join();
  EXPECT_EQ(count, 1000);
}

TEST(NamedObjects, MutexIsRecursivePerThread) {
  test::TempRoot root;
  auto m = NamedMutex::Create("Global\\R");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Lock(), WaitResult::Signaled);
  ASSERT_EQ(m->Lock(), WaitResult::Signaled);
  WaitResult other = WaitResult::Failed;
  std::thread t([&] {
    auto h = NamedMutex::Open("Global\\R");
    other = h->Lock(50);
  });
  t.join();
  EXPECT_EQ(other, WaitResult::Timeout);
  m->Unlock();
  m->Unlock();
}

TEST(NamedObjects, AutoResetEventAdmitsOneWaiterPerSignal) {
  test::TempRoot root;
  auto e = NamedEvent::Create("Global\\Auto", false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Wait(10), WaitResult::Timeout);
  e->Set();
  EXPECT_EQ(e->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(e->Wait(10), WaitResult::Timeout);

  auto m = NamedEvent::Create("Global\\Manual", true, true);
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);
  m->Reset();
  EXPECT_EQ(m->Wait(10), WaitResult::Timeout);
}

TEST(NamedObjects, EventCrossesProcesses) {
  test::TempRoot root;
  auto e = NamedEvent::Create("Global\\X", false, false);
  ASSERT_NE(e, nullptr);
  test::Child waiter({Helper(), "wait-event", "Global\\X", "10000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  e->Set();
  EXPECT_EQ(waiter.Wait(), 0);
  test::Child absent({Helper(), "wait-event", "Global\\Nope", "10"});
  EXPECT_EQ(absent.Wait(), 2);
}

TEST(NamedObjects, SemaphoreCountsWaitsAndReleasesUpToItsMaximum) {
  test::TempRoot root;
  EXPECT_EQ(NamedSemaphore::Create("Global\\Bad", 2, 1), nullptr);
  EXPECT_EQ(NamedSemaphore::Create("Global\\Bad", 0, 0), nullptr);
  EXPECT_EQ(NamedSemaphore::Open("Global\\S"), nullptr);
  bool existed = true;
  auto s = NamedSemaphore::Create("Global\\S", 1, 2, &existed);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(existed);
  auto again = NamedSemaphore::Create("Global\\S", 2, 2, &existed);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(existed);  // the first one's count stands
  EXPECT_EQ(again->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(s->Wait(0), WaitResult::Timeout);
  EXPECT_EQ(s->Wait(20), WaitResult::Timeout);
  std::int32_t previous = -1;
  EXPECT_TRUE(s->Release(2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(s->Release(1));
  EXPECT_FALSE(s->Release(0));
  EXPECT_EQ(s->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(s->Wait(0), WaitResult::Signaled);
  WaitResult later = WaitResult::Failed;
  std::thread t([&] { later = again->Wait(5000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(s->Release());
  t.join();
  EXPECT_EQ(later, WaitResult::Signaled);
  // The mutex of the same name is another kind.
  EXPECT_EQ(NamedMutex::Open("Global\\S"), nullptr);
}

TEST(NamedObjects, SemaphoreHeldHereRefusesAnotherProcess) {
  test::TempRoot root;
  auto s = NamedSemaphore::Create("Global\\Right", 1, 1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Wait(0), WaitResult::Signaled);
  test::Child refused({Helper(), "wait-semaphore", "Global\\Right", "0"});
  EXPECT_EQ(refused.Wait(), 1);
  test::Child waiter({Helper(), "wait-semaphore", "Global\\Right", "10000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(s->Release());
  EXPECT_EQ(waiter.Wait(), 0);
  EXPECT_EQ(s->Wait(0), WaitResult::Signaled);
}

TEST(NamedObjects, ObjectsAreNotWorldWritable) {
  test::TempRoot root;
  auto s = SharedMemory::Create("Global\\Perm", 64);
  ASSERT_NE(s, nullptr);
  struct stat st;
  ASSERT_EQ(stat((RunFolder() / "obj" / "Global_Perm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
    if (e.path().filename().string().find(RootKey()) == std::string::npos) continue;
    found = true;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u);
  }
  EXPECT_TRUE(found);
}

TEST(NamedObjects, RootsDoNotShareObjects) {
  test::TempRoot a;
  auto ea = NamedEvent::Create("Global\\Same", false, false);
  ASSERT_NE(ea, nullptr);
  test::TempRoot b;
  EXPECT_EQ(NamedEvent::Open("Global\\Same"), nullptr);
}

}  // namespace
}  // namespace zel
