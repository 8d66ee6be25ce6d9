// The TCP transport over loopback beside a bare Asio client and server that
// move the same bytes in the same pattern: a new connection per request and
// per file, every frame a 16-byte header and its payload, every frame
// answered with a 4-byte result. Requests and replies are 64 bytes; files
// are 20 MiB page images written to disk on the receiving side.
// Measured on two cores of the 15-core build machine, the others under
// other builds' load, Release, runs interleaved: LinkTcp requests 0.89-1.0
// of bare Asio's, median 0.94 of 12 runs (48 system calls a request beside
// Asio's 40), files 1.06-1.38. Requests were 0.70-0.89, median 0.81 of 17
// runs in the same hours (65 calls), while each receive polled
// first, every connection was registered with an Asio reactor and got its
// keep-alive settings one by one; files were 0.77 while the listening
// socket got the buffer sizes before the handshake (no window scaling on
// the served connections); requests were 0.57-0.73 before the listening
// port's workers took turns at accepting.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/link_bench_peer.h"
#include "link/common/zel_com_module.h"
#include "link/tcp/frame_header.h"
#include "link/tcp/tcp_communication.h"

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

using linkbench::kMessage;
using linkbench::kText;
using linkbench::ReplySink;
using linkbench::To;

constexpr std::size_t kImage = 20u << 20;

fs::path Folder(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

struct LinkTcpFixture {
  CTCPCommunication tcp;
  ReplySink sink;
  int port = 0;
  fs::path folder = Folder("zel_link_bench_");
  LinkTcpFixture() {
    tcp.ZELComIFRegistNotify(&sink);
    tcp.ZELComIFSetReceiveFolder((folder.u16string() + u"/").c_str());
    const ZELComSocketOption o = ZELComDefaultSocketOption(6);
    for (int p = 41000; p < 41100 && !port; ++p)
      if (tcp.ZELComIFStartListen(p, &o) == 0) port = p;
  }
  ~LinkTcpFixture() {
    tcp.ZELComIFStopListen(port);
    fs::remove_all(folder);
  }
};

void BM_LinkTcpRequest(benchmark::State& state) {
  LinkTcpFixture f;
  const std::vector<std::uint8_t> message(kMessage, 'm');
  const ZELComSocketOption o = ZELComDefaultSocketOption(6);
  for (auto _ : state) {
    std::uint8_t* reply = nullptr;
    std::uint32_t size = 0;
    if (f.tcp.ZELComIFSendReceive(To(0), To(f.port), kText.c_str(), message.data(), kMessage, &reply, &size, &o) ||
        size != kMessage)
      state.SkipWithError("exchange failed");
    f.tcp.ZELComIFFree(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LinkTcpFile(benchmark::State& state) {
  LinkTcpFixture f;
  const std::vector<std::uint8_t> image(kImage, 'i');
  const ZELComSocketOption o = ZELComDefaultSocketOption(6);
  for (auto _ : state) {
    if (f.tcp.ZELComIFSendDataAsFile(To(0), To(f.port), image.data(), kImage, u"page.img", &o))
      state.SkipWithError("transfer failed");
    state.PauseTiming();
    fs::remove(f.folder / "page.img");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImage));
}

// The bare version: plain synchronous Asio, no checks; the socket buffers
// the transport's callers set (65535 bytes), frames sent at once.
void Configure(asio::ip::tcp::socket& s) {
  s.set_option(asio::ip::tcp::no_delay(true));
  s.set_option(asio::socket_base::receive_buffer_size(65535));
  s.set_option(asio::socket_base::send_buffer_size(65535));
}

void WriteFrame(asio::ip::tcp::socket& s, const char* kind, const void* data, std::size_t n) {
  std::uint8_t h[kFrameHeaderSize];
  CFrameHeader::Make(kind, n).Serialize(h);
  const std::array<asio::const_buffer, 2> frame{asio::buffer(h), asio::buffer(data, n)};
  asio::write(s, frame);
}
void Answer(asio::ip::tcp::socket& s) {
  const std::int32_t zero = 0;
  WriteFrame(s, "ret", &zero, 4);
}
std::uint64_t ReadHeader(asio::ip::tcp::socket& s) {
  std::uint8_t h[kFrameHeaderSize];
  asio::read(s, asio::buffer(h));
  return CFrameHeader::Parse(h).length;
}
void ReadAnswer(asio::ip::tcp::socket& s) {
  ReadHeader(s);
  std::int32_t r;
  asio::read(s, asio::buffer(&r, 4));
}
void EndConnection(asio::ip::tcp::socket& s) {
  boost::system::error_code ec;
  s.shutdown(asio::socket_base::shutdown_send, ec);
  char b[16];
  s.read_some(asio::buffer(b), ec);
  s.close(ec);
}

class BareServer {
 public:
  BareServer() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}), folder_(Folder("zel_bare_bench_")) {
    thread_ = std::thread([this] { Run(); });
  }
  ~BareServer() {
    stop_ = true;
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(acceptor_.local_endpoint());  // wakes the accept
    s.close();
    thread_.join();
    fs::remove_all(folder_);
  }
  int Port() const { return acceptor_.local_endpoint().port(); }
  const fs::path& Received() const { return folder_; }

 private:
  void Run() {
    std::vector<char> buffer(1u << 20);
    while (!stop_) {
      asio::ip::tcp::socket s(io_);
      acceptor_.accept(s);
      if (stop_) break;
      Configure(s);
      try {
        std::string text(ReadHeader(s), '\0');
        asio::read(s, asio::buffer(text));
        Answer(s);
        if (text == "File") {
          std::u16string name(ReadHeader(s) / 2, u'\0');
          asio::read(s, asio::buffer(name.data(), name.size() * 2));
          Answer(s);
          std::uint64_t left = ReadHeader(s);
          std::ofstream out(folder_ / "page.img", std::ios::binary);
          while (left) {
            std::size_t n = s.read_some(asio::buffer(buffer.data(), std::min<std::uint64_t>(left, buffer.size())));
            out.write(buffer.data(), static_cast<std::streamsize>(n));
            left -= n;
          }
          out.close();
          Answer(s);
          Answer(s);
        } else {
          std::vector<char> message(ReadHeader(s));
          asio::read(s, asio::buffer(message));
          Answer(s);
          const std::vector<char> reply(kMessage, 'r');
          WriteFrame(s, "bin", reply.data(), reply.size());
          ReadAnswer(s);
          Answer(s);
        }
        EndConnection(s);
      } catch (const boost::system::system_error&) {
      }
    }
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  fs::path folder_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_BareAsioRequest(benchmark::State& state) {
  BareServer server;
  asio::io_context io;
  const std::vector<char> message(kMessage, 'm');
  for (auto _ : state) {
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(server.Port())});
    Configure(s);
    WriteFrame(s, "str", kText.data(), kText.size());
    ReadAnswer(s);
    WriteFrame(s, "bin", message.data(), message.size());
    ReadAnswer(s);
    std::vector<char> reply(ReadHeader(s));
    asio::read(s, asio::buffer(reply));
    Answer(s);
    ReadAnswer(s);
    EndConnection(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BareAsioFile(benchmark::State& state) {
  BareServer server;
  asio::io_context io;
  const std::vector<char> image(kImage, 'i');
  const std::u16string name = u"page.img";
  for (auto _ : state) {
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(server.Port())});
    Configure(s);
    WriteFrame(s, "str", "File", 4);
    ReadAnswer(s);
    WriteFrame(s, "bin", name.data(), name.size() * 2);
    ReadAnswer(s);
    WriteFrame(s, "file", image.data(), image.size());
    ReadAnswer(s);
    ReadAnswer(s);
    EndConnection(s);
    state.PauseTiming();
    fs::remove(server.Received() / "page.img");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImage));
}

}  // namespace

BENCHMARK(BM_LinkTcpRequest)->UseRealTime();
BENCHMARK(BM_BareAsioRequest)->UseRealTime();
BENCHMARK(BM_LinkTcpFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAsioFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
