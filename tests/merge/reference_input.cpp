/*
 * Builds a ReferenceInput from a PairFixture's two headers, the bytes of its master.mem and
 * slave.mem, and the inverted flags.
 */
#include "merge_fixture.h"
#include "reference_merge.h"

namespace memmerge::testing {

ReferenceInput ReferenceInputFor(const PairFixture& pair, const std::vector<bool>& inverted) {
  return ReferenceInputOf(pair.master_header(), pair.slave_header(), ReadBytes(pair.dir() / "master.mem"),
                          ReadBytes(pair.dir() / "slave.mem"), inverted);
}

}  // namespace memmerge::testing
