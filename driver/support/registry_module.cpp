/*
 * Looks up a module's file name in the data file, loads it from the data file's folder and binds
 * its entry points to the object's public pointers. Load has to succeed before a pointer is used,
 * and the pointers belong to the module held in module_.
 */
#include "driver/support/registry_module.h"

#include <string>

#include "driver/settings/flnx.h"
#include "driver/support/language_module.h"
#include "driver/support/profile_text.h"
#include "platform/private_profile.h"

using zel::drv::HResult;

CAUDFWrapper::~CAUDFWrapper() { module_.Reset(); }

HResult CAUDFWrapper::Load(const char16_t* driver_data_file) {
  if (!driver_data_file) return zel::drv::kEInvalidArg;
  try {
    const std::u16string value =
        zel::drv::ProfileStringOr(driver_data_file, CNVLMW::kDriverSection, RegistryModuleKeyName(), u"Error", 260);
    // The fallback text doubles as the failure mark.
    if (value == u"Error") return zel::drv::kEFail;
    std::u16string path = zel::drv::DriveAndFolder(driver_data_file) + value;
    if (path.size() > 259) path.resize(259);
    zel::LoadedModule module(zel::PathFromU16(path));
    if (!module.Loaded()) return zel::drv::kEFail;
    // Replaced only after a successful load, so a failed later call leaves the earlier module and
    // its pointers in place.
    module_ = std::move(module);
  } catch (...) {
    return zel::drv::kEFail;
  }
  create_key = module_.Function<CreateKeyFn>(2u);
  open_key = module_.Function<OpenKeyFn>(4u);
  delete_key = module_.Function<DeleteKeyFn>(6u);
  enum_key = module_.Function<EnumKeyFn>(9u);
  query_value = module_.Function<QueryValueFn>(11u);
  delete_value = module_.Function<DeleteValueFn>(13u);
  set_value = module_.Function<SetValueFn>(15u);
  enum_value = module_.Function<EnumValueFn>(17u);
  query_info = module_.Function<QueryInfoFn>(19u);
  close_key = module_.Function<CloseKeyFn>(7u);
  notify = module_.Function<NotifyFn>(20u);
  return zel::drv::kSOk;
}
