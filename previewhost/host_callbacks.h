#pragma once
// The preview host's functions that the preview window calls on the
// preview thread: output pages mapped to the job's documents, the job
// controller's preview functions with the right handle, the document
// blocks, the watermark file, the window's answer into the control block.
#include <cstdint>

#include "driver/support/preview_module_abi.h"

namespace previewhost {

class CNVIPRGApp;
class CNVPreviewMemory;

// The table handed to the window's start, over the running host.
const zel::drv::PreviewHostCallbacks* HostCallbacks();

// The document index of an output page (from 1), -1 when none.
std::int32_t PageToDocument(CNVPreviewMemory* memory, std::uint32_t page);

// Page data with the margins between joined pages taken away: along the
// width for layout codes 1, 3, 4 and 6 (the word at 172), else along the
// height; the first page keeps its leading margin, the last its trailing
// one, the others lose both.
void JoinPageMargins(std::uint8_t* page_data, std::uint32_t page, bool last);
// Right and bottom margins turned into the right and bottom edges.
void MarginsToEdges(std::uint8_t* page_data);

// The watermark record the job controller takes, from the window's record.
void BuildJcpWatermark(const std::uint8_t* window_record, std::uint8_t* jcp_record);
inline constexpr std::size_t kJcpWatermarkSize = 546;

}  // namespace previewhost
