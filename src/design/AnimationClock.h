#pragma once

namespace zered {

// The clock every animation of the application runs on. Qt's own ticks every 16 ms from the
// moment it starts, and it starts only in the turn after the one that began an animation, which
// is most often after the frame that change painted: the first step of a transition then came a
// whole interval after that frame, on top of the frame's own work. This one takes its first step
// as soon as the event loop is free, then ticks every 16 ms from there; it runs only while
// something animates, as Qt's does.
namespace AnimationClock {

// Replaces Qt's clock for the rest of the process (once; again does nothing).
void install();

} // namespace AnimationClock

} // namespace zered
