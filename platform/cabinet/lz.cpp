/*
 * Expands a file in the SZDD format, or copies any other file byte for byte, between two
 * descriptors the caller has opened. LZCopy looks at the header first: an SZDD source goes through
 * libmspack, which reaches both descriptors by the names DescriptorName gives them, and the rest
 * goes through PlainCopy. A write that fails only when the library closes its output comes back
 * through TakeWriteFailure. GetExpandedNameW makes the same header check on a descriptor of its
 * own to restore the last character of a stored name.
 */
#include "platform/cabinet/lz.h"

#include <fcntl.h>
#include <mspack.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/mspack_io.h"

namespace zel::cabinet {
namespace {

// pread leaves the descriptor's position alone. A file shorter than the header counts as not SZDD.
bool IsSzdd(int fd, SzddHeader* header) {
  std::uint8_t bytes[kSzddHeaderBytes];
  const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
  return n == static_cast<ssize_t>(sizeof bytes) && ParseSzddHeader(bytes, sizeof bytes, header);
}

long PlainCopy(int source, int dest) {
  char buffer[1 << 16];
  long total = 0;
  off_t offset = 0;
  for (;;) {
    // Reading by offset starts at byte 0 wherever the source stands, while the target is written
    // from its current position.
    const ssize_t n = ::pread(source, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LZERROR_READ;
    if (n == 0) return total;
    offset += n;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(dest, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return LZERROR_WRITE;
      done += w;
    }
    total += n;
  }
}

}  // namespace

int LZOpenFileW(const std::filesystem::path& file, std::uint16_t style) {
  int flags = O_RDONLY;
  // OF_CREATE wins over the access bits, and a style with none of the tested bits opens for
  // reading.
  if (style & OF_CREATE)
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (style & OF_READWRITE)
    flags = O_RDWR;
  else if (style & OF_WRITE)
    flags = O_WRONLY;
  const int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
  return fd < 0 ? LZERROR_BADINHANDLE : fd;
}

long LZCopy(int source, int dest) {
  if (source < 0) return LZERROR_BADINHANDLE;
  if (dest < 0) return LZERROR_BADOUTHANDLE;
  SzddHeader header;
  if (!IsSzdd(source, &header)) return PlainCopy(source, dest);
  std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> lz(
      mspack_create_szdd_decompressor(PosixMspackSystem()), mspack_destroy_szdd_decompressor);
  if (!lz) return LZERROR_GLOBALLOC;
  // The library reads a descriptor from where it stands, so the source is rewound first.
  if (::lseek(source, 0, SEEK_SET) < 0) return LZERROR_READ;
  const off_t start = ::lseek(dest, 0, SEEK_CUR);
  msszddd_header* opened = lz->open(lz.get(), DescriptorName(source).c_str());
  if (opened == nullptr) return LZERROR_READ;
  // Drops a failure left by earlier work on this thread, so that the check after extract sees this
  // copy's alone.
  TakeWriteFailure();
  int r = lz->extract(lz.get(), opened, DescriptorName(dest).c_str());
  lz->close(lz.get(), opened);
  if (r == MSPACK_ERR_OK && TakeWriteFailure()) r = MSPACK_ERR_WRITE;
  switch (r) {
    case MSPACK_ERR_OK: break;
    case MSPACK_ERR_WRITE: return LZERROR_WRITE;
    case MSPACK_ERR_NOMEMORY: return LZERROR_GLOBALLOC;
    case MSPACK_ERR_SIGNATURE: return LZERROR_UNKNOWNALG;
    default: return LZERROR_READ;
  }
  const off_t end = ::lseek(dest, 0, SEEK_CUR);
  // A target without a position, such as a pipe, gets the size recorded in the header as its
  // answer.
  return start < 0 || end < 0 ? static_cast<long>(header.expanded_size) : static_cast<long>(end - start);
}

void LZClose(int handle) {
  if (handle >= 0) ::close(handle);
}

int GetExpandedNameW(const std::filesystem::path& source, std::filesystem::path* expanded) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LZERROR_BADINHANDLE;
  SzddHeader header;
  const bool szdd = IsSzdd(fd, &header);
  ::close(fd);
  std::string name = source.filename().string();
  // The recorded character completes the name only when it is one a name
  // may end in: never a separator, a drive mark or a control character.
  const unsigned char c = static_cast<unsigned char>(header.missing_char);
  const bool usable = c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':';
  if (szdd && usable && !name.empty() && name.back() == '_') name.back() = header.missing_char;
  if (expanded) *expanded = source.parent_path() / name;
  return 1;
}

}  // namespace zel::cabinet
