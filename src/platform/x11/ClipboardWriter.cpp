#include "platform/x11/ClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>
#include <utility>

namespace zered {

namespace {
// The text written last, while it may still be on the clipboard.
std::optional<QString>& ownText()
{
    static std::optional<QString> text;
    return text;
}
} // namespace

void QtClipboardWriter::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    ownText() = text;
    // A fresh QMimeData holding only text/plain: the previous contents (an image, rich text)
    // must not survive next to the new prompt.
    auto* data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool QtClipboardWriter::takeBackOwnText()
{
    const std::optional<QString> written = std::exchange(ownText(), std::nullopt);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!written || !clipboard || clipboard->text(QClipboard::Clipboard) != *written)
        return false;
    clipboard->clear(QClipboard::Clipboard);
    return true;
}

} // namespace zered
