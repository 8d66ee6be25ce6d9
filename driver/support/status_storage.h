#pragma once
// The printer status moved into the settings' stored values, and the small
// stored-value, text and registry wrappers the driver entry points use.
// Results 1 or 0 unless told.
#include <cstdint>

class CData;
class CStatusReader;

// Writes 156 to 159, 162, 263, 259 and 281 from the reader as the model's
// feature words call for; always 1.
int StoreStatusInSettings(CStatusReader* status, CData* settings);
// Whether the status tells the ink levels.
bool IsInkInfoAvailable(CStatusReader* status, CData* settings);
// Stored value 281 back to two bytes of 0 unless it holds a valid mark.
void ResetStoredValue281(CData* settings);
// Used when no status could be read.
void ApplyStatusFallback(CData* settings);

// Stored values by number; a kind other than 1 or 2 writes both views (4),
// and reads the default view (0).
int SetStoredValue(CData* settings, const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                   std::uint32_t type, const void* data, std::uint32_t size, int kind);
int GetStoredValue(CData* settings, const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                   std::uint32_t* type, void* data, std::uint32_t* size, int kind);

// Drops characters from the end (a surrogate pair as one) until the text
// is at most max_length units long. 0.
int TrimStringToLength(char16_t* text, std::uint32_t capacity, std::uint32_t max_length);

// The status agent's key of an agent value id in both registry views.
int CreateAgentKeyBothViews(CData* settings, const char16_t* key_part, std::uint32_t id);
int WriteAgentValue(CData* settings, const char16_t* key_part, std::uint32_t id, std::uint32_t type,
                    const void* data, std::uint32_t size);
int RemoveAgentValue(CData* settings, const char16_t* key_part, std::uint32_t id);
// A key of the local machine deleted in both views, each only while it has
// no subkeys and no values.
int DeleteEmptyMachineKey(CData* settings, const char16_t* path);
