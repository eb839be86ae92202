// SPDX-License-Identifier: MIT
#include "historian/spool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// `from` is moved on by Read, so a second call with the same position gives only what came after
// the first. The count of damaged records is dropped; tests that need it call Read themselves.
std::vector<std::string> Topics(Spool& spool, SpoolPosition& from) {
  std::size_t damaged = 0;
  std::vector<std::string> topics;
  for (const SpooledMessage& m : spool.Read(from, 1000, damaged)) topics.push_back(m.topic);
  return topics;
}

TEST(Spool, ReopenedItKeepsWhatWasAppendedAndCutsAHalfRecord) {
  TempFolder folder;
  {
    // The inner scope closes the spool, so the half record is added to a file no longer in use.
    Spool spool(folder.path);
    spool.Append(1, "kvx/a/events", "one");
    spool.Append(2, "kvx/a/events", "two");
  }
  const fs::path segment = folder.path / "0000000000000001.spool";
  {
    // A crash in the middle of a write leaves half a record.
    const std::string half = SpoolRecord(3, "kvx/a/events", "three").substr(0, 10);
    // The temporary stream is closed at the end of the statement, so the ten bytes are in the file
    // before the spool opens again.
    std::ofstream(segment, std::ios::app | std::ios::binary) << half;
  }
  Spool spool(folder.path);
  // Appended after the reopening on purpose: if the ten stray bytes were still there, this record
  // would follow them and could not be read from its proper start.
  spool.Append(4, "kvx/a/four", "four");
  SpoolPosition from = spool.Committed();
  EXPECT_EQ(Topics(spool, from),
            (std::vector<std::string>{"kvx/a/events", "kvx/a/events", "kvx/a/four"}));
  EXPECT_TRUE(Topics(spool, from).empty());
}

TEST(Spool, ACommitIsKeptAcrossAReopen) {
  TempFolder folder;
  {
    Spool spool(folder.path);
    spool.Append(1, "kvx/a/1", "x");
    spool.Append(2, "kvx/a/2", "y");
    SpoolPosition from = spool.Committed();
    std::size_t damaged = 0;
    // A limit of 1 leaves the position between the two records, so the commit covers the first one
    // alone.
    ASSERT_EQ(spool.Read(from, 1, damaged).size(), 1u);
    spool.Commit(from);
  }
  Spool spool(folder.path);
  SpoolPosition from = spool.Committed();
  EXPECT_EQ(Topics(spool, from), std::vector<std::string>{"kvx/a/2"});
}

TEST(Spool, ASecondHistorianIsRefusedTheSpoolInUse) {
  TempFolder folder;
  // Held in an optional so that the test can close it midway with reset().
  std::optional<Spool> first(std::in_place, folder.path);
  first->Append(1, "kvx/a/1", "x");
  try {
    Spool second(folder.path);
    ADD_FAILURE() << "a second spool opened on the folder in use";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(folder.path.string() + " is in use by another"),
              std::string::npos)
        << e.what();
  }
  // Once the first is closed the folder is free again, with what it appended.
  first.reset();
  Spool again(folder.path);
  SpoolPosition from = again.Committed();
  EXPECT_EQ(Topics(again, from), std::vector<std::string>{"kvx/a/1"});
}

TEST(Spool, AForeignOrDamagedFileBesideItLosesNoMessage) {
  // The records are written by hand, not by a Spool, so each case can pair them with a place file
  // that does not fit.
  const std::string ours = SpoolRecord(1, "kvx/a/1", "x") + SpoolRecord(2, "kvx/a/2", "y");
  const struct {
    const char* name;
    const char* committed;  // the place file's text, or none
    std::string segment;    // what segment 1 holds
    const char* foreign;    // a file named like a segment far on, holding bytes that are no record
  } kCases[] = {
      {"a place past its segment's end", "1 999999\n", ours, nullptr},
      {"a place past the newest segment", "7 0\n", ours, nullptr},
      {"a place in a segment that is gone", "1 500\n", "", nullptr},
      {"a foreign file numbered far on", "1 0\n", ours, "0000000000100000.spool"},
  };
  for (const auto& c : kCases) {
    TempFolder folder;
    if (c.committed) WriteBytes(folder.path / "committed", c.committed);
    if (!c.segment.empty()) WriteBytes(folder.path / "0000000000000001.spool", c.segment);
    if (c.foreign) WriteBytes(folder.path / c.foreign, "not ours\n");
    Spool spool(folder.path);
    // A new message has to be readable too, whatever stood in the folder, so one is appended
    // before the reading.
    spool.Append(3, "kvx/a/3", "z");
    SpoolPosition from = spool.Committed();
    std::size_t damaged = 0;
    std::vector<std::string> topics;
    for (const SpooledMessage& m : spool.Read(from, 1000, damaged)) topics.push_back(m.topic);
    // A place that cannot be right leads back to the first record kept, not past it: reading a
    // message again is harmless, skipping one is a loss. Without a segment there is just the new
    // message.
    const std::vector<std::string> want =
        c.segment.empty() ? std::vector<std::string>{"kvx/a/3"}
                          : std::vector<std::string>{"kvx/a/1", "kvx/a/2", "kvx/a/3"};
    EXPECT_EQ(topics, want) << c.name;
    // The foreign file counts as one damaged spot, and the messages around it still come through.
    EXPECT_EQ(damaged, c.foreign ? 1u : 0u) << c.name;
    if (c.foreign) {
      EXPECT_EQ(ReadBytes(folder.path / c.foreign), "not ours\n") << c.name;
    }
  }
  // A foreign file at the last number leaves no room after it: refused, named.
  TempFolder folder;
  // Sixteen nines is the highest number a sixteen-digit name can hold, so no segment can follow
  // it.
  WriteBytes(folder.path / "9999999999999999.spool", "not ours\n");
  try {
    Spool spool(folder.path);
    ADD_FAILURE() << "opened with no segment number left";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("9999999999999999.spool holds no spool records"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(folder.path / "9999999999999999.spool"), "not ours\n");
}

TEST(SpoolRecords, ADamagedRecordIsNeverReadAsAMessage) {
  std::string record = SpoolRecord(7, "kvx/a/events", "payload");
  SpooledMessage m;
  std::size_t used = 0;
  ASSERT_EQ(TakeSpoolRecord(record, m, used), SpoolTake::Whole);
  EXPECT_EQ(used, record.size());
  EXPECT_EQ(m.received, 7);
  EXPECT_EQ(m.payload, "payload");
  // With one byte missing the record is Short and not Broken: its end may still be on the way.
  EXPECT_EQ(TakeSpoolRecord(record.substr(0, record.size() - 1), m, used), SpoolTake::Short);
  // One flipped bit leaves the length as it was, so it can be noticed only by checking the
  // content.
  record[record.size() - 2] ^= 1;
  EXPECT_EQ(TakeSpoolRecord(record, m, used), SpoolTake::Broken);
  EXPECT_EQ(TakeSpoolRecord(std::string(8, '\xff'), m, used), SpoolTake::Broken);
}

}  // namespace
