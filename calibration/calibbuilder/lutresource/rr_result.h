// Result codes of the resource modules (container and dot LUT parsers).
#pragma once

enum RrResult : int {
  kRrOk = 0,
  kRrUnexpected = 1,     // unexpected exception
  kRrNoMemory = 2,       // memory exhausted
  kRrStateError = 3,     // internal state error
  kRrMalformed = 6,      // malformed data, or not the resource asked for
  kRrBadArgument = 7,
  kRrExpandFailed = 8,   // decoding failed or gave another length
};

// Codes of the inner decoder and interleave routines.
enum NvhtResult : int {
  NVHT_NO_ERROR = 0,
  kNvhtNoMemory = 257,
  kNvhtNoState = 260,
  kNvhtMalformed = -300,
};
