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

  // The sending side. A peer that accepts and then stays silent (or a host
  // that is gone) holds a send for these at most.
  // Connecting.
  std::chrono::milliseconds connect_timeout{5000};
  // Each wait to write, and for the answers that span no handler of the peer
  // (those of the text, message and file frames).
  std::chrono::milliseconds step_timeout{10000};
  // The final answer, which spans the peer's handler: a control PC's
  // handlers wait up to 3 minutes for the print server (one more minute
  // here); an operator PC's receivers only queue what they get.
  std::chrono::milliseconds server_answer_timeout{240000};
  std::chrono::milliseconds client_answer_timeout{10000};
};
