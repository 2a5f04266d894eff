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

} // namespace Workers

} // namespace zered
