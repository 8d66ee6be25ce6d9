#pragma once
// PrintHub's service module: brings the RPC side up under the service host
// and takes it down on the stop control.
#include <cstdint>

// Result values of the module's steps.
inline constexpr std::int32_t kPssOk = 0;
inline constexpr std::int32_t kPssFail = static_cast<std::int32_t>(0x80004005u);

class CPssServiceModule {
 public:
  // Runs the server until the stop control; the result becomes the exit code.
  std::int32_t Run(int show_command);
  // Initialises and binds the RPC server object.
  std::int32_t PreMessageLoop(int show_command);
};

inline constexpr const char* kPssServiceName = "PrintHubE01";
inline constexpr const char* kPssEventSource = "PrintHub";
