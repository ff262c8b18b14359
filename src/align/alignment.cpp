#include "align/alignment.h"

namespace memmerge {

Result<MeasuredAlignment> MeasureAlignment(const std::filesystem::path& master,
                                           const std::filesystem::path& slave,
                                           ReferenceChannels reference) {
  (void)master;
  (void)slave;
  (void)reference;
  return Error{ErrorKind::Invalid, Verbatim("alignment is not measured yet")};
}

}  // namespace memmerge
