#include "mechdriver/tests/channel_fixture.h"

#include "mechdriver/channel_library.h"
#include "mechdriver/command_table.h"

namespace mctest {

void PreloadChannelLibrary() {
  static const bool loaded = zel::LoadModule(zel::test::LibDir() / kChannelLibraryFile) != nullptr;
  ASSERT_TRUE(loaded);
}

std::string StatusFields(std::uint8_t status) { return std::string("\x01\x01", 2) + static_cast<char>(status); }

void ChannelFixture::SetUp() {
  PreloadChannelLibrary();
  ASSERT_EQ(LoadCommandTable(), 0);
  queue_ = zel::test::CreatePrinterQueue(kPrinter);
  AnswerStatus(0);
  printer_ = std::make_unique<TestPrinter>(queue_, [this](const std::string& c) { return Respond(c); });
  ASSERT_EQ(print_queue_.Initialize(0), 0);
  ASSERT_EQ(bidi_.Initialize(kPrinter.c_str(), 0), 0);
  ASSERT_EQ(request_.Initialize(kPrinter, &bidi_, &print_queue_), 0);
}

void ChannelFixture::TearDown() {
  bidi_.Terminate();
  print_queue_.Terminate();
  printer_.reset();
}

void ChannelFixture::Answer(const std::string& command, std::optional<std::string> reply) {
  std::lock_guard lock(mutex_);
  replies_[command] = std::move(reply);
}

std::optional<std::string> ChannelFixture::Respond(const std::string& command) {
  std::lock_guard lock(mutex_);
  auto it = replies_.find(command);
  return it != replies_.end() ? it->second : std::optional<std::string>("OK " + command);
}

std::vector<std::string> ChannelFixture::CommandsBesideStatus(std::size_t count, int timeout_ms) {
  std::vector<std::string> out;
  for (std::string& c : printer_->Commands(count, timeout_ms))
    if (c != QueryCommand(1)) out.push_back(std::move(c));
  return out;
}

}  // namespace mctest
