// Outputs made whole on a real file system, under names that the platform
// finds: the temporary file and the output land where the name leads, and
// nothing of the attempt is left beside them.
#include "support/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

using adpack_test::snapshot;
using adpack_test::TempDir;
using adpack_test::TreeSnapshot;
using adpack_test::write_file;

TEST(OutputFile, GoesWhereTheNameLeads) {
  TempDir dir;
  std::string base = dir.path().string() + "/";
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub\\z.pcm", "old");
  Error error;
  // Behind a backslash, in a directory found in another case.
  EXPECT_TRUE(write_output_file(base + "SUB\\y.pcm", "new", false, &error))
      << describe(error);
  // A file named with a backslash is the output, refused or replaced where
  // it is.
  EXPECT_FALSE(write_output_file(base + "sub\\z.pcm", "z", false, &error));
  EXPECT_EQ(error.kind, ErrorKind::kExists) << describe(error);
  EXPECT_TRUE(write_output_file(base + "sub\\z.pcm", "z", true, &error))
      << describe(error);
  TreeSnapshot expected = {
      {"sub", "dir"}, {"sub/y.pcm", "file:new"}, {"sub\\z.pcm", "file:z"}};
  EXPECT_EQ(snapshot(dir.path()), expected);
}

}  // namespace
