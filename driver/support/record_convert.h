#pragma once
// Settings records between callers and the settings object: the version
// and size conversion of one record into another, and the merge of an
// application's record into a settings object.
#include <cstddef>
#include <cstdint>
#include <vector>

class CData;

// Copies the public and private bytes both records hold into the target,
// which keeps its own header words; -1 when either is missing or their
// driver versions differ, else the bytes copied.
std::int32_t ConvertSettingsRecord(const void* source, void* target);

// The bytes a record's own size words (dmSize and dmDriverExtra) cover.
std::uint32_t HeldBytes(const void* record);

// A caller's record into a cleared record of capacity bytes: the part its
// size words cover, at least the 72 bytes up to and with them, at most
// capacity.
void CopyHeldPart(const void* record, std::uint8_t* out, std::size_t capacity);

// A stored record (of the spooler's files) as a full 1208-byte record: the
// bytes it holds, zero-padded, its size words cut to what it holds.
std::vector<std::uint8_t> HeldRecord(const std::vector<std::uint8_t>& bytes);

// Applies an application's record to the settings; 0 when it is refused.
int MergeApplicationRecord(CData* settings, const void* record);
