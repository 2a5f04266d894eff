#include "onboarding/OnboardingDone.h"

#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Entrance.h"
#include "design/Glass.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QPainter>

namespace zered {

OnboardingDone::OnboardingDone(OnboardingViewModel& vm, std::function<void()> onComplete,
                               QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
    , onComplete_(std::move(onComplete))
{
    setObjectName(QStringLiteral("OnboardingDone"));
    auto* column = vbox(this, 40);
    column->setContentsMargins(60, 0, 60, 0);
    column->addStretch(1);

    // The shortcut badge: the keys in a white-stroked rounded rectangle.
    const QString keys = ob::shortcutKeys(vm_.toggleCommand());
    const QFont badgeFont = ob::monospaced(24, QFont::Bold);
    const QSizeF text = QFontMetricsF(badgeFont).size(0, keys);
    auto* badge = new PaintedView(
        QSize(int(std::ceil(text.width() + 48)), int(std::ceil(text.height() + 24))),
        [badgeFont, keys](QPainter& p, const QRectF& r) {
            p.setPen(QPen(Color::white(0.2), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Glass::roundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 14));
            p.setFont(badgeFont);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, keys);
        },
        this);
    badge->setAccessibleName(keys);
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* titles = new QWidget(this);
    auto* titlesLayout = vbox(titles, 12);
    auto* title =
        new TextView(QStringLiteral("That's it."), ob::black(52, -1.5), Qt::white, titles);
    title->setAlignment(Qt::AlignHCenter);
    titlesLayout->addWidget(title);
    auto* subtitle = new TextView(keys + QStringLiteral(" to do this anywhere,\nanytime."),
                                  ob::black(20, -0.3), Color::white(0.45), titles);
    subtitle->setAlignment(Qt::AlignHCenter);
    titlesLayout->addWidget(subtitle);
    if (!vm_.toggleCommand().isEmpty()) {
        titlesLayout->addSpacing(8);
        titlesLayout->addWidget(
            ob::toggleBindingNote(vm_.toggleCommand(), 13, Color::white(0.7), titles));
    }
    column->addWidget(titles);

    auto* action = new QWidget(this);
    auto* actionLayout = vbox(action, 10);
    PillButton::Look startLook;
    startLook.font = ob::bold(14);
    startLook.tightTextOnly = false;
    startLook.fill = Qt::white;
    startLook.textColor = Color::charcoal();
    startLook.padding = {28, 12, 28, 12};
    startLook.shadow = {Qt::transparent, 14, {0, 5}};
    start_ = ob::pillButton(QStringLiteral("Start using Zered \u2192"), startLook, action);
    actionLayout->addWidget(start_, 0, Qt::AlignHCenter);
    column->addWidget(action);
    column->addStretch(1);

    connect(start_, &QAbstractButton::clicked, this, [this] {
        // Once: a second click before the page goes would store and upsert again and switch the
        // root view a second time.
        if (!start_->isEnabled())
            return;
        start_->setEnabled(false);
        vm_.completeOnboarding();
        if (onComplete_)
            onComplete_();
    });

    const QList<Entrance*> entrances{new Entrance(badge, 0, 0, 0.85), new Entrance(titles, 12),
                                     new Entrance(action, 8)};
    onFirstShow(this, [entrances] {
        for (Entrance* entrance : entrances)
            entrance->run(Curve::easeOut(0.45));
    });
}

void OnboardingDone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Color::charcoal());
}

} // namespace zered
