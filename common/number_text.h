#pragma once
// The integer reader lives in platform, which every library links.
#include "platform/number_text.h"
