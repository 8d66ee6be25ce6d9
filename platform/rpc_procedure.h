#pragma once
// Typed procedures over the marshalling: an interface declares each
// procedure once as Proc<number, argument kinds...>; the client calls
// Proc::Call and the server's table holds Proc::Stub<routine>. Every
// procedure returns a signed 32-bit result. The largest body a procedure
// takes follows from its argument kinds (Proc::kMaxBody).
//
// Argument kinds:
//   In<T>        a plain value (integer, enum)
//   InRef<R>     const R*, a fixed record sent to the server (not null)
//   InOut<R>     R*, a fixed record sent and returned whole (not null)
//   Unique<R>    const R*, a fixed record that may be null
//   Block        a byte block: the client passes ByteBlock{data, size}, the
//                routine receives (const std::uint8_t* data, std::uint32_t size)
//   WChars<N>    const char16_t*, a fixed array of N UTF-16 characters; the
//                routine's copy always ends in a NUL
//   SizedInOut   a caller's buffer of a given size, sent and returned whole:
//                the client passes MutableBlock{data, size}, the routine
//                receives (std::int32_t size, std::uint8_t* data)
//   WString<N>   const char16_t*, a NUL-terminated UTF-16 string of at most
//                N characters (not null)
//   SizedOut     an array the server sizes: the client passes an OutArray*
//                (not null), the routine receives the OutArray* to fill;
//                element size, element count and the bytes, when present,
//                come back
//   Enum16       a 16-bit enumeration: the client passes a 32-bit value,
//                which must lie in 0 to 32767 (else the call fails
//                unsent), the routine receives it as std::int16_t
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rpc_binding.h"
#include "platform/rpc_interface.h"
#include "platform/rpc_marshal.h"

namespace zel::rpc {

template <class T>
struct In {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  using Arg = T;
  using Store = T;
  static constexpr std::uint64_t kMaxSize = sizeof(T);
  static RpcStatus Put(Writer& w, Arg v) {
    w.Value(v);
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Value(&s); }
  static std::tuple<T> Pass(Store& s) { return {s}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

template <class R>
struct InRef {
  static_assert(std::is_trivially_copyable_v<R>);
  using Arg = const R*;
  using Store = R;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + sizeof(R);
  static RpcStatus Put(Writer& w, Arg p) {
    if (!p) return kRpcNullRefPointer;
    w.Record(p, sizeof(R));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Record(&s, sizeof(R)); }
  static std::tuple<const R*> Pass(Store& s) { return {&s}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

template <class R>
struct InOut {
  static_assert(std::is_trivially_copyable_v<R>);
  using Arg = R*;
  using Store = R;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + sizeof(R);
  static RpcStatus Put(Writer& w, Arg p) {
    if (!p) return kRpcNullRefPointer;
    w.Record(p, sizeof(R));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Record(&s, sizeof(R)); }
  static std::tuple<R*> Pass(Store& s) { return {&s}; }
  static void PutOut(Writer& w, Store& s) { w.Record(&s, sizeof(R)); }
  static bool TakeOut(Reader& r, Arg p) { return r.Record(p, sizeof(R)); }
};

template <class R>
struct Unique {
  static_assert(std::is_trivially_copyable_v<R>);
  using Arg = const R*;
  static constexpr std::uint64_t kMaxSize = 1 + sizeof(std::uint32_t) + sizeof(R);
  struct Store {
    bool present = false;
    R value{};
  };
  static RpcStatus Put(Writer& w, Arg p) {
    w.Flag(p != nullptr);
    if (p) w.Record(p, sizeof(R));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Flag(&s.present) && (!s.present || r.Record(&s.value, sizeof(R))); }
  static std::tuple<const R*> Pass(Store& s) { return {s.present ? &s.value : nullptr}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

struct ByteBlock {
  const void* data;
  std::uint32_t size;
};

struct Block {
  using Arg = ByteBlock;
  using Store = std::span<const std::uint8_t>;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + std::uint64_t{kRpcMaxMessage};
  static RpcStatus Put(Writer& w, Arg b) {
    if (!b.data && b.size) return kRpcNullRefPointer;
    w.Bytes(b.data, b.size);
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Bytes(&s, kRpcMaxMessage); }
  static std::tuple<const std::uint8_t*, std::uint32_t> Pass(Store& s) {
    static const std::uint8_t kEmpty = 0;
    return {s.empty() ? &kEmpty : s.data(), static_cast<std::uint32_t>(s.size())};
  }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

template <std::size_t N>
struct WChars {
  using Arg = const char16_t*;
  using Store = std::array<char16_t, N + 1>;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + N * sizeof(char16_t);
  static RpcStatus Put(Writer& w, Arg p) {
    if (!p) return kRpcNullRefPointer;
    w.Record(p, N * sizeof(char16_t));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) {
    s[N] = 0;
    return r.Record(s.data(), N * sizeof(char16_t));
  }
  static std::tuple<const char16_t*> Pass(Store& s) { return {s.data()}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

struct MutableBlock {
  void* data;
  std::int32_t size;
};

struct SizedInOut {
  using Arg = MutableBlock;
  using Store = std::vector<std::uint8_t>;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + std::uint64_t{kRpcMaxMessage};
  static RpcStatus Put(Writer& w, Arg b) {
    if (b.size < 0 || (!b.data && b.size)) return kRpcNullRefPointer;
    w.Bytes(b.data, static_cast<std::uint32_t>(b.size));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) {
    std::span<const std::uint8_t> view;
    if (!r.Bytes(&view, kRpcMaxMessage)) return false;
    s.assign(view.begin(), view.end());
    return true;
  }
  static std::tuple<std::int32_t, std::uint8_t*> Pass(Store& s) {
    static std::uint8_t empty = 0;
    return {static_cast<std::int32_t>(s.size()), s.empty() ? &empty : s.data()};
  }
  static void PutOut(Writer& w, Store& s) { w.Bytes(s.data(), static_cast<std::uint32_t>(s.size())); }
  static bool TakeOut(Reader& r, Arg b) {
    std::span<const std::uint8_t> view;
    if (!r.Bytes(&view, kRpcMaxMessage) || b.size < 0 || view.size() != static_cast<std::size_t>(b.size)) return false;
    if (!view.empty()) std::copy(view.begin(), view.end(), static_cast<std::uint8_t*>(b.data));
    return true;
  }
};

template <std::size_t N>
struct WString {
  using Arg = const char16_t*;
  using Store = std::u16string;
  static constexpr std::uint64_t kMaxSize = sizeof(std::uint32_t) + N * sizeof(char16_t);
  static RpcStatus Put(Writer& w, Arg p) {
    if (!p) return kRpcNullRefPointer;
    std::u16string_view text(p);
    if (text.size() > N) return kRpcBadStubData;
    w.WString(text);
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.WString(&s, N) && s.find(u'\0') == std::u16string::npos; }
  static std::tuple<const char16_t*> Pass(Store& s) { return {s.c_str()}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

// What a SizedOut argument carries back. present is false when no array
// came (or none is sent); data then stays empty.
struct OutArray {
  std::int32_t size = 0;
  std::int32_t count = 0;
  bool present = false;
  std::vector<std::uint8_t> data;
};

struct SizedOut {
  using Arg = OutArray*;
  using Store = OutArray;
  static constexpr std::uint64_t kMaxSize = 0;
  static RpcStatus Put(Writer&, Arg p) { return p ? kRpcOk : kRpcNullRefPointer; }
  static bool Take(Reader&, Store&) { return true; }
  static std::tuple<OutArray*> Pass(Store& s) { return {&s}; }
  static void PutOut(Writer& w, Store& s) {
    w.Value(s.size);
    w.Value(s.count);
    w.Flag(s.present);
    if (s.present) w.Bytes(s.data.data(), static_cast<std::uint32_t>(s.data.size()));
  }
  static bool TakeOut(Reader& r, Arg p) {
    p->data.clear();
    if (!r.Value(&p->size) || !r.Value(&p->count) || !r.Flag(&p->present)) return false;
    if (!p->present) return true;
    std::span<const std::uint8_t> view;
    if (!r.Bytes(&view, kRpcMaxMessage)) return false;
    p->data.assign(view.begin(), view.end());
    return true;
  }
};

struct Enum16 {
  using Arg = std::int32_t;
  using Store = std::int16_t;
  static constexpr std::uint64_t kMaxSize = sizeof(std::int16_t);
  static RpcStatus Put(Writer& w, Arg v) {
    if (v < 0 || v > 32767) return kRpcBadStubData;
    w.Value(static_cast<std::int16_t>(v));
    return kRpcOk;
  }
  static bool Take(Reader& r, Store& s) { return r.Value(&s) && s >= 0; }
  static std::tuple<std::int16_t> Pass(Store& s) { return {s}; }
  static void PutOut(Writer&, Store&) {}
  static bool TakeOut(Reader&, Arg) { return true; }
};

template <std::uint32_t Number, class... Kinds>
struct Proc {
  static constexpr std::uint32_t kNumber = Number;
  // The largest argument body (within the largest message).
  static constexpr std::uint32_t kMaxBody =
      static_cast<std::uint32_t>(std::min<std::uint64_t>((Kinds::kMaxSize + ... + 0), kRpcMaxMessage));

  // Marshals the arguments, calls and unmarshals the result and the out
  // arguments. kRpcOk with *result set, or the failing status.
  static RpcStatus Call(RpcBinding binding, const Interface& itf, std::int32_t* result,
                        typename Kinds::Arg... args) {
    Writer w;
    RpcStatus st = kRpcOk;
    ((st = st == kRpcOk ? Kinds::Put(w, args) : st), ...);
    if (st != kRpcOk) return st;
    std::vector<std::uint8_t> reply;
    st = CallProcedure(binding, itf, Number, w, &reply);
    if (st != kRpcOk) return st;
    Reader r(reply.data(), reply.size());
    std::int32_t res = 0;
    bool ok = r.Value(&res);
    ((ok = ok && Kinds::TakeOut(r, args)), ...);
    if (!ok || !r.AtEnd()) return kRpcBadStubData;
    *result = res;
    return kRpcOk;
  }

  // Unmarshals the arguments, calls the routine with them and marshals its
  // result and out arguments.
  template <auto Routine>
  static RpcStatus Run(Reader& in, Writer& out) {
    return StubImpl<Routine>(in, out, std::index_sequence_for<Kinds...>{});
  }

  // The server stub of a routine that takes the unmarshalled arguments.
  template <auto Routine>
  static constexpr ServerStub Stub{&Run<Routine>, kMaxBody};

 private:
  template <auto Routine, std::size_t... I>
  static RpcStatus StubImpl(Reader& in, Writer& out, std::index_sequence<I...>) {
    std::tuple<typename Kinds::Store...> store{};
    bool ok = (Kinds::Take(in, std::get<I>(store)) && ...);
    if (!ok || !in.AtEnd()) return kRpcBadStubData;
    std::int32_t res = std::apply(Routine, std::tuple_cat(Kinds::Pass(std::get<I>(store))...));
    out.Value(res);
    (Kinds::PutOut(out, std::get<I>(store)), ...);
    return kRpcOk;
  }
};

}  // namespace zel::rpc
