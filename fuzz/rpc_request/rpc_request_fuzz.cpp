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
#include <tuple>
#include <type_traits>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_wire.h"
#include "printhub/service/print_server_interface.h"

namespace {

using namespace zel::rpc;
namespace ps = printserver;

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::int32_t kResult = 0x5A17;

std::vector<std::uint8_t> g_remarshalled;

template <class K>
constexpr std::size_t kArity = std::tuple_size_v<decltype(K::Pass(std::declval<typename K::Store&>()))>;

// Marshals the routine's parameters (flattened, from index At) kind by kind
// as a client would.
template <std::size_t At, class Params>
void PutAll(Writer&, const Params&) {}

template <std::size_t At, class Params, class K, class... Rest>
void PutAll(Writer& w, const Params& p) {
  if constexpr (std::is_same_v<K, Block>) {
    FUZZ_CHECK(K::Put(w, ByteBlock{std::get<At>(p), std::get<At + 1>(p)}) == kRpcOk);
  } else {
    FUZZ_CHECK(K::Put(w, std::get<At>(p)) == kRpcOk);
  }
  PutAll<At + kArity<K>, Params, Rest...>(w, p);
}

// The client's reading of a reply: the result, then every out argument.
template <class K>
bool TakeOutOne(Reader& r) {
  using Arg = typename K::Arg;
  if constexpr (std::is_pointer_v<Arg> && !std::is_const_v<std::remove_pointer_t<Arg>>) {
    std::remove_pointer_t<Arg> out{};
    return K::TakeOut(r, &out);
  } else {
    return K::TakeOut(r, Arg{});
  }
}

template <class P>
struct Standin;

template <std::uint32_t N, class... K>
struct Standin<Proc<N, K...>> {
  using Params = decltype(std::tuple_cat(K::Pass(std::declval<typename K::Store&>())...));

  template <class T>
  struct Routine;
  template <class... P>
  struct Routine<std::tuple<P...>> {
    static std::int32_t Run(P... p) {
      Writer w;
      PutAll<0, std::tuple<P...>, K...>(w, std::tuple<P...>(p...));
      g_remarshalled = w.data();
      return kResult;
    }
  };

  static RpcStatus Stub(Reader& in, Writer& out) {
    return Proc<N, K...>::template Run<&Routine<Params>::Run>(in, out);
  }

  static bool DecodeReply(const std::vector<std::uint8_t>& reply) {
    Reader r(reply.data(), reply.size());
    std::int32_t res = 0;
    bool ok = r.Value(&res) && res == kResult;
    ((ok = ok && TakeOutOne<K>(r)), ...);
    return ok && r.AtEnd();
  }
};

struct Entry {
  RpcStatus (*stub)(Reader&, Writer&);
  bool (*decode)(const std::vector<std::uint8_t>&);
};

template <class P>
constexpr Entry Of() {
  return {&Standin<P>::Stub, &Standin<P>::DecodeReply};
}

const Entry kProcedures[] = {
    Of<ps::DiscoveryServer>(),       Of<ps::StartCheckup>(),          Of<ps::ExecuteCheckup>(),
    Of<ps::TerminateCheckup>(),      Of<ps::GetPrinterStatus>(),      Of<ps::ReserveSendPrintData>(),
    Of<ps::RequestProductPrint>(),   Of<ps::CompleteSendPrintData>(), Of<ps::CancelProductPrint>(),
    Of<ps::StartMaintenance>(),      Of<ps::ExecuteMaintenance>(),    Of<ps::TerminateMaintenance>(),
    Of<ps::SetTime>(),               Of<ps::GetTime>(),               Of<ps::FeedSorter>(),
    Of<ps::ReceiveReply>(),          Of<ps::GetControlPcInfo>(),      Of<ps::RebootPrinter>(),
    Of<ps::GetMagazineList>(),       Of<ps::GetFirmwareVersionInfo>(), Of<ps::ExecuteUniversalOrder>(),
    Of<ps::CommunicationErrorOccurred>(),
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
  const Entry& proc = kProcedures[h.procnum];
  g_remarshalled.clear();
  Reader in(body.data(), body.size());
  Writer out;
  const RpcStatus st = proc.stub(in, out);
  if (st != kRpcOk) {
    FUZZ_CHECK(st == kRpcBadStubData);
    FUZZ_CHECK(out.data().empty());
    return 0;
  }
  FUZZ_CHECK(g_remarshalled == body);
  FUZZ_CHECK(proc.decode(out.data()));
  return 0;
}
