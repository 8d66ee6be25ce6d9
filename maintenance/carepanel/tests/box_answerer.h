#pragma once
// A user on another thread who answers the message boxes of a caption as
// they show.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepaneltest {

namespace ui = zel::ui;

// Answers the next message boxes in turn (OK by default) and keeps their
// texts, one "|"-joined entry a box; gives up after the limit. A box whose
// texts hold skip (when not empty) is left alone. Made with kEveryBox it
// answers every box with OK until it is destroyed.
class BoxAnswerer {
 public:
  struct EveryBox {};
  static constexpr EveryBox kEveryBox{};

  explicit BoxAnswerer(std::u16string caption, std::vector<int> answers = {ui::IDOK},
                       std::chrono::milliseconds limit = std::chrono::seconds(5), std::u16string skip = u"")
      : caption_(std::move(caption)), answers_(std::move(answers)), skip_(std::move(skip)) {
    Run(limit);
  }
  BoxAnswerer(std::u16string caption, EveryBox) : caption_(std::move(caption)), answers_{ui::IDOK}, every_(true) {
    Run(std::chrono::hours(24));
  }
  ~BoxAnswerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The boxes answered so far; answers not given are dropped.
  std::string Finish() {
    stop_ = true;
    return Texts();
  }
  // After the boxes were answered (or the limit passed); not for kEveryBox,
  // which answers until it goes.
  std::string Texts() {
    if (thread_.joinable()) thread_.join();
    return texts_;
  }
  // The boxes answered so far, while it goes on answering.
  std::string SoFar() {
    std::lock_guard lk(lock_);
    return texts_;
  }
  // The same, one entry a box, in order.
  std::vector<std::string> Boxes() {
    std::lock_guard lk(lock_);
    return boxes_;
  }
  // Whether a box so far held the text.
  bool Saw(const std::u16string& text) { return SoFar().find(zel::ToUtf8(text)) != std::string::npos; }

 private:
  void Run(std::chrono::milliseconds limit) {
    thread_ = std::thread([this, limit] {
      std::size_t next = 0;
      const auto end = std::chrono::steady_clock::now() + limit;
      while (std::chrono::steady_clock::now() < end && !stop_ && (every_ || next < answers_.size())) {
        // A box is read once it shows: it is made hidden, its texts and
        // buttons added, then shown.
        ui::HWND box = ui::FindWindowW(nullptr, caption_.c_str());
        if (box && ui::IsWindowVisible(box)) {
          std::u16string all;
          for (ui::HWND c = ui::GetWindow(box, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
            all += ui::GetWindowTextString(c) + u"|";
          // A box that closed itself while it was read (the busy message
          // ending) was answered by nobody.
          if (!ui::IsWindow(box) || !ui::IsWindowVisible(box)) continue;
          if (!skip_.empty() && all.find(skip_) != std::u16string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
          }
          {
            std::lock_guard lk(lock_);
            boxes_.push_back(zel::ToUtf8(all));
            texts_ += boxes_.back() + "\n";
          }
          const int answer = answers_[std::min(next++, answers_.size() - 1)];
          ui::PostMessageW(box, ui::WM_COMMAND, static_cast<ui::WPARAM>(answer), 0);
          // The next box may get the same handle: wait for this one to go.
          for (int j = 0; j < 500 && ui::IsWindow(box); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }

  std::u16string caption_;
  std::vector<int> answers_;
  std::u16string skip_;
  bool every_ = false;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string texts_;
  std::vector<std::string> boxes_;
  std::thread thread_;
};

}  // namespace carepaneltest
