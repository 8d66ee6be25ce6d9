#include "services/scheduleregistrar/schedule_registrar.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/command_line.h"
#include "platform/service_control.h"

namespace {

constexpr const char* kUsageSwitches = "[/a add_taskname /c command [/p parameters]] [/r remove_taskname]\n";
constexpr std::uint32_t kInvalidArgument = 0x80070057u;

std::uint32_t ResultOf(int error) {
  switch (error) {
    case 0: return 0;
    case EACCES:
    case EPERM: return 0x80070005u;
    case ENOENT: return 0x80070002u;
    case EINVAL: return kInvalidArgument;
    default: return 0x80004005u;
  }
}

bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

int Add(const ScheduleArguments& a, std::FILE* out) {
  const std::string& name = *a.add;
  const std::string command = a.command.value_or("");
  if (name.empty() || HasControl(name) || zel::TimerTaskUnitName(name, ".service").size() > 255) {
    std::fprintf(out, "Failed calling NewWorkItem, error = 0x%x\n", kInvalidArgument);
    return 1;
  }
  // The task runs a program by its full path.
  if (command.empty() || HasControl(command) || !std::filesystem::path(command).is_absolute()) {
    std::fprintf(out, "Failed calling ITask::SetApplicationNamem, error = 0x%x\n", kInvalidArgument);
    return 1;
  }
  std::vector<std::string> argv{command};
  if (a.parameters) {
    if (HasControl(*a.parameters)) {
      std::fprintf(out, "Failed calling ITask::SetParameters, error = 0x%x\n", kInvalidArgument);
      return 1;
    }
    // Split as a command line: a program placeholder first, then dropped.
    std::vector<std::string> words = zel::SplitCommandLine("x " + *a.parameters);
    if (!words.empty()) words.erase(words.begin());
    argv.insert(argv.end(), words.begin(), words.end());
  }
  // Checked before anything changes: a refused task leaves the one of that name.
  if (zel::TimerTaskExists(name)) {
    const int rc = zel::DeleteTimerTask(name);
    if (rc != 0) {
      std::fprintf(out, "Failed calling ITaskScheduler::Delete, error = 0x%x\n", ResultOf(rc));
      return 1;
    }
  }
  const int rc = zel::CreateTimerTask({name, argv});
  if (rc != 0) {
    std::fprintf(out, "Failed calling IPersistFile::Save, error = 0x%x\n", ResultOf(rc));
    return 1;
  }
  std::fprintf(out, "\n Success! Task successfully registered. ");
  return 0;
}

int Remove(const std::string& name, std::FILE* out) {
  if (!zel::TimerTaskExists(name)) {
    std::fprintf(out, "\n Task not found.");
    return 0;
  }
  const int rc = zel::DeleteTimerTask(name);
  if (rc != 0) {
    std::fprintf(out, "Failed calling ITaskScheduler::Delete, error = 0x%x\n", ResultOf(rc));
    return 1;
  }
  return 0;
}

}  // namespace

ScheduleArguments ParseScheduleArguments(const std::vector<std::string>& args) {
  ScheduleArguments a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string>* slot = nullptr;
    if (args[i] == "/a") slot = &a.add;
    else if (args[i] == "/c") slot = &a.command;
    else if (args[i] == "/p") slot = &a.parameters;
    else if (args[i] == "/r") slot = &a.remove;
    if (!slot || *slot) continue;
    *slot = i + 1 < args.size() ? args[i + 1] : args[i];
  }
  return a;
}

std::string ScheduleUsage(const std::string& program_file) {
  const std::filesystem::path p(program_file);
  return "usage: " + p.stem().string() + p.extension().string() + " " + kUsageSwitches + "\n";
}

int RunScheduleRegistrar(const std::string& program_file, const std::vector<std::string>& args, std::FILE* out,
                         std::FILE* err) {
  const ScheduleArguments a = ParseScheduleArguments(args);
  int rc = 1;
  if (a.remove) {
    rc = Remove(*a.remove, out);
  } else if (a.add) {
    rc = Add(a, out);
  } else {
    std::fputs(ScheduleUsage(program_file).c_str(), err);
  }
  std::fflush(out);
  return rc;
}
