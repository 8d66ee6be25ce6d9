#pragma once
// The operations' view of the main dialog, as a log: every status key,
// control state and progress position in order, and scripted answers to
// the confirmation, the board question and the file selection.
#include <string>
#include <vector>

#include "tools/boardrestoretool/operations/restore_operations.h"

namespace boardrestore_test {

class RecordingView : public RestoreView {
 public:
  void SetStatusText(const std::u16string& key) override { statuses.push_back(key); }
  void SetControlState(int state, int focus_id) override { states.emplace_back(state, focus_id); }
  void SetProgressPos(int pos) override { positions.push_back(pos); }
  void SetProgressMarquee(bool on) override { marquee.push_back(on); }
  void StartResetTimer() override { ++reset_timers; }
  int Confirm(const std::u16string& key) override {
    confirmed.push_back(key);
    return confirm_answer;
  }
  bool AskBoardReplaced(bool* replaced) override {
    *replaced = board_replaced;
    return !board_question_cancelled;
  }
  bool SelectNvramImage(std::u16string* path) override {
    if (nvram_image.empty()) return false;
    *path = nvram_image;
    return true;
  }
  void SetDone() override { done = true; }

  std::u16string LastStatus() const { return statuses.empty() ? u"" : statuses.back(); }
  int LastState() const { return states.empty() ? -1 : states.back().first; }

  int confirm_answer = 1;
  bool board_replaced = false;
  bool board_question_cancelled = false;
  std::u16string nvram_image;

  std::vector<std::u16string> statuses, confirmed;
  std::vector<std::pair<int, int>> states;
  std::vector<int> positions;
  std::vector<bool> marquee;
  int reset_timers = 0;
  bool done = false;
};

}  // namespace boardrestore_test
