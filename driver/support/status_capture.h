#pragma once
// The printer's status read through the status library and kept as the
// settings' stored values; the caller's ink record (112 bytes) and
// summary record (20 bytes) are filled on the way.
#include <cstdint>

class CData;
class CStatusReader;

// 1 when the status was read and stored, else 0.
int CaptureStatus(CData* settings, void* ink_record112, void* summary20);
// The same with the caller's status reader (read only when it holds no
// reply yet); result receives the status flag word the model feature
// flags give, with 0x8 when the ink information is available.
int CaptureStatusWith(void* context, CData* settings, void* ink_record112, void* summary20, CStatusReader* status,
                      std::uint32_t* result);
