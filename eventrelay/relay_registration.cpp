/*
 * Passes one registration record to both the switch handling and the service check, so the two act
 * on the same entries.
 */
#include "eventrelay/relay_registration.h"

#include "platform/service_registration.h"
#include "platform/text.h"

namespace eventrelay {

namespace {

zel::ServiceRegistration Registration() {
  // The ID repeats the one in kAppIdKey; change both together.
  return {u"{99F9CCD5-8015-4661-8DEF-2B8EDFE60B6E}", u"EventRelay", zel::ToUtf16(kServiceName)};
}

}  // namespace

std::optional<int> HandleRegistrationSwitch(int argc, char** argv) {
  return zel::HandleRegistrationSwitch(Registration(), argc, argv);
}

bool IsRegisteredAsService() { return zel::IsRegisteredAsService(Registration()); }

}  // namespace eventrelay
