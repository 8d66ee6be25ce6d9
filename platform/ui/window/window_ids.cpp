// Window handle numbers, unique within the machine root: each process takes
// blocks of 4096 numbers from a counter under the run folder and notes its
// process id beside each block, so another process can find the owner of a
// handle it was given.
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/ui/window/window_ids.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {
namespace {

constexpr std::uint32_t kBlockSize = 4096;
constexpr std::uint32_t kFirstBlock = 1;
constexpr std::uint32_t kLastBlock = 0xFEFFF;  // then the counter starts again
// Blocks of a process that cannot use the run folder: above the shared
// range, within 32-bit numbers.
constexpr std::uint32_t kFirstLocalBlock = kLastBlock + 1;
constexpr std::uint32_t kLocalBlocks = 0xFFFFF - kLastBlock;

struct Allocator {
  std::mutex m;
  std::uint32_t block = 0;
  std::uint32_t next = kBlockSize;  // within the block; full at first
  std::uint32_t local_block = 0;    // without a usable root
  std::filesystem::path folder;     // the run folder the block came from
};

Allocator& State() {
  static auto* a = new Allocator();
  return *a;
}

std::filesystem::path Folder() { return RunFolder() / "ui"; }

// Takes the next block from the machine-wide counter; 0 when the run folder
// cannot be used.
std::uint32_t TakeBlock() {
  const auto folder = Folder();
  if (!EnsureFolder(folder) || !EnsureFolder(folder / "blocks")) return 0;
  LockFile lock(folder / "window-ids.lock", true);
  if (!lock.Held()) return 0;
  std::string text;
  std::uint32_t block = kFirstBlock;
  if (ReadWholeFile(folder / "window-ids", &text)) {
    try {
      block = static_cast<std::uint32_t>(std::stoul(text));
    } catch (...) {
      block = kFirstBlock;
    }
  }
  if (block < kFirstBlock || block > kLastBlock) block = kFirstBlock;
  const std::uint32_t after = block == kLastBlock ? kFirstBlock : block + 1;
  if (!WriteFileAtomic(folder / "window-ids", std::to_string(after), false)) return 0;
  WriteFileAtomic(folder / "blocks" / std::to_string(block), std::to_string(getpid()), false);
  return block;
}

}  // namespace

namespace detail {

std::uint32_t AllocateWindowId() {
  Allocator& a = State();
  std::lock_guard<std::mutex> lock(a.m);
  // A new root's run folder notes none of the earlier blocks: a block of
  // its own, so other processes find this one as the owner.
  const auto folder = Folder();
  if (a.next >= kBlockSize || folder != a.folder) {
    a.folder = folder;
    std::uint32_t block = TakeBlock();
    if (block == 0) {
      // A process of its own: numbers above the shared range.
      block = kFirstLocalBlock + (a.local_block++ % kLocalBlocks);
    }
    a.block = block;
    a.next = 0;
  }
  return a.block * kBlockSize + a.next++;
}

}  // namespace detail

int OwnerProcessOfWindow(HWND hwnd) {
  const std::uint32_t block = IdOfHandle(hwnd) / kBlockSize;
  if (block < kFirstBlock || block > kLastBlock) return 0;
  std::string text;
  if (!ReadWholeFile(Folder() / "blocks" / std::to_string(block), &text)) return 0;
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}

}  // namespace zel::ui
