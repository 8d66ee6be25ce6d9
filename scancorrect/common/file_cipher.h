#pragma once
// A stream cipher keyed by a pass phrase that transforms whole files block
// by block: RC4 keyed with the first 16 bytes of the SHA-1 of the pass
// phrase (no salt). One keystream per file; the output is as long as the
// input and has no header. A file is written under a temporary name beside
// the target and renamed over it only when every read and write succeeded.
#include <cstddef>
#include <cstdint>
#include <string>

namespace scancorrect {

inline constexpr std::uint32_t kCipherHashSha1 = 0x8004;
inline constexpr std::uint32_t kCipherRc4 = 0x6801;
inline constexpr std::uint32_t kCipherKey128 = 0x00800000;
inline constexpr std::uint32_t kCipherProviderRsaFull = 1;
inline constexpr int kCipherEncrypt = 0;
inline constexpr int kCipherDecrypt = 1;

// File creation modes of the transform.
inline constexpr int kFileCreateNew = 1;
inline constexpr int kFileCreateAlways = 2;
inline constexpr int kFileOpenExisting = 3;
inline constexpr int kFileOpenAlways = 4;
inline constexpr int kFileTruncateExisting = 5;

class CFileCipher {
 public:
  static constexpr std::size_t kBlockSize = 65536;
  static constexpr std::size_t kBufferSize = 65600;

  CFileCipher() = default;
  ~CFileCipher() { Release(); }
  CFileCipher(const CFileCipher&) = delete;
  CFileCipher& operator=(const CFileCipher&) = delete;

  // Releases the key and keeps the settings for the next derivation.
  void SetParams(const char* provider, std::uint32_t provider_type, std::uint32_t hash_alg,
                 std::uint32_t cipher_alg, std::uint32_t flags);
  // False (and no key) for settings other than SHA-1, RC4 and a 128-bit key.
  bool DeriveKey(const char* pass_phrase);
  bool HasKey() const { return has_key_; }
  // Transforms length bytes of source into buffer (of size bytes); the
  // keystream goes on from the previous call until a final call.
  bool TransformBuffer(int direction, unsigned char* buffer, std::size_t size, const unsigned char* source,
                       std::size_t* length, bool final);
  bool TransformFile(int direction, const char* output, const char* input, int output_mode, int input_mode);
  void Release();

  // The RC4 keystream for a key, for checks of the cipher itself.
  static void Rc4(const unsigned char* key, std::size_t key_length, unsigned char* data, std::size_t length,
                  std::size_t skip = 0);

 private:
  // The RC4 state as OpenSSL keeps it (its RC4_KEY).
  struct State {
    unsigned int x, y;
    unsigned int data[256];
  };
  static void Schedule(State* st, const unsigned char* key, std::size_t key_length);
  static void Apply(State* st, unsigned char* data, std::size_t length);
  // Starts the keystream afresh from the key, unless it is fresh already.
  void Restart();

  std::string provider_;
  std::uint32_t provider_type_ = kCipherProviderRsaFull;
  std::uint32_t hash_alg_ = kCipherHashSha1;
  std::uint32_t cipher_alg_ = kCipherRc4;
  std::uint32_t flags_ = kCipherKey128;
  bool has_key_ = false;
  unsigned char key_[16] = {};
  State state_{};
  // The state is the key's schedule, no keystream taken from it yet.
  bool fresh_ = false;
  // The next transform starts the keystream afresh.
  bool restart_ = false;
};

}  // namespace scancorrect
