// The trace channel of a writer that lives on while collectors come and go:
// each line reaches the collector that runs when it is written. The
// collectors here read the channel in this process; the trace collector's
// tests do the same with its program.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "platform/trace.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"

namespace {

using Lines = std::vector<std::string>;

void Trace(const char* line) { CTraceChannel::GetInstance().WriteA(line); }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A collector that takes one line at a time: it gives the buffer, lets the
// writer write and reads what the writer left.
struct StepCollector {
  std::unique_ptr<zel::NamedMutex> mutex = zel::NamedMutex::Create(kTraceMutexName);
  std::unique_ptr<zel::NamedEvent> buffer_ready = zel::NamedEvent::Create(kTraceBufferReadyName, false, false);
  std::unique_ptr<zel::NamedEvent> data_ready = zel::NamedEvent::Create(kTraceDataReadyName, false, false);
  std::unique_ptr<zel::SharedMemory> buffer = zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize);
  bool Made() const { return mutex && buffer_ready && data_ready && buffer; }
  std::string Next(const char* line) {
    buffer_ready->Set();
    Trace(line);
    if (data_ready->Wait(10000) != zel::WaitResult::Signaled) return "<none>";
    return static_cast<const TraceRecord*>(buffer->Data())->text;
  }
};

// The collector's objects, held by another handle while a collector stops
// and the next starts: the next one works on the same objects.
struct Holder {
  std::unique_ptr<zel::NamedEvent> buffer_ready = zel::NamedEvent::Open(kTraceBufferReadyName);
  std::unique_ptr<zel::NamedEvent> data_ready = zel::NamedEvent::Open(kTraceDataReadyName);
  std::unique_ptr<zel::SharedMemory> buffer = zel::SharedMemory::Open(kTraceBufferName);
  bool Holds() const { return buffer_ready && data_ready && buffer; }
};

// The pauses lie below, about at and above the writer's own: it looks
// whether a collector it waits for lives after 100 ms, and for a channel it
// found absent at least once a second.
TEST(TraceChannel, ACollectorRestartedBetweenTwoLinesGetsTheSecond) {
  struct Case {
    const char* name;
    bool same_objects;
    int pause_ms;
  };
  const Case cases[] = {
      {"new objects at once", false, 0},
      {"new objects after the writer's liveness look", false, 150},
      {"new objects after the writer's absence recheck", false, 1200},
      {"the same objects at once", true, 0},
      {"the same objects after the writer's liveness look", true, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    std::unique_ptr<Holder> holder;
    {
      StepCollector first;
      ASSERT_TRUE(first.Made());
      EXPECT_EQ(first.Next("one"), "one");
      if (c.same_objects) {
        holder = std::make_unique<Holder>();
        ASSERT_TRUE(holder->Holds());
      }
    }
    Pause(c.pause_ms);
    StepCollector second;
    ASSERT_TRUE(second.Made());
    // The same buffer still holds the line before; a new one is empty.
    EXPECT_STREQ(static_cast<const TraceRecord*>(second.buffer->Data())->text, c.same_objects ? "one" : "");
    EXPECT_EQ(second.Next("two"), "two");
    EXPECT_EQ(second.Next("three"), "three");
  }
}

TEST(TraceChannel, ACollectorThatAppearsAfterLinesWithNoneGetsTheNextLine) {
  struct Case {
    const char* name;
    bool collector_before;  // one ran and stopped before the lines
    int lines;
    int pause_ms;
  };
  const Case cases[] = {
      {"none before, one line, at once", false, 1, 0},
      {"none before, many lines, at once", false, 50, 0},
      {"none before, after the writer's liveness look", false, 50, 150},
      {"none before, after the writer's absence recheck", false, 50, 1200},
      {"one stopped before, at once", true, 50, 0},
      {"one stopped before, after the writer's absence recheck", true, 50, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    if (c.collector_before) {
      zel::test::TraceLines earlier;
      ASSERT_TRUE(earlier.Running());
      Trace("earlier");
      EXPECT_EQ(earlier.Take(), Lines{"earlier"});
    }
    for (int i = 0; i < c.lines; ++i) Trace("dropped");
    Pause(c.pause_ms);
    zel::test::TraceLines later;
    ASSERT_TRUE(later.Running());
    Trace("first after the start");
    Trace("second");
    EXPECT_EQ(later.Take(), (Lines{"first after the start", "second"}));
  }
}

}  // namespace
