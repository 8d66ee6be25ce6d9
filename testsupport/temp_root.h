#pragma once
// A private machine root for one test: a fresh folder, ZEL_ROOT pointing at
// it for this process and the programs it starts, removed afterwards. While
// it lives, this process holds a lock on the owner file beside it; a new
// root removes the roots whose owners died without removing them.
#include <filesystem>
#include <string>

namespace zel::test {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
  int owner_fd_ = -1;
  std::string previous_;
  bool had_previous_ = false;
};

// Folder of the built programs and of the built libraries.
std::filesystem::path BinDir();
std::filesystem::path LibDir();
std::filesystem::path SourceDir();

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& content);

}  // namespace zel::test
