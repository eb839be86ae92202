// SPDX-License-Identifier: MIT
#include "storage/station_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The name in the titles and the station id is the one the operator gave; the folder used is the
// one it leads to, so that two names of one folder still share its lock.
TEST(StationFolder, NameAsGivenFolderAsFound) {
#ifdef _WIN32
  GTEST_SKIP() << "a link to a folder needs rights a Windows user seldom has";
#endif
  TempFolder temp;
  const fs::path bays = fs::canonical(temp.path) / "bays";
  fs::create_directories(bays / "bay2");
  fs::create_directory_symlink(bays / "bay2", bays / "line-4");
  const fs::path was = fs::current_path();
  fs::current_path(bays);
  const struct {
    std::string dir;
    fs::path path;
    std::string name;
  } cases[] = {
      {(bays / "bay2").string(), bays / "bay2", "bay2"},
      {"bay2", bays / "bay2", "bay2"},
      {"bay2/", bays / "bay2", "bay2"},
      {"./bay2/.", bays / "bay2", "bay2"},
      {"line-4", bays / "bay2", "line-4"},
      {".", bays, "bays"},
      {"bay2/..", bays, "bays"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    const auto folder = CheckStationFolder(c.dir, refusal);
    ASSERT_TRUE(folder) << c.dir << ": " << refusal;
    EXPECT_EQ(folder->path, c.path) << c.dir;
    EXPECT_EQ(folder->name, c.name) << c.dir;
  }
  fs::current_path(was);
}

}  // namespace
