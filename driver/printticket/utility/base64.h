#pragma once
// Standard base64 (A-Z, a-z, 0-9, + and /, = padding, no line breaks) for
// the settings-record snapshot of a print ticket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/support/hresult.h"

// The text of the bytes, padded to whole groups of four.
std::u16string EncodeBase64(const std::uint8_t* data, std::size_t size);

// At most n * 3 / 4 bytes of an n-character text: the first "=" ends the
// data, any other character outside the alphabet fails (E_FAIL), decoding
// stops when that many bytes are there. E_FAIL for a text too short to
// hold a byte; E_OUTOFMEMORY when the bytes cannot be held.
zel::drv::HResult DecodeBase64(const std::u16string& text, std::vector<std::uint8_t>* out);
