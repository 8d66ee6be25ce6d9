#pragma once
// A received page as the image owner holds it: the page record read from
// the page information file, the names of the page's two files and the
// client's cancel mark. The page image object takes its place once it is
// built; it offers the same operations.
#include <mutex>
#include <string>

#include "common/page_info.h"

class CReceivedPage : public CZELPageInfo {
 public:
  CReceivedPage() = default;
  ~CReceivedPage() override;

  virtual void SetInfoFileName(const std::u16string& name);
  virtual std::u16string GetInfoFileName();
  virtual bool IsCancelRequested();
  virtual void SetCancelRequested(bool value);

 private:
  std::recursive_mutex m_Lock;
  std::u16string m_strInfoFileName;
  bool m_bCancel = false;
};
