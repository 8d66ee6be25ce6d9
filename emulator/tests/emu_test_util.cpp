/*
 * Builds byte streams for the emulator's tests: a print job, bare or in packets, and a firmware
 * update document. Small helpers append to a growing buffer, with numbers low byte first. Both
 * builders finish the inner content before wrapping it, since packet headers, lengths and the
 * checksum depend on the finished bytes.
 */
#include "emulator/tests/emu_test_util.h"

#include <cstring>

namespace emu_test {

namespace {

void Add(Bytes* b, std::initializer_list<int> v) {
  for (int x : v) b->push_back(static_cast<std::uint8_t>(x));
}

void Add(Bytes* b, const std::string& s) { b->insert(b->end(), s.begin(), s.end()); }

void AddWord(Bytes* b, std::uint32_t v) { Add(b, {static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF)}); }

// The length word counts the parameters only, not the name: "SN" with 0, 1, 2 gives the name, 03
// 00, then the three bytes.
void Remote(Bytes* b, const std::string& name, const Bytes& params) {
  Add(b, name);
  AddWord(b, static_cast<std::uint32_t>(params.size()));
  b->insert(b->end(), params.begin(), params.end());
}

// The length 8 covers the last zero byte and the seven characters of REMOTE1.
void EnterRemote(Bytes* b) {
  Add(b, {0x1B, '(', 'R', 0x08, 0x00, 0x00});
  Add(b, "REMOTE1");
}

}  // namespace

// A bin of 0 leaves the "LB" command out.
Bytes PrintJob(int pages, const std::string& name, bool packets, std::uint8_t bin) {
  Bytes b;
  Add(&b, {0x1B, '@'});
  EnterRemote(&b);
  Bytes js = {0, 0, 0};
  js.insert(js.end(), name.begin(), name.end());
  js.push_back(0);
  Remote(&b, "JS", js);
  Remote(&b, "SN", {0, 1, 2});
  if (bin != 0) Remote(&b, "LB", {0, 0x0D, bin, 0});
  Add(&b, {0x1B, 0, 0, 0});
  Add(&b, {0x1B, '@', 0x1B, '(', 'G', 1, 0, 1});
  Add(&b, {0x1B, '(', 'U', 1, 0, 10});
  Add(&b, {0x1B, 'U', 1});
  for (int p = 1; p <= pages; ++p) {
    std::string text = "Page " + std::to_string(p);
    Add(&b, {0x1B, '(', 'b'});
    // One more than the text, for the byte 1 before it: "Page 1" gives 7.
    AddWord(&b, static_cast<std::uint32_t>(text.size() + 1));
    b.push_back(1);
    Add(&b, text);
    Add(&b, {0x1B, '(', 'v', 4, 0, 16, 0, 0, 0});
    // A raw block: 2 rows of 4 bytes.
    Add(&b, {0x1B, 'i', 1, 0, 2, 4, 0, 2, 0});
    // The bytes depend on the page number, so pages can be told apart.
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(p + i));
    Add(&b, {0x0D});
    // A coded block: 3 rows of 6 bytes, one with a byte 0x0C inside.
    Add(&b, {0x1B, 'i', 2, 1, 2, 6, 0, 3, 0});
    // A count byte above 0x80 repeats the next byte 257 minus count times: 257 - 0xFB = 6.
    Add(&b, {0xFB, 0x0C});                    // 6 x 0C
    Add(&b, {0x05, 1, 2, 3, 4, 5, 6});        // literal of 6
    // 0x01 announces 1 + 1 literal bytes and 0xFD repeats 257 - 253 = 4 times, which fills the row
    // of 6.
    Add(&b, {0x01, 0xAA, 0xBB, 0xFD, 0x00});  // 2 literal, 4 repeated
    // A long-form block: nozzle group 1, 4 bytes.
    Add(&b, {0x1B, 'i', 3, 4, 2, 2, 0, 2, 0, 1, 4, 0, 0, 0, 0x0C, 0x0C, 0x1B, 0x0C});
    // This 0x0C stands outside any block and ends the page; those inside blocks are data, so a
    // reader has to count block lengths.
    Add(&b, {0x0D, 0x0A, 0x0C});
  }
  Add(&b, {0x1B, '@'});
  EnterRemote(&b);
  Remote(&b, "JE", {0});
  Add(&b, {0x1B, 0, 0, 0, 0x1B, '@'});
  if (!packets) return b;
  // Packet mode: marker 9, units of at most 100 bytes, marker 2.
  Bytes out;
  Add(&out, {0, 0, 9, 0});
  for (std::size_t at = 0; at < b.size(); at += 100) {
    std::size_t n = std::min<std::size_t>(100, b.size() - at);
    // The top bit marks the last unit: 250 bytes go out as 100, 100 and 50, with headers 0x0064,
    // 0x0064 and 0x8032.
    std::uint32_t h = static_cast<std::uint32_t>(n) | (at + n == b.size() ? 0x8000u : 0u);
    AddWord(&out, h);
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  Add(&out, {0, 0, 2, 0});
  return out;
}

Bytes UpdateDocument(std::uint32_t address, const Bytes& data, bool good_guard) {
  Bytes b;
  Add(&b, {0x1B, 0x7C, 0x01, 0x05, 0x00});
  if (good_guard)
    Add(&b, {0x55, 0x50, 0x44, 0x01, 0x00});
  else
    Add(&b, {0, 0, 0, 0, 0});
  std::string board = "R43KX7209";
  // Pads the name with zeros to a fixed 16 bytes.
  board.resize(16, '\0');
  Add(&b, board);
  Add(&b, "K00910");
  Add(&b, std::string(10, '?'));
  b.push_back(0x10);
  Bytes body;
  Add(&body, {0x03, 0, 0, 0, 'a', 'b', 'c'});  // an install program of 3 bytes
  body.push_back(1);
  Bytes size = Le(static_cast<std::uint32_t>(data.size()), 4);
  body.insert(body.end(), size.begin(), size.end());
  body.push_back(1);
  Bytes addr = Le(address, 4);
  body.insert(body.end(), addr.begin(), addr.end());
  body.insert(body.end(), data.begin(), data.end());
  // The checksum adds up the body's bytes only, not the header before it.
  std::uint32_t sum = 0;
  for (std::uint8_t x : body) sum += x;
  // The length includes the 4 checksum bytes: 2 data bytes make a body of 19 and a length of 23.
  Bytes length = Le(static_cast<std::uint32_t>(body.size() + 4), 4);
  b.insert(b.end(), length.begin(), length.end());
  b.insert(b.end(), body.begin(), body.end());
  Bytes s = Le(sum, 4);
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

}  // namespace emu_test
