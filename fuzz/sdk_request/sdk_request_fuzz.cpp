// The arguments of a request to the print service's SDK interface or to an
// SDK client's callback interface, unmarshalled by the procedure's stub:
// the first byte chooses the procedure (0 to 22 the service's, 23 to 26 the
// callbacks), the rest is the body. The stubs are bound to stand-in
// routines that marshal what they received again: a body the stub accepts
// is exactly its arguments' bytes, and its reply decodes as the client
// decodes it.
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/rpc_procedure.h"
#include "stationagent/sdk_interface.h"

namespace {

using namespace zel::rpc;
namespace sdk = cpssdk;

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::int32_t kResult = 0x5A17;

std::vector<std::uint8_t> g_remarshalled;

template <class K>
constexpr std::size_t kArity = std::tuple_size_v<decltype(K::Pass(std::declval<typename K::Store&>()))>;

template <std::size_t At, class Params>
void PutAll(Writer&, const Params&) {}

template <std::size_t At, class Params, class K, class... Rest>
void PutAll(Writer& w, const Params& p) {
  if constexpr (std::is_same_v<K, SizedInOut>) {
    FUZZ_CHECK(K::Put(w, MutableBlock{std::get<At + 1>(p), std::get<At>(p)}) == kRpcOk);
  } else {
    FUZZ_CHECK(K::Put(w, std::get<At>(p)) == kRpcOk);
  }
  PutAll<At + kArity<K>, Params, Rest...>(w, p);
}

template <class K>
bool TakeOutOne(Reader& r) {
  using Arg = typename K::Arg;
  if constexpr (std::is_same_v<K, SizedInOut>) {
    std::span<const std::uint8_t> view;
    return r.Bytes(&view, kRpcMaxMessage);
  } else if constexpr (std::is_pointer_v<Arg> && !std::is_const_v<std::remove_pointer_t<Arg>>) {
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
    Of<sdk::GetClientIndex>(),        Of<sdk::Connect>(),
    Of<sdk::Disconnect>(),            Of<sdk::BeforeDisconnect>(),
    Of<sdk::OpenPrinter>(),           Of<sdk::ClosePrinter>(),
    Of<sdk::GetLockedTaskID>(),       Of<sdk::LockPrinterQue>(),
    Of<sdk::UnLockPrinterQue>(),      Of<sdk::GetPrinterNum>(),
    Of<sdk::GetPrinterList>(),        Of<sdk::GetPrintCountInformation>(),
    Of<sdk::SetPrinterEventReaction>(), Of<sdk::PrintPage>(),
    Of<sdk::PrintCancel>(),           Of<sdk::MoveUpSorterTray>(),
    Of<sdk::PrintStop>(),             Of<sdk::PrintResume>(),
    Of<sdk::PrinterIsSelfOperation>(), Of<sdk::GetPageInformation>(),
    Of<sdk::GetPrinterInformation>(), Of<sdk::GetPrinterStatus>(),
    Of<sdk::ConnectPrinter>(),        Of<sdk::CallbackProcessState>(),
    Of<sdk::CallbackPrinterEvent>(),  Of<sdk::CallbackStateChange>(),
    Of<sdk::CallbackAlive>(),
};
static_assert(std::size(kProcedures) == sdk::kProcedureCount + sdk::kCallbackProcedureCount);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::size_t index = data[0];
  if (index >= std::size(kProcedures)) return 0;
  const std::vector<std::uint8_t> body(data + 1, data + size);
  const Entry& proc = kProcedures[index];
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
