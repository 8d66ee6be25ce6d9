// The connection table of the network log, from whatever the kernel's
// table files hold: the first byte chooses IPv4 or IPv6, the rest is the
// text. Every line written names a protocol and a state.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "station/network_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const bool v6 = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string out = FormatTcpTable(text, v6);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view line(out.data() + at, end - at);
    FUZZ_CHECK(line.rfind(v6 ? "  TCPv6" : "  TCP ", 0) == 0);
    at = end + 1;
    ++lines;
  }
  std::size_t input_lines = 0;
  for (char c : text) input_lines += c == '\n';
  FUZZ_CHECK(lines <= input_lines);
  return 0;
}
