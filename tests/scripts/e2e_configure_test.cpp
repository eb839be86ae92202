// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string GeneratorOf(const fs::path& build) {
  const std::string cache = ReadBytes(build / "CMakeCache.txt");
  const std::string key = "CMAKE_GENERATOR:INTERNAL=";
  const auto at = cache.find(key);
  if (at == std::string::npos) return "";
  return cache.substr(at + key.size(), cache.find('\n', at) - at - key.size());
}

int Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// scripts/run failed with a generator mismatch when build/ had been configured by hand with another
// generator. The scripts configure through scripts/configure, which keeps a folder's generator and
// takes Ninja only for a new one.
TEST(Scripts, ConfigureKeepsTheGeneratorOfAnExistingBuildFolder) {
  const fs::path source = fs::path(KVX_FIXTURES).parent_path();
  const std::string configure = (source / "scripts" / "configure").string();
  TempFolder folder;
  const fs::path by_hand = folder.path / "by-hand";
  const fs::path fresh = folder.path / "fresh";
  ASSERT_EQ(Shell("cmake -S '" + source.string() + "' -B '" + by_hand.string() +
                  "' -G 'Unix Makefiles' -DKVX_WITH_QT=OFF"),
            0);
  EXPECT_EQ(Shell("'" + configure + "' '" + by_hand.string() + "' -DKVX_WITH_QT=OFF"), 0);
  EXPECT_EQ(GeneratorOf(by_hand), "Unix Makefiles");
  EXPECT_EQ(Shell("'" + configure + "' '" + fresh.string() + "' -DKVX_WITH_QT=OFF"), 0);
  EXPECT_EQ(GeneratorOf(fresh), "Ninja");
}

}  // namespace
