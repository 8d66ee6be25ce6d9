#pragma once
// Control placement from the resource file: corner-tied points, the move
// policy of a control, and the readers of Position, Size, DrawMethod,
// Enable and Visible.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace zel::uikit {

// Corner types of a Position value; kCornerOther is relative to another
// point.
enum CornerType : int { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3, kCornerOther = 4 };

class PointCalculator {
 public:
  virtual ~PointCalculator() = default;
  virtual PointCalculator* Clone() const = 0;
  virtual void Calc(ui::POINT& out, const ui::RECT& area, const ui::POINT& other) const = 0;
};

class AbsolutePoint : public PointCalculator {
 public:
  AbsolutePoint(int corner, int x, int y) : corner_(corner), x_(x), y_(y) {}
  PointCalculator* Clone() const override;
  void Calc(ui::POINT& out, const ui::RECT& area, const ui::POINT& other) const override;

 private:
  int corner_;
  int x_;
  int y_;
};

class MovePolicy {
 public:
  // Stores clones of both rules.
  MovePolicy(const PointCalculator& top_left, const PointCalculator& bottom_right);
  MovePolicy(const MovePolicy& other);
  MovePolicy& operator=(const MovePolicy&) = delete;
  virtual ~MovePolicy();
  virtual MovePolicy* Clone() const;
  virtual void Calc(ui::RECT& out, const ui::RECT& area) const;

 private:
  std::unique_ptr<PointCalculator> top_left_;
  std::unique_ptr<PointCalculator> bottom_right_;
};

// corner,x,y/corner,x,y; format errors go to the resource log.
bool ParsePosition(std::u16string_view value, int corners[2], int offsets[2][2]);
std::unique_ptr<MovePolicy> MakeMovePolicy(const int corners[2], const int offsets[2][2]);
// Null when the value cannot be parsed; the caller deletes the policy.
MovePolicy* NewMovePolicy(std::u16string_view position);
bool GetPosition(std::u16string_view key, int corners[2], int offsets[2][2]);
bool GetWindowPosition(ui::HWND window, int corners[2], int offsets[2][2]);
// Size less the non-client extent, or derived from the parent key's size
// and the key's Position.
bool GetControlSize(std::u16string_view key, ui::SIZE& out, const ui::SIZE& extent);
bool GetWindowSize(ui::HWND window, ui::SIZE& out, const ui::SIZE& extent);
bool GetDrawMethod(ui::HWND window, int values[4]);
void ApplyEnableVisible(ui::HWND window);

}  // namespace zel::uikit
