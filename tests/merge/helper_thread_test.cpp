#include "merge/helper_thread.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace memmerge::testing {
namespace {

// A helper's job writes what the calling thread reads once Wait returns; what it throws
// (memory that cannot be had, in a merge) comes back at Wait instead of ending the
// process, and the next job runs as if nothing had happened.
TEST(HelperThread, EachJobIsDoneByWaitAndWhatItThrowsComesBackThere) {
  for (const bool second_thread : {true, false}) {
    SCOPED_TRACE(second_thread ? "a second thread" : "the calling thread alone");
    HelperThread helper(second_thread);
    std::vector<int> done;
    for (int job = 0; job < 50; ++job) {
      helper.Start([&done, job] {
        if (job % 7 == 3) throw std::bad_alloc();
        done.push_back(job);
      });
      if (job % 7 == 3) {
        EXPECT_THROW(helper.Wait(), std::bad_alloc) << "job " << job;
        continue;
      }
      helper.Wait();
      ASSERT_FALSE(done.empty());
      EXPECT_EQ(done.back(), job);
    }
    EXPECT_EQ(done.size(), 50u - 7u);
  }
}

}  // namespace
}  // namespace memmerge::testing
