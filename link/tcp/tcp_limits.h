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
  // The listening side: all frames of a request arrive within this from the
  // connection's accept, and the answers after the handler go out within as
  // much again (also the longest of each single wait).
  std::chrono::milliseconds idle_timeout{30000};
  // A file's bytes get one more second for each of these many bytes: a
  // floor far below a 100 Mbit/s LAN (about 11 MiB/s).
  std::uint64_t file_floor_rate = 512u << 10;
  // Connections one listening port serves at once. A new one takes the
  // slot of the oldest connection still waiting for its peer's bytes; when
  // every slot is in a handler it waits for one to end.
  int max_connections = 16;
  // Connections of one peer address waiting for bytes at once; its next one
  // takes the slot of its oldest.
  int max_waiting_per_address = 4;
  // Bytes of requests still being received, beyond the first 64 KiB of each
  // connection: per peer address one largest message and its text, per port
  // two of them. A request that would exceed them is refused (-1003).
  std::uint64_t pending_bytes_per_address = (16u << 20) + (1u << 20);
  std::uint64_t pending_bytes_per_port = 2 * ((16u << 20) + (1u << 20));
  // The listening side's wait for the peer's end once the answer is out.
  std::chrono::milliseconds listener_close_wait{1000};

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
