// The media's run-time installers (vcredist_x86.exe, vcredist_x64.exe): one
// program that lists the run time's product in the uninstall list. The C++
// run time itself is the system's. Which product it is follows from the
// name it is started by.
#include <cstring>
#include <string>

#include "platform/installer.h"
#include "platform/registry.h"

int main(int, char** argv) {
  const bool x64 = std::strstr(argv[0], "x64") != nullptr;
  const std::u16string code =
      x64 ? u"{ad8a2fa1-06e7-4b0d-927d-6e54b3d31028}" : u"{710f4c1c-cc18-4c49-8cbf-51240c89a1a2}";
  const std::u16string name = x64 ? u"Microsoft Visual C++ 2005 Redistributable (x64)"
                                  : u"Microsoft Visual C++ 2005 Redistributable";
  const std::u16string key = zel::UninstallKey(code);
  if (zel::RegCreateKey(zel::RegHive::LocalMachine, key) != zel::RegResult::Ok) return 1;
  if (zel::RegSetValue(zel::RegHive::LocalMachine, key, u"DisplayName", zel::RegValue::String(name)) !=
      zel::RegResult::Ok)
    return 1;
  return 0;
}
