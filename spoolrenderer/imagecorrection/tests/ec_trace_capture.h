/*
 * Plays the reading side of the trace channel: SetUp creates the named mutex, events and shared
 * buffer, and NextLine runs a piece of code and returns the text it traced.
 */
#pragma once
// Reads the engine's diagnostic lines back from the trace channel.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/trace.h"
#include "platform/named_objects.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

class EcTraceLines : public ::testing::Test {
 protected:
  void SetUp() override {
    mutex_ = zel::NamedMutex::Create(kTraceMutexName);
    buffer_ready_ = zel::NamedEvent::Create(kTraceBufferReadyName, false, false);
    data_ready_ = zel::NamedEvent::Create(kTraceDataReadyName, false, false);
    buffer_ = zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize);
    ASSERT_TRUE(mutex_ && buffer_ready_ && data_ready_ && buffer_);
  }
  // The line that `write` traces, or "<none>".
  template <typename Write>
  std::string NextLine(Write write) {
    // The buffer is offered before write() runs, and its text is read after data-ready is
    // signalled or given up after ten seconds.
    buffer_ready_->Set();
    write();
    if (data_ready_->Wait(10000) != zel::WaitResult::Signaled) return "<none>";
    return static_cast<TraceRecord*>(buffer_->Data())->text;
  }
  // Declared first, so it is built before the named objects and destroyed after them.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  std::unique_ptr<zel::NamedMutex> mutex_;
  std::unique_ptr<zel::NamedEvent> buffer_ready_;
  std::unique_ptr<zel::NamedEvent> data_ready_;
  std::unique_ptr<zel::SharedMemory> buffer_;
};
