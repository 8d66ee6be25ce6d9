/*
 * Splits a command line into arguments much as Windows C programs do. The program name is taken
 * first, up to its closing quote or a blank; the rest is read with a quoted state and a count of
 * backslashes. Empty or blank input gives an empty list.
 */
#include "platform/command_line.h"

namespace zel {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  if (i >= line.size()) return args;

  // The program name: no backslash processing.
  std::string prog;
  if (line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') prog.push_back(line[i++]);
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !Blank(line[i])) prog.push_back(line[i++]);
  }
  args.push_back(prog);

  for (;;) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !Blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t n = 0;
        while (i < line.size() && line[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          // Backslashes are special only before a quote. Three and a quote give one backslash and
          // a literal quote; two give one backslash, and the quote then opens or closes quoting.
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg.push_back('"');  // "" inside quotes is one quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(line[i++]);
      }
    }
    // Also reached for "" alone, which yields an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace zel
