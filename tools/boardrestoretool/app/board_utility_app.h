#pragma once
// BoardRestoreTool's application object: resources, the single instance,
// the negotiator, the access code and the main dialog.
#include <memory>

#include "platform/named_objects.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

inline constexpr const char* kSingleInstanceMutex = "Local\\Norvo BoardRestoreTool B";

class CBoardUtilityApp {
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
