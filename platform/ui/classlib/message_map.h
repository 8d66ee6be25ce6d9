#pragma once
// Message maps of the class library: a static table per class, chained to
// its base class's table. Entries are built inside ZEL_BEGIN_MESSAGE_MAP
// with the functions below, each naming a member of the class:
//   MapMessage<&C::F>(msg)                 LRESULT F(WPARAM, LPARAM)
//   MapCommand<&C::F>(id)                  void F()          (codes 0 and 1)
//   MapCommandRange<&C::F>(first, last)    void F(UINT id)
//   MapControl<&C::F>(code, id)            void F()
//   MapControlRange<&C::F>(code, f, l)     void F(UINT id)
//   MapNotify<&C::F>(code, id)             void F(NMHDR*, LRESULT*)
//   MapNotifyEx<&C::F>(code, id)           BOOL F(UINT id, NMHDR*, LRESULT*)  FALSE: on to later entries
// Reflected to the control that sent them (its parent gets what they pass):
//   ReflectCommand<&C::F>(code)           void F()                       takes it
//   ReflectCommandEx<&C::F>(code)         BOOL F()                       FALSE: the parent gets it too
//   ReflectNotify<&C::F>(code)            void F(NMHDR*, LRESULT*)       takes it
//   ReflectNotifyEx<&C::F>(code)          BOOL F(NMHDR*, LRESULT*)       FALSE: the parent gets it too
//   ReflectCtlColor<&C::F>()              HBRUSH F(HDC, UINT ctlcolor)   null: the parent answers
//   ReflectMessage<&C::F>(msg)            LRESULT F(WPARAM, LPARAM)      takes it
#include <cstddef>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

class CWnd;

enum class MapKind : unsigned char {
  kEnd,
  kMessage,
  kCommand,
  kNotify,
  kReflectCommand,
  kReflectNotify,
  kReflectCtlColor,
  kReflectMessage,
};

// Calls the handler; false when it passed the message on.
using MapThunk = bool (*)(CWnd* self, UINT msg, WPARAM w, LPARAM l, LRESULT* result);

struct MessageMapEntry {
  MapKind kind = MapKind::kEnd;
  UINT message = 0;  // kMessage, kReflectMessage
  UINT code = 0;     // notification code of commands and notifies
  UINT first = 0, last = 0;  // control IDs
  bool any_code01 = false;   // OnCommand: codes 0 and 1
  MapThunk thunk = nullptr;
};

struct MessageMap {
  const MessageMap* (*base)();  // null at CWnd's base
  const MessageMapEntry* entries;  // ends with a kEnd entry
};

namespace map_detail {

template <class T>
struct Owner;
template <class C, class R, class... A>
struct Owner<R (C::*)(A...)> {
  using Class = C;
};

template <auto F>
using ClassOf = typename Owner<decltype(F)>::Class;

template <auto F>
bool Message(CWnd* self, UINT, WPARAM w, LPARAM l, LRESULT* r) {
  *r = (static_cast<ClassOf<F>*>(self)->*F)(w, l);
  return true;
}
template <auto F>
bool Void(CWnd* self, UINT, WPARAM, LPARAM, LRESULT* r) {
  (static_cast<ClassOf<F>*>(self)->*F)();
  *r = 0;
  return true;
}
template <auto F>
bool Range(CWnd* self, UINT, WPARAM w, LPARAM, LRESULT* r) {
  (static_cast<ClassOf<F>*>(self)->*F)(LOWORD(w));
  *r = 0;
  return true;
}
template <auto F>
bool Notify(CWnd* self, UINT, WPARAM, LPARAM l, LRESULT* r) {
  *r = 0;
  (static_cast<ClassOf<F>*>(self)->*F)(reinterpret_cast<NMHDR*>(l), r);
  return true;
}
template <auto F>
bool NotifyEx(CWnd* self, UINT, WPARAM w, LPARAM l, LRESULT* r) {
  *r = 0;
  return (static_cast<ClassOf<F>*>(self)->*F)(static_cast<UINT>(w), reinterpret_cast<NMHDR*>(l), r) != 0;
}
template <auto F>
bool BoolVoid(CWnd* self, UINT, WPARAM, LPARAM, LRESULT* r) {
  *r = 0;
  return (static_cast<ClassOf<F>*>(self)->*F)() != 0;
}
template <auto F>
bool BoolNotify(CWnd* self, UINT, WPARAM, LPARAM l, LRESULT* r) {
  *r = 0;
  return (static_cast<ClassOf<F>*>(self)->*F)(reinterpret_cast<NMHDR*>(l), r) != 0;
}
template <auto F>
bool CtlColor(CWnd* self, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
  HBRUSH b = (static_cast<ClassOf<F>*>(self)->*F)(reinterpret_cast<HDC>(w), msg - WM_CTLCOLORMSGBOX);
  *r = reinterpret_cast<LRESULT>(b);
  return b != nullptr;
}

}  // namespace map_detail

template <auto F>
constexpr MessageMapEntry MapMessage(UINT msg) {
  return {MapKind::kMessage, msg, 0, 0, 0, false, &map_detail::Message<F>};
}
template <auto F>
constexpr MessageMapEntry MapCommand(UINT id) {
  return {MapKind::kCommand, WM_COMMAND, 0, id, id, true, &map_detail::Void<F>};
}
template <auto F>
constexpr MessageMapEntry MapCommandRange(UINT first, UINT last) {
  return {MapKind::kCommand, WM_COMMAND, 0, first, last, true, &map_detail::Range<F>};
}
template <auto F>
constexpr MessageMapEntry MapControl(UINT code, UINT id) {
  return {MapKind::kCommand, WM_COMMAND, code, id, id, false, &map_detail::Void<F>};
}
template <auto F>
constexpr MessageMapEntry MapControlRange(UINT code, UINT first, UINT last) {
  return {MapKind::kCommand, WM_COMMAND, code, first, last, false, &map_detail::Range<F>};
}
template <auto F>
constexpr MessageMapEntry MapNotify(UINT code, UINT id) {
  return {MapKind::kNotify, WM_NOTIFY, code, id, id, false, &map_detail::Notify<F>};
}
template <auto F>
constexpr MessageMapEntry MapNotifyEx(UINT code, UINT id) {
  return {MapKind::kNotify, WM_NOTIFY, code, id, id, false, &map_detail::NotifyEx<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectCommand(UINT code) {
  return {MapKind::kReflectCommand, WM_COMMAND, code, 0, 0, false, &map_detail::Void<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectCommandEx(UINT code) {
  return {MapKind::kReflectCommand, WM_COMMAND, code, 0, 0, false, &map_detail::BoolVoid<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectNotify(UINT code) {
  return {MapKind::kReflectNotify, WM_NOTIFY, code, 0, 0, false, &map_detail::Notify<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectNotifyEx(UINT code) {
  return {MapKind::kReflectNotify, WM_NOTIFY, code, 0, 0, false, &map_detail::BoolNotify<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectCtlColor() {
  return {MapKind::kReflectCtlColor, 0, 0, 0, 0, false, &map_detail::CtlColor<F>};
}
template <auto F>
constexpr MessageMapEntry ReflectMessage(UINT msg) {
  return {MapKind::kReflectMessage, msg, 0, 0, 0, false, &map_detail::Message<F>};
}

}  // namespace zel::ui

// In the class body.
#define ZEL_DECLARE_MESSAGE_MAP()                       \
 protected:                                             \
  static const ::zel::ui::MessageMap* ThisMessageMap(); \
  const ::zel::ui::MessageMap* GetMessageMap() const override { return ThisMessageMap(); }

// In one source file:
//   ZEL_BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//     MapCommand<&ThisClass::OnGo>(IDC_GO),
//   ZEL_END_MESSAGE_MAP()
#define ZEL_BEGIN_MESSAGE_MAP(Cls, Base)                          \
  const ::zel::ui::MessageMap* Cls::ThisMessageMap() {            \
    using ThisClass = Cls;                                        \
    using BaseClass = Base;                                       \
    using namespace ::zel::ui;                                    \
    static const MessageMapEntry entries[] = {
#define ZEL_END_MESSAGE_MAP()                                     \
  MessageMapEntry{}};                                             \
  static const MessageMap map{&BaseClass::ThisMessageMap, entries}; \
  return &map;                                                    \
  }
