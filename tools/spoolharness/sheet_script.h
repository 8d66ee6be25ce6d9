#pragma once
// A script that works a driver's property sheet through its controls as a
// user would, on the sheet's own thread (a thread timer runs it inside the
// sheet's modal loop). One step a line:
//   page <template>            select the sheet's page of that template
//   click <control>            press a button
//   check <control> [0|1]      set a check box (1 when not given)
//   choose <control> <text>    select a combo box's item by its text
//   type <control> <text>      select all of an edit, then type the text
//   wait <template>            until a modal dialog of that template is up
//                              (0: one of no known template, such as a
//                              message box)
//   report                     the active window's template, then per
//                              control: id, enabled, checked, text
//   dump <template> <png>      a PNG of that window (the sheet for a page)
//   help <control>             F1 over a control (WM_HELP to its window)
//   popup                      the help pop-up's title, topic and size, or
//                              "popup none"
//   focus <control>            give a control the focus, all its text selected
//   expect <control> <text>    until the control's text is that
//   items <control>            a combo box's item count and its items
//   key <control> <vk>         a key pressed on the control (virtual key)
//   advance <ms>               moves the window layer's manual clock
//   dumpitem <control> <png>   a PNG of the control's place in its window
//   call <n>                   runs the caller's hook with n (on the sheet's
//                              thread, between two steps)
//   layout                     the active window's client size, the
//                              client's place in the window and the
//                              window's on the screen, then per visible
//                              control: id and client rectangle
//   ok | cancel                the sheet's or the dialog's button
// '#' starts a comment.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::spoolharness {

class SheetScript {
 public:
  // Pages of the sheet in tab order, by template.
  SheetScript(std::vector<int> page_templates, std::FILE* out);
  // False with the line in *error when a line cannot be read.
  bool Load(const std::string& text, std::string* error);
  // Starts the timer on the calling thread; Stop ends it.
  void Start();
  void Stop();
  // What the step "call" runs.
  void SetHook(std::function<void(int)> hook) { hook_ = std::move(hook); }
  // Every step ran.
  bool Finished() const { return next_ >= steps_.size(); }
  std::string Failure() const { return failure_; }

 private:
  struct Step {
    std::string verb;
    int number = 0;
    std::string text;
  };
  static void Tick(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD);
  bool Run(const Step& step);
  void CancelAll();

  std::vector<int> pages_;
  std::FILE* out_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t running_ = kNone;  // the step whose call is under way
  std::uintptr_t timer_ = 0;
  std::string failure_;
  std::function<void(int)> hook_;
  int waited_ticks_ = 0;
};

}  // namespace zel::spoolharness
