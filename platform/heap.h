#pragma once
// How a short-lived program's heap is laid out. A compile touches most of its memory once, fresh
// from the system; on the virtual machines modders and build servers use, each first touch of a
// small page is a fault that costs more than the work done on that page, and for the largest
// dialogues such faults were the biggest part of the whole run.

namespace platform {

// Called once at the start of a program (never from a plug-in, whose heap is its host's): the
// heap grows in large steps, keeps what it freed until the program ends, holds the large blocks
// too, and asks the system for large pages where it offers them on request. Nothing changes
// where the system has no such means; the program behaves the same either way, only faster.
// Where a large step cannot be had (a limit on the process's memory), the heap grows by what it
// needs, as without this call: the first allocation that fails so is tried again that way.
void UseLargeHeapPages();

}  // namespace platform
