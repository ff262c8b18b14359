// The default output prefix where POSIX names the temporary directory by TMPDIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "merge/output_path.h"

namespace memmerge {
namespace {

// Sets TMPDIR, or removes it for nullptr, for one scope, and on destruction puts back the earlier
// value or its absence, so other tests see the environment unchanged.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) {
      ::setenv("TMPDIR", value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~ScopedTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Without TMPDIR the prefix falls back to /tmp, and a trailing slash in TMPDIR is not doubled.
TEST(OutputPath, DefaultPrefixIsTheTemporaryDirectoryAndSigma) {
  {
    ScopedTmpdir tmpdir(nullptr);
    EXPECT_EQ(DefaultOutputPrefix(), "/tmp/Σ");
  }
  {
    ScopedTmpdir tmpdir("/var/tmp/");
    EXPECT_EQ(DefaultOutputPrefix(), "/var/tmp/Σ");
  }
}

}  // namespace
}  // namespace memmerge
