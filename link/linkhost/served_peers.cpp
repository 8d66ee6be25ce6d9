/*
 * Decides whether an IPv4 address is served by comparing it with a list of network and mask pairs,
 * all in host byte order. The constructor fills the list with the loopback net and the subnets of
 * this computer's interfaces; Load replaces it with the configured entries, or with that default
 * again. Parse and UseDefault build a new list first and put it in place under the lock, so
 * Serves, which may run on another thread, meets no half-built list.
 */
#include "link/linkhost/served_peers.h"

#include <arpa/inet.h>

#include <string>

#include "common/trace.h"
#include "platform/net_interfaces.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kLoopbackNet = 0x7F000000;
constexpr std::uint32_t kLoopbackMask = 0xFF000000;

// For 24 bits, 0xFFFFFFFF >> 24 is 0xFF and its complement 0xFFFFFF00. The ends are handled apart
// because shifting a 32-bit value by 32 is undefined.
std::uint32_t MaskOf(int bits) { return bits <= 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits); }

}  // namespace

CZELComServedPeers::CZELComServedPeers() { UseDefault(); }

void CZELComServedPeers::Load(const std::filesystem::path& config) {
  const auto text = config.empty() ? std::nullopt : zel::ProfileGet(config, u"Network", u"OperatorPCs");
  if (text)
    Parse(*text);
  else
    UseDefault();
}

void CZELComServedPeers::Parse(std::u16string_view text) {
  std::vector<Range> ranges;
  const std::string all = zel::ToUtf8(std::u16string(text));
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find_first_of(",; \t", at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    if (entry.empty()) continue;
    const std::size_t slash = entry.find('/');
    const std::string address = entry.substr(0, slash);
    int bits = 32;
    bool ok = true;
    if (slash != std::string::npos) {
      const std::string digits = entry.substr(slash + 1);
      ok = !digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos;
      // At most two digits get this far, so stoi cannot throw.
      if (ok) bits = std::stoi(digits);
      ok = ok && bits <= 32;
    }
    in_addr parsed{};
    ok = ok && ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
    if (!ok) {
      ZEL_TRACE_MSG("CZELComServedPeers::Parse", "OperatorPCs entry \"%s\" is no address or prefix", entry.c_str());
      continue;
    }
    const std::uint32_t mask = MaskOf(bits);
    ranges.push_back({ntohl(parsed.s_addr) & mask, mask});
  }
  std::lock_guard lk(lock_);
  // The entries replace the default whole: loopback stays served only if one of them covers it.
  ranges_ = std::move(ranges);
}

void CZELComServedPeers::UseDefault() {
  std::vector<Range> ranges{{kLoopbackNet, kLoopbackMask}};
  for (const zel::Ipv4Address& row : zel::Ipv4AddressTable()) {
    const std::uint32_t address = ntohl(row.address);
    // An interface without a mask contributes its own address alone.
    const std::uint32_t mask = row.mask ? ntohl(row.mask) : 0xFFFFFFFFu;
    ranges.push_back({address & mask, mask});
  }
  std::lock_guard lk(lock_);
  ranges_ = std::move(ranges);
}

bool CZELComServedPeers::Serves(std::uint32_t address) const {
  std::lock_guard lk(lock_);
  for (const Range& r : ranges_)
    if ((address & r.mask) == r.network) return true;
  return false;
}
