#pragma once

struct Station;

// Station::Logging, one sample per logging second.

// Writes SV and PV of all eight channels as sample SampleCount, growing both arrays to hold it;
// the caller then advances SampleCount.
void AppendSample(Station& station);

// Both arrays back to one zero sample, SampleCount 0; StartStamp stays.
void ResetLoggingBuffer(Station& station);
