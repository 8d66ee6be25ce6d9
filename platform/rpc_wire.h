#pragma once
// The frames of the local RPC run time and the socket plumbing both sides
// share: endpoint names to socket paths, bounded reads and writes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/rpc_types.h"

namespace zel::rpc {

inline constexpr std::uint32_t kFrameMagic = 0x4350525A;  // "ZRPC"
inline constexpr std::uint16_t kFrameVersion = 1;
inline constexpr std::uint16_t kFrameRequest = 0;
inline constexpr std::uint16_t kFrameReply = 1;

struct RequestHeader {
  std::uint32_t magic;
  std::uint16_t version;
  std::uint16_t kind;
  std::uint8_t uuid[16];
  std::uint16_t major;
  std::uint16_t minor;
  std::uint32_t procnum;
  std::uint32_t body_size;
};
static_assert(sizeof(RequestHeader) == 36);
static_assert(offsetof(RequestHeader, uuid) == 8);
static_assert(offsetof(RequestHeader, major) == 24);
static_assert(offsetof(RequestHeader, procnum) == 28);
static_assert(offsetof(RequestHeader, body_size) == 32);

struct ReplyHeader {
  std::uint32_t magic;
  std::uint16_t version;
  std::uint16_t kind;
  std::int32_t status;
  std::uint32_t body_size;
};
static_assert(sizeof(ReplyHeader) == 16);
static_assert(offsetof(ReplyHeader, status) == 8);
static_assert(offsetof(ReplyHeader, body_size) == 12);

// "\Pipe\Name" (prefix without regard to case) to <root>/run/pipe/Name.
// False when the endpoint is not of that form or the name is unusable.
bool EndpointPath(std::u16string_view endpoint, std::filesystem::path* out);

// A path usable in a sockaddr_un: the path itself, or a /proc/self/fd form
// through an opened folder when it is too long (dir_fd then holds that
// folder and must be closed by the caller). False when neither fits.
bool SocketAddressPath(const std::filesystem::path& p, std::string* out, int* dir_fd);

using Deadline = std::chrono::steady_clock::time_point;

// Writes all bytes before the deadline; false on error, close or time-out.
bool WriteAll(int fd, const void* p, std::size_t n, Deadline deadline);
// Reads exactly n bytes before the deadline. Returns the bytes read (n on
// success; fewer on close, error or time-out).
std::size_t ReadAll(int fd, void* p, std::size_t n, Deadline deadline);

}  // namespace zel::rpc
