#pragma once
// The class library's file finder: a full path or a pattern whose last
// component holds '*' or '?' (matched without regard to ASCII case), then
// the matches one by one. FindFile answers whether anything matched;
// each FindNextFile moves to the next match and answers FALSE when the
// one it moved to is the last.
#include <string>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

class CFileFind {
 public:
  CFileFind() = default;
  virtual ~CFileFind() = default;
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Null or empty: every entry of the current folder.
  virtual BOOL FindFile(const char16_t* name = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  virtual void Close();

  // Of the match FindNextFile moved to; empty before the first.
  std::u16string GetFilePath() const;
  std::u16string GetFileName() const;
  std::u16string GetRoot() const { return root_; }
  BOOL IsDirectory() const;
  // "." and "..".
  BOOL IsDots() const;

 private:
  struct Entry {
    std::u16string name;
    bool directory = false;
  };
  std::u16string root_;  // folder of the matches, with a trailing '/' unless empty
  std::vector<Entry> found_;
  std::size_t next_ = 0;  // index of the entry FindNextFile moves to
  const Entry* current() const { return next_ == 0 || next_ > found_.size() ? nullptr : &found_[next_ - 1]; }
};

}  // namespace zel::ui
