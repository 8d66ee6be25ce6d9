#pragma once
// Result codes of the communication framework (beside the shared codes of
// common/errors.h).
enum : int {
  ZELERROR_COM_NOT_REACHABLE = -7000,
  ZELERROR_COM_SERVER_BUSY = -7001,
  ZELERROR_COM_REFUSED = -7003,
  ZELERROR_COM_OTHER = -7004,
  ZELERROR_COM_INITIALIZE = -7005,
  ZELERROR_COM_FILE_OPEN = -7006,
  ZELERROR_COM_FOLDER = -7007,
  ZELERROR_COM_EXISTS = -7008,
  ZELERROR_COM_LISTEN = -7009,
  ZELERROR_COM_PROTOCOL = -7010,
  ZELERROR_COM_TIMEOUT = -7011,
  ZELERROR_COM_STRUCTURE_VERSION_COMPATIBILITY = -7013,
  // A notice of printer events or printing for an operator PC that is not
  // in the terminal table: it left, and nothing was sent. Outside the
  // network codes, so that no caller repeats it.
  ZELERROR_COM_NOT_REGISTERED = -7014,
  ZELERROR_COM_NO_INTERFACE = -1015,
};
