// A variant block from a peer (the print server's maintenance requests): the
// block is taken only when its header describes no more than arrived, gives
// back the same bytes, and the maintenance record inside unpacks and packs
// again to the same header and information.
#include <cstring>
#include <memory>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "fuzz/fuzz_support.h"

namespace {

// One MiB, which also keeps the cast of the size to int in range.
constexpr std::size_t kMaxInput = 1 << 20;

// Takes a variant that SetFromBlock has accepted. A request that doesn't parse ends the check
// without a failure.
void Maintenance(const CZELVariant& request) {
  CZELMaintenanceParser parser;
  ZELMaintenanceHeader header{};
  CZELVariant info;
  if (parser.ParseMaintenanceInfo(&request, &header, &info) != 0) return;
  // Widened before multiplying, so that a large size times a large count can't overflow int.
  const long long have = static_cast<long long>(request.GetDataSize()) * request.GetDataCount();
  const long long info_bytes = static_cast<long long>(info.GetDataSize()) * info.GetDataCount();
  FUZZ_CHECK(info_bytes + static_cast<long long>(sizeof header) <= have);

  std::uint32_t request_tag = 0, payload = 0;
  // Only a record with result 0 whose info tag leads back to the request's own tag is rebuilt, as
  // the comparisons below expect result 0 and the same info tag.
  if (header.result != 0 || !CZELMaintenanceParser::RequestOfInfoTag(header.info_tag, request_tag, payload) ||
      request_tag != request.GetTag())
    return;
  CZELVariant rebuilt;
  FUZZ_CHECK(parser.BuildRequestInfo(header.printer_number, header.maintenance_id, header.result, &info, &rebuilt) ==
             0);
  ZELMaintenanceHeader header2{};
  CZELVariant info2;
  FUZZ_CHECK(parser.ParseMaintenanceInfo(&rebuilt, &header2, &info2) == 0);
  FUZZ_CHECK(header2.maintenance_id == header.maintenance_id && header2.printer_number == header.printer_number &&
             header2.info_tag == header.info_tag && header2.result == 0);
  FUZZ_CHECK(info2.GetTag() == info.GetTag() && info2.GetDataSize() == info.GetDataSize() &&
             info2.GetDataCount() == info.GetDataCount());
  // memcmp needs valid pointers even for a length of 0, so empty information is not compared.
  if (info_bytes > 0) FUZZ_CHECK(std::memcmp(info2.GetData(), info.GetData(), static_cast<std::size_t>(info_bytes)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  CZELVariant v;
  const int rc = v.SetFromBlock(static_cast<int>(size), data);
  if (rc != 0) {
    // A refusal must carry one of these two codes; another one counts as a failure.
    FUZZ_CHECK(rc == -1004 || rc == -1003);
    return 0;
  }
  const int block = v.GetBlockSize();
  // The block may be shorter than the input: bytes after it are allowed and ignored.
  FUZZ_CHECK(block >= 12 && static_cast<std::size_t>(block) <= size);
  const void* bytes = v.GetBlock();
  FUZZ_CHECK(bytes != nullptr);
  FUZZ_CHECK(std::memcmp(bytes, data, static_cast<std::size_t>(block)) == 0);

  CZELVariant copy;
  // Here the length given is exactly the block's own, so it must load without spare bytes behind
  // it.
  FUZZ_CHECK(copy.SetFromBlock(block, bytes) == 0);
  FUZZ_CHECK(copy.GetBlockSize() == block && std::memcmp(copy.GetBlock(), data, static_cast<std::size_t>(block)) == 0);

  Maintenance(v);
  return 0;
}
