#pragma once
// Stand-in routines for the stubs of an RPC interface: each marshals the
// arguments its stub unmarshalled again, as a client would, so a fuzz target
// can check that an accepted body is exactly its arguments' bytes and that
// the reply decodes as the client decodes it.
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/rpc_procedure.h"

namespace zel::fuzz {

// The result every stand-in answers.
inline constexpr std::int32_t kStandinResult = 0x5A17;
// What the last stand-in called marshalled.
inline std::vector<std::uint8_t> g_remarshalled;

template <class K>
constexpr std::size_t kArity = std::tuple_size_v<decltype(K::Pass(std::declval<typename K::Store&>()))>;

// Marshals the routine's parameters (flattened, from index At) kind by kind.
template <std::size_t At, class Params>
void PutAll(rpc::Writer&, const Params&) {}

template <std::size_t At, class Params, class K, class... Rest>
void PutAll(rpc::Writer& w, const Params& p) {
  if constexpr (std::is_same_v<K, rpc::Block>) {
    FUZZ_CHECK(K::Put(w, rpc::ByteBlock{std::get<At>(p), std::get<At + 1>(p)}) == rpc::kRpcOk);
  } else if constexpr (std::is_same_v<K, rpc::SizedInOut>) {
    FUZZ_CHECK(K::Put(w, rpc::MutableBlock{std::get<At + 1>(p), std::get<At>(p)}) == rpc::kRpcOk);
  } else {
    FUZZ_CHECK(K::Put(w, std::get<At>(p)) == rpc::kRpcOk);
  }
  PutAll<At + kArity<K>, Params, Rest...>(w, p);
}

// The client's reading of one out argument of a reply.
template <class K>
bool TakeOutOne(rpc::Reader& r) {
  using Arg = typename K::Arg;
  if constexpr (std::is_same_v<K, rpc::SizedInOut>) {
    std::span<const std::uint8_t> view;
    return r.Bytes(&view, rpc::kRpcMaxMessage);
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
struct Standin<rpc::Proc<N, K...>> {
  using Params = decltype(std::tuple_cat(K::Pass(std::declval<typename K::Store&>())...));

  template <class T>
  struct Routine;
  template <class... P>
  struct Routine<std::tuple<P...>> {
    static std::int32_t Run(P... p) {
      rpc::Writer w;
      PutAll<0, std::tuple<P...>, K...>(w, std::tuple<P...>(p...));
      g_remarshalled = w.data();
      return kStandinResult;
    }
  };

  static rpc::RpcStatus Stub(rpc::Reader& in, rpc::Writer& out) {
    return rpc::Proc<N, K...>::template Run<&Routine<Params>::Run>(in, out);
  }

  static bool DecodeReply(const std::vector<std::uint8_t>& reply) {
    rpc::Reader r(reply.data(), reply.size());
    std::int32_t res = 0;
    bool ok = r.Value(&res) && res == kStandinResult;
    ((ok = ok && TakeOutOne<K>(r)), ...);
    return ok && r.AtEnd();
  }
};

struct StandinEntry {
  rpc::RpcStatus (*stub)(rpc::Reader&, rpc::Writer&);
  bool (*decode)(const std::vector<std::uint8_t>&);
};

template <class P>
constexpr StandinEntry StandinOf() {
  return {&Standin<P>::Stub, &Standin<P>::DecodeReply};
}

// Runs the body through the entry's stub and checks what a stub promises.
inline void CheckStandin(const StandinEntry& proc, const std::vector<std::uint8_t>& body) {
  g_remarshalled.clear();
  rpc::Reader in(body.data(), body.size());
  rpc::Writer out;
  const rpc::RpcStatus st = proc.stub(in, out);
  if (st != rpc::kRpcOk) {
    FUZZ_CHECK(st == rpc::kRpcBadStubData);
    FUZZ_CHECK(out.data().empty());
    return;
  }
  FUZZ_CHECK(g_remarshalled == body);
  FUZZ_CHECK(proc.decode(out.data()));
}

// An input of a target over a table of stand-ins: the first byte chooses the
// procedure, the rest (up to 64 KiB) is its body.
inline int CheckStandinInput(std::span<const StandinEntry> procedures, const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const std::size_t index = data[0];
  if (index >= procedures.size()) return 0;
  CheckStandin(procedures[index], std::vector<std::uint8_t>(data + 1, data + size));
  return 0;
}

}  // namespace zel::fuzz
