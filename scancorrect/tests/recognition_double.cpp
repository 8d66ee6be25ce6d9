// A stand-in for the outside printer-ID recognition module, for tests only.
// It reads its answer from "QSCNIDRD_DOUBLE.ini" beside itself, read anew
// at every call:
//   ID=<text>       the ID it answers with (none: result 5)
//   Result=<n>      a result other than 0 forced
//   NoEnd=1         the whole buffer filled, without a 0 byte
// and records every call: one line appended to "QSCNIDRD_DOUBLE.log"
// ("width=W height=H checksum=C dark=D size=S first=F last=L", checksum the
// 32-bit FNV-1a of the bytes, dark the count of 0 bytes) and the bytes of
// the last picture in "QSCNIDRD_DOUBLE.raw". A picture without a 0 byte
// holds no ID: result 5. The size word comes back as the ID's full length.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return "./";
  std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

struct Answer {
  bool has_id = false;
  std::string id;
  int result = 0;
  bool no_end = false;
};

Answer ReadAnswer(const std::string& folder) {
  Answer a;
  std::ifstream in(folder + "QSCNIDRD_DOUBLE.ini");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("ID=", 0) == 0) a.has_id = true, a.id = line.substr(3);
    if (line.rfind("Result=", 0) == 0) a.result = std::atoi(line.c_str() + 7);
    if (line == "NoEnd=1") a.no_end = true;
  }
  return a;
}

void Record(const std::string& folder, std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes,
            std::uint32_t size, std::uint32_t first, std::uint32_t last) {
  const std::uint64_t n = bytes != nullptr ? std::uint64_t(width) * height : 0;
  std::uint32_t hash = 2166136261u;
  std::uint64_t dark = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    hash = (hash ^ bytes[i]) * 16777619u;
    dark += bytes[i] == 0;
  }
  if (std::FILE* f = std::fopen((folder + "QSCNIDRD_DOUBLE.log").c_str(), "a")) {
    std::fprintf(f, "width=%u height=%u checksum=%08x dark=%llu size=%u first=%u last=%u\n", width, height, hash,
                 static_cast<unsigned long long>(dark), size, first, last);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen((folder + "QSCNIDRD_DOUBLE.raw").c_str(), "wb")) {
    if (n != 0) std::fwrite(bytes, 1, n, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int NVGetID(std::uint32_t width, std::uint32_t height,
                                                              const std::uint8_t* bytes, char* text,
                                                              std::uint32_t* size, std::uint32_t first,
                                                              std::uint32_t last) {
  const std::string folder = OwnFolder();
  Record(folder, width, height, bytes, size != nullptr ? *size : 0, first, last);
  const Answer a = ReadAnswer(folder);
  if (a.result != 0) return a.result;
  if (bytes == nullptr || text == nullptr || size == nullptr || *size == 0 || first > last) return 5;
  bool dark = false;
  for (std::uint64_t i = 0; i < std::uint64_t(width) * height && !dark; ++i) dark = bytes[i] == 0;
  if (!dark || !a.has_id) return 5;
  if (a.no_end) {
    for (std::uint32_t i = 0; i < *size; ++i) text[i] = a.id.empty() ? 'X' : a.id[i % a.id.size()];
    return 0;
  }
  const std::size_t copied = a.id.size() < *size - 1 ? a.id.size() : *size - 1;
  std::memcpy(text, a.id.data(), copied);
  text[copied] = '\0';
  *size = static_cast<std::uint32_t>(a.id.size());
  return 0;
}
