#pragma once
// The sheet's help: the driver's compiled help file, whose page and control
// topics open in the help viewer. Nothing opens without the HTML Help
// control's class key or without a help file.
#include <cstdint>

#include "platform/ui/window/window_types.h"

class CHHelp {
 public:
  using ClickCallback = void (*)(void* user_data);

  CHHelp();
  virtual ~CHHelp();
  CHHelp(const CHHelp&) = delete;
  CHHelp& operator=(const CHHelp&) = delete;

  int HtmlHelpAvailable() const { return html_help_; }
  // Page or dialog topic in the "NVHelpType1" window; 1 when shown.
  int ShowHelp(zel::ui::HWND owner, const char16_t* help_file, std::uint32_t topic);
  // Context help of a control (HELP_WM_HELP 12 or HELP_CONTEXTMENU 10)
  // from a control-to-topic table ended by id 0; 1 when shown.
  int ShowContextHelp(zel::ui::HWND control, const char16_t* help_file, std::uint32_t command,
                      const std::uint32_t* table);
  void CloseViewer();
  void SetMenuLabel(const char16_t* label);
  const char16_t* MenuLabel() const { return menu_label_; }
  void SetClick(ClickCallback callback, void* user_data) {
    callback_ = callback;
    user_data_ = user_data;
  }

 private:
  int Display(zel::ui::HWND owner, const char16_t* help_file, std::uint32_t topic, const char16_t* type, int kind);

  int html_help_ = 0;
  char16_t menu_label_[260] = u"&Help";
  void* mutex_ = nullptr;
  zel::ui::HWND main_window_ = nullptr;
  zel::ui::HWND popup_window_ = nullptr;
  ClickCallback callback_ = nullptr;
  void* user_data_ = nullptr;
};

class CNVHelp : public CHHelp {
 public:
  explicit CNVHelp(const char16_t* help_file);
  ~CNVHelp() override = default;

  // The help file exists.
  int HasHelpFile() const;
  const char16_t* HelpFile() const { return help_file_; }
  static std::uint32_t GetPageTopic(int template_id);
  // The control-to-topic table of a template (ended by id 0), null when it
  // has none.
  static const std::uint32_t* GetControlTopics(int template_id);

 private:
  char16_t help_file_[260] = {};
};
