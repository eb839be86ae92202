// SPDX-License-Identifier: MIT
#pragma once

struct Station;

// A program runs on the ticks that talk to the controller. While its port is lost (or answers
// closed), or the main window's safe sequence runs, a tick takes its sample but sends nothing:
// programs, sequence steps and waiting requests hold, and their time stands still until the first
// tick after the port is back.
//
// True when this tick may send. `held` remembers that "program held" was noted, so that
// "program resumed" follows at the first tick that may send again; `waiting` says whether anything
// would have gone out, so a loss with nothing to send notes neither. `asked` is false when the
// port came back after this tick's poll was due: nothing asked the controller that second, and a
// step sent then would reach it a second early.
bool ProgramMayTalk(Station& station, bool& held, bool waiting, bool asked);
