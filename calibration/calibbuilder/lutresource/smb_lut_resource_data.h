// Front end of the dot LUT parsers: recognises a dot LUT resource, picks the
// engine of its version and runs it.
#pragma once

#include <cstdint>
#include <memory>

#include "calibration/calibbuilder/lutresource/smb_lut_parser_engine.h"
#include "calibration/calibbuilder/lutresource/smb_lut_resource.h"

// 7 for absent bytes or flag; 6 when length < 8; else 0 with *flag 1 when
// bytes 4 to 7 are the dot LUT signature, 0 otherwise.
int IsSmbLutResource(const std::uint8_t* bytes, std::uint32_t length, int* flag);

// Parses a dot LUT resource of version 3, 4 or 5 (the bytes already
// expanded). The engine made replaces the one in *engine and stays there;
// on success *result (which must be empty) owns the new resource. 0; 6 for
// not a dot LUT resource or a malformed one; 7 for absent arguments; 2 when
// memory runs out; 1 on any other failure.
int ParseSmbLutResource(const std::uint8_t* bytes, std::uint32_t length,
                        std::unique_ptr<SmbLutResourceParserEngine>* engine,
                        std::unique_ptr<SmbLutResource>* result);
