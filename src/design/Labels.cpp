#include "design/Labels.h"

#include <QResizeEvent>

namespace zered {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , full_(text)
    , mode_(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refit();
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(QString());
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(full_) + 1, fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("…")) * 3),
            fm.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::refit()
{
    const QFontMetrics fm(font());
    QString shown = fm.elidedText(full_, mode_, std::max(0, width()));
    // A cut that falls after a word leaves its space before the ellipsis: "Quarterly …".
    const QString ellipsis = QStringLiteral("\u2026");
    if (shown != full_ && mode_ == Qt::ElideRight && shown.endsWith(ellipsis))
        shown = shown.chopped(1).trimmed() + ellipsis;
    if (shown != text())
        QLabel::setText(shown);
}

namespace Labels {

QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
             Clicks clicks)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    if (clicks == Clicks::PassThrough)
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* symbol(const QString& name, const QColor& color, qreal pointSize, Symbols::Weight weight,
               QWidget* parent, const SymbolOptions& options)
{
    auto* label = new QLabel(parent);
    const qreal ratio = options.pixelRatio > 0 ? options.pixelRatio : label->devicePixelRatioF();
    label->setPixmap(Symbols::glyph(name, color, pointSize, weight, ratio));
    if (options.columnWidth < 0) {
        const int box = Symbols::boxSize(pointSize);
        label->setFixedSize(box, box);
    } else if (options.columnWidth > 0) {
        label->setFixedWidth(options.columnWidth);
    }
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("symbol", name);
    if (options.clicks == Clicks::PassThrough)
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setSymbol(QLabel* label, const QString& name, const QColor& color, qreal pointSize,
               Symbols::Weight weight)
{
    label->setPixmap(Symbols::glyph(name, color, pointSize, weight, label->devicePixelRatioF()));
    label->setProperty("symbol", name);
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    // Inside a button a label draws with the button's text role.
    pal.setColor(QPalette::ButtonText, color);
    label->setPalette(pal);
}

} // namespace Labels

} // namespace zered
