/*
 * Appends a snapshot of this computer's TCP connections to a log file named after the local day.
 * WriteNetworkLog reads the two kernel tables as text, FormatTcpTable turns their lines into rows,
 * and Endpoint, HexValue and StateName decode the single fields. The whole text is built in memory
 * before the file is opened. A line that does not decode is dropped without stopping the rest, and
 * an exception ends as an error code.
 */
#include "station/network_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kDataLog = 4;

const char* StateName(unsigned state) {
  // The index is the kernel's state number, so the order of the names must not change: field "01"
  // gives ESTABLISHED and "0A", which is 10, gives LISTENING. State 0 prints as empty text, and 12
  // or more as UNKNOWN.
  static const char* const kNames[] = {"",          "ESTABLISHED", "SYN_SENT",   "SYN_RECV", "FIN_WAIT1", "FIN_WAIT2",
                                       "TIME_WAIT", "CLOSE",       "CLOSE_WAIT", "LAST_ACK", "LISTENING", "CLOSING"};
  return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "UNKNOWN";
}

bool HexValue(std::string_view text, unsigned long long* out) {
  // Sixteen hexadecimal digits fill 64 bits exactly, so the sum below cannot overflow. On failure
  // *out is left as it was.
  if (text.empty() || text.size() > 16) return false;
  unsigned long long v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  *out = v;
  return true;
}

// "0100007F:81B0" (the address as the kernel stores it, in hexadecimal
// words of host order) to "127.0.0.1:33200"; "[..]:port" for IPv6.
bool Endpoint(std::string_view field, bool v6, std::string* out) {
  const auto colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view address = field.substr(0, colon);
  unsigned long long port = 0;
  if (!HexValue(field.substr(colon + 1), &port) || port > 0xFFFF) return false;
  // Eight hexadecimal digits make one 32-bit word: an IPv4 address has one word, an IPv6 address
  // four. Testing the length here keeps the loop within bytes[16].
  if (address.size() != (v6 ? 32u : 8u)) return false;
  unsigned char bytes[16];
  // The lowest byte of each word comes first: 0100007F yields 7F, 00, 00, 01 and so 127.0.0.1.
  for (std::size_t word = 0; word < address.size() / 8; ++word) {
    unsigned long long w = 0;
    if (!HexValue(address.substr(word * 8, 8), &w)) return false;
    // Each word holds four bytes of the address in memory order.
    for (int b = 0; b < 4; ++b) bytes[word * 4 + b] = static_cast<unsigned char>((w >> (8 * b)) & 0xFF);
  }
  char text[64];
  if (!v6) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%llu", bytes[0], bytes[1], bytes[2], bytes[3], port);
  } else {
    std::string hex;
    for (int i = 0; i < 16; i += 2) {
      char group[8];
      // Every group is printed and runs of zeros are not shortened, so the IPv6 loopback address
      // reads 0:0:0:0:0:0:0:1.
      std::snprintf(group, sizeof group, "%s%x", i ? ":" : "", (bytes[i] << 8) | bytes[i + 1]);
      hex += group;
    }
    std::snprintf(text, sizeof text, "[%s]:%llu", hex.c_str(), port);
  }
  *out = text;
  return true;
}

std::string LocalTimeLine(const std::tm& t) {
  char line[64];
  // The tm structure counts years from 1900 and months from 0.
  std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return line;
}

std::string ReadProc(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened leaves the text empty, and FormatTcpTable then returns no rows
  // for it.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string FormatTcpTable(std::string_view proc_text, bool v6) {
  std::string out;
  std::size_t at = proc_text.find('\n');  // the heading line
  // at stands on the newline before the next line. Text without a newline has at most a heading
  // and gives an empty result.
  while (at != std::string_view::npos && at < proc_text.size()) {
    const std::size_t start = at + 1;
    at = proc_text.find('\n', start);
    const std::string_view line =
        proc_text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    // Only the first four columns matter: the entry number, the local endpoint, the remote
    // endpoint and the state.
    std::string_view fields[4];
    std::size_t count = 0, pos = 0;
    while (count < 4 && pos < line.size()) {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      const std::size_t end = line.find(' ', pos);
      if (pos >= line.size()) break;
      fields[count++] = line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      pos = end == std::string_view::npos ? line.size() : end;
    }
    // The empty piece after the final newline ends up here too.
    if (count < 4) continue;
    std::string local, remote;
    unsigned long long state = 0;
    if (!Endpoint(fields[1], v6, &local) || !Endpoint(fields[2], v6, &remote) || !HexValue(fields[3], &state) ||
        state > 0xFF)
      continue;
    char row[256];
    std::snprintf(row, sizeof row, "  %-5s  %-46s  %-46s  %s\n", v6 ? "TCPv6" : "TCP", local.c_str(), remote.c_str(),
                  StateName(static_cast<unsigned>(state)));
    out += row;
  }
  return out;
}

int WriteNetworkLog() {
  try {
    char16_t folder[kZELPathChars] = {};
    if (ZELUtilGetAppDataPath(kDataLog, folder) != ZELERROR_NO_ERROR) return ZELERROR_READ_FILE;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "ZEL-NET_%04d%02d%02d.nlog", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    const auto path = PathFromU16(U16Field(folder, kZELPathChars)) / name;
    // File name and time line use the same broken-down time, so they agree even when midnight
    // passes during the work.
    std::string text = LocalTimeLine(local);
    text +=
        "\nActive Connections\n\n  Proto  Local Address                                   "
        "Foreign Address                                 State\n";
    text += FormatTcpTable(ReadProc("/proc/net/tcp"), false);
    text += FormatTcpTable(ReadProc("/proc/net/tcp6"), true);
    // Append mode keeps the earlier snapshots of the same day.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return ZELERROR_SYSTEM;
    out << text;
    return out ? ZELERROR_NO_ERROR : ZELERROR_SYSTEM;
  } catch (...) {
    ZEL_TRACE_MSG("WriteNetworkLog", "Fatal Error");
    return ZELERROR_UNKNOWN;
  }
}
