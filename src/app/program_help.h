// SPDX-License-Identifier: MIT
#pragma once

// Prints `help` and returns true when the command line asks for --help. Programs answer it before
// Qt starts, so it works without a display and touches no file.
bool PrintHelpIfAsked(int argc, char** argv, const char* help);
