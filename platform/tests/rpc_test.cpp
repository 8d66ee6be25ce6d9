/*
 * Tests the RPC runtime with client and server in one process, talking over a Unix socket below a
 * temporary root. Small procedures are wrapped as stubs, and the fixture registers them, opens an
 * endpoint and listens before each test. Typed calls go through a binding and the client side of
 * the same procedure types, while raw connections send hand-built frames to reach the server's
 * refusals. Later tests use forked processes and many connections to check credentials, limits and
 * shutdown. The listening state and the limits belong to the process, so a test that changes them
 * affects the next one unless they are put back.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_server_runtime.h"
#include "platform/rpc_wire.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel::rpc {
namespace {

// The padding is spelled out so that the 4 + 2 + 2 + 8 bytes have no hidden gaps. Records travel
// as their bytes, and the hand-built requests below spell out this layout.
struct Rec {
  std::int32_t a;
  std::int16_t b;
  std::uint8_t pad[2];
  std::int64_t c;
};
static_assert(sizeof(Rec) == 16);

using PAdd = Proc<0, In<std::int32_t>, In<std::int16_t>>;
using PRecIn = Proc<1, InRef<Rec>>;
using PRecInOut = Proc<2, In<std::int32_t>, InOut<Rec>>;
using PUnique = Proc<3, Unique<Rec>>;
using PBlock = Proc<4, In<std::int32_t>, Block>;
using PChars = Proc<5, WChars<8>>;
using PSleep = Proc<6, In<std::int32_t>>;
using PCaller = Proc<7>;
using PSized = Proc<8, In<std::int32_t>, SizedOut>;
using PEnum = Proc<9, Enum16>;

// Sleep calls running now, and the most that ever ran at once. The server's threads change both,
// hence the atomics.
std::atomic<int> g_running{0};
std::atomic<int> g_peak{0};

std::int32_t Add(std::int32_t a, std::int16_t b) { return a + b; }
std::int32_t RecIn(const Rec* r) { return static_cast<std::int32_t>(r->a + r->b + r->c); }
// Changes the record in place and returns an unrelated number, so a test can tell the return value
// from the record sent back.
std::int32_t RecInOut(std::int32_t k, Rec* r) {
  r->a *= k;
  r->c = -r->c;
  return 7;
}
std::int32_t UniqueRec(const Rec* r) { return r ? r->a : -1; }
// Folds sum and length into one number: base 5 with 300 bytes of 1 gives 305 * 1000 + 300 =
// 305300. A wrong length or a lost byte changes the result.
std::int32_t BlockSum(std::int32_t base, const std::uint8_t* p, std::uint32_t n) {
  std::int32_t s = base;
  for (std::uint32_t i = 0; i < n; ++i) s += p[i];
  return s * 1000 + static_cast<std::int32_t>(n);
}
// Counts up to a terminator, so the stub has to supply one even when the client filled all 8
// characters.
std::int32_t Chars(const char16_t* s) {
  std::int32_t n = 0;
  while (s[n]) ++n;
  return n;
}
std::int32_t Sleep(std::int32_t ms) {
  int now = ++g_running;
  int peak = g_peak.load();
  // A failed exchange reloads peak with the current maximum, so the loop ends either when this
  // count is stored or when another thread has recorded one at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  --g_running;
  return ms;
}
std::int32_t Caller() {
  // The call's details are known only while a call is being served, so -1 marks their absence.
  const CallInfo* c = CurrentCall();
  return c ? static_cast<std::int32_t>(c->uid) : -1;
}

// n elements of 2 bytes, none for n = 0.
std::int32_t Sized(std::int32_t n, OutArray* out) {
  out->size = 2;
  out->count = n;
  out->present = n > 0;
  if (n > 0) out->data.assign(static_cast<std::size_t>(2 * n), 0xAB);
  return n;
}
std::int32_t Enum(std::int16_t v) { return v; }

// The position in this table is the procedure number: the entries must stay in the order of the
// numbers given to Proc, and the count of 10 below must match.
const ServerStub kStubs[] = {
    PAdd::Stub<&Add>,         PRecIn::Stub<&RecIn>,   PRecInOut::Stub<&RecInOut>, PUnique::Stub<&UniqueRec>,
    PBlock::Stub<&BlockSum>, PChars::Stub<&Chars>, PSleep::Stub<&Sleep>,       PCaller::Stub<&Caller>,
    PSized::Stub<&Sized>,    PEnum::Stub<&Enum>,
};
constexpr InterfaceId kId = MakeInterfaceId("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", 1, 0);
const Interface kServerIf{kId, kStubs, 10};
// The client needs the id and the number of procedures but no stubs.
const Interface kClientIf{kId, nullptr, 10};

// Gives each test a listening server with its own root and a binding to it.
class Rpc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The endpoint is named before listening starts. The binding below writes the prefix as \pipe
    // in lower case and must still reach it.
    ASSERT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\RpcTest"), kRpcOk);
    ASSERT_EQ(ServerRegisterInterface(&kServerIf), kRpcOk);
    ASSERT_EQ(ServerListen(1, 1234, true), kRpcOk);
    ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\pipe\\RpcTest]", &b_), kRpcOk);
  }
  void TearDown() override {
    // Tests may have stopped or unregistered already, so the results of these calls are not
    // checked.
    ServerStopListening(nullptr);
    ServerUnregisterInterface(&kServerIf, true);
    // Limits outlive the server's stop, so a short timeout set by one test would otherwise hit the
    // next.
    ServerSetLimits(ServerLimits{});
    BindingFree(&b_);
  }

  // A raw connection to the test endpoint; -1 when it fails.
  static sockaddr_un Address() {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::string p = (PipeFolder() / "RpcTest").string();
    // Copies without checking the length, so the path must fit into sun_path. The test with a deep
    // root does not use this helper.
    std::memcpy(sa.sun_path, p.c_str(), p.size() + 1);
    return sa;
  }
  // Only system calls: also for a child forked from this threaded process.
  static int ConnectTo(const sockaddr_un& sa) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return fd;
    // Closes the socket when connect fails, so a failed attempt leaves no descriptor open.
    if (fd >= 0) ::close(fd);
    return -1;
  }
  static int Connect() { return ConnectTo(Address()); }

  // Sends raw bytes as one request and returns the reply status and body.
  std::pair<std::int32_t, std::vector<std::uint8_t>> Raw(const std::vector<std::uint8_t>& bytes,
                                                          bool half_close = true) {
    int fd = Connect();
    EXPECT_GE(fd, 0);
    // One deadline covers sending and receiving, so a server that never answers costs at most ten
    // seconds.
    auto dl = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    WriteAll(fd, bytes.data(), bytes.size(), dl);
    // Ending the sending side tells the server that nothing more will come, so a request cut short
    // is noticed at once instead of when its time is up.
    if (half_close) ::shutdown(fd, SHUT_WR);
    ReplyHeader h{};
    std::vector<std::uint8_t> body;
    // Without a whole reply header there is no status to report, and -1 stands for that.
    if (ReadAll(fd, &h, sizeof h, dl) != sizeof h) {
      ::close(fd);
      return {-1, {}};
    }
    EXPECT_EQ(h.magic, kFrameMagic);
    body.resize(h.body_size);
    EXPECT_EQ(ReadAll(fd, body.data(), body.size(), dl), body.size());
    ::close(fd);
    return {h.status, body};
  }

  // body_size is only what the header announces. Nothing checks it against what is sent, so tests
  // can make the two disagree.
  static std::vector<std::uint8_t> Header(std::uint32_t procnum, std::uint32_t body_size,
                                          const InterfaceId& id = kId) {
    RequestHeader h{};
    h.magic = kFrameMagic;
    h.version = kFrameVersion;
    h.kind = kFrameRequest;
    std::memcpy(h.uuid, id.uuid.data(), 16);
    h.major = id.major;
    h.minor = id.minor;
    h.procnum = procnum;
    h.body_size = body_size;
    std::vector<std::uint8_t> v(sizeof h);
    std::memcpy(v.data(), &h, sizeof h);
    return v;
  }

  // Members are built before SetUp and destroyed after TearDown, so the folder of the socket
  // exists for as long as the server uses it.
  test::TempRoot root_;
  RpcBinding b_ = nullptr;
};

// Each case feeds the reader bytes that are too few, too many for the given limit, or not a valid
// value. Sizes are 32-bit numbers, lowest byte first, so {9, 0, 0, 0, 1, 2} announces nine bytes
// and delivers two.
TEST(RpcMarshal, ReaderRefusesWhatDidNotArrive) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::function<bool(Reader&)> read;
  };
  std::uint8_t rec[4];
  std::span<const std::uint8_t> view;
  std::u16string s;
  bool flag;
  std::int32_t v;
  std::vector<Case> cases = {
      {"value cut", {1, 2, 3}, [&](Reader& r) { return r.Value(&v); }},
      {"record size differs", {3, 0, 0, 0, 1, 2, 3}, [&](Reader& r) { return r.Record(rec, 4); }},
      {"record cut", {4, 0, 0, 0, 1, 2, 3}, [&](Reader& r) { return r.Record(rec, 4); }},
      {"block longer than sent", {9, 0, 0, 0, 1, 2}, [&](Reader& r) { return r.Bytes(&view, 100); }},
      {"block over its limit", {3, 0, 0, 0, 1, 2, 3}, [&](Reader& r) { return r.Bytes(&view, 2); }},
      {"block length huge", {0xff, 0xff, 0xff, 0xff}, [&](Reader& r) { return r.Bytes(&view, 0xffffffff); }},
      {"string longer than sent", {2, 0, 0, 0, 'a', 0}, [&](Reader& r) { return r.WString(&s, 10); }},
      {"string over its limit", {2, 0, 0, 0, 'a', 0, 'b', 0}, [&](Reader& r) { return r.WString(&s, 1); }},
      {"flag not 0 or 1", {2}, [&](Reader& r) { return r.Flag(&flag); }},
  };
  for (auto& c : cases) {
    Reader r(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(c.read(r)) << c.name;
    EXPECT_FALSE(r.ok()) << c.name;
    // After a refusal the reader is never at its end, even if no bytes are left, so a caller that
    // checks only AtEnd still sees the failure.
    EXPECT_FALSE(r.AtEnd()) << c.name;
  }
}

TEST(RpcMarshal, WriterLayoutIsLittleEndianWithSizes) {
  Writer w;
  w.Value(std::int32_t{-2});
  w.Value(std::int16_t{0x1234});
  // A record is preceded by its size in bytes, but a string by its number of characters: "hi" is
  // written as 2 followed by four bytes, without a terminator.
  std::uint8_t rec[3] = {7, 8, 9};
  w.Record(rec, 3);
  w.WString(u"hi");
  // A null pointer is fine for an empty block, which is written as its zero length alone.
  w.Bytes(nullptr, 0);
  w.Flag(true);
  std::vector<std::uint8_t> want = {0xfe, 0xff, 0xff, 0xff, 0x34, 0x12, 3, 0, 0, 0, 7, 8, 9,
                                    2,    0,    0,    0,    'h',  0,    'i', 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(w.data(), want);
  Reader r(w.data().data(), w.data().size());
  std::int32_t a;
  std::int16_t b;
  std::uint8_t out[3];
  std::u16string s;
  std::span<const std::uint8_t> blk;
  bool f;
  // The limits equal the actual sizes, so reaching a limit exactly is allowed. The reads must keep
  // the order of the writes, which && guarantees.
  EXPECT_TRUE(r.Value(&a) && r.Value(&b) && r.Record(out, 3) && r.WString(&s, 2) && r.Bytes(&blk, 0) && r.Flag(&f));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(s, u"hi");
  EXPECT_TRUE(f);
}

TEST(RpcBindingText, ComposesAndParses) {
  std::u16string s;
  EXPECT_EQ(ComposeStringBinding(nullptr, u"ncacn_np", u"", u"\\Pipe\\X", nullptr, &s), kRpcOk);
  EXPECT_EQ(s, u"ncacn_np:[\\Pipe\\X]");
  // The protocol sequence is required, unlike the object id and the options, which may be null.
  EXPECT_EQ(ComposeStringBinding(nullptr, nullptr, u"", u"\\Pipe\\X", nullptr, &s), kRpcInvalidStringBinding);
  RpcBinding b = nullptr;
  EXPECT_EQ(BindingFromStringBinding(u"ncacn_ip_tcp:host[99]", &b), kRpcProtseqNotSupported);
  EXPECT_EQ(BindingFromStringBinding(u"garbage", &b), kRpcInvalidStringBinding);
  // The endpoint becomes a file name in the pipe folder, so a slash or a name of two dots would
  // lead out of it.
  EXPECT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\a/b]", &b), kRpcInvalidEndpointFormat);
  EXPECT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\..]", &b), kRpcInvalidEndpointFormat);
  // None of the failed parses above stored a binding.
  EXPECT_EQ(b, nullptr);
  // The protocol sequence is matched without regard to case and localhost counts as this machine,
  // while the endpoint keeps its spelling.
  EXPECT_EQ(BindingFromStringBinding(u"NCACN_NP:localhost[\\PIPE\\X]", &b), kRpcOk);
  EXPECT_EQ(BindingEndpoint(b), u"\\PIPE\\X");
  BindingFree(&b);
  // Freeing also clears the caller's handle.
  EXPECT_EQ(b, nullptr);
}

TEST_F(Rpc, EveryArgumentKindRoundTrips) {
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 40, 2), kRpcOk);
  EXPECT_EQ(r, 42);
  Rec rec{5, 6, {}, 100};
  EXPECT_EQ(PRecIn::Call(b_, kClientIf, &r, &rec), kRpcOk);
  // 5 + 6 + 100 = 111, one term from each field.
  EXPECT_EQ(r, 111);
  EXPECT_EQ(PRecInOut::Call(b_, kClientIf, &r, 3, &rec), kRpcOk);
  EXPECT_EQ(r, 7);
  // The server's copy was changed and came back into the caller's record: 5 * 3 = 15, and c
  // changed its sign.
  EXPECT_EQ(rec.a, 15);
  EXPECT_EQ(rec.c, -100);
  // A Unique argument may be null, and the procedure sees that null and returns -1.
  EXPECT_EQ(PUnique::Call(b_, kClientIf, &r, nullptr), kRpcOk);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(PUnique::Call(b_, kClientIf, &r, &rec), kRpcOk);
  // 15, not 5, because rec still holds what the in-out call returned.
  EXPECT_EQ(r, 15);
  std::vector<std::uint8_t> data(300000, 1);
  EXPECT_EQ(PBlock::Call(b_, kClientIf, &r, 5, ByteBlock{data.data(), 300}), kRpcOk);
  EXPECT_EQ(r, 305 * 1000 + 300);
  // A null block is valid as long as its length is zero. The sum is then just the base, 5 * 1000.
  EXPECT_EQ(PBlock::Call(b_, kClientIf, &r, 5, ByteBlock{nullptr, 0}), kRpcOk);
  EXPECT_EQ(r, 5000);
  const char16_t full[8] = {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h'};  // no terminator
  EXPECT_EQ(PChars::Call(b_, kClientIf, &r, full), kRpcOk);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(PCaller::Call(b_, kClientIf, &r), kRpcOk);
  // Client and server are the same process here, so the caller's user is our own.
  EXPECT_EQ(r, static_cast<std::int32_t>(::geteuid()));
}

TEST_F(Rpc, ServerSizedArraysAndSixteenBitEnumerations) {
  std::int32_t r = 0;
  OutArray out;
  EXPECT_EQ(PSized::Call(b_, kClientIf, &r, 3, &out), kRpcOk);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(out.size, 2);
  EXPECT_EQ(out.count, 3);
  EXPECT_TRUE(out.present);
  EXPECT_EQ(out.data, std::vector<std::uint8_t>(6, 0xAB));
  // out still holds the six bytes of the call before, so this also checks that a reply without an
  // array clears them.
  EXPECT_EQ(PSized::Call(b_, kClientIf, &r, 0, &out), kRpcOk);
  EXPECT_FALSE(out.present);
  EXPECT_TRUE(out.data.empty());
  // The output array is required even when the caller does not care for it.
  EXPECT_EQ(PSized::Call(b_, kClientIf, &r, 1, nullptr), kRpcNullRefPointer);

  struct Case {
    std::int32_t value;
    RpcStatus status;
  };
  // The argument is passed as 32 bits but sent as 16, so 32767 is the largest value that passes.
  // 32768 would turn negative on the way.
  for (const Case c : {Case{0, kRpcOk}, Case{32767, kRpcOk}, Case{32768, kRpcBadStubData}, Case{-1, kRpcBadStubData}}) {
    // Reset each time, so a result left from the previous case cannot pass for this one's.
    r = -5;
    EXPECT_EQ(PEnum::Call(b_, kClientIf, &r, c.value), c.status) << c.value;
    if (c.status == kRpcOk) {
      EXPECT_EQ(r, c.value);
    }
  }
  // A negative value that arrives anyway is refused by the stub.
  std::vector<std::uint8_t> request = Header(9, 2);
  request.push_back(0xFF);
  request.push_back(0xFF);
  EXPECT_EQ(Raw(request).first, kRpcBadStubData);
}

TEST_F(Rpc, NullReferencesAreRefusedBeforeSending) {
  std::int32_t r = 0;
  EXPECT_EQ(PRecIn::Call(b_, kClientIf, &r, nullptr), kRpcNullRefPointer);
  // Null with a length of 4 is an error, whereas null with length 0 is an empty block.
  EXPECT_EQ(PBlock::Call(b_, kClientIf, &r, 1, ByteBlock{nullptr, 4}), kRpcNullRefPointer);
  EXPECT_EQ(PChars::Call(b_, kClientIf, &r, nullptr), kRpcNullRefPointer);
}

TEST_F(Rpc, HandBuiltRequestGetsByteExactReply) {
  // Procedure 2: value 3, then the 16-byte record with its size.
  std::vector<std::uint8_t> body = {3, 0, 0, 0, 16, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};
  // 24 bytes in all: the factor 3, the record size 16, then a = 5, b = 6 with its padding, and c =
  // 100.
  auto req = Header(2, static_cast<std::uint32_t>(body.size()));
  req.insert(req.end(), body.begin(), body.end());
  auto [st, reply] = Raw(req);
  EXPECT_EQ(st, kRpcOk);
  // The reply starts with the return value 7, followed by the record size and the changed record
  // with a = 15.
  std::vector<std::uint8_t> want = {7, 0, 0, 0, 16, 0, 0, 0, 15, 0, 0, 0, 6, 0, 0, 0};
  // The bytes of -100 are taken from memory, as c is the last field of the record.
  const std::int64_t neg = -100;
  const auto* nb = reinterpret_cast<const std::uint8_t*>(&neg);
  want.insert(want.end(), nb, nb + 8);
  EXPECT_EQ(reply, want);
}

// Each case is a request with one defect and the status it must get. A protocol error means that
// the frame itself is broken or incomplete, and bad stub data means that the frame arrived but its
// arguments do not fit the procedure.
TEST_F(Rpc, MalformedRequestsAreRefused) {
  // A valid argument for procedure 1: four bytes of size and the 16-byte record, 20 bytes
  // together. The variants below each spoil one thing in it.
  std::vector<std::uint8_t> rec16 = {16, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t want;
  };
  auto with = [](std::vector<std::uint8_t> h, const std::vector<std::uint8_t>& body) {
    h.insert(h.end(), body.begin(), body.end());
    return h;
  };
  std::vector<std::uint8_t> short_rec(rec16.begin(), rec16.end() - 1);
  short_rec[0] = 16;
  std::vector<std::uint8_t> long_rec = rec16;
  long_rec.push_back(0);
  std::vector<std::uint8_t> bad_size = rec16;
  bad_size[0] = 15;
  // A base of 1, then a block that claims 0x7fffffff bytes and delivers two.
  std::vector<std::uint8_t> huge_block = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 1, 2};
  InterfaceId other = kId;
  other.uuid[0] ^= 1;
  InterfaceId newer = kId;
  // The server registered minor version 0, so a client that needs 1 cannot be served.
  newer.minor = 1;
  // The case that announces 1000 bytes for procedure 0 and sends none gets bad stub data, not a
  // protocol error: the header alone shows that the body exceeds what the procedure takes, so the
  // server does not wait for it.
  std::vector<Case> cases = {
      {"arguments cut", with(Header(1, 19), short_rec), kRpcBadStubData},
      {"bytes beyond the arguments", with(Header(1, 21), long_rec), kRpcBadStubData},
      {"record size differs", with(Header(1, 20), bad_size), kRpcBadStubData},
      {"block longer than the message", with(Header(4, 10), huge_block), kRpcBadStubData},
      {"body shorter than announced", with(Header(4, 40), rec16), kRpcProtocolError},
      {"body over the limit", Header(1, kRpcMaxMessage + 1), kRpcProtocolError},
      {"body over the procedure's arguments, not sent", Header(0, 1000), kRpcBadStubData},
      {"unknown interface", with(Header(1, 20, other), rec16), kRpcUnknownInterface},
      {"newer minor version", with(Header(1, 20, newer), rec16), kRpcUnknownInterface},
      {"procedure out of range", Header(10, 0), kRpcProcnumOutOfRange},
  };
  auto cut = Header(1, 0);
  // Cuts the header itself short, so the server never learns which procedure was meant.
  cut.resize(20);
  cases.push_back({"header cut", cut, kRpcProtocolError});
  auto bad_magic = Header(1, 0);
  bad_magic[0] ^= 0xff;
  cases.push_back({"bad magic", bad_magic, kRpcProtocolError});
  for (auto& c : cases) {
    auto [st, reply] = Raw(c.bytes);
    EXPECT_EQ(st, c.want) << c.name;
    // A refusal consists of the status alone, with no partial results.
    EXPECT_TRUE(reply.empty()) << c.name;
  }
  // The server still serves after all that.
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcOk);
  EXPECT_EQ(r, 2);
}

TEST_F(Rpc, SocketIsOwnerAndGroupOnly) {
  struct stat st{};
  ASSERT_EQ(::stat((PipeFolder() / "RpcTest").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Read and write for owner and group, and nothing for others. Connecting to a Unix socket needs
  // write permission.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// Calls procedure 0 from a child running as another user and group; returns
// the status the child saw.
int CallAsStranger(RpcBinding b, uid_t uid, gid_t gid) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(200);
    std::int32_t r = 0;
    RpcStatus st = PAdd::Call(b, kClientIf, &r, 1, 2);
    // _exit ends the child without running the exit handlers and test reporting inherited from the
    // parent. Code 5 stands for access denied and 100 for any other failure.
    _exit(st == kRpcOk ? 0 : st == kRpcAccessDenied ? 5 : 100);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Rpc, PeersOfOtherUsersAndGroupsAreRefused) {
  // Only root can take on another user and group in the child.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ::chmod(root_.path().c_str(), 0755);
  ::chmod(RunFolder().c_str(), 0755);
  ::chmod(PipeFolder().c_str(), 0755);
  // The socket's mode keeps a stranger out ...
  EXPECT_EQ(CallAsStranger(b_, 65534, 65534), 5);
  // ... and so does the credential check when the mode would not.
  ::chmod((PipeFolder() / "RpcTest").c_str(), 0666);
  // Now the socket's mode lets the stranger connect, so this refusal comes from the server looking
  // at the peer's credentials.
  EXPECT_EQ(CallAsStranger(b_, 65534, 65534), 5);
  // A peer of the server's group is served.
  EXPECT_EQ(CallAsStranger(b_, 65534, ::getegid()), 0);
}

TEST_F(Rpc, CallsBeyondTheMaximumWaitForAFreeThread) {
  // Listening limits are the process's: restart with a maximum of 2 calls.
  ServerStopListening(nullptr);
  // Stopping gave up the endpoint, so it has to be named again before listening. The interface
  // stays registered.
  ASSERT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\RpcTest"), kRpcOk);
  ASSERT_EQ(ServerListen(1, 2, true), kRpcOk);
  // Earlier tests also ran Sleep, so the recorded maximum starts over.
  g_peak = 0;
  std::vector<std::thread> ts;
  std::atomic<int> ok{0};
  for (int i = 0; i < 6; ++i)
    ts.emplace_back([&] {
      std::int32_t r = 0;
      // Every call must succeed in the end: a call beyond the limit waits for its turn and is not
      // turned away.
      if (PSleep::Call(b_, kClientIf, &r, 150) == kRpcOk && r == 150) ++ok;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(ok, 6);
  // Exactly 2 shows both that the maximum holds and that it is used. Six calls of 150 ms then take
  // about three rounds.
  EXPECT_EQ(g_peak, 2);
  // The pool grew to the maximum and keeps its threads while they idle.
  EXPECT_GE(ServerGetLoad().call_threads, 2u);
}

TEST_F(Rpc, StoppingOneEndpointLeavesTheOthers) {
  // Added while the server is already listening, and served without another ServerListen, which
  // would only report that it is listening.
  ASSERT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\RpcTest2"), kRpcOk);
  RpcBinding b2 = nullptr;
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\RpcTest2]", &b2), kRpcOk);
  std::int32_t r = 0;
  EXPECT_EQ(ServerListen(1, 1234, true), kRpcAlreadyListening);
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 2, 2), kRpcOk);
  EXPECT_EQ(ServerIsListening(b2), kRpcOk);
  EXPECT_EQ(ServerStopListening(b2), kRpcOk);
  EXPECT_EQ(ServerIsListening(b2), kRpcNotListening);
  // With a null binding the question is about the server as a whole, which still has its first
  // endpoint.
  EXPECT_EQ(ServerIsListening(nullptr), kRpcOk);
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 2, 2), kRpcServerUnavailable);
  // Stopping an endpoint also removes its socket file.
  EXPECT_FALSE(std::filesystem::exists(PipeFolder() / "RpcTest2"));
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 2, 3), kRpcOk);
  EXPECT_EQ(r, 5);
  BindingFree(&b2);
}

TEST_F(Rpc, UnregisteringWaitsForCallsInProgress) {
  std::int32_t r = 0;
  RpcStatus st = -1;
  std::thread t([&] { st = PSleep::Call(b_, kClientIf, &r, 400); });
  while (g_running == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The clock starts only after the call is known to be running inside the server.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ServerStopListening(b_), kRpcOk);
  EXPECT_EQ(ServerUnregisterInterface(&kServerIf, true), kRpcOk);
  // The call sleeps for 400 ms and was noticed shortly after it began. Requiring only 200 leaves
  // room for a late start of the clock.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  // When unregistering returns, no call is running any more, so the code behind the stubs could be
  // unloaded from here on.
  EXPECT_EQ(g_running, 0);
  t.join();
  // The call in progress still delivered its reply, although its endpoint had been stopped
  // meanwhile.
  EXPECT_EQ(st, kRpcOk);
  EXPECT_EQ(r, 400);
  // Stopping the only endpoint ended listening altogether.
  EXPECT_EQ(ServerIsListening(nullptr), kRpcNotListening);
  ServerRegisterInterface(&kServerIf);  // for TearDown
}

TEST_F(Rpc, UnregisteredInterfaceIsUnknownButEndpointStays) {
  EXPECT_EQ(ServerUnregisterInterface(&kServerIf, true), kRpcOk);
  std::int32_t r = 0;
  // The status comes from the server itself: it still accepts connections and only fails to find
  // the interface.
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcUnknownInterface);
  EXPECT_EQ(ServerRegisterInterface(&kServerIf), kRpcOk);
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcOk);
}

TEST_F(Rpc, EndpointOfAnotherLiveServerIsADuplicateAStaleOneIsReclaimed) {
  auto path = PipeFolder() / "Other";
  // A plain socket plays the other server, so the runtime has no record of it and has to find out
  // from the socket file.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strcpy(sa.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  // Someone is listening behind the file, so the name is taken.
  EXPECT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\Other"), kRpcDuplicateEndpoint);
  ::close(fd);  // leaves the file behind
  // The file is still there but nobody answers behind it, so it may be replaced.
  EXPECT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\Other"), kRpcOk);
  RpcBinding b2 = nullptr;
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\Other]", &b2), kRpcOk);
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 1, 1), kRpcOk);
  BindingFree(&b2);
}

TEST_F(Rpc, BindingKnowsTheServerThatAnswered) {
  ServerCredentials c;
  // A binding connects to nobody until a call is made, so there is nothing to report yet.
  EXPECT_FALSE(BindingServerCredentials(b_, &c));
  EXPECT_FALSE(BindingServerCredentials(nullptr, &c));
  std::int32_t r = 0;
  ASSERT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcOk);
  ASSERT_TRUE(BindingServerCredentials(b_, &c));
  // The server runs in this very process, so the credentials must be our own.
  EXPECT_EQ(c.pid, ::getpid());
  EXPECT_EQ(c.uid, ::geteuid());
  EXPECT_EQ(c.gid, ::getegid());
  RpcBinding b2 = nullptr;
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\Nobody]", &b2), kRpcOk);
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 1, 1), kRpcServerUnavailable);
  EXPECT_FALSE(BindingServerCredentials(b2, &c));
  BindingFree(&b2);
}

TEST_F(Rpc, RemoteAddressesAndMissingServersFail) {
  RpcBinding b2 = nullptr;
  std::int32_t r = 0;
  // The text is well formed, so the binding is created. The call then fails even though an
  // endpoint of that name exists here: a remote host is never mapped to the local one.
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:\\\\faraway[\\Pipe\\RpcTest]", &b2), kRpcOk);
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 1, 1), kRpcServerUnavailable);
  BindingFree(&b2);
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\Nobody]", &b2), kRpcOk);
  EXPECT_EQ(PAdd::Call(b2, kClientIf, &r, 1, 1), kRpcServerUnavailable);
  BindingFree(&b2);
}

// Waits until `done` holds, at most `limit`.
template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  // Checks again every 5 ms and gives the final answer, so a slow machine takes longer but does
  // not fail early.
  return zel::test::WaitFor(done, limit, std::chrono::milliseconds(5));
}

// The reply status the server sends on fd before closing it; -1 when it
// closes without one, -2 when neither happens in time.
std::int32_t StatusBeforeClose(int fd) {
  ReplyHeader h{};
  auto dl = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t got = ReadAll(fd, &h, sizeof h, dl);
  if (got == 0) {
    pollfd p{fd, POLLIN, 0};
    // No byte arrived, which may mean a closed connection or a passed deadline. At the end of a
    // stream poll reports the socket as readable, which tells the two apart.
    return ::poll(&p, 1, 0) == 1 ? -1 : -2;
  }
  if (got != sizeof h) return -2;
  char more;
  // Reads past the header to make sure that nothing follows it.
  return ReadAll(fd, &more, 1, dl) == 0 ? h.status : -2;
}

TEST_F(Rpc, IdleAndStalledPeersHoldNeitherCallsNorMemory) {
  // A server with few call threads.
  ServerStopListening(nullptr);
  ASSERT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\RpcTest"), kRpcOk);
  // At most four calls at once, far fewer than the connections made below. If a waiting connection
  // held a thread, the server would be stuck.
  ASSERT_EQ(ServerListen(1, 4, true), kRpcOk);
  // Peer processes each hold idle connections and connections that announced
  // the largest body of a block procedure and sent a little of it.
  constexpr int kPeers = 6, kIdle = 30, kStalled = 30;
  constexpr std::uint32_t kSent = 1000;
  // Announces the largest body allowed but carries only 1000 bytes of it.
  std::vector<std::uint8_t> stalled = Header(4, kRpcMaxMessage);
  stalled.resize(stalled.size() + kSent, 7);
  // Each peer writes one byte to ready when it is connected, then waits on hold until the parent
  // closes the write end.
  int hold[2], ready[2];
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  std::vector<pid_t> peers;
  // A child of a threaded process makes only system calls (another thread
  // may have held a lock of the allocator when it was forked).
  const sockaddr_un address = Address();
  for (int p = 0; p < kPeers; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(hold[1]);
      int fds[kIdle + kStalled];
      for (int i = 0; i < kIdle + kStalled; ++i) {
        fds[i] = ConnectTo(address);
        if (fds[i] < 0) _exit(2);
        if (i >= kIdle && ::send(fds[i], stalled.data(), stalled.size(), MSG_NOSIGNAL) != ssize_t(stalled.size()))
          _exit(3);
      }
      char c = 'r';
      if (::write(ready[1], &c, 1) != 1) _exit(4);
      // The read returns at end of file, once no process has the write end open. That is why each
      // child closes its own copy first. An interrupted read is simply repeated.
      while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    peers.push_back(pid);
  }
  ::close(hold[0]);
  ::close(ready[1]);
  // Each peer reports once its connections are made (a server that stops
  // accepting leaves them waiting in connect).
  int up = 0;
  char c;
  pollfd ready_poll{ready[0], POLLIN, 0};
  while (up < kPeers && ::poll(&ready_poll, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1) ++up;
  ::close(ready[0]);
  EXPECT_EQ(up, kPeers);
  // 6 peers with 60 connections each make 360.
  const std::size_t hostile = std::size_t(kPeers) * (kIdle + kStalled);
  EXPECT_TRUE(WaitUntil([&] { return ServerGetLoad().connections >= hostile; }));

  // Calls of a well-behaved client go through meanwhile, more of them at once
  // than there are call threads.
  ASSERT_EQ(BindingSetCallTimeout(b_, std::chrono::seconds(10)), kRpcOk);
  std::atomic<int> ok{0};
  std::vector<std::thread> callers;
  // Eight callers at a time against four call threads, so some calls have to wait for a thread as
  // well as get past the stalled peers.
  for (int t = 0; t < 8; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::int32_t r = 0;
        if (PAdd::Call(b_, kClientIf, &r, t, static_cast<std::int16_t>(i)) == kRpcOk && r == t + i) ++ok;
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(ok, 8 * 5);

  // Only what arrived is held: not the 64 MiB each stalled request announced.
  // (A client has its reply a moment before the server lets its connection
  // go, and the stalled bytes are read as the server gets to them.)
  ServerLoad load;
  EXPECT_TRUE(WaitUntil([&] {
    load = ServerGetLoad();
    // The well-behaved connections must be gone and all the sent body bytes read: 6 * 30 * 1000 =
    // 180000 bytes at least.
    return load.connections == hostile && load.buffered_bytes >= std::size_t(kPeers) * kStalled * kSent;
  })) << load.connections << " connections, " << load.buffered_bytes << " bytes";
  // 4 MiB leaves plenty of room above the 180000 bytes sent, yet is far below what even one
  // announced body would take.
  EXPECT_LE(load.buffered_bytes, std::size_t(4) << 20);

  ::close(hold[1]);
  for (pid_t pid : peers) {
    // If not every peer reported, some may be stuck in connect and would never see the pipe close,
    // so they are killed to keep waitpid from blocking.
    if (up < kPeers) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (up == kPeers) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  // When the peers are gone, their connections and the half-received bodies must be released too.
  EXPECT_TRUE(WaitUntil([] {
    ServerLoad l = ServerGetLoad();
    return l.connections == 0 && l.buffered_bytes == 0;
  }));
}

TEST_F(Rpc, IdleAndSlowConnectionsAreClosedWhenTheirTimeIsUp) {
  // Each connection gets 300 ms to deliver its request, and one process may hold up to 64
  // connections.
  ServerSetLimits({std::chrono::milliseconds(300), 64});
  int idle = Connect();
  int cut = Connect();
  int slow = Connect();
  ASSERT_TRUE(idle >= 0 && cut >= 0 && slow >= 0);
  auto header = Header(4, 1000);
  // Ten bytes are only part of a header, so this request never becomes complete.
  ASSERT_EQ(::send(cut, header.data(), 10, MSG_NOSIGNAL), 10);
  ASSERT_EQ(::send(slow, header.data(), header.size(), MSG_NOSIGNAL), ssize_t(header.size()));
  // The slow one keeps sending a byte now and then, never the whole body.
  std::atomic<bool> closed{false};
  std::thread trickle([&] {
    // At most 400 bytes over 20 seconds, never the 1000 announced. The gaps of 50 ms are shorter
    // than the limit, so a time limit that started anew with each byte would not end this
    // connection.
    for (int i = 0; i < 400 && !closed; ++i) {
      if (::send(slow, "x", 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // A peer that sent nothing is closed without a reply, while those that began a request are told
  // of a protocol error.
  EXPECT_EQ(StatusBeforeClose(idle), -1);
  EXPECT_EQ(StatusBeforeClose(cut), kRpcProtocolError);
  EXPECT_EQ(StatusBeforeClose(slow), kRpcProtocolError);
  closed = true;
  // The thread must be finished before the descriptors are closed, or it could send to a number
  // that has been reused.
  trickle.join();
  EXPECT_TRUE(WaitUntil([] { return ServerGetLoad().connections == 0; }));
  for (int fd : {idle, cut, slow}) ::close(fd);
  // A call is served within the same limit.
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 2, 3), kRpcOk);
  EXPECT_EQ(r, 5);
}

TEST_F(Rpc, ConnectionsOfOnePeerProcessAreBounded) {
  // A long time limit keeps the held connections open, so only the bound of 3 per process matters
  // here.
  ServerSetLimits({std::chrono::seconds(30), 3});
  int held[3];
  for (int& fd : held) ASSERT_GE(fd = Connect(), 0);
  // connect returns before the server has taken the connection in, so wait until it counts all
  // three.
  ASSERT_TRUE(WaitUntil([] { return ServerGetLoad().connections == 3; }));
  // A fourth connection of this process is answered at once.
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcServerTooBusy);
  // Another process is served meanwhile.
  pid_t pid = ::fork();
  // The child counts as a peer of its own, as the bound applies per process and not per user.
  if (pid == 0) {
    std::int32_t v = 0;
    _exit(PAdd::Call(b_, kClientIf, &v, 1, 2) == kRpcOk && v == 3 ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A closed connection frees its place.
  ::close(held[0]);
  // The place becomes free only when the server has noticed the close, so calling at once could
  // still be refused.
  ASSERT_TRUE(WaitUntil([] { return ServerGetLoad().connections == 2; }));
  EXPECT_EQ(PAdd::Call(b_, kClientIf, &r, 1, 1), kRpcOk);
  EXPECT_EQ(r, 2);
  ::close(held[1]);
  ::close(held[2]);
}

TEST_F(Rpc, StoppingClosesConnectionsWhoseRequestHasNotArrived) {
  int idle = Connect();
  ASSERT_GE(idle, 0);
  // A complete header whose body of 100 bytes never follows, so the server is left waiting for it.
  auto part = Header(4, 100);
  ASSERT_EQ(::send(idle, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
  ASSERT_TRUE(WaitUntil([] { return ServerGetLoad().buffered_bytes == 0 && ServerGetLoad().connections == 1; }));
  EXPECT_EQ(ServerStopListening(nullptr), kRpcOk);
  // The connection is closed without a status: a request that did not arrive in full gets no
  // answer when the server stops.
  EXPECT_EQ(StatusBeforeClose(idle), -1);
  EXPECT_EQ(ServerGetLoad().connections, 0u);
  ::close(idle);
}

TEST(RpcLongRoot, EndpointsWorkBelowDeepRoots) {
  test::TempRoot root;
  std::string deep = root.path().string();
  std::filesystem::path p = root.path();
  // Six folders of 20 letters add 126 characters with their separators, more than the 108 bytes
  // that sun_path holds on Linux.
  for (int i = 0; i < 6; ++i) p /= std::string(20, char('a' + i));
  std::filesystem::create_directories(p);
  // Moves the root to the deep folder for this test. Despite its name, the variable deep keeps the
  // path of the original, shorter root.
  setenv("ZEL_ROOT", p.c_str(), 1);
  // Makes sure that the path really is too long for a socket address, as the test would prove
  // nothing otherwise.
  ASSERT_GT((PipeFolder() / "Deep").string().size(), sizeof(sockaddr_un::sun_path));
  ASSERT_EQ(ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\Deep"), kRpcOk);
  ASSERT_EQ(ServerRegisterInterface(&kServerIf), kRpcOk);
  ASSERT_EQ(ServerListen(1, 10, true), kRpcOk);
  RpcBinding b = nullptr;
  ASSERT_EQ(BindingFromStringBinding(u"ncacn_np:[\\Pipe\\Deep]", &b), kRpcOk);
  std::int32_t r = 0;
  EXPECT_EQ(PAdd::Call(b, kClientIf, &r, 3, 4), kRpcOk);
  EXPECT_EQ(r, 7);
  BindingFree(&b);
  ServerStopListening(nullptr);
  ServerUnregisterInterface(&kServerIf, true);
  // Points the variable back at the original root before the temporary root is destroyed.
  setenv("ZEL_ROOT", deep.c_str(), 1);
}

}  // namespace
}  // namespace zel::rpc
