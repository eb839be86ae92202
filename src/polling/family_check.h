// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/serial_port.h"

struct Station;

// The check that the controller on the port is of the family MODEL_NO names. A station set for the
// wrong family sends frames the controller rejects and shows nothing; the check finds that out
// with read requests only and leaves the switch to the operator.

// "KVX-200" for 0, "KVX-1000" for 1, empty for any other model.
std::string FamilyName(int16_t model);

// Starts listening after a port open; models without frames are not checked.
void StartFamilyCheck(Station& station);

// The monitor's poll under the check: the family's own requests as SendFamilyRequests sends them,
// except that once the first polls brought no report the other family's read requests go out
// instead, once; nothing while the operator is being asked or the safe sequence runs. Returns the
// delay before the answer is read, 0 when nothing was sent. Port errors propagate.
int FamilyCheckedPoll(Station& station);

// What the read after FamilyCheckedPoll found: a report of the chosen family (stored in the channel
// table), or the family that answered the other family's requests (nothing stored).
struct FamilyRead {
  bool report = false;
  std::optional<int16_t> other_family;
};
FamilyRead FamilyCheckedParse(Station& station);

// The question to the operator when `model` answered.
std::string FamilySwitchQuestion(const Station& station, int16_t model);

// The operator's answer: with `switched` the station now runs as the family that answered and
// listens to its first polls again (without asking a second time); otherwise it keeps its model.
void EndFamilyCheck(Station& station, bool switched);

// A report of the chosen family arrived (from whichever window polled): the check is over.
void NoteFamilyReport(Station& station);
// Tells the check of every report read into the channel table.
void FollowFamilyCheck(Station& station);

// The status line while the check has something to say, else empty: "No answer from the controller
// on COM3 since 09:41:07", or "COM3 answers as a KVX-1000; the station stays a KVX-200" after the
// operator kept the model.
std::string FamilyStatusText(const Station& station);

// Whether `bytes` hold a reply of `model`: a whole all-channel report (KVX-1000) or at least one
// single-channel record (KVX-200).
bool IsReplyOfFamily(const Bytes& bytes, int16_t model);
