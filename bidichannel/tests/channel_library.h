#pragma once
// BidiChannel loaded at run time as machine control loads it.
#include "common/printer_channel_if.h"
#include "platform/module_loader.h"

namespace bidi_test {

struct ChannelLibrary {
  ChannelLibrary();
  bool Complete() const {
    return module.Loaded() && create_nbapi && get_nbapi && create_spooler && get_spooler;
  }

  zel::LoadedModule module;
  PFN_createINbapiInstance create_nbapi = nullptr;
  PFN_getINbapiInstance get_nbapi = nullptr;
  PFN_createISpoolerInstance create_spooler = nullptr;
  PFN_getISpoolerInstance get_spooler = nullptr;
};

}  // namespace bidi_test
