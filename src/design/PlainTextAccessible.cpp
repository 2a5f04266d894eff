#include "design/PlainTextAccessible.h"

#include "design/Accessibility.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zered::PlainTextAccessible {

namespace {

class Reader final : public QAccessibleWidget,
                     public QAccessibleTextInterface,
                     public QAccessibleEditableTextInterface
{
public:
    explicit Reader(QPlainTextEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? edit()->toPlainText() : QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!edit()->isReadOnly())
            edit()->setPlainText(text);
    }

    // --- text ------------------------------------------------------------------------------

    int characterCount() const override { return std::max(0, document()->characterCount() - 1); }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(bounded(position));
        edit()->setTextCursor(cursor);
    }

    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = edit()->textCursor();
        if (index != 0 || !cursor.hasSelection())
            return;
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(bounded(start));
        cursor.setPosition(bounded(end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }

    QString text(int start, int end) const override
    {
        start = bounded(start);
        end = bounded(end);
        if (end < start)
            std::swap(start, end);
        // Blocks are joined by one separator each, as in the offsets the reader is given.
        return document()->toPlainText().mid(start, end - start);
    }

    QRect characterRect(int offset) const override
    {
        offset = bounded(offset);
        QTextCursor cursor(document());
        cursor.setPosition(offset);
        QRect rect = edit()->cursorRect(cursor);
        // The caret after the last character has a place but no width.
        const QString next = text(offset, offset + 1);
        const bool drawn = !next.isEmpty() && next != QLatin1String("\n");
        rect.setWidth(drawn ? QFontMetrics(edit()->font()).horizontalAdvance(next) : 0);
        rect.moveTopLeft(edit()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = edit()->viewport()->mapFromGlobal(point);
        if (!edit()->viewport()->rect().contains(local))
            return -1;
        return edit()->cursorForPosition(local).position();
    }

    void scrollToSubstring(int start, int end) override
    {
        Q_UNUSED(end);
        // Scrolled without moving the caret: the user's place in the text stays theirs.
        QTextCursor cursor(document());
        cursor.setPosition(bounded(start));
        if (edit()->viewport()->rect().contains(edit()->cursorRect(cursor)))
            return;
        edit()->verticalScrollBar()->setValue(cursor.block().firstLineNumber());
    }

    QString attributes(int offset, int* start, int* end) const override
    {
        // One font and colour for the whole text: a plain text editor has no other.
        Q_UNUSED(offset);
        *start = 0;
        *end = characterCount();
        const QFont font = edit()->font();
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;")
            .arg(font.family())
            .arg(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75)
            .arg(int(font.weight()));
    }

    // --- editable text ---------------------------------------------------------------------

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        QTextCursor cursor(document());
        cursor.setPosition(bounded(start));
        cursor.setPosition(bounded(end), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }
    QTextDocument* document() const { return edit()->document(); }
    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QPlainTextEdit"))
        return nullptr;
    auto* edit = qobject_cast<QPlainTextEdit*>(object);
    return edit ? new Reader(edit) : nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        Accessibility::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zered::PlainTextAccessible
