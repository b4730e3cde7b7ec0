#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "files.h"
#include "support/allocation_limit.h"
#include "support/scratch_dir.h"

namespace {

// A file is read into as much memory as it holds, not as much as the largest it may
// be: a month of 40 KB must be readable by a process that has not 64 MiB to spare.
TEST(ReadWholeFile, TakesTheMemoryTheFileNeedsAndRefusesOneTooLong) {
  testing_support::ScratchDir dir;
  struct Case {
    const char* name;
    std::size_t bytes;
    std::size_t limit;
    bool read;
  } cases[] = {
      {"a month under the 64 MiB limit", 31 * 1310, tool::kDefaultReadLimit, true},
      {"exactly the limit", 10, 10, true},
      {"one byte more", 11, 10, false},
      {"empty", 0, 10, true},
  };
  testing_support::AllocationLimit oneMiB(1 << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / "file").string();
    std::ofstream(path, std::ios::binary) << std::string(c.bytes, 'm');
    const tool::FileBytes file = tool::ReadWholeFile(path, c.limit);
    ASSERT_EQ(file.ok(), c.read);
    if (c.read) {
      EXPECT_EQ(file.value().size(), c.bytes);
    }
  }
  // A file whose size says nothing of what it holds is read to its end all the same.
  const tool::FileBytes status = tool::ReadWholeFile("/proc/self/status", 1 << 16);
  ASSERT_TRUE(status.ok());
  EXPECT_NE(std::string(status.value().begin(), status.value().end()).find("\nVmSize:"), std::string::npos);
}

}  // namespace
