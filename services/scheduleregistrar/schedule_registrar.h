#pragma once
// ScheduleRegistrar: adds or removes one daily task (every day at 04:00, as
// root, high priority, no time limit) of the service manager's stand-in.
//   [/a add_taskname /c command [/p parameters]] [/r remove_taskname]
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct ScheduleArguments {
  std::optional<std::string> add;
  std::optional<std::string> command;
  std::optional<std::string> parameters;
  std::optional<std::string> remove;
};

// Switches compare exactly; a switch's value is the argument after it, or
// its own text when it is the last; the first occurrence counts.
ScheduleArguments ParseScheduleArguments(const std::vector<std::string>& args);

// The usage text for the program file (name and extension).
std::string ScheduleUsage(const std::string& program_file);

// The run: messages to out, the usage to err. 0 or 1.
int RunScheduleRegistrar(const std::string& program_file, const std::vector<std::string>& args, std::FILE* out,
                         std::FILE* err);
