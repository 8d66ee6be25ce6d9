#pragma once
// Frees a context and everything it owns (engine-internal).
#include "spoolrenderer/imagecorrection/ec_engine.h"

void EC_ReleaseContext(ECContext* context);
