#pragma once
// How a short-lived program's heap is laid out. A compile touches most of its memory once, fresh
// from the system, and gives little back before it ends: growing and trimming the heap by small
// pieces, and mapping each large block apart, cost the largest dialogues more than the work done
// in that memory.

namespace platform {

// Called once at the start of a program (never from a plug-in, whose heap is its host's): the
// heap grows in large steps, keeps what it freed until the program ends, and holds the large
// blocks too. Nothing changes where the system has no such means; the program behaves the same
// either way, only faster. Where a large step cannot be had (a limit on the process's memory),
// the heap grows by what it needs, as without this call: the first allocation that fails so is
// tried again that way.
void GrowHeapInLargeSteps();

}  // namespace platform
