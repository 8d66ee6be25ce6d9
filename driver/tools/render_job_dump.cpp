#include "driver/tools/render_job_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/settings/record_bytes.h"

namespace zel::drv {

namespace {

const void* Ptr(const void* base, std::size_t offset) { return ReadField<const void*>(base, offset); }

class Dump {
 public:
  explicit Dump(const void* base, std::string prefix = "") : base_(base), prefix_(std::move(prefix)) {}

  Dump& U16(std::initializer_list<std::size_t> offsets) { return Numbers<std::uint16_t>("u16", offsets); }
  Dump& I16(std::initializer_list<std::size_t> offsets) { return Numbers<std::int16_t>("i16", offsets); }
  Dump& U32(std::initializer_list<std::size_t> offsets) { return Numbers<std::uint32_t>("u32", offsets); }
  Dump& I32(std::initializer_list<std::size_t> offsets) { return Numbers<std::int32_t>("i32", offsets); }
  Dump& U64(std::initializer_list<std::size_t> offsets) { return Numbers<std::uint64_t>("u64", offsets); }
  // A pointer to an 8-bit text block.
  Dump& Text(std::size_t offset) {
    const auto* p = static_cast<const char*>(Ptr(base_, offset));
    Line(offset, "text", p ? "\"" + std::string(p) + "\"" : "null");
    return *this;
  }
  // A pointer to a byte block of a fixed length or with its i32 length at
  // length_offset.
  Dump& Bytes(std::size_t offset, std::size_t fixed, std::size_t length_offset = SIZE_MAX) {
    const auto* p = static_cast<const std::uint8_t*>(Ptr(base_, offset));
    std::size_t n = fixed;
    if (length_offset != SIZE_MAX) {
      const std::int32_t length = ReadField<std::int32_t>(base_, length_offset);
      n = length > 0 ? static_cast<std::size_t>(length) : 0;
    }
    std::string hex;
    char byte[4];
    for (std::size_t i = 0; p && i < n; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", p[i]);
      hex += byte;
    }
    Line(offset, "bytes", p ? "[" + hex + "]" : "null");
    return *this;
  }
  // A byte block whose first byte counts the bytes after it.
  Dump& CountedBytes(std::size_t offset) {
    const auto* p = static_cast<const std::uint8_t*>(Ptr(base_, offset));
    return Bytes(offset, p ? 1u + p[0] : 0);
  }
  // A byte block whose first u32 is its size.
  Dump& SizedBytes(std::size_t offset) {
    const void* p = Ptr(base_, offset);
    return Bytes(offset, p ? ReadField<std::uint32_t>(p, 0) : 0);
  }
  // A pointer to a sub-record, dumped by fill.
  template <typename Fill>
  Dump& Sub(std::size_t offset, Fill fill) {
    const void* p = Ptr(base_, offset);
    Line(offset, "ptr", p ? "sub-record" : "null");
    if (p) {
      Dump sub(p, prefix_ + std::to_string(offset) + "+");
      fill(sub);
      out_ += sub.out_;
    }
    return *this;
  }
  std::string Text() const { return out_; }

 private:
  template <typename T>
  Dump& Numbers(const char* type, std::initializer_list<std::size_t> offsets) {
    for (const std::size_t o : offsets) {
      const T v = ReadField<T>(base_, o);
      Line(o, type, std::to_string(v));
    }
    return *this;
  }
  void Line(std::size_t offset, const char* type, const std::string& value) {
    out_ += prefix_ + std::to_string(offset) + " " + type + " " + value + "\n";
  }

  const void* base_;
  std::string prefix_;
  std::string out_;
};

}  // namespace

std::string DumpJobDescription(const void* job) {
  if (!job) return "null\n";
  Dump d(job);
  d.I16({0}).U32({4, 8, 12, 16, 20, 24}).I32({28, 32, 36, 40, 44, 48, 52, 56});
  d.U32({60, 64, 68, 72, 76, 80, 84, 88}).I16({92}).U64({96}).U32({104});
  d.Sub(112, [](Dump& s) { s.U16({0, 2}).I32({4}).U32({8}); });
  d.U32({120});
  d.Text(128);
  d.Sub(136, [](Dump& s) { s.I16({0}).U32({4, 8}).I16({12, 14, 16, 18}).U32({20}).I16({24, 26, 28, 30}); });
  d.Sub(144, [](Dump& s) {
    s.I16({0}).Bytes(8, 0, 16).I32({16}).Bytes(24, 0, 32).I32({32}).Bytes(40, 0, 48).I32({48}).U32({52, 56});
  });
  d.Sub(152, [](Dump& s) { s.I16({0}).I32({4, 8, 12, 16, 20, 24}); });
  d.U32({160});
  d.Sub(168, [](Dump& s) { s.I32({0}).CountedBytes(8); });
  d.U32({176});
  d.Text(184);
  d.Sub(192, [](Dump& s) { s.U64({0}).Text(8).Text(16); });
  d.SizedBytes(200);
  return d.Text();
}

std::string DumpImageParameters(const void* parameters) {
  if (!parameters) return "null\n";
  Dump d(parameters);
  d.U16({0}).U32({4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44});
  d.Bytes(48, 32).Text(56).CountedBytes(64);
  d.Bytes(72, 0).Text(80).Bytes(88, 40);
  return d.Text();
}

std::string DumpModulePaths(const void* paths) {
  if (!paths) return "null\n";
  Dump d(paths);
  d.Text(0).Text(8);
  const std::int32_t count = ReadField<std::int32_t>(paths, 24);
  const auto* array = static_cast<const char*>(Ptr(paths, 16));
  std::string out = d.Text();
  for (std::int32_t i = 0; array && i < count; ++i)
    out += "16[" + std::to_string(i) + "] text \"" + std::string(array + static_cast<std::size_t>(i) * 520) + "\"\n";
  Dump rest(paths);
  rest.I32({24}).U64({32, 40});
  return out + rest.Text();
}

}  // namespace zel::drv
