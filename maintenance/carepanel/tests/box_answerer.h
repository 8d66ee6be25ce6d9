#pragma once
// A user on another thread who answers the message boxes of a caption as
// they show.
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
// texts hold skip (when not empty) is left alone.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::u16string caption, std::vector<int> answers = {ui::IDOK},
                       std::chrono::milliseconds limit = std::chrono::seconds(5), std::u16string skip = u"")
      : caption_(std::move(caption)), answers_(std::move(answers)), skip_(std::move(skip)) {
    thread_ = std::thread([this, limit] {
      std::size_t next = 0;
      const auto end = std::chrono::steady_clock::now() + limit;
      while (std::chrono::steady_clock::now() < end && !stop_ && next < answers_.size()) {
        // A box is read once it shows: it is made hidden, its texts and
        // buttons added, then shown.
        ui::HWND box = ui::FindWindowW(nullptr, caption_.c_str());
        if (box && ui::IsWindowVisible(box)) {
          std::u16string all;
          for (ui::HWND c = ui::GetWindow(box, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
            all += ui::GetWindowTextString(c) + u"|";
          if (!skip_.empty() && all.find(skip_) != std::u16string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
          }
          {
            std::lock_guard lk(lock_);
            texts_ += zel::ToUtf8(all) + "\n";
          }
          ui::PostMessageW(box, ui::WM_COMMAND, static_cast<ui::WPARAM>(answers_[next++]), 0);
          // The next box may get the same handle: wait for this one to go.
          for (int j = 0; j < 500 && ui::IsWindow(box); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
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
  // After the boxes were answered (or the limit passed).
  std::string Texts() {
    if (thread_.joinable()) thread_.join();
    return texts_;
  }
  // The boxes answered so far, while it goes on answering.
  std::string SoFar() {
    std::lock_guard lk(lock_);
    return texts_;
  }

 private:
  std::u16string caption_;
  std::vector<int> answers_;
  std::u16string skip_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string texts_;
  std::thread thread_;
};

}  // namespace carepaneltest
