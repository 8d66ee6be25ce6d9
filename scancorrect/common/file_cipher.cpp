/*
 * Derives an RC4 key from a pass phrase and runs buffers or whole files through its keystream.
 * DeriveKey must succeed before either transform works; SetParams and Release drop the key again.
 * TransformFile feeds its blocks through TransformBuffer, and both share one running state, so
 * where the keystream stands depends on the calls before. Two flags govern that: fresh_ says that
 * nothing has been taken from the schedule yet, restart_ that the next use must begin at the first
 * keystream byte.
 */
#include "scancorrect/common/file_cipher.h"

#include <fcntl.h>
// The RC4 keystream is OpenSSL's own, of its low-level interface.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/temp_files.h"

namespace scancorrect {
namespace {

// read may return less than asked for, so it is repeated until the block is full. True with got
// below want therefore means the end of the file, which is how TransformFile recognises its last
// block.
bool ReadFull(int fd, unsigned char* buffer, std::size_t want, std::size_t* got) {
  *got = 0;
  while (*got < want) {
    const ssize_t n = ::read(fd, buffer + *got, want - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

// Continues after a partial write. A write of 0 bytes counts as failure, as the loop could
// otherwise spin; a length of 0 succeeds without writing.
bool WriteFull(int fd, const unsigned char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Refusal needs its own flag because O_RDONLY is itself 0. With kFileOpenAlways a missing input is
// created and gives an empty output.
int InputFlags(int mode, bool* ok) {
  *ok = true;
  switch (mode) {
    case kFileOpenExisting: return O_RDONLY;
    case kFileOpenAlways: return O_RDONLY | O_CREAT;
    default: *ok = false; return 0;
  }
}

}  // namespace

void CFileCipher::SetParams(const char* provider, std::uint32_t provider_type, std::uint32_t hash_alg,
                            std::uint32_t cipher_alg, std::uint32_t flags) {
  // A key derived under the old settings must not outlive them. The new ones are checked only in
  // DeriveKey.
  Release();
  provider_ = provider != nullptr ? provider : "";
  provider_type_ = provider_type;
  hash_alg_ = hash_alg;
  cipher_alg_ = cipher_alg;
  flags_ = flags;
}

bool CFileCipher::DeriveKey(const char* pass_phrase) {
  // Released first, so a failed derivation leaves no key rather than the previous one.
  Release();
  // The upper 16 bits hold the key length: 0x00800000 >> 16 is 128. A length of 0 is accepted too
  // and gives the same 16-byte key.
  const std::uint32_t key_bits = flags_ >> 16;
  if (pass_phrase == nullptr || provider_type_ != kCipherProviderRsaFull || hash_alg_ != kCipherHashSha1 ||
      cipher_alg_ != kCipherRc4 || (key_bits != 128 && key_bits != 0)) {
    return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  // The phrase is hashed without its terminating NUL. SHA-1 yields 20 bytes, of which the first 16
  // become the key.
  if (EVP_Digest(pass_phrase, std::strlen(pass_phrase), digest, &digest_length, EVP_sha1(), nullptr) != 1 ||
      digest_length < sizeof key_) {
    return false;
  }
  std::memcpy(key_, digest, sizeof key_);
  Schedule(&state_, key_, sizeof key_);
  fresh_ = true;
  has_key_ = true;
  return true;
}

// With has_key_ false both transforms refuse until the next DeriveKey; the settings stay.
void CFileCipher::Release() {
  has_key_ = false;
  fresh_ = false;
  restart_ = false;
  std::memset(key_, 0, sizeof key_);
  std::memset(&state_, 0, sizeof state_);
}

// Callers check has_key_ first, since the schedule is rebuilt from key_. An unused schedule is
// kept, which saves building it twice for the first file after DeriveKey.
void CFileCipher::Restart() {
  restart_ = false;
  if (fresh_) return;
  Schedule(&state_, key_, sizeof key_);
  fresh_ = true;
}

// The key is set up in a local RC4_KEY and copied out, so the header needs no OpenSSL type. The
// assertion stops the build if the sizes ever differ.
void CFileCipher::Schedule(State* st, const unsigned char* key, std::size_t key_length) {
  static_assert(sizeof(RC4_KEY) == sizeof(State), "the state holds OpenSSL's RC4 key");
  RC4_KEY k;
  RC4_set_key(&k, static_cast<int>(key_length), key);
  std::memcpy(st, &k, sizeof k);
  OPENSSL_cleanse(&k, sizeof k);
}

// RC4 XORs the data with the keystream, so the same call encrypts and decrypts. Copying the state
// back is what lets the next block go on where this one ended.
void CFileCipher::Apply(State* st, unsigned char* data, std::size_t length) {
  RC4_KEY k;
  std::memcpy(&k, st, sizeof k);
  RC4(&k, length, data, data);
  std::memcpy(st, &k, sizeof k);
  OPENSSL_cleanse(&k, sizeof k);
}

// Uses a state of its own and touches no object. With skip 768 the first 768 keystream bytes are
// spent on the discard buffer, and data[0] meets the byte at offset 768.
void CFileCipher::Rc4(const unsigned char* key, std::size_t key_length, unsigned char* data, std::size_t length,
                      std::size_t skip) {
  State st{};
  Schedule(&st, key, key_length);
  std::vector<unsigned char> discard(skip);
  Apply(&st, discard.data(), skip);
  Apply(&st, data, length);
}

// The direction is only checked for validity. Calls of 10 and then 5 bytes, the second final, use
// keystream bytes 0 to 9 and 10 to 14; the call after them starts at 0 again.
bool CFileCipher::TransformBuffer(int direction, unsigned char* buffer, std::size_t size,
                                  const unsigned char* source, std::size_t* length, bool final) {
  if (!has_key_ || buffer == nullptr || length == nullptr || size < *length) return false;
  if (direction != kCipherEncrypt && direction != kCipherDecrypt) return false;
  if (*length > 0 && source == nullptr) return false;
  // memmove allows source and buffer to overlap; TransformFile passes the same pointer for both.
  if (source != buffer && *length > 0) std::memmove(buffer, source, *length);
  if (restart_) Restart();
  Apply(&state_, buffer, *length);
  if (*length > 0) fresh_ = false;
  // The next stream starts afresh from the key, scheduled when it is used.
  if (final) restart_ = true;
  return true;
}

bool CFileCipher::TransformFile(int direction, const char* output, const char* input, int output_mode,
                                int input_mode) {
  if (!has_key_ || output == nullptr || input == nullptr) return false;
  if (direction != kCipherEncrypt && direction != kCipherDecrypt) return false;
  bool ok = true;
  const int in_flags = InputFlags(input_mode, &ok);
  if (!ok) return false;
  namespace fs = std::filesystem;
  const fs::path target(output);
  std::error_code ec;
  // Modes are settled before any file is opened, so a refused one neither creates the input nor
  // touches the output.
  switch (output_mode) {
    case kFileCreateNew: break;  // the exclusive open below refuses an existing file
    case kFileOpenExisting:
    case kFileTruncateExisting: if (!fs::exists(target, ec)) return false; break;
    case kFileCreateAlways:
    case kFileOpenAlways: break;
    default: return false;
  }
  // Opened before any output exists, so a missing input leaves the target as it was. Input and
  // output may name the same file when it is replaced: the old content is read to its end before
  // the rename.
  const int in = ::open(input, in_flags | O_CLOEXEC, 0660);
  if (in < 0) return false;
  // A new file is written where it goes: there is no earlier content an
  // interrupted transform could spoil. Any other output is written beside
  // the target and put in its place whole.
  const bool in_place = output_mode == kFileCreateNew;
  fs::path temp;
  int out = -1;
  if (in_place) {
    out = ::open(output, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    // Set only once the exclusive open has succeeded; the cleanup at the end would otherwise
    // delete the existing file that made it fail.
    if (out >= 0) temp = target;
  } else {
    // The temporary file shares the target's folder because a rename cannot cross file systems. A
    // bare file name has an empty parent, hence ".".
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (!zel::MakeTempFileName(folder, u"enc", 0, &temp)) {
      ::close(in);
      return false;
    }
    out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  }
  bool good = out >= 0;
  // The stream starts at the file's first byte.
  Restart();
  // Left unfilled: each block is read in before it is used, and parameter
  // files take a few KB of the 64 KB.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBufferSize]);
  while (good) {
    std::size_t got = 0;
    if (!ReadFull(in, buffer.get(), kBlockSize, &got)) {
      good = false;
      break;
    }
    // A file of 70000 bytes takes blocks of 65536 and 4464. One of exactly 65536 needs a second
    // pass with 0 bytes, which makes the final call.
    const bool last = got < kBlockSize;
    std::size_t length = got;
    good = TransformBuffer(direction, buffer.get(), kBufferSize, buffer.get(), &length, last) &&
           WriteFull(out, buffer.get(), length);
    if (last) break;
  }
  if (::close(in) != 0) good = false;
  if (out >= 0) {
    // A file put in place of another is on disk first; a new one is not
    // flushed.
    if (good && !in_place && ::fsync(out) != 0) good = false;
    // close can report a write error that came late, so it is checked before the rename.
    if (::close(out) != 0) good = false;
  }
  if (good && !in_place) {
    fs::rename(temp, target, ec);
    good = !ec;
  }
  if (!good && !temp.empty()) fs::remove(temp, ec);
  // Needed after a failure midway, where no final call was made: the next TransformBuffer would
  // otherwise go on from the middle of this file's keystream.
  restart_ = true;
  return good;
}

}  // namespace scancorrect
