#pragma once
// Values written one by one into a CSV file ("%d", reals with a given number
// of decimals, CR LF line ends). Each write returns 1 only when every byte
// was written, 0 otherwise or with no file open.
namespace scancorrect {

class COutputCSV {
 public:
  COutputCSV() = default;
  ~COutputCSV();
  COutputCSV(const COutputCSV&) = delete;
  COutputCSV& operator=(const COutputCSV&) = delete;

  // A new file: made anew with create, else only when none exists. Replaces
  // an open one. 1 on success.
  int Open(const char* path, bool create);
  int WriteInt(int value);
  int WriteReal(double value, int decimals);
  int WriteLineEnd();
  void Close();

 private:
  int WriteText(const char* text, int length);
  int fd_ = -1;
};

}  // namespace scancorrect
