#include "tools/servicetools/negotiator/mc_negotiator.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/media_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "tools/servicetools/error/bu_error.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::ui;

constexpr std::uint32_t kReqStatus = 0x2000B;
constexpr std::uint32_t kReqPrinterInfo = 0x2000E;
constexpr std::uint32_t kReqVersion = 0x20012;
constexpr std::uint32_t kReqSpoolCount = 0x30008;
constexpr std::uint32_t kReqClearSpooler = 0x3000A;

constexpr int kQueuePasses = 180;
constexpr int kQueuePassMs = 500;
constexpr int kRestartQuietSteps = 12;
constexpr int kRestartQuietMs = 1000;
constexpr int kRestartPolls = 10;
constexpr int kRestartPollMs = 3000;
constexpr int kRestartSteps = kRestartQuietSteps + kRestartPolls;

constexpr std::size_t kLedRecordBytes = 16;

CBUError& Err() { return CBUError::Instance(); }

// Little-endian 32-bit integer at an offset of the reply's data.
bool ReplyInt(const CZELVariant& v, std::size_t offset, std::int32_t* out) {
  const std::uint8_t* data = VariantDataAtLeast(&v, offset + 4);
  if (!data) return false;
  std::memcpy(out, data + offset, 4);
  return true;
}

// The integer of an 0x30008 reply; a reply without one counts as empty.
int JobCount(const CZELVariant& v) {
  std::int32_t n = 0;
  return ReplyInt(v, 0, &n) ? n : 0;
}

}  // namespace

fs::path ToolFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

CMCNegotiator::CMCNegotiator() : CMCNegotiator(nullptr) {}

CMCNegotiator::CMCNegotiator(std::unique_ptr<CMediaProperty> media) : media_(std::move(media)) {
  if (!media_) media_ = std::make_unique<CMediaProperty>(1, nullptr);
}

CMCNegotiator::~CMCNegotiator() { Finalize(); }

bool CMCNegotiator::Initialize() {
  ZEL_TRACE_IN("CMCNegotiator::Initialize");
  return InitializeFrom(tool_folder_ / kMechDriverFile);
}

bool CMCNegotiator::InitializeFrom(const fs::path& file) {
  Finalize();
  module_ = zel::LoadModule(file);
  if (!module_) {
    ZEL_TRACE_MSG("CMCNegotiator::Initialize", "Failed to load library \"%s\".\n", file.c_str());
    Finalize();
    Err().SetError(kBUErrorLoadLibrary);
    return false;
  }
  auto create = zel::GetModuleFunction<ZEL_MC_CreateInstance_t>(module_, "ZEL_MC_CreateInstance");
  if (!create) {
    ZEL_TRACE_MSG("CMCNegotiator::Initialize", "Failed to get function address of \"%s\".\n",
                  "ZEL_MC_CreateInstance");
    Finalize();
    Err().SetError(kBUErrorEntryPoint);
    return false;
  }
  auto destroy = zel::GetModuleFunction<ZEL_MC_DeleteInstance_t>(module_, "ZEL_MC_DeleteInstance");
  if (!destroy) {
    ZEL_TRACE_MSG("CMCNegotiator::Initialize", "Failed to get function address of \"%s\".\n",
                  "ZEL_MC_DeleteInstance");
    Finalize();
    Err().SetError(kBUErrorEntryPoint);
    return false;
  }
  create_ = create;
  delete_ = destroy;
  return true;
}

void CMCNegotiator::BindEntryPoints(ZEL_MC_CreateInstance_t create, ZEL_MC_DeleteInstance_t destroy) {
  create_ = create;
  delete_ = destroy;
}

void CMCNegotiator::Finalize() {
  if (module_) zel::FreeModule(module_);
  module_ = nullptr;
  create_ = nullptr;
  delete_ = nullptr;
}

void CMCNegotiator::SetEmulatorMode(int flag) { emulator_ = flag; }

IMachineCtrlIF* CMCNegotiator::CreateHandle(const char16_t* printer_name) {
  ZEL_TRACE_IN("CMCNegotiator::CreateHandle");
  if (!printer_name || !create_) {
    Err().SetError(kBUErrorNoHandle);
    return nullptr;
  }
  IMachineCtrlIF* handle = nullptr;
  int rc = create_(printer_name, &handle);
  if (rc != 0) {
    if (handle) DeleteHandle(handle);
    handle = nullptr;
    ZEL_TRACE_MSG("CMCNegotiator::CreateHandle", "Failed to create.");
    Err().SetErrorData(rc);
    Err().SetError(kBUErrorCreateHandle);
    return nullptr;
  }
  if (emulator_ != 0 && handle) {
    rc = handle->Reinitialize(printer_name, 1);
    if (rc != 0) {
      DeleteHandle(handle);
      ZEL_TRACE_MSG("CMCNegotiator::CreateHandle", "Failed to create2.");
      Err().SetErrorData(rc);
      Err().SetError(kBUErrorReinitialize);
      return nullptr;
    }
  }
  return handle;
}

void CMCNegotiator::DeleteHandle(IMachineCtrlIF* handle) {
  if (handle && delete_) delete_(handle);
}

void CMCNegotiator::SetProgress(int kind, int total, int current) {
  progress_total_ = total;
  progress_current_ = current;
  progress_kind_ = kind;
}

std::uint32_t CMCNegotiator::ProgressWord() const {
  const int kind = progress_kind_;
  if (kind == kProgressIdle) return 0x101;
  return (static_cast<std::uint32_t>(kind) << 16) | ((static_cast<std::uint32_t>(progress_total_) & 0xFF) << 8) |
         (static_cast<std::uint32_t>(progress_current_) & 0xFF);
}

bool CMCNegotiator::RunOnWorker(const std::function<int()>& fn, int* exit_code) {
  struct Shared {
    std::atomic<bool> done{false};
    int rc = 0;
  };
  auto shared = std::make_shared<Shared>();
  const DWORD self = zel::ui::GetCurrentThreadId();
  std::thread worker;
  try {
    worker = std::thread([shared, fn, self] {
      int rc = -1999;
      try {
        rc = fn();
      } catch (...) {
      }
      shared->rc = rc;
      shared->done.store(true);
      // Wakes the waiting thread; the message itself does nothing.
      zel::ui::PostThreadMessageW(self, WM_NULL, 0, 0);
    });
  } catch (...) {
    return false;
  }
  // Dispatch until the worker ends, sleeping while neither a message nor
  // the worker's end is there.
  while (!shared->done.load()) {
    MSG msg;
    while (!shared->done.load() && zel::ui::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;  // taken from the queue, not dispatched
      zel::ui::TranslateMessage(&msg);
      zel::ui::DispatchMessageW(&msg);
    }
    if (shared->done.load()) break;
    zel::ui::WaitMessageFor(0xFFFFFFFFu);
  }
  worker.join();
  *exit_code = shared->rc;
  return true;
}

bool CMCNegotiator::RunRequest(IMachineCtrlIF* handle, SMCRequestBlock* block) {
  if (!handle || !block) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  int rc = 0;
  if (!RunOnWorker([handle, block] { return handle->Request(block->code, &block->in, &block->out); }, &rc)) {
    Err().SetError(kBUErrorThreadStart);
    return false;
  }
  if (rc != 0) {
    Err().SetErrorData(rc);
    Err().SetError(kBUErrorRequest);
    return false;
  }
  return true;
}

bool CMCNegotiator::EmptyPrinterQueue(IMachineCtrlIF* handle) {
  ZEL_TRACE_IN("CMCNegotiator::EmptyPrinterQueue");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  int rc = 0;
  const bool started = RunOnWorker(
      [handle] {
        for (int pass = 0; pass < kQueuePasses; ++pass) {
          CZELVariant in, out;
          int r = handle->Request(kReqSpoolCount, &in, &out);
          if (r != 0) {
            Err().SetErrorData(r);
            return static_cast<int>(kBUErrorRequest);
          }
          if (JobCount(out) == 0) return 0;
          CZELVariant in2, out2;
          r = handle->Request(kReqClearSpooler, &in2, &out2);
          if (r != 0) {
            Err().SetErrorData(r);
            return static_cast<int>(kBUErrorRequest);
          }
          zel::ui::UiSleep(kQueuePassMs);
        }
        return static_cast<int>(kBUErrorAttemptsUsedUp);
      },
      &rc);
  if (!started) {
    Err().SetError(kBUErrorThreadStart);
    return false;
  }
  if (rc != 0) {
    ZEL_TRACE_MSG("CMCNegotiator::EmptyPrinterQueue", "Unexpected end code of thread %x.", rc);
    Err().SetError(rc);
    return false;
  }
  return true;
}

bool CMCNegotiator::WaitForPrinterRestart(IMachineCtrlIF* handle, RestartProgress callback, void* context) {
  ZEL_TRACE_IN("CMCNegotiator::WaitForPrinterRestart");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SetProgress(kProgressRestart, 1, 1);
  int rc = 0;
  const bool started = RunOnWorker(
      [handle, callback, context] {
        for (int n = 1; n <= kRestartQuietSteps; ++n) {
          zel::ui::UiSleep(kRestartQuietMs);
          if (callback) callback(context, n, kRestartSteps);
        }
        for (int k = 0; k < kRestartPolls; ++k) {
          CZELVariant in, out;
          if (handle->Request(kReqStatus, &in, &out) == 0) return 0;
          zel::ui::UiSleep(kRestartPollMs);
          if (callback) callback(context, kRestartQuietSteps + 1 + k, kRestartSteps);
        }
        return static_cast<int>(kBUErrorAttemptsUsedUp);
      },
      &rc);
  SetProgress(kProgressIdle, 0, 0);
  if (!started) {
    Err().SetError(kBUErrorThreadStart);
    return false;
  }
  if (rc != 0) {
    Err().SetError(rc);
    return false;
  }
  return true;
}

bool CMCNegotiator::GetPrinterStatus(IMachineCtrlIF* handle, SZELMCStatusInfo* out) {
  if (!handle || !out) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SMCRequestBlock block;
  block.code = kReqStatus;
  if (!RunRequest(handle, &block)) return false;
  const std::uint8_t* data = VariantDataAtLeast(&block.out, sizeof(SZELMCStatusInfo));
  if (block.out.GetTag() != ZELTag_MCRequest_PrtStatus || !data) {
    ZEL_TRACE_MSG("CMCNegotiator::GetPrinterStatus", "Failed to get printer status.\n");
    Err().SetError(kBUErrorReplyTag);
    return false;
  }
  std::memcpy(out, data, sizeof(SZELMCStatusInfo));
  return true;
}

bool CMCNegotiator::GetPrinterInfo(IMachineCtrlIF* handle, SZELMCPrtInfo* out) {
  if (!handle || !out) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SMCRequestBlock block;
  block.code = kReqPrinterInfo;
  if (!RunRequest(handle, &block)) return false;
  const std::uint8_t* data = VariantDataAtLeast(&block.out, sizeof(SZELMCPrtInfo));
  if (block.out.GetTag() != ZELTag_MCRequest_PrtInfo3 || !data) {
    ZEL_TRACE_MSG("CMCNegotiator::GetPrinterInfo", "Failed to get printer info.\n");
    Err().SetError(kBUErrorPrinterInfo);
    return false;
  }
  std::memcpy(out, data, sizeof(SZELMCPrtInfo));
  return true;
}

bool CMCNegotiator::GetSerialNumber(IMachineCtrlIF* handle, std::u16string* out) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SZELMCPrtInfo info{};
  if (!GetPrinterInfo(handle, &info)) return false;
  char serial[15] = {};
  std::memcpy(serial, info.serial, sizeof info.serial);
  if (out) *out = zel::AnsiToWide(std::string_view(serial));
  return true;
}

bool CMCNegotiator::GetFirmwareVersion(IMachineCtrlIF* handle, std::u16string* out) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SMCRequestBlock block;
  block.code = kReqVersion;
  if (!RunRequest(handle, &block)) {
    ZEL_TRACE_MSG("CMCNegotiator::GetFirmwareVersion", "Failed to get FW version.\n");
    return false;
  }
  // Read no further than the reply's element, whether or not it ends in NUL.
  const auto* data = static_cast<const char*>(block.out.GetData());
  const std::size_t size = data && block.out.GetDataCount() > 0 ? static_cast<std::size_t>(block.out.GetDataSize()) : 0;
  std::string_view text(data ? data : "", size);
  text = text.substr(0, text.find('\0'));
  if (out) *out = zel::AnsiToWide(text);
  return true;
}

bool CMCNegotiator::RequestWithInt(IMachineCtrlIF* handle, std::uint32_t code, std::int32_t value) {
  SMCRequestBlock block;
  block.code = code;
  block.in.Set(ZELTag_MCRequest_ZEL_INT, sizeof value, 1, &value);
  return RunRequest(handle, &block);
}

bool CMCNegotiator::FillUpInk(IMachineCtrlIF* handle) {
  ZEL_TRACE_IN("CMCNegotiator::FillUpInk");
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    ZEL_TRACE_MSG("CMCNegotiator::FillUpInk", "Called with NULL handle.\n");
    return false;
  }
  if (!RequestWithInt(handle, ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, 1)) {
    ZEL_TRACE_MSG("CMCNegotiator::FillUpInk", "Failed to enabling flag.\n");
    return false;
  }
  return RequestWithInt(handle, ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER, 0);
}

bool CMCNegotiator::GetCounter(std::int32_t* out, IMachineCtrlIF* handle, std::int32_t counter_id) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SMCRequestBlock block;
  block.code = ZEL_MC_REQ_FA_GET_COUNTERINFO;
  const SZELMCCounter record{counter_id, 0};
  block.in.Set(ZELTag_MCRequest_Counter, sizeof record, 1, &record);
  if (!RunRequest(handle, &block)) return false;
  std::int32_t value = 0;
  if (block.out.GetTag() != ZELTag_MCRequest_Counter || !ReplyInt(block.out, 4, &value)) {
    Err().SetError(kBUErrorReplyTag);
    return false;
  }
  if (out) *out = value;
  return true;
}

bool CMCNegotiator::SetCounter(IMachineCtrlIF* handle, std::int32_t counter_id, std::int32_t value) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SetProgress(kProgressCounter, 1, 1);
  SMCRequestBlock block;
  block.code = ZEL_MC_REQ_FA_SET_COUNTERINFO;
  const SZELMCCounter record{counter_id, value};
  block.in.Set(ZELTag_MCRequest_Counter, sizeof record, 1, &record);
  const bool ok = RunRequest(handle, &block);
  SetProgress(kProgressIdle, 0, 0);
  return ok;
}

std::vector<std::int32_t> CMCNegotiator::GetLEDInfo(IMachineCtrlIF* handle, std::int32_t source) {
  std::vector<std::int32_t> ids;
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return ids;
  }
  SMCRequestBlock block;
  block.code = ZEL_MC_REQ_FA_GET_PANELMEDIASETTING;
  block.in.Set(ZELTag_MCRequest_ZEL_INT, sizeof source, 1, &source);
  if (!RunRequest(handle, &block)) {
    ZEL_TRACE_MSG("CMCNegotiator::GetLEDInfo", "Failed to get LED info from the printer.");
    return ids;
  }
  const auto* data = static_cast<const std::uint8_t*>(block.out.GetData());
  const int count = block.out.GetDataSize() >= static_cast<int>(kLedRecordBytes) ? block.out.GetDataCount() : 0;
  std::string list;
  for (int i = 0; data && i < count; ++i) {
    const std::uint8_t* element = data + static_cast<std::size_t>(i) * block.out.GetDataSize();
    std::uint32_t code = 0, reserved = 0;
    std::memcpy(&code, element + 8, 4);
    std::memcpy(&reserved, element + 12, 4);
    std::uint64_t media = 0;
    Media()->ConvertMediaID((static_cast<std::uint64_t>(reserved) << 32) | code, media, true);
    ids.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(media)));
    list += std::to_string(ids.back()) + " ";
  }
  ZEL_TRACE_MSG("CMCNegotiator::GetLEDInfo", "LED setting retrieved = %s.\n", list.c_str());
  return ids;
}

int CMCNegotiator::SetLEDInfo(IMachineCtrlIF* handle, std::int32_t source, const std::vector<std::int32_t>& media_ids) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return 0;
  }
  ZEL_TRACE_IN("CMCNegotiator::SetLEDInfo");
  std::string list;
  for (const std::int32_t id : media_ids) list += std::to_string(id) + " ";
  ZEL_TRACE_MSG("CMCNegotiator::SetLEDInfo", "LED to set = %s.\n", list.c_str());
  for (std::size_t i = 0; i < media_ids.size(); ++i) {
    std::int32_t code = -1, type = -1;
    if (media_ids[i] != -1) {
      std::uint64_t pair = 0;
      Media()->ConvertMediaID(static_cast<std::uint32_t>(media_ids[i]), pair, false);
      code = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair));
      type = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
    }
    std::uint8_t record[kLedRecordBytes] = {};
    const auto index = static_cast<std::uint16_t>(i);
    std::memcpy(record, &source, 4);
    std::memcpy(record + 4, &index, 2);
    std::memcpy(record + 8, &code, 4);
    std::memcpy(record + 12, &type, 4);
    SMCRequestBlock block;
    block.code = ZEL_MC_REQ_FA_SET_PANELMEDIASETTING;
    block.in.Set(ZELTag_MCRequest_SetPanelLEDMediaInfo, sizeof record, 1, record);
    if (!RunRequest(handle, &block)) return 0;
  }
  return 1;
}

bool CMCNegotiator::GetPrinterInfoFixed(IMachineCtrlIF* handle) {
  if (!handle) {
    Err().SetError(kBUErrorNoHandle);
    return false;
  }
  SMCRequestBlock block;
  block.code = ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED;
  if (!RunRequest(handle, &block)) {
    ZEL_TRACE_MSG("CMCNegotiator::GetPrinterInfoFixed", "Failed to get LED info from the printer.");
    return false;
  }
  std::int32_t flag = -1;
  return ReplyInt(block.out, 0, &flag) && flag == 0;
}
