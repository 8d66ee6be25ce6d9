// The job status section: progress written, requests read without waiting.
#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "spoolrenderer/jobcontrol/job_status.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

class JobStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(section_ref_.name, "JobStatusTest.section");
    std::strcpy(mutex_ref_.name, "JobStatusTest.mutex");
    section_ = SharedMemory::Create(section_ref_.name, 64);
    mutex_ = NamedMutex::Create(mutex_ref_.name);
    ASSERT_TRUE(section_ && mutex_);
    block_.status_section = reinterpret_cast<std::uintptr_t>(&section_ref_);
    block_.status_mutex = reinterpret_cast<std::uintptr_t>(&mutex_ref_);
  }
  std::int32_t& Request() { return *reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(section_->Data()) + 44); }
  std::uint32_t Word(int offset) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<std::uint8_t*>(section_->Data()) + offset, 4);
    return v;
  }

  test::MemoryRoot root_{test::kTestRootRoom};
  NamedObjectRef section_ref_{}, mutex_ref_{};
  std::unique_ptr<SharedMemory> section_;
  std::unique_ptr<NamedMutex> mutex_;
  JobControlBlock block_{};
};

TEST_F(JobStatus, ProgressAndRequest) {
  WriteJobProgress(&block_, 3, 7);
  EXPECT_EQ(Word(36), 3u);
  EXPECT_EQ(Word(40), 7u);
  Request() = kRequestCancel;
  EXPECT_EQ(ReadJobControl(&block_), kRequestCancel);
  Request() = kRequestPause;
  EXPECT_EQ(ReadJobControl(&block_), kRequestPause);
}

TEST_F(JobStatus, NoSectionOrAHeldMutexGiveMinusOne) {
  JobControlBlock empty{};
  EXPECT_EQ(ReadJobControl(&empty), -1);
  EXPECT_EQ(ReadJobControl(nullptr), -1);
  WriteJobProgress(&empty, 1, 2);  // nothing to write to

  std::promise<void> held, done;
  std::thread holder([&] {
    const auto m = NamedMutex::Open(mutex_ref_.name);
    m->Lock();
    held.set_value();
    done.get_future().wait();
    m->Unlock();
  });
  held.get_future().wait();
  Request() = kRequestCancel;
  EXPECT_EQ(ReadJobControl(&block_), -1);
  done.set_value();
  holder.join();
  EXPECT_EQ(ReadJobControl(&block_), kRequestCancel);
}

TEST_F(JobStatus, ASectionThatIsGoneGivesMinusOneAndFreesTheMutex) {
  section_.reset();
  EXPECT_EQ(ReadJobControl(&block_), -1);
  std::thread other([&] {
    const auto m = NamedMutex::Open(mutex_ref_.name);
    EXPECT_EQ(m->Lock(0), WaitResult::Signaled);
    m->Unlock();
  });
  other.join();
}

}  // namespace
}  // namespace zel::jc
