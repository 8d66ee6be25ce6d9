#pragma once
// The scanner programs' parameter set, stored plain and encrypted in the
// process's root, with one of its files replaced by a fuzz input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/named_objects.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"

namespace zel::fuzz {

struct ParamSetFolders {
  std::string plain, encrypted, work;
  scancorrect::PassPhrases phrases;
  // The parameter phrase's cipher, keyed once; each whole transform starts
  // its keystream afresh.
  mutable scancorrect::CFileCipher cipher;
  // The session state's run event, held for the process: each input's
  // session state then opens it instead of making (and the platform
  // looking for stale ones among) a new one.
  std::unique_ptr<zel::NamedEvent> run_event;

  // phrase_key: the pass phrase file's key of the parameter phrase;
  // run_event_name: the session state's run event; own_sets: files that get
  // a plain and an encrypted set of their own (Folder), where only that file
  // is ever replaced and the others stay as stored and unwritten.
  ParamSetFolders(const scanparams::ParamSet& set, const char* phrase_key, const char* run_event_name,
                  std::vector<std::string> own_sets = {})
      : run_event(zel::NamedEvent::Create(run_event_name, true, true)) {
    FUZZ_CHECK(run_event != nullptr);
    const auto root = Root();
    plain = (root / "plain").string() + "/";
    encrypted = (root / "encrypted").string() + "/";
    work = (root / "work").string() + "/";
    for (const auto& f : {plain, encrypted, work}) std::filesystem::create_directories(f);
    // A phrase of the harness's own.
    zel::WriteFileAtomic(encrypted + scancorrect::kPassPhraseFile,
                         std::string("[PASSPHRASE]\r\n") + phrase_key + "=Fuz-input\r\nLOG=fuzz1\r\n", false);
    scancorrect::LoadPassPhrases(encrypted.c_str(), &phrases, phrase_key);
    cipher.SetParams(scancorrect::kCipherProvider, scancorrect::kCipherProviderRsaFull, scancorrect::kCipherHashSha1,
                     scancorrect::kCipherRc4, scancorrect::kCipherKey128);
    FUZZ_CHECK(cipher.DeriveKey(phrases.parameter.c_str()));
    // The stream cipher's keystream: zeros enciphered.
    keystream_.assign(scancorrect::CFileCipher::kBlockSize, '\0');
    auto* k = reinterpret_cast<unsigned char*>(keystream_.data());
    std::size_t length = keystream_.size();
    FUZZ_CHECK(cipher.TransformBuffer(scancorrect::kCipherEncrypt, k, keystream_.size(), k, &length, true));
    // Enciphering by the keystream is the cipher's own transform.
    std::string sample(1000, '\0'), ours;
    for (std::size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<char>(i * 7 + 3);
    ours = sample;
    Encipher(&ours);
    auto* p = reinterpret_cast<unsigned char*>(sample.data());
    length = sample.size();
    FUZZ_CHECK(cipher.TransformBuffer(scancorrect::kCipherEncrypt, p, sample.size(), p, &length, true));
    FUZZ_CHECK(ours == sample);
    std::string error;
    scanparams::WriteParamSet(set, plain, scanparams::ParamForm::kStore, "", &error);
    scanparams::WriteParamSet(set, encrypted, scanparams::ParamForm::kStore, phrases.parameter, &error);
    KeepOriginals(plain);
    KeepOriginals(encrypted);
    for (const std::string& file : own_sets) {
      const std::string own_plain = (root / ("plain_" + file)).string() + "/";
      const std::string own_encrypted = (root / ("encrypted_" + file)).string() + "/";
      for (const auto& f : {own_plain, own_encrypted}) std::filesystem::create_directories(f);
      std::filesystem::copy_file(encrypted + scancorrect::kPassPhraseFile,
                                 own_encrypted + scancorrect::kPassPhraseFile);
      scanparams::WriteParamSet(set, own_plain, scanparams::ParamForm::kStore, "", &error);
      scanparams::WriteParamSet(set, own_encrypted, scanparams::ParamForm::kStore, phrases.parameter, &error);
      KeepOriginals(own_plain);
      KeepOriginals(own_encrypted);
      own_.emplace(file, std::make_pair(own_plain, own_encrypted));
    }
  }

  // The folder whose set an input replacing file goes into: the file's own
  // set when it has one, else the shared plain or encrypted set.
  const std::string& Folder(bool encrypted_set, const std::string& file) const {
    const auto it = own_.find(file);
    if (it == own_.end()) return encrypted_set ? encrypted : plain;
    return encrypted_set ? it->second.second : it->second.first;
  }

  // Replaces the file of the plain or the encrypted set by the bytes (which
  // the encrypted set gets enciphered). The file stays replaced until an
  // input replaces another one of the same set, which first gets its stored
  // bytes back: an input's load sees the set with exactly its own file
  // replaced, and a run of inputs on the same file writes it once an input.
  class Replaced {
   public:
    Replaced(const ParamSetFolders& sets, bool encrypted, const char* file, const std::uint8_t* data, std::size_t size)
        : work_(sets.work) {
      const std::string& folder = sets.Folder(encrypted, file);
      const std::string target = folder + file;
      std::string& staged = sets.staged_[folder];
      if (!staged.empty() && staged != target) sets.Restore(&staged);
      std::string bytes(reinterpret_cast<const char*>(data), size);
      if (encrypted) {
        // Enciphered in memory as the store's file transform does (one
        // keystream from the file's first byte; the inputs are below its
        // block of 64 KiB).
        FUZZ_CHECK(size < scancorrect::CFileCipher::kBlockSize);
        sets.Encipher(&bytes);
      }
      staged = target;
      Overwrite(target, bytes);
    }
    ~Replaced() {
      // No plain copy outlives the load.
      FUZZ_CHECK(std::filesystem::is_empty(work_));
    }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

   private:
    std::string work_;
  };

  // bytes (below a block) enciphered as a whole file: XOR with the
  // keystream, a word at a time.
  void Encipher(std::string* bytes) const {
    FUZZ_CHECK(bytes->size() <= keystream_.size());
    char* b = bytes->data();
    const char* k = keystream_.data();
    std::size_t i = 0;
    for (; i + 8 <= bytes->size(); i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, b + i, 8);
      std::memcpy(&y, k + i, 8);
      x ^= y;
      std::memcpy(b + i, &x, 8);
    }
    for (; i < bytes->size(); ++i) b[i] = static_cast<char>(b[i] ^ k[i]);
  }

  // Gives a set's replaced file its stored bytes back.
  void Restore(std::string* staged) const {
    if (staged->empty()) return;
    const auto it = originals_.find(*staged);
    FUZZ_CHECK(it != originals_.end());
    Overwrite(*staged, it->second);
    staged->clear();
  }

 private:
  // Nothing reads the set while a file is written: it is written in place.
  static void Overwrite(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      FUZZ_CHECK(n > 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    FUZZ_CHECK(::close(fd) == 0);
  }
  void KeepOriginals(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::string bytes;
      FUZZ_CHECK(zel::ReadWholeFile(entry.path(), &bytes));
      originals_.emplace(entry.path().string(), std::move(bytes));
    }
  }

  // Every file of both sets as stored, by path.
  std::map<std::string, std::string> originals_;
  // Per set's folder, the file that holds an input (empty: none).
  mutable std::map<std::string, std::string> staged_;
  // Per file with sets of its own, their plain and encrypted folders.
  std::map<std::string, std::pair<std::string, std::string>> own_;
  // The keystream of a whole file's first block.
  std::string keystream_;
};

}  // namespace zel::fuzz
