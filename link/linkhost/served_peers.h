#pragma once
// The operator PCs a control PC serves over the network: the addresses and
// prefixes that the server configuration's "OperatorPCs" key of section
// "Network" lists ("192.168.10.0/24, 10.1.2.3"), or, without the key, this
// computer and the subnets of its interfaces.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

class CZELComServedPeers {
 public:
  CZELComServedPeers();
  // Reads the key from the server configuration file; an empty path (not
  // resolved) or a missing key gives the default.
  void Load(const std::filesystem::path& config);
  // Entries separated by commas, semicolons or blanks; one that is not an
  // address or prefix is traced and skipped.
  void Parse(std::u16string_view text);
  void UseDefault();
  bool Serves(std::uint32_t address) const;

 private:
  struct Range {
    std::uint32_t network;
    std::uint32_t mask;
  };
  mutable std::mutex lock_;
  std::vector<Range> ranges_;
};
