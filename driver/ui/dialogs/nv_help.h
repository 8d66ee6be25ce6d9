#pragma once
// The sheet's help: the driver's compiled help file, whose page and control
// topics open in the help viewer. Nothing opens without the HTML Help
// control's class key or without a help file.
#include <cstdint>

#include "platform/ui/window/window_types.h"

class CHHelp;

// The block through which an outside module calls the help: the help
// object and four of its operations, each taking it first.
struct HelpCallbacks {
  CHHelp* help;
  int (*show_help)(CHHelp* help, zel::ui::HWND owner, const char16_t* help_file, std::uint32_t topic,
                   const char16_t* type);
  int (*show_context_help)(CHHelp* help, zel::ui::HWND owner, zel::ui::HWND item, const char16_t* help_file,
                           std::uint32_t command, const std::uint32_t* table);
  void (*set_menu_label)(CHHelp* help, const char16_t* text);
  int (*ole_ready)(CHHelp* help);
};

class CHHelp {
 public:
  using ClickCallback = void (*)(void* user_data);

  CHHelp();
  virtual ~CHHelp();
  CHHelp(const CHHelp&) = delete;
  CHHelp& operator=(const CHHelp&) = delete;

  int HtmlHelpAvailable() const { return html_help_; }
  int OleReady() const { return ole_ready_; }
  // Page or dialog topic, in the "NVHelpType1" window when no type is
  // given; 1 when shown.
  int ShowHelp(zel::ui::HWND owner, const char16_t* help_file, std::uint32_t topic, const char16_t* type = nullptr);
  // Context help of the control under the cursor (HELP_CONTEXTMENU 10,
  // after the one-item menu) or of the item window (HELP_WM_HELP 12) from
  // a control-to-topic table ended by id 0, in the "NVHelpType2" pop-up;
  // 1 when shown.
  int ShowContextHelp(zel::ui::HWND owner, zel::ui::HWND item, const char16_t* help_file, std::uint32_t command,
                      const std::uint32_t* table);
  void CloseViewer();
  void SetMenuLabel(const char16_t* label);
  const char16_t* MenuLabel() const { return menu_label_; }
  void SetClick(ClickCallback callback, void* user_data) {
    callback_ = callback;
    user_data_ = user_data;
  }
  zel::ui::HWND PopupWindow() const { return popup_window_; }
  // Fills the shared callback block and answers it.
  void* FillCallbackBlock();

 private:
  zel::ui::HWND Serialised(zel::ui::HWND window, const char16_t* path, zel::ui::UINT command, std::uintptr_t data);
  zel::ui::HWND DisplayTopic(zel::ui::HWND window, const char16_t* help_file, std::uint32_t topic,
                             const char16_t* type, int kind);
  zel::ui::HWND DisplayWithType(zel::ui::HWND window, const char16_t* help_file, std::uint32_t topic,
                                const char16_t* type, int kind);
  void DefineWindowType(zel::ui::HWND window, const char16_t* help_file, const char16_t* type);

  int ole_ready_ = 0;
  int html_help_ = 0;
  int type_lost_ = 0;
  int instance_ = 0;
  int process_id_ = 0;
  // The callback block the stamp-mark group hands to the watermark module.
  alignas(void*) std::uint8_t callback_block_[40] = {};
  char16_t menu_label_[260] = {};
  void* mutex_ = nullptr;
  zel::ui::HWND main_window_ = nullptr;
  zel::ui::HWND popup_window_ = nullptr;
  zel::ui::HWND dummy_window_ = nullptr;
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
