#pragma once
// The files operator PCs store in the control PC's receive folder: each is
// counted against its peer's budget while it is there, and one that no
// request has named within a time limit is removed.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CZELComReceivedFiles {
 public:
  struct Limits {
    // Bytes of one peer's files in the folder at once: about 90 page images
    // of 8 x 10 in at 300 dpi in RGB (21.6 MB each), far more than the
    // pages a printer buffers ahead of printing.
    std::uint64_t budget_per_peer = 2ull << 30;
    // A page image is named by its page's request and a maintenance file by
    // its order, both sent right after the file.
    std::chrono::milliseconds unnamed{300000};
  };

  CZELComReceivedFiles() = default;
  ~CZELComReceivedFiles();
  CZELComReceivedFiles(const CZELComReceivedFiles&) = delete;
  CZELComReceivedFiles& operator=(const CZELComReceivedFiles&) = delete;

  void SetLimits(const Limits& limits);
  // The sweeper that removes unnamed files.
  void Start();
  void Stop();

  // A file of size bytes about to be stored at path for peer: 0, or -1003
  // when it would take the peer past its budget.
  int Offer(std::uint32_t peer, const std::filesystem::path& path, std::uint64_t size);
  // A request of peer names the file at path.
  void Name(std::uint32_t peer, const std::filesystem::path& path);
  // A request of peer whose bytes hold a file's name (UTF-16) names it.
  void NameIn(std::uint32_t peer, const std::uint8_t* bytes, std::size_t count);
  // Removes the unnamed files past the limit; forgets files gone.
  void Sweep();

 private:
  struct Held {
    std::uint32_t peer;
    std::filesystem::path path;
    std::u16string name;  // last path component
    std::uint64_t size;
    std::chrono::steady_clock::time_point since;
    bool named;
  };

  std::mutex lock_;
  std::condition_variable wake_;
  Limits limits_;
  std::vector<Held> held_;
  unsigned generation_ = 0;  // of the limits
  bool stopping_ = false;
  std::thread sweeper_;
};
