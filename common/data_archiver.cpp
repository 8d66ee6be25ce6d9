#include "common/data_archiver.h"

#include "common/archive_listing.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/process.h"
#include "platform/text.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kProcessStartFailed = -8011;
constexpr std::size_t kTracedOutputTail = 400;

// Runs the engine: its exit code, or -1 when it could not be started.
int RunEngine(const ZELArchiveCommand& command, std::string* output) {
  zel::SpawnOptions so;
  // No controlling terminal, so a prompt can only read the input given here;
  // an input without the answer ends the prompt at end of file.
  so.new_session = true;
  so.stdin_data = command.input;
  so.stderr_to_stdout = true;
  so.extra_env["LC_ALL"] = "C.UTF-8";
  return zel::RunProcess(command.args, output, std::chrono::milliseconds(-1), so);
}

// Names of the entries of an archive, as the engine's technical listing
// gives them.
int ListEntries(const std::string& engine, const std::string& archive, const std::string& input,
                std::vector<std::string>* names) {
  ZELArchiveCommand list;
  list.Add(engine);
  list.Add("l");
  list.Add("-slt");
  list.Add("--");
  list.Add(archive);
  list.input = input;
  std::string out;
  int rc = RunEngine(list, &out);
  if (rc < 0) return kProcessStartFailed;
  if (rc != 0) {
    ZEL_TRACE_CHECK("nExitCode == 0", rc);
    return zel::ZELERROR_UNKNOWN;
  }
  *names = zel::ArchiveEntryNames(out);
  return ZELERROR_NO_ERROR;
}

}  // namespace

void ZELArchiveCommand::Add(const std::string& piece) {
  if (!display.empty()) display += ' ';
  display += piece;
  args.push_back(piece);
}

void ZELArchiveCommand::AddQuoted(const std::string& prefix, const std::string& value) {
  if (!display.empty()) display += ' ';
  display += prefix + "\"" + value + "\"";
  args.push_back(prefix + value);
}

void ZELArchiveCommand::ShowOnly(const std::string& text) {
  if (!display.empty()) display += ' ';
  display += text;
}

CZELDataArchiver::~CZELDataArchiver() = default;

int CZELDataArchiver::ModuleFullPath(int side, unsigned module_id, std::u16string& out_strPath) {
  out_strPath.clear();
  return zel::ZelGuard([&] {
    char16_t buf[kZELPathChars] = {};
    int nErrCode = ZELUtilGetModulePath(side, module_id, 1, buf);
    if (nErrCode == ZELERROR_NO_ERROR) out_strPath = zel::U16Field(buf, kZELPathChars);
    return nErrCode;
  });
}

int CZELDataArchiver::GetArchiveEnginePath(std::u16string& out_strPath) {
  return ModuleFullPath(ZELSide_Controller, 99, out_strPath);
}

std::string CZELDataArchiver::ResolveEngine(int missing) {
  std::u16string path;
  int nErrCode = GetArchiveEnginePath(path);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", nErrCode);
    path.clear();
  }
  std::string strArchiveEnginePath = zel::ToUtf8(path);
  ZEL_CHECK(strArchiveEnginePath.length() > 0, missing);
  return strArchiveEnginePath;
}

ZELArchiveCommand CZELDataArchiver::ZipAddCommand(const std::string& engine) {
  ZELArchiveCommand command;
  command.AddQuoted("", engine);
  command.Add("a");
  command.Add("-tzip");
  return command;
}

int CZELDataArchiver::ExecuteCommandLine(const ZELArchiveCommand& in_command) {
  return zel::ZelGuard([&] {
    ZEL_CHECK(in_command.args.size() > 0, zel::ZELERROR_PARAMETER);
    std::string out;
    int rc = RunEngine(in_command, &out);
    bool bChk = rc >= 0;
    ZEL_CHECK(bChk, kProcessStartFailed);
    if (rc != 0) {
      // The engine's last words tell why; the archive is not usable.
      std::string tail = out.size() > kTracedOutputTail ? out.substr(out.size() - kTracedOutputTail) : out;
      ZEL_TRACE_MSG("CZELDataArchiver::ExecuteCommandLine", "Archive engine failed[%d][%s]", rc,
                    tail.c_str());
      ZEL_TRACE_CHECK("nExitCode == 0", rc);
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELDataArchiver::Archive(const std::u16string& in_strArchiveDataFilePath,
                              const std::u16string& in_strTargetPath) {
  ZEL_TRACE_IN("CZELDataArchiver::Archive");
  return zel::ZelGuard([&] {
    ZEL_CHECK((in_strArchiveDataFilePath.length() > 0) && (in_strTargetPath.length() > 0),
              zel::ZELERROR_PARAMETER);
    ZELArchiveCommand command = ZipAddCommand(ResolveEngine(kProcessStartFailed));
    command.Add("--");  // names below are never read as switches
    command.AddQuoted("", zel::ToUtf8(in_strArchiveDataFilePath));
    command.AddQuoted("", zel::ToUtf8(in_strTargetPath));
    ZEL_TRACE_MSG("CZELDataArchiver::Archive", "Archive Commandline[%s]", command.display.c_str());
    int nErrCode = ExecuteCommandLine(command);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELDataArchiver::Extract(const std::u16string& in_strArchiveDataFilePath,
                              const std::u16string& in_strExtractFolder,
                              const std::u16string& in_strPassword) {
  return DoExtract(in_strArchiveDataFilePath, in_strExtractFolder, &in_strPassword);
}

int CZELDataArchiver::Extract(const std::u16string& in_strArchiveDataFilePath,
                              const std::u16string& in_strExtractFolder) {
  return DoExtract(in_strArchiveDataFilePath, in_strExtractFolder, nullptr);
}

int CZELDataArchiver::DoExtract(const std::u16string& in_strArchiveDataFilePath,
                                const std::u16string& in_strExtractFolder,
                                const std::u16string* password) {
  ZEL_TRACE_IN("CZELDataArchiver::Extract");
  return zel::ZelGuard([&] {
    ZEL_CHECK((in_strArchiveDataFilePath.length() > 0) && (in_strExtractFolder.length() > 0),
              zel::ZELERROR_PARAMETER);
    std::string engine = ResolveEngine(kProcessStartFailed);
    std::string archive = zel::ToUtf8(in_strArchiveDataFilePath);
    ZELArchiveCommand command;
    command.AddQuoted("", engine);
    command.Add("x");
    command.Add("-y");
    command.AddQuoted("-o", zel::ToUtf8(in_strExtractFolder));
    if (password) {
      std::string secret = zel::ToUtf8(*password);
      // The engine reads the password as one line.
      ZEL_CHECK(secret.find_first_of("\r\n") == std::string::npos, zel::ZELERROR_PARAMETER);
      command.input = secret + "\n";
      command.ShowOnly("-p\"********\"");
    }
    command.Add("--");
    command.AddQuoted("", archive);
    ZEL_TRACE_MSG("CZELDataArchiver::Extract", "Extract Commandline[%s]", command.display.c_str());

    std::vector<std::string> names;
    int nErrCode = ListEntries(engine, archive, command.input, &names);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    for (const auto& name : names) {
      if (zel::ArchiveEntryLeavesFolder(name)) {
        ZEL_TRACE_MSG("CZELDataArchiver::Extract", "Refused archive entry[%s]", name.c_str());
        throw zel::ZelError{zel::ZELERROR_PARAMETER};
      }
    }
    nErrCode = ExecuteCommandLine(command);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
