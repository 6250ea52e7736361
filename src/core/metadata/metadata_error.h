// Failures of the audio metadata code: a song file that cannot be read, a tag that cannot be
// written.
#pragma once

#include <stdexcept>

namespace miravon {

class MetadataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A song file could not be opened or read; what() names the file and the reason.
class SourceOpenError : public MetadataError {
 public:
  using MetadataError::MetadataError;
};

// A new song file could not be written. The target is left exactly as it was.
class TagWriteError : public MetadataError {
 public:
  using MetadataError::MetadataError;
};

}  // namespace miravon
