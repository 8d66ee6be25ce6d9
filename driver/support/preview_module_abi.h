#pragma once
// The preview user-interface module (outside the suite; the driver data
// file names it): the two bitmap-making functions that the watermark list
// calls, and the preview window's functions with the preview host's
// callbacks and the job's shared-memory layout, all bound by name.
#include <cstddef>
#include <cstdint>

namespace zel::drv {

inline constexpr std::size_t kWatermarkInfoBlock = 1564;

// Parses a watermark creation text ("text,frame,angle,") into the cleared
// information block.
using PreParseWBFCreateInfoFn = std::int32_t (*)(const char16_t* text, void* block);
// Writes the watermark bitmap file of the information block; the resource
// module is the driver's user-interface text module.
using PreCreateTextWBFFn = std::int32_t (*)(void* resource_module, const void* block, const char16_t* path);

inline constexpr const char* kPreParseWBFCreateInfo = "PreParseWBFCreateInfo";
inline constexpr const char* kPreCreateTextWBF = "PreCreateTextWBF";

}  // namespace zel::drv

namespace zel::drv {

// The preview host's functions that the preview window calls (on the
// preview thread): a pointer-sized first member the host leaves unset, then
// eighteen functions, each with a pointer-sized first argument (a handle
// list for 4, 14, 15 and 18, null meaning the host's own; else ignored).
struct PreviewHostCallbacks {
  void* reserved;
  void (*answer)(void*, std::int32_t answer);
  std::int32_t (*get_paths)(void*, char16_t* four_paths);
  std::int32_t (*get_first_document)(void*, void* document_block);
  std::int32_t (*get_page_data)(void* list, std::uint32_t page, void* page_data, void* extra);
  std::int32_t (*set_page_print)(void*, std::uint32_t page, std::int32_t value);
  std::int32_t (*get_object_count)(void*, std::uint32_t page);
  std::int32_t (*get_object_list)(void*, std::uint32_t page, std::int32_t* result, void* list);
  std::int32_t (*get_page_layout)(void*, std::uint32_t page, std::intptr_t, std::intptr_t, std::int32_t* layout);
  std::int32_t (*cancel_and_release)(void*, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
  std::int32_t (*get_watermark)(void*, void* record);
  std::int32_t (*set_watermark)(void*, const void* record);
  std::int32_t (*render_rect)(void*, std::uint32_t page, std::int32_t b, void* target, const std::int32_t* rect,
                              std::int32_t scale);
  std::int32_t (*duplicate_list)(void*, void** list);
  std::int32_t (*free_list)(void* list);
  void (*cancel_render)(void* list);
  std::int32_t (*render_progress)(void*, std::uint32_t* pair);
  std::int32_t (*get_document_of_page)(void*, std::uint32_t page, void* document_block);
  std::int32_t (*render_rect_ex)(void* list, std::uint32_t page, std::int32_t b, void* target,
                                 const std::int32_t* rect, std::int32_t scale, std::int32_t e);
};

// The preview window's module, bound by name on the preview thread.
using GetDLLVersionFn = std::uint32_t (*)();
// (0, callbacks, flag, the fourteen paths, the stamp path): the window, or
// null when none could be made.
using InitPreviewFn = void* (*)(std::intptr_t, const PreviewHostCallbacks* callbacks, std::int32_t flag,
                                const char16_t* paths, const char16_t* stamp);
// Runs the preview; returns once it has ended.
using StartPreviewFn = void (*)();

inline constexpr const char* kGetDLLVersion = "GetDLLVersion";
inline constexpr const char* kInitPreview = "InitPreview";
inline constexpr const char* kStartPreview = "StartPreview";

// Messages to the preview window.
inline constexpr std::uint32_t kPreviewPageReady = 0x400 + 10;  // posted: page count, or -1 -1 at the end
inline constexpr std::uint32_t kPreviewClose = 0x400 + 21;      // sent: the producer has finished

// The preview's shared memory of one job, made by the job's producer.
// Control block "<base>", 60 bytes.
inline constexpr std::size_t kControlBlockSize = 60;
inline constexpr std::size_t kControlDocuments = 8;   // u32 document blocks published
inline constexpr std::size_t kControlRequest = 12;    // i32 written by the host: 1, 2, -1
inline constexpr std::size_t kControlStatus = 16;     // i32 the producer's state; 2, 3 finished
inline constexpr std::size_t kControlPages = 20;      // u32 page blocks published
inline constexpr std::size_t kControlComplete = 24;   // u32 not 0 once every page is published
// Page block "<base>_PD<n>": size, new-document flag, the page file's path.
inline constexpr std::size_t kPageBlockMax = 528;
inline constexpr std::size_t kPageBlockNewDocument = 4;
inline constexpr std::size_t kPageBlockPath = 8;
inline constexpr std::size_t kPageBlockPathChars = 260;
// Document block "<base>_DD<n>": size, a count, the grouping value, flags.
inline constexpr std::size_t kDocumentBlockSize = 3168;
inline constexpr std::size_t kDocumentBlockCount = 8;
inline constexpr std::size_t kDocumentBlockGrouping = 16;
inline constexpr std::size_t kDocumentBlockFlags = 3160;
// The window's watermark record (the watermark file's record).
inline constexpr std::size_t kWatermarkRecord = 1496;
inline constexpr std::size_t kPageDataSize = 176;
inline constexpr std::size_t kPageDataExtra = 64;
inline constexpr std::size_t kPathBlockChars = 260;
inline constexpr std::size_t kPathBlockCount = 14;

}  // namespace zel::drv
