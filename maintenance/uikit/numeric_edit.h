#pragma once
// Edits that take numbers: whole numbers or decimals in a fixed format,
// kept in a range, moved by a buddy spin control and committed after a
// quiet time, on Enter, on leaving the edit or when the spin moves; each
// commit is told to the parent with a WM_NOTIFY (code 1, kind 1). Text that
// is not a number is never committed: leaving the edit puts the last value
// back, keeps the focus and beeps.
#include <string>

#include "maintenance/uikit/nvf_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace zel::uikit {

struct NumericEditNotify {
  ui::NMHDR hdr;
  int kind = 0;
  int result = 1;
};

inline constexpr ui::UINT kNumericEditCommitted = 1;

class CNumericEdit : public CCustomEdit {
  ZEL_DECLARE_DYNAMIC(CNumericEdit)

 public:
  virtual BOOL Commit();
  virtual BOOL IsInRange() = 0;
  // kind 0 sends nothing and answers 1; else the owner's result field.
  virtual int NotifyOwner(int kind);
  virtual BOOL IsValidText(const std::u16string& text) = 0;
  virtual void OnLoseFocus(ui::HWND gaining);
  virtual void Restore() = 0;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;
  BOOL PreTranslateMessage(ui::MSG* msg) override;
  BOOL OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;

  ui::UINT commit_delay = 0;
  ui::CSpinButtonCtrl* spin = nullptr;
  BOOL spin_follows_validity = FALSE;

 protected:
  CNumericEdit() = default;
  // Steps of the families.
  virtual void PlainCommit() = 0;
  virtual void CommitChange() = 0;
  virtual void DelayedCommit() = 0;
  virtual void SpinMoved(int delta) = 0;
  // The last value shown again; the spin follows when that changed it.
  virtual void ShowLastValue() = 0;

  void OnTextChanged();
  void OnTimer();
  void KillCommitTimer();
  // The text written by the edit itself: no change handling meanwhile.
  void WriteOwnText(const std::u16string& text, bool caret_to_end);
  void FollowValidity(bool valid);
  void SelectAllAndBeep();
  ui::UINT_PTR TimerId() const { return reinterpret_cast<ui::UINT_PTR>(this); }

  BOOL commit_pending_ = FALSE;
  BOOL updating_ = FALSE;
};

class CIntEdit : public CNumericEdit {
  ZEL_DECLARE_DYNAMIC(CIntEdit)

 public:
  BOOL IsInRange() override;
  BOOL IsValidText(const std::u16string& text) override;
  void Restore() override;
  virtual int GetValue();
  virtual void WriteValue(int value);

  void SetRange(int minimum, int maximum);
  void SetValue(int value);
  void SetText(const std::u16string& text);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int LastValue() const { return last_value_; }

 protected:
  CIntEdit() = default;
  void PlainCommit() override;
  void CommitChange() override;
  void DelayedCommit() override;
  void SpinMoved(int delta) override;
  void ShowLastValue() override;
  bool ShowValue(int value);
  void UpdateSpin(int value);
  int Clamp(int value) const;

  int minimum_ = 0;
  int maximum_ = 100;
  int last_value_ = 0;
  int spin_base_ = 0;
};

class CIntEditAdapt : public CIntEdit {
  ZEL_DECLARE_DYNAMIC(CIntEditAdapt)

 protected:
  CIntEditAdapt() = default;
};

class CIntEditSpinAdapt : public CIntEditAdapt {
  ZEL_DECLARE_DYNCREATE(CIntEditSpinAdapt)

 public:
  CIntEditSpinAdapt() = default;
};

class CDoubleEdit : public CNumericEdit {
  ZEL_DECLARE_DYNAMIC(CDoubleEdit)

 public:
  BOOL IsInRange() override;
  BOOL IsValidText(const std::u16string& text) override;
  void Restore() override;
  virtual double GetValue();
  virtual double WriteValue(double value);

  void SetFormat(const std::u16string& format);
  void SetRange(double minimum, double maximum);
  void SetText(const std::u16string& text);
  void AttachSpin();
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  double LastValue() const { return last_value_; }
  int Scale() const { return scale_; }
  // Truncation toward 0 to the step, with a bias of 1e-11 of a step.
  double TruncateToStep(double x) const;

 protected:
  CDoubleEdit() = default;
  void PlainCommit() override;
  void CommitChange() override;
  void DelayedCommit() override;
  void SpinMoved(int delta) override;
  void ShowLastValue() override;
  bool ShowValue(double value);
  void UpdateSpin(double value);
  void SetSpinRange();
  void ComputeRange();
  double Clamp(double value, double low, double high) const;
  double ParseBiased(const std::u16string& text) const;
  std::u16string Format(double value) const;

  double minimum_ = 0.0;
  double maximum_ = 100.0;
  std::u16string format_;
  double last_value_ = 0.0;
  int scale_ = 1;
  int spin_base_ = 0;
  double requested_minimum_ = 0.0;
  double requested_maximum_ = 0.0;
};

class CDoubleEditAdapt : public CDoubleEdit {
  ZEL_DECLARE_DYNAMIC(CDoubleEditAdapt)

 protected:
  CDoubleEditAdapt() = default;
};

class CDoubleEditSpinAdapt : public CDoubleEditAdapt {
  ZEL_DECLARE_DYNCREATE(CDoubleEditSpinAdapt)

 public:
  CDoubleEditSpinAdapt() = default;
};

// A value formatted with a printf-style format that holds one floating
// conversion (anything else is formatted with "%f"); "" for none.
std::u16string FormatNumber(const std::u16string& format, double value);

}  // namespace zel::uikit
