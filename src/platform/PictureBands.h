#pragma once

#include <QImage>

namespace zered {

// Picture work for the app's workers. Qt splits a large conversion across its global pool
// whenever the calling thread is not one of that pool's, and waits for every part: from a worker
// that is more threads and more CPU for the same pixels, and a frame's own split work queued
// behind ours. Qt converts a picture of fewer than 2 * 65536 pixels whole on the calling thread,
// so on any other thread than the GUI's a large one is converted in bands of that size into one
// destination. The GUI thread keeps Qt's own split conversions: a frame is done sooner with help.
namespace PictureBands {

// The same pixels and metadata as image.convertToFormat(format); a picture handed over is
// converted in its own memory where Qt can.
QImage converted(QImage image, QImage::Format format);

} // namespace PictureBands

} // namespace zered
