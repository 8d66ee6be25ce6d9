#pragma once
// PhotoTune: the gray balance of 24-bit pixels (a shift per component, a
// common density and a three-point gradation curve per component) and the
// 26-byte gray data block at the head of a printer's colour information file.
//
// Parameter blocks, as ZELPTN_Init takes them and ZELPTN_GetParameter fills
// them (every value a signed 32-bit integer):
//   balance    3 values  (12 bytes): shift of components 1, 2, 3
//   density    1 value   (4 bytes); 50 and above is refused
//   gradation 18 values  (72 bytes): for component c (0, 1, 2) the six values
//              at index 6c: input levels x1, x2, x3, then output levels
//              y1, y2, y3 of the control points P1, P2, P3.
// ZELPTN_GetParameter writes all 18 gradation values, 72 bytes: the caller's
// third block must be at least ZELPTN_GRADATION_COUNT * 4 bytes long.
//
// A handle is used by one thread at a time. Nothing here writes traces.
#include <cstdint>

#define ZELPTN_API __attribute__((visibility("default")))

enum : std::int32_t {
  ZELPTN_SUCCESS = 0,
  ZELPTN_ERROR_NO_PARAMETER = -1000,         // no block given to ZELPTN_Init
  ZELPTN_ERROR_BALANCE = -1100,              // balance refused
  ZELPTN_ERROR_DENSITY = -1200,              // density refused (50 or more)
  ZELPTN_ERROR_GRADATION = -1400,            // gradation refused
  ZELPTN_ERROR_PARAMETER_NOTFOUND = -1900,   // file missing or holds no gray data
  ZELPTN_ERROR_READ = -2400,                 // file unreadable or too short
  ZELPTN_ERROR_UPDATE = -2600,               // file missing, too short or unwritable
};

inline constexpr std::int32_t ZELPTN_BALANCE_COUNT = 3;
inline constexpr std::int32_t ZELPTN_GRADATION_COUNT = 18;
inline constexpr std::int32_t ZELPTN_GRAY_DATA_SIZE = 26;

// The colour corrector made by ZELPTN_Init.
typedef void* ZELPTN_HANDLE;

extern "C" {

// Builds a corrector from the blocks given (any may be null, not all three).
// 0 with *handle set; -1000 when all three blocks or handle are null;
// -1100 / -1200 / -1400 when the balance / density / gradation is refused
// (*handle is then null).
ZELPTN_API std::int32_t ZELPTN_Init(const std::int32_t* balance, const std::int32_t* density,
                                    const std::int32_t* gradation, ZELPTN_HANDLE* handle);

// Corrects count pixels of 3 bytes each from source into destination, which
// may be the same buffer. Always 0; does nothing when a pointer is null.
ZELPTN_API std::int32_t ZELPTN_DoEnhance(ZELPTN_HANDLE handle, std::int32_t count,
                                         const std::uint8_t* source, std::uint8_t* destination);

// Destroys the corrector; null is accepted. Always 0.
ZELPTN_API std::int32_t ZELPTN_Exit(ZELPTN_HANDLE handle);

// Overwrites the first 26 bytes of the file at path with the gray data block
// of the corrector's values and the paper kind; further bytes stay. 0, also
// when handle or path is null (nothing written); -2600 when the file is
// missing, shorter than 26 bytes or cannot be written.
ZELPTN_API std::int32_t ZELPTN_ColorBaseUpdate(ZELPTN_HANDLE handle, char paper_kind,
                                               const char16_t* path);

// Reads the gray data block of the file at path. 0 with the three blocks
// filled; -1900 with the outputs untouched when the file does not open;
// -1900 with balance 0, density 0 and every point at 64, 128, 191 when the
// file does not start with "G"; -2400 (outputs untouched) when reading fails
// or a block starting with "G" is shorter than 26 bytes. A null output is
// skipped.
ZELPTN_API std::int32_t ZELPTN_GetParameter(std::int32_t* balance, std::int32_t* density,
                                            std::int32_t* gradation, const char16_t* path);

// Byte 1 of the file at path as a signed value. 0; -2400 (output untouched)
// when the file is missing, unreadable or shorter than 2 bytes.
ZELPTN_API std::int32_t ZELPTN_GetPaperKind(std::int32_t* paper_kind, const char16_t* path);

// Stores 26, the size of the gray data block. Always 0.
ZELPTN_API std::int32_t ZELPTN_GetGrayDataSize(std::int32_t* size);

// Types for callers that bind the functions at run time.
typedef std::int32_t (*PFN_ZELPTN_Init)(const std::int32_t*, const std::int32_t*,
                                        const std::int32_t*, ZELPTN_HANDLE*);
typedef std::int32_t (*PFN_ZELPTN_DoEnhance)(ZELPTN_HANDLE, std::int32_t, const std::uint8_t*,
                                             std::uint8_t*);
typedef std::int32_t (*PFN_ZELPTN_Exit)(ZELPTN_HANDLE);
typedef std::int32_t (*PFN_ZELPTN_ColorBaseUpdate)(ZELPTN_HANDLE, char, const char16_t*);
typedef std::int32_t (*PFN_ZELPTN_GetParameter)(std::int32_t*, std::int32_t*, std::int32_t*,
                                                const char16_t*);
typedef std::int32_t (*PFN_ZELPTN_GetPaperKind)(std::int32_t*, const char16_t*);
typedef std::int32_t (*PFN_ZELPTN_GetGrayDataSize)(std::int32_t*);

}  // extern "C"
