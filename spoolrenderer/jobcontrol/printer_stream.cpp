#include "spoolrenderer/jobcontrol/printer_stream.h"

#include "spoolrenderer/jobcontrol/printer_output.h"

namespace zel::jc {

int StreamFlush(PrinterStream* stream) {
  if (!stream || !(stream->mode & kStreamPending) || !stream->buffer) return 0;
  std::uint8_t* at = stream->buffer;
  while (stream->pending) {
    std::uint32_t consumed = 0;
    if (!StreamWrite(stream, at, stream->pending, &consumed)) {
      stream->mode &= ~kStreamPending;
      return 0;
    }
    consumed = consumed > stream->pending ? stream->pending : consumed;
    if (consumed == 0) return 0;
    stream->pending -= consumed;
    at += consumed;
  }
  return 1;
}

std::uint32_t StreamSetMode(PrinterStream* stream, std::uint32_t bits, bool on) {
  if (!stream) return 0;
  StreamFlush(stream);
  const std::uint32_t before = stream->mode;
  stream->mode = on ? before | bits : before & ~bits;
  return before;
}

}  // namespace zel::jc
