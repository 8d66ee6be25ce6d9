// SpoolRenderer64's output device: the despool output. A job that does not
// print to files has no output; its first sheet fails and the job aborts.
#include "spoolrenderer/despool/despool_output.h"

namespace {

[[maybe_unused]] const bool g_output_installed = [] {
  zel::jc::SetOutputFactory(&zel::despool::MakeDespoolOutput);
  return true;
}();

}  // namespace
