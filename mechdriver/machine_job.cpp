#include "mechdriver/machine_job.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kFileBlock = 65536;
constexpr std::uint32_t kPrinterLevel2 = 2;
constexpr std::uint32_t kJobLevel3 = 3;
constexpr std::uint32_t kAllJobs = 0xFFFFFFFF;
constexpr std::uint32_t kJobCommandDelete = 5;
constexpr std::uint32_t kAttributeQueued = 0x2;
constexpr int kNoJob = ZELERROR_BAD_FRAME;  // -1008: data or sorter request without a job
constexpr int kStartAnswer = ZELERROR_NO_UNIT;  // -1007: the start answered with the wrong tag

using mccommand::MakeCommand;
using mccommand::Result;
using mcvariant::HasTag;

}  // namespace

CMachineJob::CMachineJob() = default;

CMachineJob::~CMachineJob() {
  if (m_hParinter && Queue()) Queue()->Abort(m_hParinter);
  m_hParinter = nullptr;
}

int CMachineJob::Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    switch (code) {
      case ZEL_MC_REQ_JB_START:
        return OnStart(in, out);
      case ZEL_MC_REQ_JB_END:
        return OnEnd();
      case ZEL_MC_REQ_JB_WRITEDATA:
        return OnWriteData(in);
      case 0x30005:
      case 0x30006:
        ZEL_TRACE_MSG("CMachineJob::Request", "Error (ZELERROR_IMPLEMENTATION)");
        return ZELERROR_IMPLEMENTATION;
      case ZEL_MC_REQ_JB_SENDFILE:
        return OnSendFile(in, out);
      case ZEL_MC_REQ_JB_GETSPOOLCOUNT:
        return OnGetSpoolCount(out);
      case ZEL_MC_REQ_JB_SORTERUP:
        return OnSorterUpInJob();
      case ZEL_MC_REQ_JB_CLEAR_SPOOLER:
        return OnClearSpooler();
      case ZEL_MC_REQ_JB_STARTPAGE:
        return OnStartPage();
      case ZEL_MC_REQ_JB_ENDPAGE:
        return OnEndPage();
      case ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE:
        return OnSetSpoolerTransferMode(in);
      case ZEL_MC_REQ_JB_SETPRINTERQUEUEOPTION:
        return OnSetPrinterQueueOption(in);
      default:
        ZEL_TRACE_MSG("CMachineJob::Request", "Error (%d) [%x]", ZELERROR_PARAMETER, code);
        return ZELERROR_PARAMETER;
    }
  });
}

int CMachineJob::OnStart(CZELVariant* in, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineJob::OnStart";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  if (!HasTag(in, ZELTag_MCRequest_ZEL_STRING, "ZELTag_MCRequest_ZEL_STRING == in_Request.GetTag()"))
    return Result(kMethod, ZELERROR_PARAMETER);
  if (!mcvariant::HasData(in)) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  const std::u16string document = mcvariant::WideText(in);
  // One job at a time: a job left open is closed before the next starts,
  // so its spool object and printer handle are not lost.
  if (m_hParinter) {
    ZEL_TRACE_MSG(kMethod, "job still open: closed");
    Queue()->Abort(m_hParinter);
    m_hParinter = nullptr;
  }
  CSpoolerObject* spool = nullptr;
  int rc = Queue()->CreateSpoolObject(PrinterName(), &spool);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  rc = Queue()->StartDoc(spool, document.c_str());
  if (rc == ZELERROR_NO_ERROR) rc = mcvariant::Answer(out, ZELTag_MCRequest_ZEL_UINT, "\0\0\0\0", 4);
  if (rc != ZELERROR_NO_ERROR) {
    Queue()->Abort(spool);
    return Result(kMethod, rc);
  }
  m_hParinter = spool;
  return ZELERROR_NO_ERROR;
}

int CMachineJob::OnEnd() {
  static constexpr const char* kMethod = "CMachineJob::OnEnd";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  const int rc = Queue()->EndDoc(m_hParinter);
  Queue()->Abort(m_hParinter);
  m_hParinter = nullptr;
  return Result(kMethod, rc);
}

int CMachineJob::WriteBlock(const void* data, std::uint32_t size) {
  if (!m_hParinter) {
    ZEL_TRACE_WORD("m_hParinter", "bail");
    return kNoJob;
  }
  return Queue()->WriteData(m_hParinter, data, size);
}

int CMachineJob::OnWriteData(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineJob::OnWriteData";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  const std::uint32_t tag = in ? in->GetTag() : 0;
  if (tag != ZELTag_MCRequest_ZEL_CHAR && tag != ZELTag_MCRequest_ZEL_PRNDATA) {
    ZEL_TRACE_WORD(
        "(ZELTag_MCRequest_ZEL_CHAR == in_Request.GetTag()) || (ZELTag_MCRequest_ZEL_PRNDATA == "
        "in_Request.GetTag())",
        "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  if (!mcvariant::HasData(in)) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  if (tag == ZELTag_MCRequest_ZEL_CHAR)
    return Result(kMethod, WriteBlock(in->GetData(), static_cast<std::uint32_t>(in->GetDataSize())));
  SZELMCPrintData block{};
  if (!mcvariant::First(in, &block) || (!block.data && block.size != 0)) {
    ZEL_TRACE_WORD("NULL != pPrnData", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  return Result(kMethod, WriteBlock(block.data, block.size));
}

int CMachineJob::OnSendFile(CZELVariant* in, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineJob::OnSendFile";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  if (!HasTag(in, ZELTag_MCRequest_ZEL_STRING, "ZELTag_MCRequest_ZEL_STRING == in_Request.GetTag()") ||
      !mcvariant::HasData(in))
    return Result(kMethod, ZELERROR_PARAMETER);
  const std::filesystem::path path(ToUtf8(mcvariant::WideText(in)));
  const std::u16string document = ToUtf16(path.filename().string());
  if (document.empty()) return Result(kMethod, ZELERROR_READ_FILE);

  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    ZEL_TRACE_WORD("ifs.is_open()", "bail");
    return Result(kMethod, ZELERROR_READ_FILE);
  }
  std::vector<char> buffer;
  try {
    buffer.resize(kFileBlock);
  } catch (const std::bad_alloc&) {
    return Result(kMethod, ZELERROR_MEMORY);
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0) {
    ZEL_TRACE_WORD("nFileSize", "bail");
    return Result(kMethod, ZELERROR_READ_FILE);
  }
  file.seekg(0, std::ios::beg);

  CZELVariant name;
  CZELVariant started;
  const std::u16string name_text = document + u'\0';
  if (name.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(name_text.size() * sizeof(char16_t)), 1,
               name_text.data()) != 0)
    return Result(kMethod, ZELERROR_MEMORY);
  int rc = OnStart(&name, &started);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  std::uint32_t start_value = 0;
  if (started.GetTag() != ZELTag_MCRequest_ZEL_UINT || !mcvariant::First(&started, &start_value)) {
    OnEnd();
    return Result(kMethod, kStartAnswer);
  }

  for (std::streamoff left = size; left > 0 && rc == ZELERROR_NO_ERROR;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::streamoff>(left, kFileBlock));
    if (!file.read(buffer.data(), piece)) {
      rc = ZELERROR_READ_FILE;
      break;
    }
    const SZELMCPrintData block{buffer.data(), piece};
    CZELVariant data;
    rc = data.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof block, 1, &block) == 0 ? OnWriteData(&data) : ZELERROR_MEMORY;
    left -= piece;
  }
  OnEnd();
  const int answered = mcvariant::Answer(out, ZELTag_MCRequest_ZEL_UINT, &start_value, sizeof start_value);
  return Result(kMethod, rc != ZELERROR_NO_ERROR ? rc : answered);
}

template <typename Use>
int CMachineJob::WithTemporarySpool(Use use) {
  CSpoolerObject* spool = nullptr;
  int rc = Queue()->CreateSpoolObject(PrinterName(), &spool);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == CreateSpoolObject", rc);
    return rc;
  }
  try {
    rc = use(spool);
  } catch (...) {
    Queue()->Abort(spool);
    throw;
  }
  Queue()->Abort(spool);
  return rc;
}

int CMachineJob::GetPrinterInfo2(CSpoolerObject* spool, std::vector<unsigned char>& buffer, SplPrinterInfo2& info) {
  std::uint32_t needed = 0;
  Queue()->GetPrinter(spool, kPrinterLevel2, nullptr, 0, &needed);
  if (needed == 0) {
    ZEL_TRACE_CHECK("dwNeedSize", ZELERROR_UNKNOWN);
    return ZELERROR_UNKNOWN;
  }
  if (needed < sizeof(SplPrinterInfo2)) {
    ZEL_TRACE_CHECK("sizeof(PRINTER_INFO_2) <= dwNeedSize", ZELERROR_UNKNOWN);
    return ZELERROR_UNKNOWN;
  }
  try {
    buffer.assign(needed, 0);
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_CHECK("NULL != pPrinterInfo", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  const int rc = Queue()->GetPrinter(spool, kPrinterLevel2, buffer.data(), needed, &needed);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == GetPrinter", rc);
    return rc;
  }
  std::memcpy(&info, buffer.data(), sizeof info);
  return ZELERROR_NO_ERROR;
}

int CMachineJob::OnGetSpoolCount(CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineJob::OnGetSpoolCount";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  return Result(kMethod, WithTemporarySpool([&](CSpoolerObject* spool) -> int {
                  std::vector<unsigned char> buffer;
                  SplPrinterInfo2 info;
                  const int rc = GetPrinterInfo2(spool, buffer, info);
                  return rc != ZELERROR_NO_ERROR ? rc : mcvariant::AnswerInt(out, ZELTag_MCRequest_ZEL_INT, static_cast<std::int32_t>(info.jobs));
                }));
}

int CMachineJob::OnSorterUpInJob() {
  static constexpr const char* kMethod = "CMachineJob::OnSorterUpInJob";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  if (!m_hParinter) {
    ZEL_TRACE_WORD("m_hParinter", "bail");
    return Result(kMethod, kNoJob);
  }
  std::unique_ptr<IPrtCtrlCmdIF> sorter = MakeCommand(4);
  std::unique_ptr<IPrtCtrlCmdIF> tray = MakeCommand(5);
  if (!sorter || !tray) return ZELERROR_NO_ERROR;
  CZELByte data;
  CZELByte part;
  if (!sorter->Build(nullptr, data) || !tray->Build(nullptr, part)) return Result(kMethod, ZELERROR_PARAMETER);
  CZELByte::Append(data, part);
  CZELByte::Append(data, m_oCmdInit);
  return Result(kMethod, Queue()->WriteDataBlock(m_hParinter, data));
}

int CMachineJob::OnClearSpooler() {
  static constexpr const char* kMethod = "CMachineJob::OnClearSpooler";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  return Result(kMethod, WithTemporarySpool([&](CSpoolerObject* spool) -> int {
                  std::uint32_t needed = 0;
                  std::uint32_t returned = 0;
                  int rc = Queue()->EnumJobs(spool, 0, kAllJobs, kJobLevel3, nullptr, 0, &needed, &returned);
                  if (rc == ZELERROR_NO_ERROR) return ZELERROR_NO_ERROR;  // no jobs
                  if (needed == 0) {
                    ZEL_TRACE_CHECK("0 != dwNeeded", rc);
                    return rc;
                  }
                  std::vector<unsigned char> buffer;
                  try {
                    buffer.assign(needed, 0);
                  } catch (const std::bad_alloc&) {
                    ZEL_TRACE_CHECK("NULL != pJobInfo", ZELERROR_MEMORY);
                    return ZELERROR_MEMORY;
                  }
                  rc = Queue()->EnumJobs(spool, 0, kAllJobs, kJobLevel3, buffer.data(), needed, &needed, &returned);
                  if (rc != ZELERROR_NO_ERROR) return rc;
                  const std::size_t entries = std::min<std::size_t>(returned, buffer.size() / sizeof(SplJobInfo3));
                  for (std::size_t i = 0; i < entries; ++i) {
                    SplJobInfo3 job;
                    std::memcpy(&job, buffer.data() + i * sizeof job, sizeof job);
                    Queue()->SetJob(spool, job.job_id, kJobCommandDelete);
                  }
                  return ZELERROR_NO_ERROR;
                }));
}

int CMachineJob::OnStartPage() {
  static constexpr const char* kMethod = "CMachineJob::OnStartPage";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  return Result(kMethod, Queue()->StartPage(m_hParinter));
}

int CMachineJob::OnEndPage() {
  static constexpr const char* kMethod = "CMachineJob::OnEndPage";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  return Result(kMethod, Queue()->EndPage(m_hParinter));
}

int CMachineJob::OnSetSpoolerTransferMode(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineJob::OnSetSpoolerTransferMode";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  std::int32_t mode = -1;
  if (!HasTag(in, ZELTag_MCRequest_ZEL_INT, "ZELTag_MCRequest_ZEL_INT == in_Request.GetTag()") ||
      !mcvariant::First(in, &mode))
    return Result(kMethod, ZELERROR_PARAMETER);
  if (mode != 0 && mode != 1) {
    ZEL_TRACE_MSG(kMethod, "unknown transfer mode (%d)", mode);
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  return Result(kMethod, WithTemporarySpool([&](CSpoolerObject* spool) -> int {
                  std::vector<unsigned char> buffer;
                  SplPrinterInfo2 info;
                  const int rc = GetPrinterInfo2(spool, buffer, info);
                  if (rc != ZELERROR_NO_ERROR) return rc;
                  info.attributes = mode == 1 ? (info.attributes | kAttributeQueued)
                                              : (info.attributes & ~kAttributeQueued);
                  std::memcpy(buffer.data(), &info, sizeof info);
                  return Queue()->SetPrinter(spool, kPrinterLevel2, buffer.data(), 0);
                }));
}

int CMachineJob::OnSetPrinterQueueOption(CZELVariant* in) {
  static constexpr const char* kMethod = "CMachineJob::OnSetPrinterQueueOption";
  ZEL_TRACE_IN(kMethod);
  if (!Queue()) return Result(kMethod, ZELERROR_NO_OBJECT);
  if (!HasTag(in, ZELTag_MCRequest_PrinterQueueOption, "ZELTag_MCRequest_PrinterQueueOption == in_Request.GetTag()"))
    return Result(kMethod, ZELERROR_PARAMETER);
  SZELMCPrinterQueueOption option{};
  if (!mcvariant::First(in, &option)) {
    ZEL_TRACE_WORD("NULL != psPrinterQueueOption", "bail");
    return Result(kMethod, ZELERROR_PARAMETER);
  }
  return Result(kMethod, Queue()->SetOption(m_hParinter, &option));
}
