#pragma once
// Helpers shared by the preview's files.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/text.h"
#include "spoolrenderer/imagecorrection/ec_types.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"

namespace zel::jc::preview {

// Tiles of the job's poster division (1 without poster).
std::uint32_t PosterTiles(const JobConContext& job);
void ExchangeSheetSize(JobConContext& job);
inline std::u16string ToU16(const std::string& s) { return ToUtf16(s); }
// A listed page file: its name in the folder of the first page file.
inline std::filesystem::path PagePath(const SharedState& s, const std::u16string& name) {
  return s.folder / ToUtf8(name);
}
// The correction engine's settings from the job's correction fields, and
// whether correction applies to a preview render (the engine decides).
ECSettings PreviewCorrectionParams(const JobConContext& job);
bool PreviewCorrectionApplies(const JobConContext& job);
// The job's correction level asks for the strong pass too.
bool StrongCorrection(const JobConContext& job);
// The sheet heap of a render: (MiB of the cells' data + 1), lowered while
// free memory is short.
std::unique_ptr<JobHeap> MakeSheetHeap(std::uint64_t data_bytes);
// Reads or writes bytes of a page file's settings block; false on failure.
bool ReadHead(const std::filesystem::path& file, std::size_t offset, void* out, std::size_t size);
bool WriteHead(const std::filesystem::path& file, std::size_t offset, const void* data, std::size_t size);

}  // namespace zel::jc::preview
