/*
 * Gives each ErrorKind the lower-case name used in machine-readable output.
 */
#include "base/result.h"

namespace memmerge {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::CannotOpen:
      return "cannot open";
    case ErrorKind::ReadFailed:
      return "read failed";
    case ErrorKind::NotRecognised:
      return "not recognised";
    case ErrorKind::Unusable:
      return "unusable";
    case ErrorKind::TooShort:
      return "too short";
    case ErrorKind::ValueLimit:
      return "value limit";
    case ErrorKind::WriteFailed:
      return "write failed";
    case ErrorKind::Invalid:
      return "invalid";
    case ErrorKind::OutOfMemory:
      return "out of memory";
    case ErrorKind::Usage:
      return "usage";
    case ErrorKind::Cancelled:
      return "cancelled";
  }
  // This line is reached only for a value that is not one of the enumerators, such as one cast
  // from an integer. The switch has no default case, so a compiler can warn when a new kind has no
  // name.
  return "error";
}

}  // namespace memmerge
