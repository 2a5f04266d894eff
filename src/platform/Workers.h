#pragma once

class QThreadPool;

namespace zered {

// The pool the app's own background work runs on: decodes, blurs, reads, parses, pictures made
// ahead. Not Qt's global pool: Qt splits a large image conversion or scaling on the GUI thread
// across the global pool and waits for every part, so a global pool busy with our work would
// hold a frame until that work is done. Work that the GUI thread itself waits for in slices
// (a search's parallel scan) may stay on the global pool, like Qt's own.
namespace Workers {

QThreadPool* pool();

// Gives back to the system the memory the allocator keeps free. After a large read lets go of
// its answers (hundreds of megabytes among the records kept), what they held would otherwise stay
// resident. Takes a few milliseconds a hundred megabytes: called on a worker.
// Every thread keeps an allocator arena of its own (the C library's default), so what a worker
// frees stays in its arena until this (about half a megabyte at rest after start): with the
// arenas shared, workers allocating at full speed (a large Vault's search keys being made) held
// the GUI thread's paints waiting for an arena's lock, 50–90 ms on a first visit.
void releaseFreeMemory();

} // namespace Workers

} // namespace zered
