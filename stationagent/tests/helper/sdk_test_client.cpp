// An SDK client in a process of its own: it obtains a connection ID, serves
// the SDK callback interface on its pipe and registers it, then runs the
// procedures named on its standard input, one command a line:
//   p <procedure> <arguments...>   the procedure with the arguments given
//   image <connection> <printer> <task> <copies> <quality> <width> <height> <file> [back-print text]
//                                  procedure 13 with a page image file of
//                                  24-bit rows at 360 dpi, paper as large
//                                  as the image (in dots only); answers
//                                  the page ID
//   index                          this client's connection ID
//   quit                           procedure 3, the withdrawal (2), the end
// Each command answers one line "= <result> [<out values>...]"; each
// callback that arrives writes "cb<procedure> <values...>". Procedure 3
// (the connection check) answers 0 and writes nothing.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "stationagent/sdk_interface.h"

using namespace zel::rpc;
namespace sdk = cpssdk;

namespace {

// Callbacks can arrive while the main thread is writing an answer; the lock keeps their lines from
// mixing.
std::mutex g_out;
// Set by the connection callbacks and again after binding in main; the commands use it for their
// calls.
RpcBinding g_binding = nullptr;

void Say(const std::string& line) {
  std::lock_guard lk(g_out);
  std::fputs((line + "\n").c_str(), stdout);
  // Output into a pipe is buffered in blocks, so without the flush the parent process would wait
  // for a line that is still in this process.
  std::fflush(stdout);
}

std::int32_t OnProcessState(std::int32_t printer, std::int16_t type, std::int32_t task, std::int32_t page) {
  Say("cb0 " + std::to_string(printer) + " " + std::to_string(type) + " " + std::to_string(task) + " " +
      std::to_string(page));
  return 0;
}

std::int32_t OnPrinterEvent(std::int32_t printer, std::uint8_t on, const SZELEventInfo* event) {
  // to_string promotes the byte to int, so the flag appears as a number and not as a character.
  Say("cb1 " + std::to_string(printer) + " " + std::to_string(on) + " " + std::to_string(event->eID) + " " +
      std::to_string(event->eType));
  return 0;
}

std::int32_t OnStateChange(std::int32_t printer, const SZELStatusInfo* now, const SZELStatusInfo* before) {
  Say("cb2 " + std::to_string(printer) + " " + std::to_string(now->ePrinterStatus) + " " +
      std::to_string(before->ePrinterStatus));
  return 0;
}

std::int32_t OnAlive(std::int32_t) { return 0; }

// The position in the table is the procedure number, matching the cb0 to cb2 lines, so the order
// must not change.
const ServerStub kCallbackStubs[] = {
    sdk::CallbackProcessState::Stub<&OnProcessState>,
    sdk::CallbackPrinterEvent::Stub<&OnPrinterEvent>,
    sdk::CallbackStateChange::Stub<&OnStateChange>,
    sdk::CallbackAlive::Stub<&OnAlive>,
};
// The count comes from the interface definition, and the table above must have that many entries.
const Interface kCallbackServer{sdk::kCallbackInterfaceId, kCallbackStubs, sdk::kCallbackProcedureCount};

// Calls a procedure: "= <result> <outs...>", or "= rpc <status>" when the
// call failed in the RPC run time.
template <class P, class... A>
std::string Call(const std::string& outs, A... args) {
  std::int32_t result = 0;
  // The status tells whether the call got through and result is the server's own answer. outs is a
  // finished string before the call starts, so commands with out values pass an empty one and
  // append the values afterwards.
  const RpcStatus st = P::Call(g_binding, sdk::kClientInterface, &result, args...);
  if (st != kRpcOk) return "= rpc " + std::to_string(st);
  return "= " + std::to_string(result) + outs;
}

// A page whose image lies in a file: the paper is as large as the image.
std::string ImagePage(std::istringstream& in) {
  long long connection = 0, printer = 0, task = 0, copies = 0, quality = 0, width = 0, height = 0;
  std::string file;
  // Extraction stops at white space, so the file path cannot contain spaces.
  if (!(in >> connection >> printer >> task >> copies >> quality >> width >> height >> file)) return "= usage";
  std::string back;
  // The rest of the line, spaces included, is the back-print text. If nothing follows the path,
  // back stays empty.
  std::getline(in >> std::ws, back);
  const auto l = [](long long v) { return static_cast<std::int32_t>(v); };
  SZELSize px{l(width), l(height)};
  // No size in millimetres: the print server takes the size in dots.
  SZELSize mm{0, 0};
  SZELPagePrintInfo page{};
  page.nStructureVersion = 0x40000;
  page.stBandRect = {0, 0, l(width), l(height)};
  page.stClipRect = {0, 0, l(width), l(height)};
  page.stImageSize = {l(width), l(height)};
  page.nColorDepth = 24;
  page.nPrintCount = l(copies);
  page.nResolution = 360;
  page.eRotateAngle = -1;
  // Characters are widened one by one, so only ASCII text arrives unchanged. Stopping at 127 keeps
  // the text short of its terminator in the zeroed record.
  for (std::size_t k = 0; k < back.size() && k < 127; ++k) page.strBackPrint1[k] = static_cast<char16_t>(back[k]);
  char16_t name[1024] = {};
  // The last element is never written and stays zero, so the name is terminated even for a path
  // that is cut.
  for (std::size_t k = 0; k < file.size() && k < 1023; ++k) name[k] = static_cast<char16_t>(file[k]);
  // Any paper source, magazine 0, any paper kind and type.
  std::int32_t page_id = 0;
  const std::string r = Call<sdk::PrintPage>("", l(connection), l(printer), l(task), 127, 0, l(quality), -1, 0, &px,
                                             &mm, &page, 0, name, 0, &page_id);
  // The page ID is appended even if the call failed; it starts at 0, so a call that never reached
  // the server shows 0.
  return r + " " + std::to_string(page_id);
}

std::string Run(std::int32_t own, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  // Answered from the ID obtained at start, without a call to the server.
  if (word == "index") return "= 0 " + std::to_string(own);
  if (word == "image") return ImagePage(in);
  if (word != "p") return "= unknown";
  int proc = -1;
  in >> proc;
  std::vector<long long> a;
  std::string endpoint;
  // Connect is the one procedure with a text argument, so its ID and endpoint are read apart from
  // the numeric list.
  if (proc == 1) {
    long long id = 0;
    in >> id >> endpoint;
    a.push_back(id);
  } else {
    // Reading ends at the first word that is not a number; what follows it is ignored.
    long long v = 0;
    while (in >> v) a.push_back(v);
  }
  // Always eight values, so the index in i() is in range for 0 to 7 and omitted arguments count as
  // 0. "p 4 7 1" gives 7, 1, 0 and so on, and OpenPrinter gets 0 as its third argument.
  a.resize(8, 0);
  auto i = [&](int k) { return static_cast<std::int32_t>(a[static_cast<std::size_t>(k)]); };
  std::int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  switch (proc) {
    case 0: {
      std::uint32_t index = 0;
      std::int32_t result = 0;
      const RpcStatus st = sdk::GetClientIndex::Call(g_binding, sdk::kClientInterface, &result, &index);
      if (st != kRpcOk) return "= rpc " + std::to_string(st);
      return "= " + std::to_string(result) + " " + std::to_string(index);
    }
    case 1: {
      // The record holds only a pointer to this string, which therefore has to live until the call
      // returns.
      std::u16string ep(endpoint.begin(), endpoint.end());
      _SZELRpcBindingInfo record{u"ncacn_np", u"", ep.c_str(), static_cast<std::uint32_t>(i(0)), 0};
      return Call<sdk::Connect>("", &record);
    }
    case 2:
      return Call<sdk::Disconnect>("", i(0));
    case 3:
      return Call<sdk::BeforeDisconnect>("", i(0));
    case 4:
      return Call<sdk::OpenPrinter>("", i(0), i(1), static_cast<std::uint8_t>(i(2)));
    case 5:
      return Call<sdk::ClosePrinter>("", i(0), i(1));
    case 6: {
      std::string r = Call<sdk::GetLockedTaskID>("", i(0), i(1), &o1);
      return r + " " + std::to_string(o1);
    }
    case 7: {
      // The third argument is fixed and not taken from the command. Its type is spelled out
      // because Call deduces the argument types from what it is given.
      std::string r = Call<sdk::LockPrinterQue>("", i(0), i(1), std::uint8_t{0}, &o1);
      return r + " " + std::to_string(o1);
    }
    case 8:
      return Call<sdk::UnLockPrinterQue>("", i(0), i(1), i(2));
    case 9: {
      std::string r = Call<sdk::GetPrinterNum>("", i(0), &o1);
      return r + " " + std::to_string(o1);
    }
    case 10: {
      SZELPrinterInfo info{};
      std::string r = Call<sdk::GetPrinterList>("", i(0), i(1), &info);
      return r + " " + std::to_string(info.nSerial);
    }
    case 11: {
      std::string r = Call<sdk::GetPrintCountInformation>("", i(0), i(1), &o1, &o2, &o3, &o4);
      return r + " " + std::to_string(o1) + " " + std::to_string(o2) + " " + std::to_string(o3) + " " +
             std::to_string(o4);
    }
    case 12: {
      SZELEventInfo event{};
      event.eID = i(2);
      // The same event ID goes into the event and the reply, so both speak of one event; the
      // fourth argument of the command goes into the reply.
      SZELEventReplyInfo reply{i(2), i(3), 0};
      return Call<sdk::SetPrinterEventReaction>("", i(0), i(1), &event, &reply);
    }
    case 13: {
      // Only the connection, printer and task come from the command. The sizes and the page record
      // are fixed, and "image" is the command for a page with contents of its own.
      SZELSize px{1200, 1800}, mm{102, 152};
      SZELPagePrintInfo page{};
      page.nStructureVersion = 0x40000;
      page.nPrintCount = 1;
      char16_t name[1024] = {};
      std::string r = Call<sdk::PrintPage>("", i(0), i(1), i(2), 1, 0, 0, 0, 0, &px, &mm, &page, 1, name, 0, &o1);
      return r + " " + std::to_string(o1);
    }
    case 14:
      return Call<sdk::PrintCancel>("", i(0), i(1), i(2), i(3));
    case 15:
      return Call<sdk::MoveUpSorterTray>("", i(0), i(1), i(2));
    case 16:
      return Call<sdk::PrintStop>("", i(0), i(1));
    case 17:
      return Call<sdk::PrintResume>("", i(0), i(1));
    case 18: {
      std::uint8_t answer = 0;
      std::string r = Call<sdk::PrinterIsSelfOperation>("", i(0), static_cast<std::uint8_t>(i(1)), i(2), &answer);
      return r + " " + std::to_string(answer);
    }
    case 19:
    case 20:
    case 21: {
      // Procedure 19 takes one argument more before the size: "p 20 1 1 2 8" asks for 8 bytes,
      // while procedure 19 needs "p 19 1 1 2 3 8" for the same.
      const std::int32_t size = proc == 19 ? i(4) : i(3);
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size > 0 ? size : 0));
      MutableBlock block{buffer.data(), size};
      std::string r = proc == 19   ? Call<sdk::GetPageInformation>("", i(0), i(1), i(2), i(3), block)
                      : proc == 20 ? Call<sdk::GetPrinterInformation>("", i(0), i(1), i(2), block)
                                   : Call<sdk::GetPrinterStatus>("", i(0), i(1), i(2), block);
      std::int32_t first = 0;
      // Only the first four bytes are shown, as a number. A smaller buffer gives 0.
      if (buffer.size() >= 4) std::memcpy(&first, buffer.data(), 4);
      return r + " " + std::to_string(first);
    }
    case 22:
      return Call<sdk::ConnectPrinter>("", i(0), i(1));
    default:
      return "= unknown";
  }
}

}  // namespace

int main() {
  CRpcClient client;
  // The three functions obtain the connection ID, register the callback endpoint and withdraw it
  // again. They refer to client, which lives until main returns.
  client.SetCallbacks(
      [&client](std::int32_t* index) -> int {
        // Fetched here because this can run while BindWithCallback is still at work, before main
        // has set the handle itself.
        g_binding = client.GetBindingHandle();
        std::uint32_t value = 0;
        std::int32_t result = 0;
        const RpcStatus st = sdk::GetClientIndex::Call(g_binding, sdk::kClientInterface, &result, &value);
        // A failure of the transport is thrown, which keeps it apart from an error code that the
        // server returned.
        if (st != kRpcOk) throw RpcException{st};
        *index = static_cast<std::int32_t>(value);
        return result;
      },
      [&client](const char16_t* protseq, const char16_t* address, const char16_t* endpoint, std::int32_t key,
                std::uint32_t user1, std::uint32_t user2) -> int {
        g_binding = client.GetBindingHandle();
        // The two 32-bit values are packed into one, user2 in the upper half: user1 = 5 and user2
        // = 1 give 0x100000005. user2 is widened before the shift, since shifting a 32-bit value
        // by 32 is undefined.
        _SZELRpcBindingInfo record{protseq, address, endpoint, static_cast<std::uint32_t>(key),
                                   (std::uint64_t{user2} << 32) | user1};
        std::int32_t result = 0;
        const RpcStatus st = sdk::Connect::Call(g_binding, sdk::kClientInterface, &result, &record);
        if (st != kRpcOk) throw RpcException{st};
        return result;
      },
      [&client](std::int32_t key) -> int {
        g_binding = client.GetBindingHandle();
        std::int32_t result = 0;
        const RpcStatus st = sdk::Disconnect::Call(g_binding, sdk::kClientInterface, &result, key);
        if (st != kRpcOk) throw RpcException{st};
        return result;
      });
  CRpcBindingInfo server;
  server.Set(sdk::kProtocolSequence, u"", sdk::kEndpoint);
  CRpcBindingInfo callback;
  callback.Set(sdk::kProtocolSequence, u"", u"\\Pipe\\NPC_02_0");
  // The format has a number where the endpoint above has its fixed 0, so different numbers name
  // different pipes.
  callback.SetEndpointFormat(u"\\Pipe\\NPC_02_%0d");
  // Only a result of exactly 1 counts as connected.
  const bool ok = client.BindWithCallback(server, &kCallbackServer, callback) == 1;
  g_binding = client.GetBindingHandle();
  // Read after the binding, when the key has become the connection ID that later commands pass to
  // the server.
  const std::int32_t own = callback.GetKey();
  // This line comes before any command is read, so the parent can wait for it and take the ID from
  // it. The command loop runs after a failure as well.
  Say(ok ? "connected " + std::to_string(own) : "failed " + std::to_string(own));
  std::string line;
  // The end of the input leaves the loop too, but without the explicit calls that "quit" makes.
  while (std::getline(std::cin, line)) {
    if (line == "quit") {
      std::int32_t result = 0;
      // Announces the end before Finalize withdraws the connection. Neither outcome is looked at,
      // so the answer to "quit" is "= 0" in any case.
      sdk::BeforeDisconnect::Call(g_binding, sdk::kClientInterface, &result, own);
      client.Finalize(true);
      Say("= 0");
      return 0;
    }
    Say(Run(own, line));
  }
  return 0;
}
