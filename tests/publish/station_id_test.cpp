// SPDX-License-Identifier: MIT
#include "publish/station_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "publish/publish_messages.h"

namespace {

// Stations on folders of one name, or of names that differ only in what topics cannot hold, must
// not publish under one ID: the broker would close one's connection for the other's, and both
// controllers' readings would come out on one topic.
TEST(StationId, OneFolderOneIdReadableAndStable) {
  const struct {
    const char* name;
    const char* folder;
    const char* readable;  // what the ID starts with
  } cases[] = {
      {"bay2", "/srv/x/bay2", "lab-pc-bay2-"},
      {"bay2", "/srv/y/bay2", "lab-pc-bay2-"},
      {"bay#2", "/srv/bay#2", "lab-pc-bay_2-"},
      {"bay+2", "/srv/bay+2", "lab-pc-bay_2-"},
      {"bay\n2", "/srv/bay\n2", "lab-pc-bay_2-"},
      {"bay/2", "/srv/bay_2", "lab-pc-bay_2-"},
      {"Bucht-\xc3\xbc", "/srv/Bucht-\xc3\xbc", "lab-pc-Bucht-\xc3\xbc-"},
      {"bay\xff\xc3", "/srv/bay\xff\xc3", "lab-pc-bay__-"},
      {"\xf8\x90\x80\x80", "/srv/\xf8\x90\x80\x80", "lab-pc-____-"},
      {"nul\xc0\x80", "/srv/nul\xc0\x80", "lab-pc-nul__-"},
  };
  std::set<std::string> ids;
  for (const auto& c : cases) {
    const std::string id = FolderStationId("lab-pc", c.name, c.folder);
    EXPECT_TRUE(id.starts_with(c.readable)) << id;
    EXPECT_EQ(id.size(), std::string(c.readable).size() + 8) << id;
    EXPECT_EQ(StationIdRefusal(id), "") << id;
    EXPECT_TRUE(ids.insert(id).second) << "taken twice: " << id;
    EXPECT_EQ(FolderStationId("lab-pc", c.name, c.folder), id) << "not stable: " << id;
  }
  // The default folder: the host alone, as before.
  EXPECT_EQ(FolderStationId("lab-pc", "", "/opt/kvx"), "lab-pc");
  EXPECT_EQ(FolderStationId("lab/pc", "", "/opt/kvx"), "lab_pc");
}

}  // namespace
