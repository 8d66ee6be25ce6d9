#pragma once
// Page composition: a page's records played into the job's current output,
// whole or band by band, with its clip, watermark and decorations; the
// page's object list; summary accessors.
#include <cstdint>
#include <memory>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

int ComposePage(JobConContext& job, SpoolPage& page);
int BeginPageClip(JobConContext& job, SpoolPage& page);
int FinishPage(JobConContext& job, SpoolPage& page);
bool RecordInBand(const JobConContext& job, const SpoolPage& page, const std::int32_t band[4],
                  const std::int32_t record[4]);
void SetPageAreaClip(JobConContext& job, SpoolPage& page, int phase);

// Builds the page's object list once (records made and prepared in stream
// order); 1, or 0 (error bit 3 for a record that fails).
int BuildObjectList(JobConContext& job, SpoolPage& page);

bool IsMonochromePage(JobConContext& job, SpoolPage& page);
std::uint32_t GetPagePictureCount(JobConContext& job, SpoolPage& page);
std::uint32_t GetPageWeight(JobConContext& job, SpoolPage& page, std::uint32_t* weight);
std::uint64_t GetPageDataSize(JobConContext& job, SpoolPage& page);
std::unique_ptr<SpoolPage> AllocatePage(JobConContext& job);

// After an output is selected: the job object table, the device's output
// object cache and its largest cached object size.
void PrepareOutput(JobConContext& job, OutputDevice& device);

}  // namespace zel::jc
