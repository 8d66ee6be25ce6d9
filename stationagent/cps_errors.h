#pragma once
// Result codes of the client print service beyond the common list.
namespace zel {

enum : int {
  ZELERROR_CPS_RPC = -1009,
  ZELERROR_CPS_NO_PRINTER = -2000,
  ZELERROR_CPS_QUEUE_LOCKED = -2001,
  ZELERROR_CPS_NOT_LOCKED_TASK = -2002,
  ZELERROR_CPS_UNFINISHED_REQUEST = -2003,
  ZELERROR_CPS_TREE = -2004,
  ZELERROR_CPS_NOT_SELF_STOP = -2005,
  ZELERROR_CPS_INVALID_NOTICE = -2006,
  ZELERROR_CPS_NO_ERROR_TABLE = -2007,
  ZELERROR_CPS_NO_PAGE = -2008,
  ZELERROR_CPS_CANCEL_LATER = -2009,
};

// The client module's network failures: work that meets one is filed and
// tried again.
inline bool IsCommunicationFailure(int code) {
  return (code <= -7000 && code >= -7004) || (code <= -7009 && code >= -7011);
}

}  // namespace zel
