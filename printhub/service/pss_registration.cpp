#include "printhub/service/pss_registration.h"

#include "platform/service_registration.h"
#include "platform/text.h"
#include "printhub/service/pss_service_module.h"

namespace printserver {

namespace {

zel::ServiceRegistration Registration() {
  return {u"{CA7E4910-8D7B-40bd-9279-30B54F14D9BD}", u"PrintHub", zel::ToUtf16(kPssServiceName)};
}

}  // namespace

std::optional<int> HandleRegistrationSwitch(int argc, char** argv) {
  return zel::HandleRegistrationSwitch(Registration(), argc, argv);
}

bool IsRegisteredAsService() { return zel::IsRegisteredAsService(Registration()); }

}  // namespace printserver
