// A shell link descriptor from any bytes: a read never fails on a text
// without NUL, and what was read writes and reads back the same.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 70000) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zel::ShellLink link;
  const bool ok = zel::ParseShellLink(bytes, &link);
  FUZZ_CHECK(ok == (size <= 64 * 1024 && bytes.find('\0') == std::string::npos));
  if (!ok) return 0;
  const auto file = zel::fuzz::Root() / "link.lnk";
  // A value keeps a CR that does not end its line; the writer refuses it.
  if (!zel::WriteShellLink(file, link)) return 0;
  zel::ShellLink back;
  FUZZ_CHECK(zel::ReadShellLink(file, &back));
  FUZZ_CHECK(back.target == link.target && back.arguments == link.arguments &&
             back.description == link.description && back.icon == link.icon &&
             back.icon_index == link.icon_index && back.url == link.url);
  return 0;
}
