// A request frame from a local peer, read and dispatched as the RPC server
// does: the frame through a socket, the header checks, the interface and
// procedure chosen from the header, the arguments unmarshalled by the
// procedure's stub. The procedures are the print server's, bound to
// stand-in routines that marshal what they received again: a request the
// stub accepts is exactly its arguments' bytes, and its reply decodes as the
// client decodes it.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/rpc_standin.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_wire.h"
#include "printhub/service/print_server_interface.h"

namespace {

using namespace zel::rpc;
namespace ps = printserver;

constexpr std::size_t kMaxInput = 64 * 1024;
using zel::fuzz::StandinOf;

const zel::fuzz::StandinEntry kProcedures[] = {
    StandinOf<ps::DiscoveryServer>(), StandinOf<ps::StartCheckup>(),
    StandinOf<ps::ExecuteCheckup>(), StandinOf<ps::TerminateCheckup>(),
    StandinOf<ps::GetPrinterStatus>(), StandinOf<ps::ReserveSendPrintData>(),
    StandinOf<ps::RequestProductPrint>(), StandinOf<ps::CompleteSendPrintData>(),
    StandinOf<ps::CancelProductPrint>(), StandinOf<ps::StartMaintenance>(),
    StandinOf<ps::ExecuteMaintenance>(), StandinOf<ps::TerminateMaintenance>(),
    StandinOf<ps::SetTime>(), StandinOf<ps::GetTime>(),
    StandinOf<ps::FeedSorter>(), StandinOf<ps::ReceiveReply>(),
    StandinOf<ps::GetControlPcInfo>(), StandinOf<ps::RebootPrinter>(),
    StandinOf<ps::GetMagazineList>(), StandinOf<ps::GetFirmwareVersionInfo>(),
    StandinOf<ps::ExecuteUniversalOrder>(), StandinOf<ps::CommunicationErrorOccurred>(),
};
static_assert(std::size(kProcedures) == ps::kProcedureCount);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  // The frame arrives through a socket, as the server reads it.
  int fds[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  FUZZ_CHECK(WriteAll(fds[1], data, size, deadline));
  ::shutdown(fds[1], SHUT_WR);

  RequestHeader h{};
  const std::size_t got = ReadAll(fds[0], &h, sizeof h, deadline);
  FUZZ_CHECK(got == std::min(size, sizeof h));
  std::vector<std::uint8_t> body;
  bool framed = got == sizeof h && h.magic == kFrameMagic && h.version == kFrameVersion &&
                h.kind == kFrameRequest && h.body_size <= kRpcMaxMessage;
  if (framed) {
    // The server makes room for the whole announced body; a body longer
    // than what was sent is only read up to the sender's end here.
    const std::size_t sent = size - sizeof h;
    body.resize(std::min<std::size_t>(h.body_size, sent + 1));
    const std::size_t read = ReadAll(fds[0], body.data(), body.size(), deadline);
    FUZZ_CHECK(read == std::min<std::size_t>(h.body_size, sent));
    if (read > 0) FUZZ_CHECK(std::memcmp(body.data(), data + sizeof h, read) == 0);
    framed = read == h.body_size;
    body.resize(read);
  }
  ::close(fds[0]);
  ::close(fds[1]);
  if (!framed) return 0;

  // The stand-in interface is the print server's identity.
  if (std::memcmp(h.uuid, ps::kInterfaceId.uuid.data(), 16) != 0 || h.major != ps::kInterfaceId.major ||
      h.minor > ps::kInterfaceId.minor || h.procnum >= ps::kProcedureCount)
    return 0;
  zel::fuzz::CheckStandin(kProcedures[h.procnum], body);
  return 0;
}
