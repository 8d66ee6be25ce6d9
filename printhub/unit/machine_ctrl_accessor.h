#pragma once
// A printer unit's hold on its machine-control object: loads the MechDriver
// library, creates the printer's object (switched to the printer emulator
// when the server configuration asks for it) and on release deletes the
// object and unloads the library.
#include <string>

#include "mechdriver/machine_ctrl_if.h"
#include "platform/module_loader.h"

class CMachineCtrlAccessor {
 public:
  CMachineCtrlAccessor() = default;
  ~CMachineCtrlAccessor() { Release(); }
  CMachineCtrlAccessor(const CMachineCtrlAccessor&) = delete;
  CMachineCtrlAccessor& operator=(const CMachineCtrlAccessor&) = delete;

  // printer_name: the printer's DriverName. 0; -8001 library not loaded;
  // -8003 an export missing; the creation function's code; -1999. A failed
  // call leaves the accessor empty.
  int Initialize(const char16_t* printer_name);
  // Safe to call twice.
  void Release();
  // Null before Initialize and after Release.
  IMachineCtrlIF* GetMcInstance() const { return m_pMcInstance; }

  // The library's file name (beside the program, in the program's sibling
  // "lib" folder, then on the system's search path).
  static constexpr const char* kLibraryName = "libMechDriver.so";

 private:
  ZEL_MC_CreateInstance_t m_fnCreateMcInstance = nullptr;
  ZEL_MC_DeleteInstance_t m_fnDeleteMcInstance = nullptr;
  zel::ModuleHandle m_hMCDLL = nullptr;
  IMachineCtrlIF* m_pMcInstance = nullptr;
};
