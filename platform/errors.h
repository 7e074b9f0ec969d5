#pragma once
// The failures that the platform services raise. Components let them travel up; the program's
// main reports the message and ends with exit code 1.
#include <stdexcept>
#include <string>

namespace platform {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read, written, moved or deleted.
class FileError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// Text that is not a valid number of the kind asked for.
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A format text that the format routine cannot apply to its arguments.
class FormatError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A text that the format it is to be written in cannot hold as it is (a name that no identifier
// can be made of, a character that no string of the format can carry).
class TextError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A network connection that cannot be opened, or that failed, closed or fell silent.
class NetError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace platform
