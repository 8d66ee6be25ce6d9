// The replaceable steps of the engine's other layers.
#include "spoolrenderer/imagecorrection/ec_engine.h"

namespace {
ECEngineSteps g_steps{};
}

extern "C" {

ECEngineSteps ECApi_SetEngineSteps(const ECEngineSteps* steps) {
  const ECEngineSteps before = g_steps;
  g_steps = steps ? *steps : ECEngineSteps{};
  return before;
}

const ECEngineSteps* ECApi_EngineSteps(void) { return &g_steps; }

}  // extern "C"
