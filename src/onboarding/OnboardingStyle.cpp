#include "onboarding/OnboardingStyle.h"

#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/TextView.h"

#include <QBoxLayout>

namespace zered::ob {

namespace {
QFont withTracking(QFont font, qreal tracking)
{
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

QFont black(qreal size, qreal tracking)
{
    return Fonts::display(size, QFont::Black, tracking);
}

QFont bold(qreal size, qreal tracking)
{
    return Fonts::display(size, QFont::Bold, tracking);
}

QFont sans(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::instrumentSans(size, weight), tracking);
}

QFont system(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::system(size, weight), tracking);
}

QFont monospaced(qreal size, QFont::Weight weight)
{
    return Fonts::monospaced(size, weight);
}

PillButton* pillButton(const QString& text, const PillButton::Look& look, QWidget* parent)
{
    auto* button = new PillButton(parent);
    button->setText(text);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->unsetCursor();
    button->setSingleClicksOnly(true);
    button->setPaintsOwnShadow(true);
    button->setLook(look);
    return button;
}

PillButton::Look accentLook(const QFont& font, qreal shadowRadius, QPointF shadowOffset,
                            QMargins padding)
{
    PillButton::Look look;
    look.font = font;
    look.tightTextOnly = false;
    look.fill = Color::zeredAccent();
    look.textColor = look.symbolColor = Color::zeredTextPrimary();
    look.padding = padding;
    look.shadow = {Color::withOpacity(Color::zeredAccent(), 0.5), shadowRadius, shadowOffset};
    return look;
}

PillButton* accentButton(const QString& text, const QFont& font, qreal shadowRadius,
                         QPointF shadowOffset, QMargins padding, QWidget* parent)
{
    return pillButton(text, accentLook(font, shadowRadius, shadowOffset, padding), parent);
}

QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("pageHeader"));
    auto* layout = vbox(header, 10);
    layout->setContentsMargins(padding);
    layout->addWidget(
        new TextView(caption, sans(10, QFont::DemiBold, 2), Color::zeredPink(), header));
    layout->addWidget(new TextView(title, black(30, -0.6), Color::charcoal(), header));
    layout->addWidget(new TextView(subtitle, sans(14), Color::zeredTextSecondary(), header));
    return header;
}

QString shortcutKeys(const QString& toggleCommand)
{
    return toggleCommand.isEmpty() ? QStringLiteral("Alt+Space") : QStringLiteral("Your shortcut");
}

QWidget* toggleBindingNote(const QString& toggleCommand, qreal size, const QColor& color,
                           QWidget* parent)
{
    auto* note = new QWidget(parent);
    auto* column = vbox(note, 4);
    const QString sentence =
        QStringLiteral("Alt+Space is taken on this desktop. Bind a shortcut of your desktop to:");
    auto* words = new TextView(sentence, sans(size), color, note);
    words->setAlignment(Qt::AlignHCenter);
    column->addWidget(words);
    auto* command = new TextView(toggleCommand, monospaced(size, QFont::DemiBold), color, note);
    command->setAlignment(Qt::AlignHCenter);
    command->setObjectName(QStringLiteral("toggleCommand"));
    column->addWidget(command);
    note->setAccessibleName(sentence + QLatin1Char(' ') + toggleCommand);
    return note;
}

} // namespace zered::ob
