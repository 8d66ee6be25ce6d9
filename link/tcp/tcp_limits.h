#pragma once
// Settings of the TCP transport beyond the socket options of its callers.
#include <chrono>
#include <cstdint>

struct CTcpLimits {
  // Largest "str" or "bin" payload (request text, request message, reply,
  // file name) allocated; a longer frame is refused with -1008.
  std::uint64_t max_message = 16u << 20;
  // Largest "file" payload; the senders send at most 4 GiB - 1.
  std::uint64_t max_file = 0xFFFFFFFFull;
  // The listening side's wait for the peer's next bytes.
  std::chrono::milliseconds idle_timeout{30000};
  // Connections one listening port serves at once; more wait in the backlog.
  int max_connections = 16;
};
