#pragma once
// Run-time classes of the class library: a class's name and base, kind-of
// tests and creation by name. A class says ZEL_DECLARE_DYNAMIC(C) (or
// _DYNCREATE for classes made by name) in its body and
// ZEL_IMPLEMENT_DYNAMIC(C, Base) (or _DYNCREATE) in one source file.
#include <string_view>

namespace zel::ui {

class CObject;

struct CRuntimeClass {
  const char* name;
  const CRuntimeClass* (*base)();  // null for CObject
  CObject* (*create)();            // null when not made by name

  bool IsDerivedFrom(const CRuntimeClass* other) const;
  // A new object of the class; null when the class is not made by name.
  CObject* CreateObject() const;
  // A registered class by name; null when none.
  static const CRuntimeClass* FromName(std::string_view name);
  static CObject* CreateObject(std::string_view name);
};

// Registers a class for FromName; one object per class, at start-up.
struct RuntimeClassRegistrar {
  explicit RuntimeClassRegistrar(const CRuntimeClass* cls);
};

class CObject {
 public:
  virtual ~CObject() = default;
  static const CRuntimeClass* Class();
  virtual const CRuntimeClass* GetRuntimeClass() const { return Class(); }
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

}  // namespace zel::ui

#define ZEL_DECLARE_DYNAMIC(Cls)                          \
 public:                                                  \
  static const ::zel::ui::CRuntimeClass* Class();         \
  const ::zel::ui::CRuntimeClass* GetRuntimeClass() const override { return Class(); }

#define ZEL_DECLARE_DYNCREATE(Cls) \
  ZEL_DECLARE_DYNAMIC(Cls)         \
  static ::zel::ui::CObject* CreateObject();

#define ZEL_IMPLEMENT_RUNTIME_CLASS_(Cls, Base, Create)                                                  \
  const ::zel::ui::CRuntimeClass* Cls::Class() {                                                      \
    static const ::zel::ui::CRuntimeClass cls{#Cls, &Base::Class, Create};                              \
    return &cls;                                                                                        \
  }                                                                                                     \
  namespace {                                                                                           \
  const ::zel::ui::RuntimeClassRegistrar zel_runtime_class_##Cls(Cls::Class());                        \
  }

#define ZEL_IMPLEMENT_DYNAMIC(Cls, Base) ZEL_IMPLEMENT_RUNTIME_CLASS_(Cls, Base, nullptr)

#define ZEL_IMPLEMENT_DYNCREATE(Cls, Base)                     \
  ::zel::ui::CObject* Cls::CreateObject() { return new Cls; } \
  ZEL_IMPLEMENT_RUNTIME_CLASS_(Cls, Base, &Cls::CreateObject)
