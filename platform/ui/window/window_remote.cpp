#include "platform/ui/window/window_remote.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/root.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_server_runtime.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_ids.h"

namespace zel::ui {
namespace {

using namespace zel::rpc;

using PCopyData = Proc<0, In<std::uint32_t>, In<std::uint32_t>, In<std::uint64_t>, Block>;
using PForeground = Proc<1, In<std::uint32_t>>;
// target, message, wParam, lParam, posted (1) or sent (0).
using PPlain = Proc<2, In<std::uint32_t>, In<std::uint32_t>, In<std::uint64_t>, In<std::uint64_t>, In<std::uint32_t>>;
constexpr std::size_t kMaxClassName = 256;
using PFindClass = Proc<3, WString<kMaxClassName>>;
using PClose = Proc<4, In<std::uint32_t>>;

constexpr InterfaceId kId = MakeInterfaceId("8e3f2a61-4b7c-4d19-a5e2-6c0d9b1f7a34", 1, 0);

std::u16string EndpointOf(int pid) {
  const std::string s = "\\Pipe\\ZelWindows-" + std::to_string(pid);
  return std::u16string(s.begin(), s.end());
}

// The window must be one of this process's; the message goes to its thread
// and the call waits for the answer.
std::int32_t CopyData(std::uint32_t target, std::uint32_t sender, std::uint64_t tag, const std::uint8_t* data,
                      std::uint32_t size) {
  HWND h = HandleFromId(target);
  if (!IsWindow(h) || size > kMaxCopyData) return 0;
  std::vector<std::uint8_t> copy(data, data + size);
  COPYDATASTRUCT cds;
  cds.dwData = static_cast<std::uintptr_t>(tag);
  cds.cbData = size;
  cds.lpData = copy.empty() ? nullptr : copy.data();
  return static_cast<std::int32_t>(
      SendMessageW(h, WM_COPYDATA, reinterpret_cast<WPARAM>(HandleFromId(sender)), reinterpret_cast<LPARAM>(&cds)));
}

std::int32_t Foreground(std::uint32_t target) {
  HWND h = HandleFromId(target);
  return IsWindow(h) ? SetForegroundWindow(h) : 0;
}

// Only private messages travel: their values are numbers, never pointers
// into the sender's memory.
std::int32_t Plain(std::uint32_t target, std::uint32_t msg, std::uint64_t w, std::uint64_t l, std::uint32_t posted) {
  HWND h = HandleFromId(target);
  if (!IsWindow(h) || msg < WM_USER) return 0;
  if (posted != 0) return PostMessageW(h, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
  return static_cast<std::int32_t>(SendMessageW(h, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l)));
}

// A top-level window of this process with that class name; its number or 0.
std::int32_t FindClass(const char16_t* cls) {
  if (cls == nullptr || *cls == 0) return 0;
  return static_cast<std::int32_t>(IdOfHandle(FindWindowW(cls, nullptr)));
}

// WM_CLOSE only to a top-level window of this process.
std::int32_t Close(std::uint32_t target) {
  HWND h = HandleFromId(target);
  if (!IsWindow(h) || (static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & WS_CHILD) != 0) return 0;
  return PostMessageW(h, WM_CLOSE, 0, 0);
}

const ServerStub kStubs[] = {PCopyData::Stub<&CopyData>, PForeground::Stub<&Foreground>, PPlain::Stub<&Plain>,
                             PFindClass::Stub<&FindClass>, PClose::Stub<&Close>};
const Interface kServerIf{kId, kStubs, 5};
const Interface kClientIf{kId, nullptr, 5};

bool BindProcess(int pid, RpcBinding* b) {
  std::u16string text = u"ncacn_np:[" + EndpointOf(pid) + u"]";
  if (BindingFromStringBinding(text.c_str(), b) != kRpcOk) return false;
  BindingSetAuthInfo(*b, kAuthnLevelPacketPrivacy, kAuthnWinNT);
  return true;
}

bool Bind(HWND hwnd, RpcBinding* b) {
  const int pid = OwnerProcessOfWindow(hwnd);
  if (pid <= 0 || pid == ::getpid()) return false;
  return BindProcess(pid, b);
}

}  // namespace

bool ServeWindowMessages() {
  static std::mutex m;
  static bool serving = false;
  std::lock_guard<std::mutex> lock(m);
  if (serving) return true;
  const std::u16string endpoint = EndpointOf(::getpid());
  if (ServerUseEndpoint(u"ncacn_np", 4, endpoint.c_str()) != kRpcOk) return false;
  if (ServerRegisterInterface(&kServerIf) != kRpcOk) return false;
  const RpcStatus st = ServerListen(1, 4, true);
  serving = st == kRpcOk || st == kRpcAlreadyListening;
  return serving;
}

LRESULT SendCopyDataToOtherProcess(HWND hwnd, WPARAM sender, const COPYDATASTRUCT* data) {
  if (data == nullptr || data->cbData > kMaxCopyData || (data->cbData > 0 && data->lpData == nullptr)) return 0;
  RpcBinding b = nullptr;
  if (!Bind(hwnd, &b)) return 0;
  std::int32_t result = 0;
  const RpcStatus st =
      PCopyData::Call(b, kClientIf, &result, IdOfHandle(hwnd), IdOfHandle(reinterpret_cast<HWND>(sender)),
                      static_cast<std::uint64_t>(data->dwData), ByteBlock{data->lpData, data->cbData});
  BindingFree(&b);
  return st == kRpcOk ? result : 0;
}

BOOL SetForegroundWindowOfOtherProcess(HWND hwnd) {
  RpcBinding b = nullptr;
  if (!Bind(hwnd, &b)) return 0;
  std::int32_t result = 0;
  const RpcStatus st = PForeground::Call(b, kClientIf, &result, IdOfHandle(hwnd));
  BindingFree(&b);
  return st == kRpcOk ? result : 0;
}

namespace {

LRESULT CallPlain(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool posted) {
  if (msg < WM_USER) return 0;
  RpcBinding b = nullptr;
  if (!Bind(hwnd, &b)) return 0;
  std::int32_t result = 0;
  const RpcStatus st = PPlain::Call(b, kClientIf, &result, IdOfHandle(hwnd), static_cast<std::uint32_t>(msg),
                                    static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(l),
                                    static_cast<std::uint32_t>(posted ? 1 : 0));
  BindingFree(&b);
  return st == kRpcOk ? result : 0;
}

}  // namespace

LRESULT SendPlainMessageToOtherProcess(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return CallPlain(hwnd, msg, w, l, false);
}

BOOL PostPlainMessageToOtherProcess(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return CallPlain(hwnd, msg, w, l, true) != 0 ? 1 : 0;
}

HWND FindWindowOfOtherProcesses(const char16_t* cls) {
  if (cls == nullptr || *cls == 0 || std::u16string_view(cls).size() > kMaxClassName) return nullptr;
  // The serving processes are those whose endpoint lies in this root's pipe folder.
  static constexpr std::string_view kPrefix = "ZelWindows-";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PipeFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    int pid = 0;
    try {
      pid = std::stoi(name.substr(kPrefix.size()));
    } catch (...) {
      continue;
    }
    if (pid <= 0 || pid == ::getpid() || !ProcessRunning(pid)) continue;
    RpcBinding b = nullptr;
    if (!BindProcess(pid, &b)) continue;
    std::int32_t id = 0;
    const RpcStatus st = PFindClass::Call(b, kClientIf, &id, cls);
    BindingFree(&b);
    if (st == kRpcOk && id != 0) return HandleFromId(static_cast<std::uint32_t>(id));
  }
  return nullptr;
}

BOOL PostCloseToOtherProcess(HWND hwnd) {
  RpcBinding b = nullptr;
  if (!Bind(hwnd, &b)) return 0;
  std::int32_t result = 0;
  const RpcStatus st = PClose::Call(b, kClientIf, &result, IdOfHandle(hwnd));
  BindingFree(&b);
  return st == kRpcOk && result != 0 ? 1 : 0;
}

}  // namespace zel::ui
