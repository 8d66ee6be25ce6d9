#pragma once
// PhotoTune bound by name from the path of its module ID; one short-lived
// instance per operation.
#include <filesystem>

#include "printdata/phototune/phototune.h"

namespace ZELGray {

class TDllLoadLibrary {
 public:
  explicit TDllLoadLibrary(const std::filesystem::path& path);
  virtual ~TDllLoadLibrary();
  TDllLoadLibrary(const TDllLoadLibrary&) = delete;
  TDllLoadLibrary& operator=(const TDllLoadLibrary&) = delete;
  virtual bool Bind() = 0;
  bool Usable() const { return m_bUsable; }

 protected:
  void* m_hModule = nullptr;
  bool m_bUsable = false;
};

class CDllGray : public TDllLoadLibrary {
 public:
  // The library of module ID 45.
  CDllGray();
  explicit CDllGray(const std::filesystem::path& path);
  bool Bind() override;

  // The path of module ID 45; empty when the module directory has none.
  static std::filesystem::path LibraryPath();

  PFN_ZELPTN_Init Init = nullptr;
  PFN_ZELPTN_DoEnhance DoEnhance = nullptr;
  PFN_ZELPTN_Exit Exit = nullptr;
  PFN_ZELPTN_ColorBaseUpdate ColorBaseUpdate = nullptr;
  PFN_ZELPTN_GetParameter GetParameter = nullptr;
  PFN_ZELPTN_GetPaperKind GetPaperKind = nullptr;
  ZELPTN_HANDLE m_hCorrector = nullptr;
};

}  // namespace ZELGray
