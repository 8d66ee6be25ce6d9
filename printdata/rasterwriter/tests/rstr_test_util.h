#pragma once
// RasterWriter loaded as the caller loads it (by ordinal from the built
// library), with a service table of plain memory, an in-memory writer and
// the print set-up read from its plain resource files.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "printdata/rasterwriter/raster_writer.h"

namespace rstr_test {

using Bytes = std::vector<std::uint8_t>;

struct Api {
  RSTR_StartJob_t StartJob = nullptr;
  RSTR_EndJob_t EndJob = nullptr;
  RSTR_StartPage_t StartPage = nullptr;
  RSTR_EndPage_t EndPage = nullptr;
  RSTR_DrawData_t DrawData = nullptr;
  RSTR_GetMemorySize_t GetMemorySize = nullptr;
  RSTR_AbortJob_t AbortJob = nullptr;
  RSTR_GetValue_t GetValue = nullptr;
  RSTR_ChangeSpecification_t ChangeSpecification = nullptr;
  RSTR_ConvertColorCode_t ConvertColorCode = nullptr;
  RSTR_SetRastergraphicsData_t SetRastergraphicsData = nullptr;
};

// The library, bound once per process.
const Api& Library();
zel::ModuleHandle LibraryHandle();

// The caller side of one job: its output, its resources, its memory count.
class Caller {
 public:
  Caller();
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  const RstrServices& Services() const { return services_; }
  RstrServices& MutableServices() { return services_; }
  Bytes& Output() { return output_; }
  // Replaces a resource's bytes for this caller.
  void Override(std::uint32_t id, Bytes bytes) { overrides_[id] = std::move(bytes); }
  Bytes Resource(std::uint32_t id) const;
  // The n-th write from now on fails (0 = none).
  void FailWrite(int n) { fail_write_ = n; }
  long LiveBlocks() const { return live_blocks_; }
  int Loaded() const { return loaded_; }
  int Released() const { return released_; }

 private:
  static std::int32_t Write(void* context, const void* data, std::int32_t length, std::int32_t flag);
  static const void* Load(void* context, std::uint32_t id, std::uint32_t* size);
  static void Release(void* context, const void* data);
  static void* Allocate(std::size_t size);
  static int Free(void* block);

  RstrServices services_{};
  Bytes output_;
  std::map<std::uint32_t, Bytes> overrides_;
  int fail_write_ = 0;
  int loaded_ = 0;
  int released_ = 0;
  static long live_blocks_;
};

// A synthetic page: colours planes of lines x bytes, with the dots given.
struct Page {
  std::int32_t bytes_per_line = 0;
  std::int32_t lines = 0;  // page lines, margins included
  int colours = 6;
  std::vector<Bytes> planes;  // per colour, lines * bytes_per_line
  std::uint8_t At(int colour, std::int32_t line, std::int32_t byte) const {
    return planes[static_cast<std::size_t>(colour)]
                 [static_cast<std::size_t>(line) * static_cast<std::size_t>(bytes_per_line) + static_cast<std::size_t>(byte)];
  }
};

enum class Fill { kFull, kRandom, kSparse, kBlank };
Page MakePage(std::int32_t bytes_per_line, std::int32_t lines, int colours, Fill fill, unsigned seed,
              int bits_per_dot = 2);

struct RunResult {
  int start_job = -1, start_page = -1, draw = 0, end_page = -1;
  std::int16_t geometry[2] = {0, 0};
};

// Prints the pages in one job of that mode and kind; bands of band_lines (1
// or 2) lines from line first_line on.
RunResult PrintJob(Caller& caller, int mode, int job_kind, const std::vector<Page>& pages, std::int32_t start = 0,
                   int band_lines = 2, std::uint32_t flags = 0);

}  // namespace rstr_test
