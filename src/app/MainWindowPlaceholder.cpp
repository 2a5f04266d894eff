#include "app/MainWindowPlaceholder.h"

#include "design/Color.h"
#include "design/Glass.h"
#include "design/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {
constexpr int kButtonSide = 36;

const Shadow& buttonShadow()
{
    static const Shadow s{QColor::fromRgbF(0, 0, 0, 0.1), 8, {0, 4}};
    return s;
}

// A round light-glass button with a black symbol.
class GlassIconButton : public QAbstractButton
{
public:
    GlassIconButton(const QString& symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol)
    {
        setAccessibleName(name);
        setToolTip(name);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kButtonSide, kButtonSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Color::white(isDown() ? 0.6 : 0.8));
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12), 1));
        p.drawEllipse(circle);
        const QPixmap icon = Symbols::pixmap(symbol_, Color::zeredTextPrimary(), 16, devicePixelRatioF());
        const QSizeF s = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), icon);
    }

private:
    QString symbol_;
};
} // namespace

MainWindowPlaceholder::MainWindowPlaceholder(std::function<void()> onSignOut, QWidget* parent)
    : ZeredPageBackground(parent)
{
    setObjectName(QStringLiteral("mainWindowPlaceholder"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 16, 16, 36);
    page->setSpacing(20);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    signOut_ = new GlassIconButton(QStringLiteral("rectangle.portrait.and.arrow.right"),
                                   QStringLiteral("Sign out"), this);
    bar->addWidget(signOut_);
    page->addLayout(bar);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 24, 0);
    content->setSpacing(20);
    content->addWidget(new ZeredSectionLabel(QStringLiteral("VAULT"), this));
    content->addWidget(new ZeredEmptyState(QStringLiteral("tray"), QStringLiteral("Nothing here yet"),
                                           QStringLiteral("Your documents, notes and templates will appear here."),
                                           this));
    content->addStretch(1);
    page->addLayout(content, 1);
    connect(signOut_, &QAbstractButton::clicked, this, [onSignOut] {
        if (onSignOut)
            onSignOut();
    });
}

void MainWindowPlaceholder::paintEvent(QPaintEvent* event)
{
    ZeredPageBackground::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(signOut_->geometry()));
    Glass::paintShadow(p, circle, buttonShadow());
}

} // namespace zered
