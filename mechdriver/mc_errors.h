#pragma once
// Result codes of machine control.

enum : int {
  ZELERROR_MC_COMMAND_TABLE = -9001,    // command table missing or unreadable
  ZELERROR_MC_CHANNEL_LIBRARY = -9002,  // channel library or one of its entries missing
  ZELERROR_MC_NO_REPLY = -9004,         // reply missing, unrecognised or without "Result"
  ZELERROR_MC_PRINTER = -9005,          // printer or print queue unusable
  ZELERROR_MC_WRITE = -9006,            // WritePrinter failed, or NVRAM verification mismatch
  ZELERROR_MC_CHANNEL_BUSY = -9007,     // channel failures
  ZELERROR_MC_CHANNEL = -9008,
  ZELERROR_MC_TIMEOUT = -9009,          // wait for the printer timed out
  ZELERROR_MC_REPLY_OTHER = -9010,      // the printer answered a text other than "OK"
  ZELERROR_MC_REPLY_NA = -9011,         // ... "NA"
  ZELERROR_MC_REPLY_BUSY = -9012,       // ... "BUSY"
};
