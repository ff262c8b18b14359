// The default output prefix on Windows: the folder the original program wrote to.
#include <gtest/gtest.h>

#include "merge/output_path.h"

namespace memmerge {
namespace {

TEST(OutputPath, DefaultPrefixOnWindowsIsCTempAndSigma) {
  EXPECT_EQ(DefaultOutputPrefix(), "c:\\temp\\\u03a3");
  EXPECT_EQ(OutputPathFor(DefaultOutputPrefix(), "A0001.MEM"), std::filesystem::path(L"c:\\temp\\\u03a3A0001.MEM"));
}

}  // namespace
}  // namespace memmerge
