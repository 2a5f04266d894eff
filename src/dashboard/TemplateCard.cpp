#include "dashboard/TemplateCard.h"

#include "dashboard/DashboardParts.h"
#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/StyledTextView.h"
#include "design/ZeredStrings.h"
#include "platform/x11/ClipboardWriter.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

using namespace DashboardParts;

namespace {

// The pink tile with the wand that marks a template.
class IconTile : public QWidget
{
public:
    explicit IconTile(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(38, 38);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 10), Color::zeredAccentPink());
        const QPixmap glyph = Symbols::glyph(QStringLiteral("wand.and.stars"), Qt::white, 15,
                                             Symbols::Weight::semibold, devicePixelRatioF());
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
    }
};

} // namespace

TemplateCard::TemplateCard(const VaultDocument& templateDocument, std::function<void()> onDelete,
                           ClipboardWriter& clipboard, ZeredStrings& strings, QWidget* parent)
    : QWidget(parent)
    , template_(templateDocument)
    , onDelete_(std::move(onDelete))
    , clipboard_(clipboard)
    , strings_(strings)
{
    setCursor(Qt::PointingHandCursor);
    // A card that opens its template, from the keyboard (Space, Return) and a screen reader too.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setPressable(this, QAccessible::Button, [this] { Q_EMIT opened(); });
    setMinimumHeight(minimumCardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new IconTile(this), 0, Qt::AlignTop);
    header->addStretch(1);
    delete_ = new PillButton(this);
    PillButton::Look trash;
    trash.symbol = QStringLiteral("trash");
    trash.symbolSize = 12;
    trash.symbolColor = Color::zeredGray();
    trash.padding = {};
    trash.fill = Color::systemGray6();
    delete_->setLook(trash);
    delete_->setFixedSize(28, 28);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (onDelete_)
            onDelete_();
    });
    header->addWidget(delete_, 0, Qt::AlignTop);
    column->addLayout(header);

    title_ = new StyledTextView(this);
    title_->setTextFont(Fonts::display(14, QFont::Bold));
    title_->setTextColor(Color::charcoal());
    title_->setMaximumLines(2);
    title_->setPlainText(withLineBreaks(template_.title));
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title_);

    if (template_.contentText && !template_.contentText->isEmpty()) {
        excerpt_ = new StyledTextView(this);
        excerpt_->setTextFont(Fonts::instrumentSans(12));
        excerpt_->setTextColor(Color::zeredTextSecondary());
        excerpt_->setMaximumLines(3);
        excerpt_->setPlainText(withLineBreaks(template_.contentText->toString()));
        excerpt_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(excerpt_);
    }
    column->addStretch(1);
    column->addWidget(new Divider(this, Color::zeredLightGray()));

    copy_ = new PillButton(this);
    connect(copy_, &QAbstractButton::clicked, this, &TemplateCard::copyToPasteboard);
    column->addWidget(copy_, 0, Qt::AlignLeft);
    retranslate();
}

QString TemplateCard::spokenTitle() const
{
    // A template saved with no name shows no title; a screen reader still needs a name for it.
    if (template_.title.trimmed().isEmpty())
        return text(strings_, QStringLiteral("Untitled template"),
                    QStringLiteral("Template sans titre"));
    return template_.title;
}

void TemplateCard::retranslate()
{
    setAccessibleName(spokenTitle());
    copy_->setText(
        text(strings_, QStringLiteral("Copy template →"), QStringLiteral("Copier le template →")));
    // Among many cards, each button says which template it acts on.
    copy_->setAccessibleName(text(strings_, QStringLiteral("Copy template: %1"),
                                  QStringLiteral("Copier le template : %1"))
                                 .arg(spokenTitle()));
    delete_->setAccessibleName(
        text(strings_, QStringLiteral("Delete %1"), QStringLiteral("Supprimer %1"))
            .arg(spokenTitle()));
    delete_->setToolTip(text(strings_, QStringLiteral("Delete"), QStringLiteral("Supprimer")));
    PillButton::Look look;
    look.symbol = QStringLiteral("doc.on.doc");
    look.symbolSize = 11;
    look.symbolColor = Color::zeredTextPrimary();
    look.font = Fonts::instrumentSans(12, QFont::Medium);
    look.textColor = Color::zeredTextPrimary();
    look.padding = {};
    look.spacing = 6;
    look.fill = Qt::transparent;
    copy_->setLook(look);
}

void TemplateCard::copyToPasteboard()
{
    clipboard_.setText(template_.contentText ? template_.contentText->toString() : template_.title);
}

QPainterPath TemplateCard::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), 20);
}

Shadow TemplateCard::castShadow() const
{
    return {Color::withOpacity(Qt::black, 0.04), 10, QPointF(0, 3)};
}

void TemplateCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shadowShape();
    p.fillPath(shape, Qt::white);
    Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
}

void TemplateCard::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TemplateCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        Q_EMIT opened();
}

// ---------------------------------------------------------------------------------------------

TemplatesEmptyState::TemplatesEmptyState(std::function<void()> onAdd, ZeredStrings& strings,
                                         QWidget* parent)
    : QWidget(parent)
{
    const QString titleText = text(strings, QStringLiteral("No templates yet"),
                                   QStringLiteral("Aucun template pour l’instant"));
    setAccessibleName(titleText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 60, 40, 60);
    column->setSpacing(20);

    QLabel* icon = wandCircle(72, 26, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(Labels::text(titleText, Fonts::display(17, QFont::Bold), Color::charcoal(),
                                  this, Labels::Clicks::PassThrough),
                     0, Qt::AlignHCenter);
    QLabel* subtitle = Labels::text(
        text(strings,
             QStringLiteral("Save a prompt from your history or create a new template to reuse "
                            "your best prompts."),
             QStringLiteral("Sauvegarde un prompt depuis ton historique ou crée un nouveau "
                            "template pour réutiliser tes meilleurs prompts.")),
        Fonts::instrumentSans(13), Color::zeredTextSecondary(), this, Labels::Clicks::PassThrough);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setContentsMargins(40, 0, 40, 0);
    texts->addWidget(subtitle);
    column->addLayout(texts);

    create_ = new PillButton(this);
    create_->setText(text(strings, QStringLiteral("Create a template →"),
                          QStringLiteral("Créer un template →")));
    create_->setLook(capsuleLook(QStringLiteral("plus"), Fonts::display(13, QFont::Bold), Qt::white,
                                 Color::charcoal(), QMargins(22, 11, 22, 11)));
    connect(create_, &QAbstractButton::clicked, this, [onAdd] {
        if (onAdd)
            onAdd();
    });
    column->addWidget(create_, 0, Qt::AlignHCenter);
}

void TemplatesEmptyState::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Glass::roundedRect(QRectF(rect()), 20);
    p.fillPath(shape, Color::white(0.7));
    Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
}

} // namespace zered
