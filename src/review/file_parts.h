// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>

// Parts of an open file read where they lie, for readers that go through a file in windows on
// several threads (each with a file of its own). Not mapped: a file cut shorter while it is read
// (kvx-ctl log starts a file anew under its old name) then only reads shorter.

// Up to `size` bytes from `offset` into `into`; fewer where the file ends first. Raises the
// run-time error of a file that cannot be read.
std::size_t ReadAt(std::FILE* file, std::size_t offset, char* into, std::size_t size);

// The file's length now.
std::size_t SizeOf(std::FILE* file);
