#include "spoolrenderer/jobcontrol/printer_stream.h"

namespace zel::jc {

int StreamFlush(PrinterStream* stream) {
  if (!stream || !(stream->mode & kStreamPending) || !stream->buffer) return 0;
  std::uint8_t* at = stream->buffer;
  while (stream->pending) {
    // Only the owner's hook takes bytes here; the printer and spill writers
    // belong to the despool output.
    std::uint32_t consumed = 0;
    if (!stream->hook || !stream->hook_context || !stream->hook(stream->hook_context, at, stream->pending, &consumed)) {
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
