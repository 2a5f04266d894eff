#pragma once

namespace zered::Glass {

// Whether tinted shadows and frosted backdrops are kept between paints; tests compare the pixels
// of both ways.
void setCachingEnabled(bool enabled);
bool cachingEnabled();

} // namespace zered::Glass
