/*
 * Translates an errno value into the message-table wording, the POSIX counterpart of the Windows
 * error table. A number the table does not name keeps the C library's text.
 */
#include "base/system_reason.h"

#include <cerrno>
#include <cstring>

namespace memmerge {

Message SystemReason(int error_number) {
  switch (error_number) {
    case ENOENT:
      return Msg(MessageId::SystemNoSuchFile);
    case EACCES:
      return Msg(MessageId::SystemPermissionDenied);
    case EISDIR:
      return Msg(MessageId::SystemIsDirectory);
    case ENOTDIR:
      return Msg(MessageId::SystemNotDirectory);
    case ENOSPC:
      return Msg(MessageId::SystemNoSpace);
    case EFBIG:
      return Msg(MessageId::SystemFileTooLarge);
#ifdef EDQUOT
    case EDQUOT:
      return Msg(MessageId::SystemQuotaExceeded);
#endif
    case EROFS:
      return Msg(MessageId::SystemReadOnlyFileSystem);
    case EIO:
      return Msg(MessageId::SystemInputOutput);
    case ENAMETOOLONG:
      return Msg(MessageId::SystemNameTooLong);
    case EMFILE:
      return Msg(MessageId::SystemTooManyOpenFiles);
    case EPERM:
      return Msg(MessageId::SystemNotPermitted);
    case EBUSY:
      return Msg(MessageId::SystemBusy);
    default:
      // The strerror text is carried as the message's argument, so the user still sees a reason
      // for codes the table does not word.
      return Msg(MessageId::SystemOther, std::strerror(error_number));
  }
}

}  // namespace memmerge
