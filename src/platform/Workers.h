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

// Called first thing in main, before any thread starts. The workers allocate and free large
// pictures; with the allocator's default of an arena per thread, what a worker freed stays
// resident in that worker's arena, out of reach of the GUI thread and of the other workers
// (about a megabyte at rest after start). All threads, the GUI thread's included, share two
// arenas instead.
void shareArenas();

// Gives back to the system the memory the allocator keeps free. After a large read lets go of
// its answers (hundreds of megabytes among the records kept), what they held would otherwise stay
// resident. Takes a few milliseconds a hundred megabytes: called on a worker.
void releaseFreeMemory();

} // namespace Workers

} // namespace zered
