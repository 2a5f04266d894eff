#pragma once

#include <QString>

namespace zered {

// The desktop clipboard, write side.
class ClipboardWriter
{
public:
    virtual ~ClipboardWriter() = default;
    // Replaces whatever the clipboard held with the text (plain text only).
    virtual void setText(const QString& text) = 0;
};

// The application's QClipboard. On X11 the text stays available to other programs for as long
// as this process runs and owns the selection.
class QtClipboardWriter final : public ClipboardWriter
{
public:
    void setText(const QString& text) override;
};

} // namespace zered
