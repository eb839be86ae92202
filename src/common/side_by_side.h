// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

// How many threads a job over `bytes` bytes is worth: one for each half megabyte, at most one a
// core, at least one.
std::size_t ThreadsFor(std::size_t bytes);

// Runs job(0) .. job(count - 1) side by side, each on a thread of its own and job(0) on the
// calling thread; a job no thread could be started for runs on the calling thread too. Returns
// when all have; the first exception a job raised is raised again here.
void SideBySide(std::size_t count, const std::function<void(std::size_t)>& job);
