// SPDX-License-Identifier: MIT
#include "storage/durable_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A file size limit stands in for a full disk: writes past it fail as they would on one.
struct FileSizeLimit {
  // SIGXFSZ by default ends the process when a write passes the limit. It is ignored before the
  // limit is set, so that the write returns an error instead.
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Lowers the soft limit and leaves the hard one, since a process without privileges may raise
    // its soft limit again but not its hard one.
    limit.rlim_cur = bytes;
    set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // The limit goes back first and the handler second, so the signal stays ignored for as long as
  // the low limit stands.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
  }
  rlimit previous{};
  void (*previous_handler)(int) = nullptr;
  bool set = false;
};

TEST(DurableRows, AFailedWriteCutsTheFileBackToTheLastWholeRow) {
  TempFolder folder;
  const fs::path path = folder.path / "run.csv";
  const std::string row = "57,0:00:57,50,50.2,25,24.9,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
  DurableRows rows;
  OpenRows(rows, path);
  int written = 0;
  {
    // Ten rows fit and the eleventh gets halfway, which leaves a torn row to cut off. The limit
    // ends with this block, before the file is compared.
    FileSizeLimit limit(10 * row.size() + row.size() / 2);
    ASSERT_TRUE(limit.set);
    try {
      for (; written < 100; ++written) AppendRows(rows, row);
      FAIL() << "the limit never struck";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kErrDiskFull);
      EXPECT_EQ(e.description, "Disk full");
    }
  }
  // The count rises after AppendRows returns, so the row that threw is not in it.
  EXPECT_EQ(written, 10);
  std::string want;
  for (int i = 0; i < written; ++i) want += row;
  EXPECT_EQ(ReadBytes(path), want);
}
#endif

TEST(DurableRows, OnlyRegularFilesTakeRows) {
  TempFolder folder;
  const fs::path file = folder.path / "old.csv";
  WriteBytes(file, "old rows\r\n");
  struct Case {
    fs::path path;
    bool taken;
  };
  std::vector<Case> cases = {{folder.path / "new.csv", true}, {file, true}, {folder.path, false}};
#ifndef _WIN32
  // A serial device and a FIFO, and links, as a POSIX folder has them.
  const fs::path fifo = folder.path / "fifo";
  // A plain open of a FIFO for writing waits until a reader comes, so a test that hangs here
  // points to a missing refusal.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(file, folder.path / "link-to-file");
  fs::create_symlink(folder.path, folder.path / "link-to-folder");
  // Links are judged by what they lead to: the one to a file is taken, the one to a folder is
  // refused.
  cases.insert(cases.end(), {{folder.path / "link-to-file", true},
                             {folder.path / "link-to-folder", false},
                             {"/dev/null", false},
                             {fifo, false}});
#endif
  for (const Case& c : cases) {
    const std::string refusal = RowsRefusal(c.path);
    EXPECT_EQ(refusal.empty(), c.taken) << c.path << ": " << refusal;
    if (!c.taken) {
      EXPECT_NE(refusal.find(c.path.string()), std::string::npos) << refusal;
      DurableRows rows;
      EXPECT_THROW(OpenRows(rows, c.path), RunTimeError) << c.path;
    }
  }
  DurableRows rows;
  OpenRows(rows, file);
  // Opening empties a file that already exists, so the old rows are gone before the first new one
  // is added.
  EXPECT_EQ(ReadBytes(file), "");
  AppendRows(rows, "new\r\n");
  // The file is read while rows is still open, so an appended row must be in it without waiting
  // for a close.
  EXPECT_EQ(ReadBytes(file), "new\r\n");
}

}  // namespace
