#include "onboarding/OnboardingWelcome.h"

#include "design/BoxLayouts.h"
#include "design/BundledImages.h"
#include "design/Color.h"
#include "design/Entrance.h"
#include "design/PaintedView.h"
#include "design/PictureView.h"
#include "design/PillButton.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace zered {

namespace {

// The dark half's backdrop: the brand picture filling the half, darkened from top to bottom.
// The half is composed once for its size and then only copied, since smoothly scaling the
// picture costs more than a frame. Only the composed half is kept: the full picture (decoded on a
// worker while the gate showed) goes once the half is composed, and a later size has its picture
// decoded and scaled on a worker from the resize on, so nothing waits on a clock at rest.
class DarkHalf : public QWidget
{
public:
    explicit DarkHalf(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Before the first show the full picture decoded ahead serves.
        if (isVisible())
            BundledImages::prefetchFilling(BundledImages::brandBackdropPath(), size(),
                                           devicePixelRatioF());
    }

    void paintEvent(QPaintEvent*) override
    {
        if (backdrop_.size() != size() * devicePixelRatioF())
            backdrop_ = compose();
        QPainter p(this);
        p.drawPixmap(0, 0, backdrop_);
    }

private:
    QPixmap compose() const
    {
        const QString path = BundledImages::brandBackdropPath();
        QImage picture = BundledImages::takeFilling(path, size(), devicePixelRatioF());
        if (picture.isNull())
            picture =
                BundledImages::filling(BundledImages::pixmap(path), size(), devicePixelRatioF())
                    .toImage();
        BundledImages::release(path);
        QPixmap backdrop(size() * devicePixelRatioF());
        backdrop.setDevicePixelRatio(devicePixelRatioF());
        QPainter p(&backdrop);
        p.fillRect(rect(), Color::charcoal());
        p.drawImage(0, 0, picture);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0.0, QColor(0, 0, 0, int(0.32 * 255)));
        shade.setColorAt(0.5, QColor(0, 0, 0, int(0.18 * 255)));
        shade.setColorAt(1.0, QColor(0, 0, 0, int(0.40 * 255)));
        p.fillRect(rect(), shade);
        return backdrop;
    }

    QPixmap backdrop_;
};

QWidget* propRow(const OBDarkProp& prop, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = hbox(row, 14);
    const qreal lineHeight = QFontMetricsF(ob::sans(14, QFont::Medium)).lineSpacing();
    layout->addWidget(new PaintedView(
        QSize(18, int(std::ceil(lineHeight))),
        [icon = prop.icon](QPainter& p, const QRectF& r) {
            Symbols::drawCentered(p, icon, r.center(), 12, Color::white(0.45), QFont::DemiBold);
        },
        row));
    auto* text = new TextView(prop.text, ob::sans(14, QFont::Medium), Color::white(0.7), row);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

const QList<OBDarkProp>& OnboardingWelcome::welcomeProps()
{
    static const QList<OBDarkProp> props = {
        {QStringLiteral("bolt.fill"), QStringLiteral("10\u00D7 more precise prompts")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Context loaded in 1 click")},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         QStringLiteral("Claude, ChatGPT, Gemini\u2026")},
    };
    return props;
}

OnboardingWelcome::OnboardingWelcome(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingWelcome"));
    auto* halves = hbox(this);

    // Dark half.
    auto* dark = new DarkHalf(this);
    auto* darkColumn = vbox(dark);
    auto* logoRow = new QWidget(dark);
    auto* logoLayout = hbox(logoRow, 10);
    logoLayout->setContentsMargins(48, 44, 48, 0);
    logoLayout->addWidget(new PictureView(QStringLiteral("ZeredLogo"), 28, 0, logoRow));
    logoLayout->addWidget(
        new TextView(QStringLiteral("Zered"), ob::bold(16), Color::white(0.9), logoRow), 0,
        Qt::AlignVCenter);
    logoLayout->addStretch(1);
    darkColumn->addWidget(logoRow);
    darkColumn->addStretch(1);
    auto* message = new QWidget(dark);
    auto* messageLayout = vbox(message, 32);
    messageLayout->setContentsMargins(48, 0, 48, 0);
    messageLayout->addWidget(new TextView(QStringLiteral("The AI that\nknows your\ncontext."),
                                          ob::black(42, -1.4), Qt::white, message));
    auto* props = new QWidget(message);
    auto* propsLayout = vbox(props, 18);
    for (const OBDarkProp& prop : welcomeProps())
        propsLayout->addWidget(propRow(prop, props));
    messageLayout->addWidget(props);
    darkColumn->addWidget(message);
    darkColumn->addStretch(1);
    halves->addWidget(dark, 1);

    // Light half.
    auto* light = new Surface(Qt::white, this);
    auto* lightColumn = vbox(light);
    lightColumn->addStretch(1);
    auto* content = new QWidget(light);
    auto* contentLayout = vbox(content, 40);
    contentLayout->setContentsMargins(52, 0, 52, 0);
    auto* headline = new QWidget(content);
    auto* headlineLayout = vbox(headline, 12);
    auto* promise =
        new TextView(QStringLiteral("In 90 seconds,\nyou'll have sent\nyour first prompt."),
                     ob::black(28, -0.6), Color::charcoal(), headline);
    promise->setAlignment(Qt::AlignHCenter);
    headlineLayout->addWidget(promise);
    auto* promiseWord =
        new TextView(QStringLiteral("Promise."), ob::black(28, -0.6), Color::zeredGray(), headline);
    promiseWord->setAlignment(Qt::AlignHCenter);
    headlineLayout->addWidget(promiseWord);
    contentLayout->addWidget(headline);
    auto* action = new QWidget(content);
    auto* actionLayout = vbox(action, 10);
    PillButton::Look startLook = ob::accentLook(ob::bold(15), 16, {0, 6}, {0, 14, 0, 14});
    startLook.contentWidth = 200;
    start_ = ob::pillButton(QStringLiteral("Get started \u2192"), startLook, action);
    actionLayout->addWidget(start_, 0, Qt::AlignHCenter);
    auto* caption = new TextView(QStringLiteral("Takes ~90 seconds"), ob::sans(12, QFont::Medium),
                                 Color::zeredGray(), action);
    caption->setAlignment(Qt::AlignHCenter);
    actionLayout->addWidget(caption);
    contentLayout->addWidget(action);
    lightColumn->addWidget(content);
    lightColumn->addStretch(1);
    halves->addWidget(light, 1);

    connect(start_, &QAbstractButton::clicked, this, [this] { vm_.advanceStep(); });

    blocks_ = {new Entrance(message, 12), new Entrance(headline, 10), new Entrance(action, 8)};
    onFirstShow(this, [this] {
        for (Entrance* block : blocks_)
            block->run(Curve::easeOut(0.55, 0.1));
    });
}

} // namespace zered
