// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

// Every include points down: a folder includes only folders below it, never app/ or a window
// header, so no two folders include each other and the windows can be built on without cycles. A
// window's room reaches what the windows share through the rooms below them, never through
// another window's room, and storage reaches none of them.
namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> kRank = {
    {"common", 0},   {"station", 1},  {"values", 2},     {"protocol", 3},      {"sim", 4},
    {"storage", 5},  {"polling", 6},  {"ui_layout", 7},  {"trend", 8},         {"alarms", 9},
    {"widgets", 10}, {"monitor", 11}, {"publish", 12},   {"channel_view", 13}, {"history_view", 14},
    {"review", 15},  {"app", 16},     {"historian", 17}, {"ctl", 18},
};

const std::set<std::string> kWindowRooms = {"monitor", "channel_view", "history_view"};

struct Include {
  std::string file;
  std::string folder;
  std::string target;
};

std::vector<Include> IncludesUnder(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const fs::path rel = fs::relative(entry.path(), root);
    const std::string folder = root.filename() == "sim" ? "sim" : rel.begin()->string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, kInclude)) out.push_back({rel.generic_string(), folder, m[1]});
    }
  }
  return out;
}

TEST(IncludeDirection, EveryIncludePointsDown) {
  const fs::path source = fs::path(KVX_FIXTURES).parent_path();
  std::vector<Include> includes = IncludesUnder(source / "src");
  for (Include& i : IncludesUnder(source / "sim")) includes.push_back(i);
  ASSERT_GT(includes.size(), 100u);
  for (const Include& i : includes) {
    const auto slash = i.target.find('/');
    if (slash == std::string::npos) continue;  // beside the file
    const std::string target_folder = i.target.substr(0, slash);
    ASSERT_TRUE(kRank.contains(i.folder)) << i.file;
    ASSERT_TRUE(kRank.contains(target_folder)) << i.file << " includes " << i.target;
    if (target_folder != i.folder) {
      EXPECT_LT(kRank.at(target_folder), kRank.at(i.folder)) << i.file << " includes " << i.target;
      const bool from_window_or_storage =
          kWindowRooms.contains(i.folder) || i.folder == "storage" || i.folder == "review";
      EXPECT_FALSE(from_window_or_storage && kWindowRooms.contains(target_folder))
          << i.file << " enters the window room of " << i.target;
    }
    const std::string name = fs::path(i.target).filename().string();
    const std::string own = fs::path(i.file).stem().string();
    // A window's own files (frm_channel_view_controls.cpp beside frm_channel_view.cpp) may, and so
    // may the main of each program.
    const std::string window = fs::path(name).stem().string();
    if (name.starts_with("frm_") && !i.file.ends_with("main.cpp")) {
      EXPECT_TRUE(own == window || own.starts_with(window + "_"))
          << i.file << " includes the window header " << i.target;
    }
  }
}

}  // namespace
