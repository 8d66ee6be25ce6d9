// ypfwrite: writes the image correction engine's parameter data file from a
// text form.
//
//   ypfwrite <text file> <output file>
//
// Text form (one item a line; '#' starts a comment, blank lines are skipped):
//
//   <version> <byte order>
//       The first line: four digits ("0120", "0121") and "II" (little-endian)
//       or "MM" (big-endian). A version above 120 writes the tagged body,
//       any other the flat body.
//   <tag> <sel1> <sel2> <sel3> <sel4> <sel5> <sel6> <sel7> <values...>
//       One entry. The tag in hex (0x1205) or decimal; each selector a number
//       or '*' (the wildcard). The flat body has no sel7: it must be '*'.
//       Values: the tag's fields in order. Two tags take their own lists:
//       0x130F  records of fifteen numbers each, in file order: four 16-bit
//               values, eight bytes, a signed 16-bit value, two signed bytes;
//       0x1310  three counts, then the pairs of the first, second and third
//               list (two numbers a pair).
//
// Values are written as given (only their width is checked), so files that
// the engine refuses or ignores can be written as well. Exit status 0, or 1
// with a message naming the line.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_param_data.h"

namespace {

struct Writer {
  bool big = false;
  std::vector<uint8_t> out;
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const int shift = big ? 8 * (n - 1 - i) : 8 * i;
      out.push_back(static_cast<uint8_t>(v >> shift));
    }
  }
  void PutAt(size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const int shift = big ? 8 * (n - 1 - i) : 8 * i;
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
  }
};

struct Failure {
  int line;
  std::string what;
};

bool ParseNumber(const std::string& text, long long* v) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *v = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}

// A value of n bytes: fits as signed or unsigned.
uint32_t Fit(long long v, int n, int line) {
  const long long top = n == 4 ? 0xFFFFFFFFLL : (1LL << (8 * n)) - 1;
  const long long bottom = n == 4 ? -2147483648LL : -(1LL << (8 * n - 1));
  if (v < bottom || v > top) throw Failure{line, "value " + std::to_string(v) + " does not fit " + std::to_string(n) + " bytes"};
  return static_cast<uint32_t>(v);
}

struct Entry {
  int line = 0;
  uint16_t tag = 0;
  long long sel[7] = {};  // -1: wildcard
  std::vector<long long> values;
};

std::vector<uint8_t> Payload(const Entry& e, bool tagged, bool big) {
  Writer w;
  w.big = big;
  const int32_t number = ECParamTag_Number(e.tag);
  if (number < 0) {
    // Unknown tags are written with 16-bit values, for files the reader refuses.
    for (long long v : e.values) w.Put(Fit(v, 2, e.line), 2);
    return w.out;
  }
  const ECParamTag* t = ECParamTag_ByNumber(number);
  if (e.tag == EC_PD_TAG_FACES) {
    if (e.values.size() % 15 != 0) throw Failure{e.line, "0x130F takes fifteen numbers a record"};
    const size_t n = e.values.size() / 15;
    if (tagged) {
      w.Put(Fit(static_cast<long long>(n), 1, e.line), 1);
      w.Put(0, 3);
    } else {
      w.Put(Fit(static_cast<long long>(n), 2, e.line), 2);
      w.Put(0, 2);
    }
    static const int kSizes[15] = {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
    for (size_t i = 0; i < e.values.size(); ++i) w.Put(Fit(e.values[i], kSizes[i % 15], e.line), kSizes[i % 15]);
    return w.out;
  }
  if (e.tag == EC_PD_TAG_LISTS) {
    if (e.values.size() < 3) throw Failure{e.line, "0x1310 takes three counts first"};
    size_t pairs = 0;
    for (int i = 0; i < 3; ++i) {
      w.Put(Fit(e.values[static_cast<size_t>(i)], 1, e.line), 1);
      pairs += static_cast<size_t>(e.values[static_cast<size_t>(i)]);
    }
    w.Put(0, 1);
    if (e.values.size() != 3 + 2 * pairs) throw Failure{e.line, "0x1310: the pairs do not match the counts"};
    for (size_t i = 3; i < e.values.size(); ++i) w.Put(Fit(e.values[i], 1, e.line), 1);
    return w.out;
  }
  if (e.values.size() != t->fields) {
    throw Failure{e.line, "tag takes " + std::to_string(t->fields) + " values"};
  }
  for (int k = 0; k < t->fields; ++k) {
    const int n = ECParamTag_FieldSize(t, k);
    w.Put(Fit(e.values[static_cast<size_t>(k)], n, e.line), n);
  }
  return w.out;
}

std::vector<uint8_t> Build(std::istream& in) {
  std::string version;
  std::string order;
  std::vector<Entry> entries;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (version.empty()) {
      if (w.size() != 2 || w[0].size() != 4 || (w[1] != "II" && w[1] != "MM")) {
        throw Failure{line, "expected '<four digits> II|MM'"};
      }
      version = w[0];
      order = w[1];
      continue;
    }
    if (w.size() < 8) throw Failure{line, "expected a tag and seven selectors"};
    Entry e;
    e.line = line;
    long long v = 0;
    if (!ParseNumber(w[0], &v) || v < 0 || v > 0xFFFF) throw Failure{line, "bad tag '" + w[0] + "'"};
    e.tag = static_cast<uint16_t>(v);
    for (int i = 0; i < 7; ++i) {
      const std::string& s = w[static_cast<size_t>(i) + 1];
      if (s == "*") {
        e.sel[i] = -1;
      } else if (!ParseNumber(s, &e.sel[i]) || e.sel[i] < 0) {
        throw Failure{line, "bad selector '" + s + "'"};
      }
    }
    for (size_t i = 8; i < w.size(); ++i) {
      if (!ParseNumber(w[i], &v)) throw Failure{line, "bad value '" + w[i] + "'"};
      e.values.push_back(v);
    }
    entries.push_back(e);
  }
  if (version.empty()) throw Failure{line, "no header line"};
  const bool tagged = ECParamFile_Version(version.c_str()) > 120;
  Writer w;
  w.big = order == "MM";
  const char magic[20] = "NORVOImageRefinerRP";
  w.out.assign(magic, magic + 20);
  w.out.insert(w.out.end(), version.begin(), version.end());
  w.out.push_back(static_cast<uint8_t>(order[0]));
  w.out.push_back(static_cast<uint8_t>(order[1]));
  w.Put(0, 2);
  w.Put(0x1101, 2);
  const size_t body_end_at = w.out.size();
  w.Put(0, 4);
  w.Put(0x1102, 2);
  w.out.resize(w.out.size() + 32, 0);
  w.Put(0x1103, 2);
  w.out.resize(w.out.size() + 20, 0);
  w.Put(0x1104, 2);
  w.Put(0, 2);
  w.Put(0x1105, 2);
  w.Put(tagged ? 0 : static_cast<uint32_t>(Fit(static_cast<long long>(entries.size()), 2, line)), 2);
  const auto sel = [](long long s, int n) -> uint32_t {
    return s < 0 ? (n == 1 ? 0xFFu : 0xFFFFu) : static_cast<uint32_t>(s);
  };
  if (!tagged) {
    for (const Entry& e : entries) {
      if (e.sel[6] >= 0) throw Failure{e.line, "the flat body has no sel7"};
      w.Put(e.tag, 2);
      w.Put(Fit(static_cast<long long>(sel(e.sel[0], 2)), 2, e.line), 2);
      w.Put(Fit(static_cast<long long>(sel(e.sel[1], 2)), 2, e.line), 2);
      w.Put(Fit(static_cast<long long>(sel(e.sel[2], 2)), 2, e.line), 2);
      w.Put(Fit(static_cast<long long>(sel(e.sel[3], 1)), 1, e.line), 1);
      w.Put(Fit(static_cast<long long>(sel(e.sel[4], 1)), 1, e.line), 1);
      w.Put(Fit(static_cast<long long>(sel(e.sel[5], 2)), 2, e.line), 2);
      const std::vector<uint8_t> p = Payload(e, false, w.big);
      w.out.insert(w.out.end(), p.begin(), p.end());
    }
    w.PutAt(body_end_at, static_cast<uint32_t>(w.out.size()), 4);
    return w.out;
  }
  w.PutAt(body_end_at, static_cast<uint32_t>(w.out.size()), 4);
  w.Put(0x2101, 2);
  const size_t entries_end_at = w.out.size();
  w.Put(0, 4);
  w.Put(0x2102, 2);
  w.Put(Fit(static_cast<long long>(entries.size()), 2, line), 2);
  for (const Entry& e : entries) {
    const std::vector<uint8_t> p = Payload(e, true, w.big);
    constexpr uint32_t kHeader = 18;
    w.Put(e.tag, 2);
    w.Put(Fit(static_cast<long long>(kHeader + p.size()), 2, e.line), 2);
    w.Put(kHeader, 2);
    static const int kSizes[7] = {2, 2, 2, 1, 1, 2, 2};
    for (int i = 0; i < 7; ++i) w.Put(Fit(static_cast<long long>(sel(e.sel[i], kSizes[i])), kSizes[i], e.line), kSizes[i]);
    w.out.insert(w.out.end(), p.begin(), p.end());
  }
  w.PutAt(entries_end_at, static_cast<uint32_t>(w.out.size()), 4);
  return w.out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ypfwrite <text file> <output file>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ypfwrite: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = Build(in);
  } catch (const Failure& f) {
    std::fprintf(stderr, "ypfwrite: %s:%d: %s\n", argv[1], f.line, f.what.c_str());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "ypfwrite: out of memory\n");
    return 1;
  }
  const std::string tmp = std::string(argv[2]) + ".~ypf";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "ypfwrite: cannot write %s\n", argv[2]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "ypfwrite: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
