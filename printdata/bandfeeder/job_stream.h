#pragma once
// The printer job stream around the raster data: job start with its
// settings and remote-mode block, page start, page end and job end.
#include <cstdint>
#include <string>

#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/output_writer.h"
#include "printdata/bandfeeder/print_parameters.h"

namespace zel::bandfeeder {

class JobStream {
 public:
  JobStream(OutputWriter& out, const JobParameters& params, const PRTSTRUCT3& job)
      : out_(out), p_(params), job_(job) {}

  // Each throws BandFailure{-15} when the output callback refuses a block.
  void JobStart();
  void PageStart();
  void PageInfo(const ML_PAGEINFOSTRUCT* info);
  void PageEnd(bool abort, std::int32_t pages, std::int64_t lines, bool pending);
  void JobEnd();

  // The commands, for tests.
  std::string RemoteBlock() const;

 private:
  void Put(const std::string& bytes);
  void Mark(std::uint16_t code);
  std::string ContinuousFeed() const;

  OutputWriter& out_;
  const JobParameters& p_;
  const PRTSTRUCT3& job_;
};

}  // namespace zel::bandfeeder
