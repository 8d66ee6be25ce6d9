#include "bidichannel/tests/channel_library.h"

#include "testsupport/temp_root.h"

namespace bidi_test {

ChannelLibrary::ChannelLibrary()
    : module(zel::test::LibDir() / "libBidiChannel.so"),
      create_nbapi(module.Function<PFN_createINbapiInstance>("createINbapiInstance")),
      get_nbapi(module.Function<PFN_getINbapiInstance>("getINbapiInstance")),
      create_spooler(module.Function<PFN_createISpoolerInstance>("createISpoolerInstance")),
      get_spooler(module.Function<PFN_getISpoolerInstance>("getISpoolerInstance")) {}

}  // namespace bidi_test
