// SPDX-License-Identifier: MIT
#pragma once

namespace korvane {

// Sets the C library allocator's thresholds for a program that allocates and
// frees many buffers of up to a few MiB (a picture, a file's bytes) in turn:
// such buffers come from the heap and freed memory stays with the process
// up to a bound, instead of every buffer being mapped, faulted in and given
// back to the system. Without explicit values glibc adapts its thresholds to
// the largest buffer freed so far, which makes the cost of a run depend on
// what it happened to allocate first. Does nothing where the C library has no
// such settings. Call first thing in main().
void SetAllocatorThresholds();

} // namespace korvane
