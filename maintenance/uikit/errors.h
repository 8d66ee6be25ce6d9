#pragma once
// The toolkit's error classes. Every one carries a text message; the image,
// drawing, dialog and control code throws them with an empty one.
#include <stdexcept>
#include <string>

namespace zel::uikit {

// A platform call or an invariant failed.
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(const std::string& message = std::string()) : std::runtime_error(message) {}
};
// A file could not be used.
class FileError : public SystemError {
 public:
  using SystemError::SystemError;
};
class FileNotFound : public FileError {
 public:
  using FileError::FileError;
};
// The file ended before the data its header announces.
class FileBroken : public FileError {
 public:
  using FileError::FileError;
};
// The input is not in a form the reader accepts.
class UnknownFormat : public FileError {
 public:
  using FileError::FileError;
};
class InsufficientMemory : public SystemError {
 public:
  using SystemError::SystemError;
};
// A row index outside a bitmap.
class LogicalError : public SystemError {
 public:
  using SystemError::SystemError;
};

}  // namespace zel::uikit
