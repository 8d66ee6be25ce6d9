/*
 * Binds MechDriver at run time and ties the machine-control object's life to that of the loaded
 * library. Initialize stores each handle, function and object in its member as soon as it has it,
 * so a failure at one step can be undone by the same Release that ends a normal life. The object's
 * code lies in the library, which fixes the order of teardown: object first, library second.
 */
#include "printhub/unit/machine_ctrl_accessor.h"

#include <cstddef>
#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// The program's own folder, its sibling "lib" folder, then the system's
// search path.
zel::ModuleHandle LoadBesideProgram(const char* name) {
  std::error_code ec;
  const std::filesystem::path program = zel::ProgramFolder();
  // A file that exists but does not load is traced, and the search goes on to the next place.
  for (const std::filesystem::path& beside : {program / name, program.parent_path() / "lib" / name}) {
    if (!std::filesystem::exists(beside, ec)) continue;
    if (zel::ModuleHandle h = zel::LoadModule(beside)) return h;
    ZEL_TRACE_MSG("CMachineCtrlAccessor::Initialize", "%s: %s", beside.c_str(), zel::LastModuleError().c_str());
  }
  zel::ModuleHandle h = zel::LoadModule(name);
  if (!h) ZEL_TRACE_MSG("CMachineCtrlAccessor::Initialize", "%s: %s", name, zel::LastModuleError().c_str());
  return h;
}

}  // namespace

int CMachineCtrlAccessor::Initialize(const char16_t* printer_name) {
  int nErrCode = zel::ZelGuard([&]() -> int {
    m_hMCDLL = LoadBesideProgram(kLibraryName);
    ZEL_CHECK(NULL != m_hMCDLL, zel::ZELERROR_PS_LOAD_LIBRARY);
    auto fnCreateMcInstance = zel::GetModuleFunction<ZEL_MC_CreateInstance_t>(m_hMCDLL, "ZEL_MC_CreateInstance");
    ZEL_CHECK(NULL != fnCreateMcInstance, zel::ZELERROR_PS_BIND_FUNCTION);
    m_fnCreateMcInstance = fnCreateMcInstance;
    auto fnDeleteMcInstance = zel::GetModuleFunction<ZEL_MC_DeleteInstance_t>(m_hMCDLL, "ZEL_MC_DeleteInstance");
    ZEL_CHECK(NULL != fnDeleteMcInstance, zel::ZELERROR_PS_BIND_FUNCTION);
    // Bound before the object is created, so that Release can delete whatever the next call makes.
    m_fnDeleteMcInstance = fnDeleteMcInstance;
    int nErrCode = m_fnCreateMcInstance(printer_name, &m_pMcInstance);
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    // Creation may report success and still leave the pointer null; that counts as a memory error.
    ZEL_CHECK(nullptr != m_pMcInstance, zel::ZELERROR_MEMORY);
    // The mode is read once, here; a later change of the configuration does not reach an object
    // already created.
    if (CPrintServerConfig::get().m_bPrinterEmulatorMode) {
      m_pMcInstance->Reinitialize(printer_name, 1);
      ZEL_TRACE_MSG("CMachineCtrlAccessor::Initialize", "in: SetEmulatorMode:%s",
                    printer_name ? zel::ToUtf8(printer_name).c_str() : "");
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) Release();
  return nErrCode;
}

void CMachineCtrlAccessor::Release() {
  if (m_pMcInstance && m_fnDeleteMcInstance) {
    m_fnDeleteMcInstance(m_pMcInstance);
  }
  m_pMcInstance = nullptr;
  if (m_hMCDLL) {
    zel::FreeModule(m_hMCDLL);
    m_hMCDLL = nullptr;
  }
  // These pointed into the library just freed.
  m_fnCreateMcInstance = nullptr;
  m_fnDeleteMcInstance = nullptr;
}
