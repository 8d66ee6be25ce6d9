/*
 * Loads the library of module ID 45 and looks up its six entry points by name. The base class owns
 * the module handle from construction to destruction; the derived constructor then binds the
 * functions, and Usable() is true when both steps worked. The function pointers lead into the
 * module, so they must not be called once the object is gone.
 */
#include "maintenance/gray/dll_gray.h"

#include "common/module_path.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace ZELGray {

namespace {
constexpr std::uint32_t kModulePhotoTune = 45;
}

TDllLoadLibrary::TDllLoadLibrary(const std::filesystem::path& path) {
  if (!path.empty()) m_hModule = zel::LoadModule(path);
  m_bUsable = m_hModule != nullptr;
}

TDllLoadLibrary::~TDllLoadLibrary() {
  if (m_hModule != nullptr) zel::FreeModule(m_hModule);
}

std::filesystem::path CDllGray::LibraryPath() {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, kModulePhotoTune, 1, path) != 0) return {};
  return std::filesystem::path(zel::ToUtf8(zel::U16Field(path, kZELPathChars)));
}

CDllGray::CDllGray() : CDllGray(LibraryPath()) {}

// Binding runs here because a virtual call in the base constructor would not reach this override.
CDllGray::CDllGray(const std::filesystem::path& path) : TDllLoadLibrary(path) { m_bUsable = m_bUsable && Bind(); }

bool CDllGray::Bind() {
  if (m_hModule == nullptr) return false;
  Init = zel::GetModuleFunction<PFN_ZELPTN_Init>(m_hModule, "ZELPTN_Init");
  DoEnhance = zel::GetModuleFunction<PFN_ZELPTN_DoEnhance>(m_hModule, "ZELPTN_DoEnhance");
  Exit = zel::GetModuleFunction<PFN_ZELPTN_Exit>(m_hModule, "ZELPTN_Exit");
  ColorBaseUpdate = zel::GetModuleFunction<PFN_ZELPTN_ColorBaseUpdate>(m_hModule, "ZELPTN_ColorBaseUpdate");
  GetParameter = zel::GetModuleFunction<PFN_ZELPTN_GetParameter>(m_hModule, "ZELPTN_GetParameter");
  GetPaperKind = zel::GetModuleFunction<PFN_ZELPTN_GetPaperKind>(m_hModule, "ZELPTN_GetPaperKind");
  return Init && DoEnhance && Exit && ColorBaseUpdate && GetParameter && GetPaperKind;
}

}  // namespace ZELGray
