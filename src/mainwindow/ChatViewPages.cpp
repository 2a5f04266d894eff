#include "mainwindow/ChatViewPages.h"

namespace zered {

ChatViewPages ChatViewPages::standard()
{
    ChatViewPages pages;
    return pages;
}

} // namespace zered
