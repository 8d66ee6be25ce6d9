/*
 * Plays the caller's part for the raster writer library, so tests can run whole print jobs and
 * inspect what came out. The library's functions are bound once per process, while each Caller
 * supplies callbacks that find their object again through a context pointer. PrintJob then drives
 * start job, start page, bands, end page and end job in that order, with output collected in the
 * Caller. Failures in the job come back as status codes; a library or function that can't be bound
 * throws.
 */
#include "printdata/rasterwriter/tests/rstr_test_util.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace rstr_test {

// Shared by all Callers, because the allocate and free callbacks receive no context. Compare it
// with a count taken beforehand, not with zero, if another Caller may hold blocks.
long Caller::live_blocks_ = 0;

namespace {

template <typename F>
F Bind(zel::ModuleHandle h, unsigned ordinal) {
  auto f = zel::GetModuleFunction<F>(h, ordinal);
  // Throwing here keeps a null function pointer out of the table, where it would only show when
  // called.
  if (!f) throw std::runtime_error("ordinal missing: " + std::to_string(ordinal));
  return f;
}

// Serves as both the copy and the move service, so it uses memmove, which allows overlapping
// ranges.
void Copy(void* d, const void* s, std::size_t n) { std::memmove(d, s, n); }
void FillBytes(void* d, int v, std::size_t n) { std::memset(d, v, n); }
void* Resize(void* b, std::size_t n) { return std::realloc(b, n); }
// Counts zero bytes from the front, and Trailing from the back: 00 00 05 00 gives 2 and 1. An
// all-zero buffer gives count from both; a count of 0 gives 0.
std::int32_t Leading(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i < count && p[i] == 0) ++i;
  return i;
}
std::int32_t Trailing(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i < count && p[count - 1 - i] == 0) ++i;
  return i;
}

}  // namespace

zel::ModuleHandle LibraryHandle() {
  static zel::ModuleHandle handle = zel::LoadModule(zel::test::LibDir() / "libRasterWriter.so");
  return handle;
}

const Api& Library() {
  // If the lambda throws, the static stays uninitialised and the next call runs it again. The
  // module handle is a static of its own, so a null handle is kept and not loaded anew.
  static const Api api = [] {
    zel::ModuleHandle h = LibraryHandle();
    if (!h) throw std::runtime_error("libRasterWriter.so: " + zel::LastModuleError());
    Api a;
    a.StartJob = Bind<RSTR_StartJob_t>(h, 501);
    a.EndJob = Bind<RSTR_EndJob_t>(h, 502);
    a.StartPage = Bind<RSTR_StartPage_t>(h, 503);
    a.EndPage = Bind<RSTR_EndPage_t>(h, 504);
    a.DrawData = Bind<RSTR_DrawData_t>(h, 505);
    a.GetMemorySize = Bind<RSTR_GetMemorySize_t>(h, 506);
    a.AbortJob = Bind<RSTR_AbortJob_t>(h, 507);
    a.GetValue = Bind<RSTR_GetValue_t>(h, 508);
    a.ChangeSpecification = Bind<RSTR_ChangeSpecification_t>(h, 509);
    a.ConvertColorCode = Bind<RSTR_ConvertColorCode_t>(h, 510);
    a.SetRastergraphicsData = Bind<RSTR_SetRastergraphicsData_t>(h, 511);
    return a;
  }();
  return api;
}

Caller::Caller() {
  services_.allocate = &Allocate;
  services_.resize = &Resize;
  services_.free = &Free;
  services_.copy = &Copy;
  services_.move = &Copy;
  services_.fill = &FillBytes;
  services_.leadingBlank = &Leading;
  services_.trailingBlank = &Trailing;
  services_.write = &Write;
  // The table holds this object's address, so the Caller must outlive any job started with its
  // services.
  services_.writeContext = this;
  services_.loadResource = &Load;
  services_.resourceContext = this;
  services_.releaseResource = &Release;
}

Caller::~Caller() = default;

void* Caller::Allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p) ++live_blocks_;
  return p;
}

int Caller::Free(void* block) {
  if (block) --live_blocks_;
  std::free(block);
  return 0;
}

std::int32_t Caller::Write(void* context, const void* data, std::int32_t length, std::int32_t) {
  auto* self = static_cast<Caller*>(context);
  // Counts down to the failing write: after FailWrite(3) two writes succeed, the third returns 0
  // and stores nothing, and later ones succeed again.
  if (self->fail_write_ > 0 && --self->fail_write_ == 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(data);
  self->output_.insert(self->output_.end(), p, p + length);
  return 1;
}

Bytes Caller::Resource(std::uint32_t id) const {
  auto it = overrides_.find(id);
  // An override wins even when empty, which makes Load report the resource as absent.
  if (it != overrides_.end()) return it->second;
  std::ifstream in(zel::test::BuildDir() / RSTR_SETUP_DIR / ("4000_" + std::to_string(id) + ".bin"), std::ios::binary);
  if (!in) return {};
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const void* Caller::Load(void* context, std::uint32_t id, std::uint32_t* size) {
  auto* self = static_cast<Caller*>(context);
  Bytes bytes = self->Resource(id);
  if (bytes.empty()) return nullptr;
  // The library gets its own copy, to be handed back through Release. It bypasses Allocate, so it
  // shows in the loaded and released counts and not in the live blocks.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(copy, bytes.data(), bytes.size());
  *size = static_cast<std::uint32_t>(bytes.size());
  ++self->loaded_;
  return copy;
}

void Caller::Release(void* context, const void* data) {
  ++static_cast<Caller*>(context)->released_;
  std::free(const_cast<void*>(data));
}

Page MakePage(std::int32_t bytes_per_line, std::int32_t lines, int colours, Fill fill, unsigned seed,
              int bits_per_dot) {
  Page page;
  page.bytes_per_line = bytes_per_line;
  page.lines = lines;
  page.colours = colours;
  // One generator runs through all planes, so random planes differ from each other while the same
  // seed and arguments repeat the page.
  std::mt19937 rng(seed);
  const std::size_t size = static_cast<std::size_t>(bytes_per_line) * static_cast<std::size_t>(lines);
  for (int c = 0; c < colours; ++c) {
    Bytes plane(size, 0);
    for (std::size_t i = 0; i < size; ++i) {
      switch (fill) {
        case Fill::kFull: {
          // Every dot set, values varying.
          std::uint8_t v = 0;
          // Builds the byte dot by dot from the top bits. With 2 bits, each dot is 1 to 3: dots 1,
          // 3, 2, 1 give 0x79. With 1 bit the byte is 0xFF.
          for (int d = 0; d < 8 / bits_per_dot; ++d)
            v = static_cast<std::uint8_t>(v << bits_per_dot | (bits_per_dot == 2 ? 1 + rng() % 3 : 1));
          plane[i] = v;
          break;
        }
        case Fill::kRandom: plane[i] = static_cast<std::uint8_t>(rng()); break;
        case Fill::kSparse: plane[i] = rng() % 50 == 0 ? static_cast<std::uint8_t>(rng()) : 0; break;
        case Fill::kBlank: break;
      }
    }
    page.planes.push_back(std::move(plane));
  }
  return page;
}

RunResult PrintJob(Caller& caller, int mode, int job_kind, const std::vector<Page>& pages, std::int32_t start,
                   int band_lines, std::uint32_t flags) {
  const Api& api = Library();
  RunResult r;
  // The list must not be empty. The first page sets the format for the whole job, so the others
  // should share its size and colours.
  const Page& first = pages.front();
  RstrJobMode jm{mode, job_kind};
  RstrPageFormat pf{first.bytes_per_line, first.lines, first.colours};
  std::int8_t adjust[20] = {};
  RstrJobOptions jo{0, adjust, flags};
  RstrJob job = nullptr;
  r.start_job = api.StartJob(&job, &jm, &pf, &jo, r.geometry, &caller.Services());
  // No job to end yet; the later statuses keep their initial values.
  if (r.start_job != 0) return r;
  std::uint8_t numbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (const Page& page : pages) {
    r.start_page = api.StartPage(job, start, numbers);
    if (r.start_page != 0) break;
    // Planes of one line side by side, as the caller's two-line buffer.
    const auto stride = page.bytes_per_line;
    // Two line buffers, so band_lines may be only 1 or 2. Colour c starts at c * stride: with a
    // stride of 100, colour 2 begins at byte 200.
    std::vector<Bytes> buffers(2, Bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(page.colours)));
    for (std::int32_t line = 0; line < page.lines && r.draw == 0; line += band_lines) {
      // The last band may be short: 5 lines in bands of 2 go out as 2, 2 and 1.
      const int count = std::min<std::int32_t>(band_lines, page.lines - line);
      const std::uint8_t* rows[2] = {};
      for (int i = 0; i < count; ++i) {
        for (int c = 0; c < page.colours; ++c)
          std::memcpy(buffers[static_cast<std::size_t>(i)].data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(stride),
                      page.planes[static_cast<std::size_t>(c)].data() +
                          static_cast<std::size_t>(line + i) * static_cast<std::size_t>(stride),
                      static_cast<std::size_t>(stride));
        rows[i] = buffers[static_cast<std::size_t>(i)].data();
      }
      RstrBand band{rows, stride, count, line};
      r.draw = api.DrawData(job, &band);
    }
    // Called even after a failed band, so a started page is closed before the job ends. The form
    // feed below follows only a page without errors.
    r.end_page = api.EndPage(job);
    if (r.draw != 0 || r.end_page != 0) break;
    caller.Output().push_back(0x0C);  // the page end of the job stream
  }
  api.EndJob(job);
  return r;
}

}  // namespace rstr_test
