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
// What it writes is remembered, process-wide, so that it can be taken back.
class QtClipboardWriter final : public ClipboardWriter
{
public:
    void setText(const QString& text) override;
    // For a sign-out: the clipboard is emptied when it still holds exactly the text written here
    // last (a prompt of the user who leaves), and left alone when anything else was copied
    // since. Answers whether it was emptied.
    static bool takeBackOwnText();
};

} // namespace zered
