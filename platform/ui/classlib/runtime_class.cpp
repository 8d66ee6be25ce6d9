#include "platform/ui/classlib/runtime_class.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace zel::ui {
namespace {

struct Registry {
  std::mutex m;
  std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

Registry& Classes() {
  static Registry r;
  return r;
}

}  // namespace

const CRuntimeClass* CObject::Class() {
  static const CRuntimeClass cls{"CObject", nullptr, nullptr};
  return &cls;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* other) const {
  if (other == nullptr) return false;
  for (const CRuntimeClass* c = this; c != nullptr; c = c->base != nullptr ? c->base() : nullptr)
    if (c == other) return true;
  return false;
}

CObject* CRuntimeClass::CreateObject() const {
  if (create == nullptr) return nullptr;
  try {
    return create();
  } catch (...) {
    return nullptr;
  }
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  auto& r = Classes();
  std::lock_guard<std::mutex> lock(r.m);
  auto it = r.classes.find(name);
  return it != r.classes.end() ? it->second : nullptr;
}

CObject* CRuntimeClass::CreateObject(std::string_view name) {
  const CRuntimeClass* c = FromName(name);
  return c != nullptr ? c->CreateObject() : nullptr;
}

RuntimeClassRegistrar::RuntimeClassRegistrar(const CRuntimeClass* cls) {
  auto& r = Classes();
  std::lock_guard<std::mutex> lock(r.m);
  r.classes.emplace(cls->name, cls);
}

}  // namespace zel::ui
