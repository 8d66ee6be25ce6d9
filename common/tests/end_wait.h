#pragma once
// A shorter wait for the completion mark in one test: a reader looks for it
// this many times; the count is given back when the object goes.
#include "common/file_utility.h"

class ShortEndWait {
 public:
  explicit ShortEndWait(int polls = 20) : before_(CZELFileUtility::EndPolls()) { CZELFileUtility::SetEndPolls(polls); }
  ~ShortEndWait() { CZELFileUtility::SetEndPolls(before_); }
  ShortEndWait(const ShortEndWait&) = delete;
  ShortEndWait& operator=(const ShortEndWait&) = delete;

 private:
  int before_;
};
