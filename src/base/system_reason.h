#pragma once

#include "base/message.h"

namespace memmerge {

/// The reason an operating-system call failed, from its error number (errno), as the
/// message table words it; a number the table does not name keeps the system's text.
Message SystemReason(int error_number);

}  // namespace memmerge
