#pragma once
// The printer output writer of the printer stream: buffered printer data
// to the printer (whole, or in record mode with the caller's framing
// stripped), to spill files of at most 64 MiB, or to the owner's hook.
//
// Spill file handles in the stream record are file descriptors; 0 means
// none. Spill files begin with a 556-byte header whose bytes 36-555 name
// the next file of the chain (UTF-16, empty in the last file).
#include <cstdint>

#include "spoolrenderer/jobcontrol/printer_stream.h"

namespace zel::jc {

inline constexpr std::uint32_t kSpillLimit = 0x4000000;
inline constexpr std::uint32_t kSpillHeader = 556, kSpillNextPath = 36;

// WritePrinter inside the lock (when there is one); the spooler's result.
bool WriteToPrinter(StreamLock* lock, std::uintptr_t printer, const void* data, std::uint32_t count,
                    std::uint32_t* written);
// Writes count bytes of the stream's data as its mode bits say. 1/0.
int StreamWrite(PrinterStream* stream, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed);
// Record mode: only the data bytes of the length-prefixed records reach the
// printer. 1/0; *consumed covers headers, dropped bytes and written bytes.
int RecordModeWrite(PrinterStream* stream, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed);
// The same into another sink: true with *done = n when it took the bytes.
using RecordSink = bool (*)(void* context, const std::uint8_t* data, std::uint32_t n, std::uint32_t* done);
int RecordModeWrite(PrinterStream* stream, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed,
                    RecordSink sink, void* sink_context);
// Appends to the current spill file, rolling over to a new one first when
// it would reach 64 MiB. 1/0.
int SpillWrite(PrinterStream* stream, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written);

}  // namespace zel::jc
