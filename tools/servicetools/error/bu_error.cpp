#include "tools/servicetools/error/bu_error.h"

#include <cstdio>

#include "platform/text.h"

CBUError& CBUError::Instance() {
  static CBUError record;
  return record;
}

void CBUError::SetError(int code) {
  if (first_ == 0) first_ = code;
  last_ = code;
  TraceError();
}

void CBUError::SetErrorString(const std::u16string& text) { text_ = text; }
void CBUError::SetErrorData(int data) { data_ = data; }

std::u16string CBUError::TakeErrorString() {
  std::u16string text;
  text.swap(text_);
  return text;
}

int CBUError::TakeErrorData() {
  const int v = data_;
  data_ = 0;
  return v;
}

int CBUError::TakeFirstError() {
  const int v = first_;
  first_ = 0;
  return v;
}

int CBUError::TakeLastError() {
  const int v = last_;
  last_ = 0;
  return v;
}

std::string CBUError::ErrorLine() const {
  std::string line = "[Borad Utility] Error Code : [" + std::to_string(last_) + "]";
  if (data_ != 0) line += " , Error Data : [" + std::to_string(data_) + "]";
  if (!text_.empty()) line += " , Error Data : [" + zel::ToUtf8(text_) + "]";
  return line;
}

void CBUError::TraceError() {
  const std::string line = ErrorLine() + "\n";
  std::fputs(line.c_str(), stderr);
}
