#pragma once
#include "driver/settings/devmode_fields.h"

// A byte of a named setting after its settings record: the offsets below
// are those of the 1208-byte record; a shorter record moves them up.
#define UCF_AFTER_RECORD(offset) ((offset) - (1208 - kDevModeSize))
// The operations of the user custom settings in interface order, one row
// per operation:
//   F(access, name, table, byte offset, field type / length / characters)
// Table Setting: the named settings (2256 bytes, 2064 in the queue's build); Paper: the 192-byte user
// papers. Access: G get, S set, T test (field & mask != 0) of a field;
// TG, TS get and set a text of that many characters; BG, BS, BE get, set
// and compare a block of that length (the caller's size must equal it);
// X an operation of its own. Every field, text and block operation checks
// the load, the index against its table's in-use count and the pointer.
#define UCF_INTERFACE(F) \
  F(X, Save, Setting, 0, 0) \
  F(X, EnsureLoaded, Setting, 0, 0) \
  F(T, TestSettingFlags428, Setting, 428, std::uint32_t) \
  F(T, TestSettingFlags432, Setting, 432, std::uint32_t) \
  F(T, TestSettingWord368, Setting, 368, std::uint16_t) \
  F(T, TestSettingWord370, Setting, 370, std::uint16_t) \
  F(T, TestSettingFlags436, Setting, 436, std::uint32_t) \
  F(T, TestPaperUnit, Paper, 4, std::int16_t) \
  F(T, TestPaperSources, Paper, 16, std::uint32_t) \
  F(T, TestPaperValue20, Paper, 20, std::uint32_t) \
  F(T, TestPaperValue24, Paper, 24, std::uint32_t) \
  F(X, GetSettingCount, Setting, 0, 0) \
  F(X, GetPaperCount, Paper, 0, 0) \
  F(G, GetPaperId, Paper, 0, std::int16_t) \
  F(G, GetPaperUnit, Paper, 4, std::int16_t) \
  F(BG, GetPaperSize, Paper, 8, 8) \
  F(G, GetPaperSources, Paper, 16, std::uint32_t) \
  F(G, GetPaperOrientation, Paper, 6, std::uint16_t) \
  F(G, GetPaperIndex, Paper, 56, std::int16_t) \
  F(G, GetPaperStatus, Paper, 58, std::int16_t) \
  F(G, GetPaperFlags, Paper, 60, std::uint32_t) \
  F(TG, GetPaperName, Paper, 64, 64) \
  F(BG, GetPaperRecord, Paper, 0, 192) \
  F(G, GetPaperValue20, Paper, 20, std::uint32_t) \
  F(TG, GetSettingName, Setting, UCF_AFTER_RECORD(1208), 256) \
  F(G, GetSettingWord334, Setting, 334, std::int16_t) \
  F(G, GetSettingWord340, Setting, 340, std::int16_t) \
  F(BG, GetSettingDevmode, Setting, 0, kDevModeSize) \
  F(BE, EqualsSettingDevmode, Setting, 0, kDevModeSize) \
  F(G, GetSettingWord344, Setting, 344, std::uint16_t) \
  F(G, GetPaperWord32, Paper, 32, std::int16_t) \
  F(G, GetPaperValue24, Paper, 24, std::uint32_t) \
  F(G, GetSettingValue336, Setting, 336, std::uint32_t) \
  F(G, GetPaperWord34, Paper, 34, std::int16_t) \
  F(G, GetPaperWord36, Paper, 36, std::int16_t) \
  F(G, GetPaperWord38, Paper, 38, std::int16_t) \
  F(G, GetPaperWord40, Paper, 40, std::int16_t) \
  F(G, GetPaperWord44, Paper, 44, std::int16_t) \
  F(G, GetPaperWord28, Paper, 28, std::int16_t) \
  F(G, GetPaperWord30, Paper, 30, std::int16_t) \
  F(G, GetPaperByte46, Paper, 46, std::uint8_t) \
  F(BS, SetSettingDevmode, Setting, 0, kDevModeSize) \
  F(TS, SetSettingName, Setting, UCF_AFTER_RECORD(1208), 256) \
  F(S, SetSettingStatus, Setting, 452, std::int16_t) \
  F(X, SetSettingCount, Setting, 0, 0) \
  F(S, SetPaperSources, Paper, 16, std::uint32_t) \
  F(BS, SetPaperSize, Paper, 8, 8) \
  F(S, SetPaperUnit, Paper, 4, std::int16_t) \
  F(S, SetPaperIndex, Paper, 56, std::int16_t) \
  F(X, SetPaperCount, Paper, 0, 0) \
  F(S, SetPaperOrientation, Paper, 6, std::uint16_t) \
  F(BS, SetPaperRecord, Paper, 0, 192) \
  F(S, SetPaperStatus, Paper, 58, std::int16_t) \
  F(S, SetPaperFlags, Paper, 60, std::uint32_t) \
  F(TS, SetPaperName, Paper, 64, 64) \
  F(S, SetPaperId, Paper, 0, std::int16_t) \
  F(S, SetPaperValue20, Paper, 20, std::uint32_t) \
  F(S, SetPaperValue24, Paper, 24, std::uint32_t) \
  F(S, SetPaperWord28, Paper, 28, std::int16_t) \
  F(S, SetPaperWord30, Paper, 30, std::int16_t) \
  F(S, SetPaperWord32, Paper, 32, std::int16_t) \
  F(S, SetPaperWord34, Paper, 34, std::int16_t) \
  F(S, SetPaperWord36, Paper, 36, std::int16_t) \
  F(S, SetPaperWord38, Paper, 38, std::int16_t) \
  F(S, SetPaperWord40, Paper, 40, std::int16_t) \
  F(S, SetPaperWord44, Paper, 44, std::int16_t) \
  F(G, GetPaperWord2, Paper, 2, std::int16_t) \
  F(G, GetSettingValue424, Setting, 424, std::uint32_t) \
  F(T, TestSettingValue424, Setting, 424, std::uint32_t) \
  F(S, SetSettingValue424, Setting, 424, std::uint32_t) \
  F(G, GetSettingWord384, Setting, 384, std::int16_t) \
  F(G, GetSettingWord386, Setting, 386, std::int16_t) \
  F(G, GetSettingWord388, Setting, 388, std::int16_t) \
  F(G, GetSettingWord390, Setting, 390, std::int16_t) \
  F(G, GetSettingWord392, Setting, 392, std::int16_t) \
  F(G, GetSettingWord394, Setting, 394, std::int16_t) \
  F(G, GetSettingWord396, Setting, 396, std::int16_t) \
  F(TG, GetSettingText544, Setting, 544, 16) \
  F(TS, SetSettingText544, Setting, 544, 16) \
  F(TG, GetSettingText576, Setting, 576, 16) \
  F(TS, SetSettingText576, Setting, 576, 16) \
  F(TG, GetSettingText608, Setting, 608, 16) \
  F(TS, SetSettingText608, Setting, 608, 16) \
  F(TG, GetSettingText640, Setting, 640, 16) \
  F(TS, SetSettingText640, Setting, 640, 16) \
  F(TG, GetSettingText672, Setting, 672, 16) \
  F(TS, SetSettingText672, Setting, 672, 16) \
  F(TG, GetSettingText704, Setting, 704, 16) \
  F(TS, SetSettingText704, Setting, 704, 16) \
  F(G, GetSettingValue736, Setting, 736, std::uint32_t) \
  F(S, SetSettingValue736, Setting, 736, std::uint32_t) \
  F(G, GetSettingValue740, Setting, 740, std::uint32_t) \
  F(S, SetSettingValue740, Setting, 740, std::uint32_t) \
  F(G, GetSettingValue744, Setting, 744, std::uint32_t) \
  F(S, SetSettingValue744, Setting, 744, std::uint32_t) \
  F(T, TestSettingValue748, Setting, 748, std::uint32_t) \
  F(G, GetSettingValue752, Setting, 752, std::uint32_t) \
  F(S, SetSettingValue752, Setting, 752, std::uint32_t) \
  F(X, RemovePaperAt, Paper, 0, 0) \
  F(X, Reload, Setting, 0, 0) \
  F(X, RemovePaperById, Paper, 0, 0)

// Further field operations of the same protocol, outside the interface.
#define UCF_MORE_FIELDS(F) \
  F(G, GetRecordValue88, Setting, 88, std::int16_t) \
  F(G, GetRecordWord346, Setting, 346, std::uint16_t) \
  F(G, GetRecordValue778, Setting, 778, std::uint16_t) \
  F(G, GetRecordValue888, Setting, 888, std::uint32_t) \
  F(G, GetRecordValue2248, Setting, UCF_AFTER_RECORD(2248), std::uint32_t) \
  F(G, GetRecordWord2252, Setting, UCF_AFTER_RECORD(2252), std::uint16_t) \
  F(TG, GetRecordComment, Setting, UCF_AFTER_RECORD(1720), 256) \
  F(BG, GetRecordSaveTime, Setting, UCF_AFTER_RECORD(2232), 16)
