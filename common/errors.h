#pragma once
// Result codes shared by the whole system: 0 success, negative failure.

namespace zel {

enum : int {
  ZELERROR_NO_ERROR = 0,
  ZELERROR_STATE = -1000,
  ZELERROR_SYSTEM = -1001,
  ZELERROR_READ_FILE = -1002,
  ZELERROR_MEMORY = -1003,
  ZELERROR_PARAMETER = -1004,
  ZELERROR_NO_OBJECT = -1005,
  ZELERROR_IMPLEMENTATION = -1006,
  ZELERROR_NO_UNIT = -1007,
  ZELERROR_BAD_FRAME = -1008,
  ZELERROR_UNKNOWN = -1999,
  // Print server.
  ZELERROR_PS_NO_PRINTER = -8000,
  ZELERROR_PS_REJECT_REQUEST = -8004,
  ZELERROR_PS_NO_PRODUCT = -8008,
};

}  // namespace zel
