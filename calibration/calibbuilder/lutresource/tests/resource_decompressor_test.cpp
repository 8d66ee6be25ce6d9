// The compressed resource container: hand-coded streams, the packing tool's
// containers and ScreenTables' bundle, expanded through this module and
// through DotScreen's unpacker.
#include "calibration/calibbuilder/lutresource/resource_decompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/vrd_resource.h"
#include "common/packedstream/tests/packed_container.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tables/table_unpacker.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/screentables/screen_tables.h"
#include "testsupport/temp_root.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using zel::packed::test::PutLe32;

// Bits of the starting code: symbols 0 to 119 take the 8-bit codes 0 to
// 119, the others the 9-bit codes 240 to 511.
std::string StartCode(unsigned symbol) {
  const bool short_code = symbol < 120;
  // The gap of 120 keeps the code prefix-free: the 8-bit codes 0 to 119 use up the first 240 of
  // the 512 nine-bit patterns, so the long codes begin at 240. Symbol 120 becomes 240 and symbol
  // 256 becomes 376, or 101111000.
  const unsigned code = short_code ? symbol : symbol + 120;
  std::string bits;
  // Bits go out most significant first with leading zeros kept, so symbol 5 gives 00000101.
  for (int i = short_code ? 7 : 8; i >= 0; --i) bits += ((code >> i) & 1) ? '1' : '0';
  return bits;
}

// A container of the given kind: N, then the bit text ("0"/"1", others
// ignored) zero-padded to whole bytes.
Bytes Container(std::uint32_t expanded, const std::string& bits, std::uint8_t variant = 0xB9) {
  return zel::packed::test::PackedContainer(expanded, {}, bits, variant);
}

// Symbol 274: distance class 1 (distance 1), length class 8 (128 plus 7
// bits): with "1111111" a copy of 257 bytes repeating the last one.
const std::string kRepeat257 = StartCode(274) + "1111111";

// The output length is taken from the size of out, so callers must size it to the length they
// expect beforehand.
int Expand(const Bytes& container, Bytes* out) {
  return ExpandResource(container.data(), static_cast<std::uint32_t>(container.size()), out->data(),
                        static_cast<std::uint32_t>(out->size()));
}

// Sends each literal 0 to 255 once, then one match that repeats the last byte, 255, another 257
// times, for 513 bytes in all.
TEST(ResourceContainer, StartingCodeGivesEightAndNineBitCodes) {
  std::string bits;
  Bytes expected;
  for (unsigned s = 0; s < 256; ++s) {
    bits += StartCode(s);
    expected.push_back(static_cast<std::uint8_t>(s));
  }
  bits += kRepeat257;
  expected.insert(expected.end(), 257, 255);
  const Bytes container = Container(static_cast<std::uint32_t>(expected.size()), bits);
  // 120 codes of 8 bits, 136 of 9 bits and the 16-bit match make 275 bytes, and the 16-byte header
  // brings that to 291. Expansion refuses a container that is not shorter than its output, so this
  // has to hold first.
  ASSERT_LT(container.size(), expected.size());
  Bytes out(expected.size());
  ASSERT_EQ(Expand(container, &out), 0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(StartCode(0), "00000000");
}

// A match as the very first symbol has no earlier output to copy from, and the decoder supplies
// zeros. The lengths add up to 3 + 1 + 257 = 261 bytes.
TEST(ResourceContainer, FirstMatchOfRepeatedDistanceAndLengthCopiesThreeZeros) {
  // Symbol 257 (both classes 0: distance 1 and length value 1 as they
  // start), the literal 'Z', then 257 more 'Z'.
  const std::string bits = StartCode(257) + StartCode('Z') + kRepeat257;
  Bytes expected(3, 0);
  expected.insert(expected.end(), 258, 'Z');
  // The 0xEE fill shows that the three zeros are written by the decoder and not left over in the
  // buffer.
  Bytes out(expected.size(), 0xEE);
  ASSERT_EQ(Expand(Container(static_cast<std::uint32_t>(expected.size()), bits), &out), 0);
  EXPECT_EQ(out, expected);
}

// Tells two failure codes apart: kRrBadArgument for null pointers, zero sizes and containers whose
// sizes do not fit, kRrExpandFailed for a stream that meets the stop symbol or an N that differs
// from the output length.
TEST(ResourceContainer, RefusedAndFailedContainers) {
  const Bytes good = Container(261, StartCode(257) + StartCode('Z') + kRepeat257);
  Bytes out(261);
  std::uint32_t size = 99;
  int kind = -1;
  struct Case {
    const char* what;
    Bytes container;
    std::uint32_t output;
    int code;
  };
  Bytes stream_past_end = good;
  // The word at offset 8 counts the bytes from offset 12 on. The good container has 21 bytes, so 9
  // reaches its end exactly and the 10 written here goes one byte too far.
  PutLe32(stream_past_end, 8, static_cast<std::uint32_t>(good.size() - 12 + 1));
  const Case cases[] = {
      {"stop symbol", Container(300, StartCode('A') + StartCode(256) + kRepeat257), 300, kRrExpandFailed},
      {"output one byte longer than N", good, 262, kRrExpandFailed},
      {"output one byte shorter than N", good, 260, kRrExpandFailed},
      {"16 bytes", Container(100, ""), 100, kRrBadArgument},
      {"not shorter than the output", good, static_cast<std::uint32_t>(good.size()), kRrBadArgument},
      {"stream reaching past the end", stream_past_end, 261, kRrBadArgument},
      {"announced N 0", Container(0, kRepeat257), 261, kRrExpandFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Guard bytes behind the output: the decoder never writes past it.
    Bytes buffer(c.output + 64, 0xA5);
    EXPECT_EQ(ExpandResource(c.container.data(), static_cast<std::uint32_t>(c.container.size()), buffer.data(),
                             c.output),
              c.code);
    EXPECT_TRUE(std::all_of(buffer.begin() + c.output, buffer.end(), [](std::uint8_t v) { return v == 0xA5; }));
  }
  EXPECT_EQ(ExpandResource(nullptr, 20, out.data(), 261), kRrBadArgument);
  EXPECT_EQ(ExpandResource(good.data(), 0, out.data(), 261), kRrBadArgument);
  EXPECT_EQ(ExpandResource(good.data(), static_cast<std::uint32_t>(good.size()), nullptr, 261), kRrBadArgument);
  EXPECT_EQ(ExpandResource(good.data(), static_cast<std::uint32_t>(good.size()), out.data(), 0), kRrBadArgument);

  // 16 bytes hold the header and no stream, so they are refused, while 17 are accepted. The
  // refused call sets the size to 0 instead of leaving the 99 from above.
  EXPECT_EQ(GetExpandedSize(good.data(), 16, &size), kRrBadArgument);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetExpandedSize(good.data(), 17, &size), 0);
  EXPECT_EQ(size, 261u);
  EXPECT_EQ(GetExpandedSize(nullptr, 40, &size), kRrBadArgument);

  // Eight bytes are refused and nine suffice. Byte 7 tells the kinds apart: 0xB9 is kind 1 and
  // 0xBA kind 2, while 0xBB makes the bytes a plain resource, which is an answer and not an error.
  EXPECT_EQ(DetectContainer(good.data(), 8, &kind), kRrBadArgument);
  EXPECT_EQ(DetectContainer(good.data(), 9, nullptr), kRrBadArgument);
  EXPECT_EQ(DetectContainer(good.data(), 9, &kind), 0);
  EXPECT_EQ(kind, kContainerKind1);
  Bytes other = good;
  other[7] = 0xBA;
  EXPECT_EQ(DetectContainer(other.data(), 9, &kind), 0);
  EXPECT_EQ(kind, kContainerKind2);
  other[7] = 0xBB;
  EXPECT_EQ(DetectContainer(other.data(), 9, &kind), 0);
  EXPECT_EQ(kind, kPlainResource);
  // Byte 7 goes back to 0xB9, so the changed byte 0 alone turns the container into a plain
  // resource.
  other[0] ^= 1;
  other[7] = 0xB9;
  EXPECT_EQ(DetectContainer(other.data(), 9, &kind), 0);
  EXPECT_EQ(kind, kPlainResource);
}

// Destroying a null state is reported as kNvhtNoState, not ignored. The data buffer starts empty
// with a null pointer and refuses an allocation of zero bytes.
TEST(ResourceContainer, DecoderStateAndBuffers) {
  RrDecoderState* state = nullptr;
  ASSERT_EQ(CreateDecoderState(&state), NVHT_NO_ERROR);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(DestroyDecoderState(state), NVHT_NO_ERROR);
  EXPECT_EQ(DestroyDecoderState(nullptr), kNvhtNoState);

  RrBinaryResourceData data;
  EXPECT_EQ(data.size(), 0u);
  EXPECT_EQ(data.ptr(), nullptr);
  EXPECT_EQ(data.Allocate(0), kRrBadArgument);
  ASSERT_EQ(data.Allocate(5), 0);
  EXPECT_EQ(data.size(), 5u);
  EXPECT_TRUE(std::all_of(data.ptr(), data.ptr() + 5, [](std::uint8_t v) { return v == 0; }));
  // A nonzero byte is stored first so that the check after the next Allocate can tell cleared
  // memory from kept contents.
  data.ptr()[0] = 9;
  ASSERT_EQ(data.Allocate(3), 0);  // the old buffer is freed, the new one cleared
  EXPECT_EQ(data.size(), 3u);
  EXPECT_EQ(data.ptr()[0], 0);
}

// Resources as the packing tool writes them.
Bytes Random(std::size_t n, unsigned seed) {
  // The standard fixes the sequence of mt19937, so a given seed yields the same bytes on each run.
  std::mt19937 rng(seed);
  Bytes b(n);
  // Runs and repeats so that matches of every class occur.
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned r = rng() % 16;
    // From index 41 on, 12 draws in 16 copy a byte from 1 to 40 places back, and the i > 40 test
    // keeps that index inside the buffer. Other draws give 0 to 3, except one in 16 that takes a
    // full byte value. The result packs smaller than it was, which expansion requires.
    b[i] = i > 40 && r < 12 ? b[i - 1 - rng() % 40] : static_cast<std::uint8_t>(rng() % (r < 15 ? 4 : 256));
  }
  return b;
}

// Puts bytes into the owning buffer that ExpandResourceData works on. EXPECT is used because
// gtest's ASSERT macros return without a value and so need a void function.
RrBinaryResourceData Held(const Bytes& bytes) {
  RrBinaryResourceData data;
  EXPECT_EQ(data.Allocate(static_cast<std::uint32_t>(bytes.size())), 0);
  std::copy(bytes.begin(), bytes.end(), data.ptr());
  return data;
}

Bytes Of(const RrBinaryResourceData& data) { return Bytes(data.ptr(), data.ptr() + data.size()); }

TEST(ResourceContainer, KindOneContainersOfThePackingTool) {
  for (std::size_t n : {300u, 1096u, 5000u, 70000u}) {
    SCOPED_TRACE(n);
    const Bytes plain = Random(n, static_cast<unsigned>(n));
    const Bytes packed = zel::dotscreen::PackTable(plain);
    ASSERT_LT(packed.size(), plain.size());
    RrBinaryResourceData data = Held(packed);
    // The held container is replaced by its contents, so the second call below finds a plain
    // resource and returns 0 without changing it.
    ASSERT_EQ(ExpandResourceData(data), 0);
    EXPECT_EQ(Of(data), plain);
    // A plain resource stays as it is.
    ASSERT_EQ(ExpandResourceData(data), 0);
    EXPECT_EQ(Of(data), plain);
  }
}

// A tagged resource with one 8-bit "clut" tag: 3 inputs, `out` outputs,
// `grid` points per axis, the table given in the order stored.
Bytes ClutResource(int out, int grid, const Bytes& table, std::uint8_t in = 3) {
  Bytes r(32, 0);
  // The text 555 at 14 to 16 selects the tag layout. The tag entry at 20 holds the name and, at
  // 24, the offset 32 of the tag's data.
  r[0] = 'N', r[1] = 'V', r[14] = '5', r[15] = '5', r[16] = '5';
  std::memcpy(r.data() + 20, "clut", 4);
  PutLe32(r, 24, 32);
  // The tag data repeats the name, then has the inputs at 36, the outputs at 37 and the grid
  // counts from 39. With 3 inputs, 3 outputs and 2 points per axis the table begins at 51, and its
  // 24 bytes end the resource at 75.
  const Bytes head = {'c', 'l', 'u', 't', in, static_cast<std::uint8_t>(out), 0};
  r.insert(r.end(), head.begin(), head.end());
  for (int a = 0; a < in; ++a) r.push_back(static_cast<std::uint8_t>(grid));
  for (int k = 0; k < out; ++k) r.push_back(0);  // node values after the outputs
  for (int a = 0; a < in * grid; ++a) r.push_back(0);
  r.insert(r.end(), table.begin(), table.end());
  return r;
}

// The planes are reordered in the caller's own buffer, and the bytes in front of the table must
// come out unchanged.
TEST(ResourceContainer, InterleavesPlanarColourTables) {
  // Planes c0..c7, m0..m7, y0..y7 become c0 m0 y0 c1 m1 y1 ...
  Bytes planar, interleaved(24);
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < 8; ++i) {
      // The value carries the channel in its high digit and the node in its low one. So m0 is 16,
      // at index 8 of the planar table and index 1 of the interleaved one; the eight nodes are 2 *
      // 2 * 2 grid points.
      planar.push_back(static_cast<std::uint8_t>(16 * ch + i));
      interleaved[3 * i + ch] = static_cast<std::uint8_t>(16 * ch + i);
    }
  }
  Bytes r = ClutResource(3, 2, planar);
  const Bytes head(r.begin(), r.end() - 24);
  ASSERT_EQ(InterleaveLutPlanes(r.data(), static_cast<std::uint32_t>(r.size())), 0);
  EXPECT_EQ(Bytes(r.begin(), r.end() - 24), head);
  EXPECT_EQ(Bytes(r.end() - 24, r.end()), interleaved);

  // The fixed layout: grid counts at 72 to 74, outputs at 75, table at 76 + grids.
  Bytes fixed(76 + 6, 0);
  fixed[0] = 'N', fixed[1] = 'V', fixed[14] = ' ', fixed[15] = '2';
  // Three axes of 2 points put 2 + 2 + 2 = 6 bytes after the outputs byte, so the table starts at
  // 82.
  fixed[72] = fixed[73] = fixed[74] = 2;
  fixed[75] = 3;
  fixed.insert(fixed.end(), planar.begin(), planar.end());
  ASSERT_EQ(InterleaveLutPlanes(fixed.data(), static_cast<std::uint32_t>(fixed.size())), 0);
  EXPECT_EQ(Bytes(fixed.end() - 24, fixed.end()), interleaved);

  // Byte 14 "2" with byte 15 "5" is the tag layout.
  r = ClutResource(3, 2, planar);
  r[14] = '2';
  ASSERT_EQ(InterleaveLutPlanes(r.data(), static_cast<std::uint32_t>(r.size())), 0);
  EXPECT_EQ(Bytes(r.end() - 24, r.end()), interleaved);
}

// Each case makes one change to a resource that otherwise fits. The bytes must be the same after
// the refusal, so InterleaveLutPlanes has to finish its checks before it moves anything.
TEST(ResourceContainer, RefusesColourTablesThatDoNotFit) {
  const Bytes table(24, 1);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"not NV", [](Bytes& r) { r[0] = 'X'; }},
      {"no clut tag", [](Bytes& r) { std::memcpy(r.data() + 20, "wlut", 4); }},
      {"tag offset past the end", [](Bytes& r) { PutLe32(r, 24, static_cast<std::uint32_t>(r.size())); }},
      {"tag offset not at a clut", [](Bytes& r) { PutLe32(r, 24, 28); }},
      {"two inputs", [](Bytes& r) { r[36] = 2; }},
      {"no outputs", [](Bytes& r) { r[37] = 0; }},
      {"grid larger than the table", [](Bytes& r) { r[41] = 3; }},
      {"table cut short", [](Bytes& r) { r.pop_back(); }},
      {"tag layout not 55", [](Bytes& r) { r[16] = '4'; }},
      {"fixed layout too short", [](Bytes& r) { r[14] = ' ', r[15] = '1'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This resource has 75 bytes, one fewer than the 76 that precede the grids in the fixed
    // layout. A third grid count of 3 asks for 2 * 2 * 3 * 3 = 36 table bytes where 24 are stored.
    Bytes r = ClutResource(3, 2, table);
    c.change(r);
    const Bytes before = r;
    EXPECT_EQ(InterleaveLutPlanes(r.data(), static_cast<std::uint32_t>(r.size())), kRrMalformed);
    EXPECT_EQ(r, before);
  }
  Bytes r = ClutResource(3, 2, table);
  EXPECT_EQ(InterleaveLutPlanes(nullptr, 10), kRrBadArgument);
  EXPECT_EQ(InterleaveLutPlanes(r.data(), 0), kRrBadArgument);
}

// A kind-2 container expands to planar tables, which ExpandResourceData then interleaves. The test
// packs an interleaved table with PackPlanarTable and expects the same bytes back.
TEST(ResourceContainer, KindTwoContainers) {
  Bytes interleaved;
  for (int i = 0; i < 3 * 125; ++i) interleaved.push_back(static_cast<std::uint8_t>(i * 7));
  Bytes resource = ClutResource(3, 5, interleaved);
  resource.resize(resource.size() + 600, 0);  // padding so the container is shorter
  const Bytes packed = zel::dotscreen::PackPlanarTable(resource);
  // Stops the test before packed[7] could index an empty vector.
  ASSERT_FALSE(packed.empty());
  ASSERT_EQ(packed[7], 0xBA);
  RrBinaryResourceData data = Held(packed);
  ASSERT_EQ(ExpandResourceData(data), 0);
  EXPECT_EQ(Of(data), resource);

  // Without a "clut" tag the load fails and the held bytes stay.
  Bytes no_clut(600, 3);
  no_clut[0] = 'N', no_clut[1] = 'V', no_clut[14] = '5', no_clut[15] = '5', no_clut[16] = '5';
  // PackTable writes a kind-1 container, so after the change of byte 7 the stream still expands
  // and the failure comes from the missing tag. The held bytes may be replaced only once both
  // steps have succeeded.
  Bytes kind2 = zel::dotscreen::PackTable(no_clut);
  kind2[7] = 0xBA;
  data = Held(kind2);
  EXPECT_EQ(ExpandResourceData(data), kRrMalformed);
  EXPECT_EQ(Of(data), kind2);

  // A damaged stream fails too and keeps the held bytes.
  Bytes damaged = packed;
  // The stream starts at byte 16, and 0xBC 0x00 begins with 101111000, the 9-bit code of symbol
  // 256.
  damaged[16] = 0xBC;  // the stop symbol first
  damaged[17] = 0x00;
  data = Held(damaged);
  EXPECT_EQ(ExpandResourceData(data), kRrExpandFailed);
  EXPECT_EQ(Of(data), damaged);
  Bytes zero_size = packed;
  // N lies at offset 12. Announcing 0 bytes is an expansion failure, while a buffer holding
  // nothing, as below, is a bad argument.
  PutLe32(zero_size, 12, 0);
  data = Held(zero_size);
  EXPECT_EQ(ExpandResourceData(data), kRrExpandFailed);
  RrBinaryResourceData empty;
  EXPECT_EQ(ExpandResourceData(empty), kRrBadArgument);
}

// ScreenTables' staged bundle: every type-2000 resource expands here to
// the bytes DotScreen's unpacker gives.
class StagedBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle_ = zel::ResourceBundle::Open(zel::test::LibDir() / "libScreenTables.so");
    ASSERT_TRUE(bundle_);
    int error = 0;
    // The work memory has to exist before the decoder, which is allocated from it. A failed ASSERT
    // here skips the test body, but gtest still runs TearDown.
    memory_ = zel::dotscreen::CreateWorkMemory(&error);
    ASSERT_NE(memory_, nullptr);
    decoder_ = zel::dotscreen::WorkNew<zel::dotscreen::TableDecoder>(memory_, &error);
    ASSERT_NE(decoder_, nullptr);
  }
  void TearDown() override {
    // The pointer is null when SetUp stopped early. Only the work memory is destroyed here;
    // decoder_ was allocated from it.
    if (memory_) {
      EXPECT_EQ(zel::dotscreen::DestroyWorkMemory(memory_), 0);
    }
  }
  std::unique_ptr<zel::ResourceBundle> bundle_;
  zel::dotscreen::WorkMemory* memory_ = nullptr;
  zel::dotscreen::TableDecoder* decoder_ = nullptr;
};

TEST_F(StagedBundle, EveryTableExpandsAsDotScreenUnpacksIt) {
  int tables = 0, planar = 0, loaded = 0, refused = 0;
  VrdResource vrd;
  ASSERT_EQ(vrd.IsOutputTypeInfoLoaded(), 1);
  for (const auto& [type, id] : bundle_->Keys()) {
    // The type is tested first so that Integer() is asked only of integer types.
    if (!type.IsInteger() || type.Integer() != zel::dotscreen::kTableResourceType) continue;
    SCOPED_TRACE(id.Integer());
    std::span<const std::uint8_t> stored;
    ASSERT_TRUE(bundle_->Find(type, id, &stored));
    const std::uint8_t* table = nullptr;
    std::size_t size = 0;
    // DotScreen's unpacker supplies the reference bytes, and its size decides below whether
    // ExpandResourceData should expand or refuse the table.
    ASSERT_EQ(zel::dotscreen::UnpackTable(stored.data(), stored.size(), *decoder_, memory_, &table, &size), 0);
    RrBinaryResourceData data = Held(Bytes(stored.begin(), stored.end()));
    int kind = -1;
    ASSERT_EQ(DetectContainer(data.ptr(), data.size(), &kind), 0);
    EXPECT_NE(kind, kPlainResource);
    if (stored.size() >= size) {
      // Noise-like threshold matrices do not pack smaller; a container must.
      EXPECT_EQ(ExpandResourceData(data), kRrBadArgument);
      ++refused;
      continue;
    }
    ASSERT_EQ(ExpandResourceData(data), 0);
    EXPECT_EQ(Of(data), Bytes(table, table + size));
    ++tables;
    // Refused tables do not get this far, so a planar table that failed to pack smaller would make
    // the planar totals below disagree.
    if (kind == kContainerKind2) {
      ++planar;
      // One VrdResource serves all the tables, so it is reset before each load.
      vrd.Reset();
      if (vrd.LoadFromMemory(static_cast<int>(data.size()), data.ptr(), 0) == 1 && vrd.FindTag(Sig("clut"))) ++loaded;
    }
  }
  const auto authored = zel::screentables::HalftoneTables();
  // Each table found was either expanded or refused, so the sum shows a table missing from the
  // bundle as well as one that was not authored.
  EXPECT_EQ(tables + refused, static_cast<int>(authored.size()));
  EXPECT_LE(refused, 2);
  RecordProperty("expanded", tables);
  RecordProperty("not_smaller_refused", refused);
  const auto planar_tables = std::count_if(authored.begin(), authored.end(), [](const auto& t) { return t.second.planar; });
  EXPECT_EQ(planar, planar_tables);
  EXPECT_EQ(planar, 3);
  EXPECT_EQ(loaded, planar) << "kind-2 colour tables load into a LUT resource";
}

}  // namespace
