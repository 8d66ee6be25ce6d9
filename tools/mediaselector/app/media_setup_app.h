#pragma once
// MediaSelector's application object: resources and the paper-set file,
// the single instance, the negotiator, the access code and the dialog.
#include <memory>

#include "platform/named_objects.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

inline constexpr const char* kMediaSetupMutex = "Local\\Norvo MediaSetup B";

class CMediaSetupApp {
 public:
  // The whole run; the program's exit code.
  int InitInstance();
  int ExitInstance() { return 0; }

 private:
  bool InitResource();
  bool InitNegotiator();
  CMCNegotiator negotiator_;
  std::unique_ptr<zel::NamedMutex> single_;
};
