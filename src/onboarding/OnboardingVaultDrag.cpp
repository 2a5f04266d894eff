#include "onboarding/OnboardingVaultDrag.h"

#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Entrance.h"
#include "design/Glass.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingColors.h"
#include "onboarding/OnboardingStyle.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStackedLayout>

namespace zered {

namespace {
constexpr qreal kIcon = 80;
}

// ---- drop zone -------------------------------------------------------------------------------

OBDropZone::OBDropZone(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OBDropZone"));
    setAccessibleName(QStringLiteral("Drag & drop your PDF here"));
    setAcceptDrops(true);
    auto* outer = vbox(this, 20);
    // The frame's padding: 44 at the sides, 28 above, 28 + 32 below.
    outer->setContentsMargins(44, 28, 44, 60);
    outer->addStretch(1);
    const int side = int(kIcon * 1.08) + 2;
    icon_ = new PaintedView(
        QSize(side, side), [this](QPainter& p, const QRectF& r) { paintIcon(p, r); }, this);
    outer->addWidget(icon_, 0, Qt::AlignHCenter);
    label_ = new TextView(QStringLiteral("Drag & drop your PDF here"), ob::bold(17),
                          Color::charcoal(), this);
    label_->setAlignment(Qt::AlignHCenter);
    outer->addWidget(label_);
    PillButton::Look browseLook = ob::accentLook(ob::bold(13), 12, {0, 4}, {18, 10, 18, 10});
    browseLook.symbol = QStringLiteral("folder");
    browseLook.symbolSize = 12;
    browseLook.symbolWeight = Symbols::Weight::semibold;
    browseLook.spacing = 7;
    browse_ = ob::pillButton(QStringLiteral("Browse files"), browseLook, this);
    outer->addWidget(browse_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    drag_ = new Tween(
        0,
        [this](qreal) {
            update();
            icon_->update();
        },
        this);
    connect(browse_, &QAbstractButton::clicked, this, [this] { vm_.pickPDF(); });
    connect(&vm_, &OnboardingViewModel::isDraggingChanged, this, &OBDropZone::updateDragging);
}

QString OBDropZone::label() const
{
    return label_->text();
}

qreal OBDropZone::dragProgress() const
{
    return drag_->value();
}

void OBDropZone::updateDragging()
{
    const bool dragging = vm_.isDragging();
    label_->setText(dragging ? QStringLiteral("Drop here")
                             : QStringLiteral("Drag & drop your PDF here"));
    label_->setColor(dragging ? Color::zeredPink() : Color::charcoal());
    drag_->animateTo(dragging ? 1 : 0, Curve::easeOut(0.2));
}

QRectF OBDropZone::frameRect() const
{
    return QRectF(rect()).adjusted(44, 28, -44, -60);
}

void OBDropZone::paintIcon(QPainter& p, const QRectF& r)
{
    const qreal t = drag_->value();
    const bool dragging = vm_.isDragging();
    const QPointF centre = r.center();
    p.translate(centre);
    const qreal scale = 1 + 0.08 * t;
    p.scale(scale, scale);
    const qreal line = 1.5 + 0.5 * t;
    p.setPen(QPen(Color::mix(Color::zeredLightGray(), Color::zeredPink(), t), line));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(-kIcon / 2 + line / 2, -kIcon / 2 + line / 2, kIcon - line, kIcon - line));
    Symbols::drawCentered(p, dragging ? QStringLiteral("arrow.down") : QStringLiteral("doc"),
                          QPointF(0, 0), 28, dragging ? Color::zeredPink() : Color::zeredGray(),
                          QFont::Light);
}

void OBDropZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = drag_->value();
    const QRectF frame = frameRect();
    const QPainterPath shape = Glass::roundedRect(frame, 20);
    if (t > 0)
        p.fillPath(shape, Color::withOpacity(Color::zeredPink(), 0.03 * t));
    // A dashed line of 1.5 points inside the frame's edge: dashes 8 long, gaps 6.
    QPen dash(Color::mix(Color::zeredLightGray(), Color::withOpacity(Color::zeredPink(), 0.6), t),
              1.5);
    dash.setDashPattern({8 / 1.5, 6 / 1.5});
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(Glass::roundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 19.25));
}

void OBDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // Always a copy: a move would let the source delete the user's file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    vm_.setIsDragging(true);
}

void OBDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void OBDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    vm_.setIsDragging(false);
}

void OBDropZone::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    vm_.setIsDragging(false);
    vm_.handleDroppedFile(urls);
}

// ---- page ------------------------------------------------------------------------------------

QString OnboardingVaultDrag::vaultCaption(OnboardingViewModel::VaultPhase phase)
{
    switch (phase) {
    case OnboardingViewModel::VaultPhase::Saved:
        return QStringLiteral("PDF \u00B7 loaded into Vault");
    case OnboardingViewModel::VaultPhase::Failed:
        return QStringLiteral("PDF \u00B7 not saved to Vault");
    case OnboardingViewModel::VaultPhase::Unconfirmed:
        return QStringLiteral("PDF \u00B7 may not have been saved to Vault");
    case OnboardingViewModel::VaultPhase::Idle:
    case OnboardingViewModel::VaultPhase::Saving:
        break;
    }
    return QStringLiteral("PDF");
}

OnboardingVaultDrag::OnboardingVaultDrag(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingVaultDrag"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(5, OBSidebar::standardSteps(), this));
    auto* content = new QWidget(this);
    states_ = new QStackedLayout(content);
    states_->addWidget(buildDropState());
    states_->addWidget(buildLoadedState());
    row->addWidget(content, 1);

    for (auto signal :
         {&OnboardingViewModel::droppedFileURLChanged, &OnboardingViewModel::droppedFileNameChanged,
          &OnboardingViewModel::isIngestingChanged, &OnboardingViewModel::streamedTextChanged,
          &OnboardingViewModel::extractedContextChanged,
          &OnboardingViewModel::isStreamingCompleteChanged,
          &OnboardingViewModel::vaultPhaseChanged})
        connect(&vm_, signal, this, &OnboardingVaultDrag::updateState);
    updateState();

    onFirstShow(this, [this] {
        // Shown again with a file but nothing revealed: the intake of that file starts over.
        if (!vm_.droppedFileURL().isEmpty() && !vm_.isIngesting() && vm_.streamedText().isEmpty())
            vm_.handleDroppedFile({vm_.droppedFileURL()});
    });
}

QWidget* OnboardingVaultDrag::buildDropState()
{
    auto* drop = new Surface(Qt::white);
    auto* column = vbox(drop);
    column->addWidget(
        ob::pageHeader(QStringLiteral("STEP 5 OF 6"), QStringLiteral("Drop your project\nPDF here"),
                       QStringLiteral("Client brief, project folder, meeting notes\u2026"),
                       QMargins(44, 48, 44, 0), drop));
    zone_ = new OBDropZone(vm_, drop);
    column->addWidget(zone_, 1);
    return drop;
}

QWidget* OnboardingVaultDrag::buildLoadedState()
{
    auto* loaded = new QWidget;
    auto* row = hbox(loaded);

    auto* fileColumn = new Surface(ob::panel(), loaded);
    fileColumn->setTrailingLine(Color::zeredLightGray());
    fileColumn->setFixedWidth(200 + 2 * 28);
    auto* fileLayout = vbox(fileColumn);
    fileLayout->setContentsMargins(28, 0, 28, 0);
    fileLayout->addStretch(1);
    auto* block = new QWidget(fileColumn);
    auto* blockLayout = vbox(block, 20);
    blockLayout->addWidget(new PaintedView(
        QSize(56, 56),
        [](QPainter& p, const QRectF& r) {
            p.fillPath(Glass::roundedRect(r, 14), Color::withOpacity(Color::charcoal(), 0.06));
            Symbols::drawCentered(p, QStringLiteral("doc.richtext"), r.center(), 24,
                                  Color::charcoal(), QFont::Light);
        },
        block));
    auto* names = new QWidget(block);
    auto* namesLayout = vbox(names, 6);
    fileName_ = new TextView(QString(), ob::bold(14), Color::charcoal(), names);
    fileName_->setMaxLines(3);
    namesLayout->addWidget(fileName_);
    caption_ = new TextView(QString(), ob::sans(12), Color::zeredGray(), names);
    namesLayout->addWidget(caption_);
    blockLayout->addWidget(names);
    analyzing_ = new QWidget(block);
    auto* analyzingRow = hbox(analyzing_, 6);
    analyzingRow->addWidget(new OBBouncingDots(Color::zeredTextPrimary(), analyzing_));
    analyzingRow->addWidget(new TextView(QStringLiteral("Analyzing\u2026"),
                                         ob::sans(11, QFont::Medium), Color::zeredGray(),
                                         analyzing_));
    analyzingRow->addStretch(1);
    blockLayout->addWidget(analyzing_);
    fileLayout->addWidget(block);
    fileLayout->addStretch(1);
    row->addWidget(fileColumn);

    auto* analysis = new Surface(Qt::white, loaded);
    auto* analysisLayout = vbox(analysis, 24);
    analysisLayout->setContentsMargins(44, 0, 44, 0);
    analysisLayout->addStretch(1);
    loader_ = new OBAnalysisLoader(Color::zeredTextPrimary(), analysis);
    loader_->setMaximumWidth(520);
    analysisLayout->addWidget(loader_);
    card_ = new OBContextCard(Color::zeredTextPrimary(), analysis);
    card_->setMaximumWidth(520);
    analysisLayout->addWidget(card_);
    PillButton::Look continueLook = ob::accentLook(ob::bold(14), 14, {0, 5}, {28, 12, 28, 12});
    continueLook.symbol = QStringLiteral("arrow.right");
    continueLook.symbolSize = 14;
    continueLook.symbolWeight = Symbols::Weight::bold;
    continueLook.markTrails = true;
    continueLook.spacing = 8;
    continue_ = ob::pillButton(QStringLiteral("Continue"), continueLook, analysis);
    analysisLayout->addWidget(continue_, 0, Qt::AlignLeft);
    analysisLayout->addStretch(1);
    row->addWidget(analysis, 1);

    connect(continue_, &QAbstractButton::clicked, this, [this] {
        if (const auto next = nextStep(vm_.step()))
            vm_.goTo(*next);
    });
    return loaded;
}

void OnboardingVaultDrag::updateState()
{
    const bool loaded = !vm_.droppedFileURL().isEmpty();
    states_->setCurrentIndex(loaded ? 1 : 0);
    if (!loaded)
        return;
    fileName_->setText(vm_.droppedFileName().value_or(QString()));
    fileName_->setVisible(vm_.droppedFileName().has_value());
    caption_->setText(vaultCaption(vm_.vaultPhase()));
    analyzing_->setVisible(vm_.isIngesting());

    const bool streaming = !vm_.streamedText().isEmpty();
    loader_->setVisible(vm_.isIngesting() && !streaming);
    card_->setState(vm_.extractedContext(), vm_.streamedText(), vm_.isStreamingComplete());
    card_->setVisible(streaming);
    if (streaming && !cardShown_) {
        // The card rises from below as the loader gives way.
        (new Entrance(card_, 24))->run(Curve::easeOut(0.4));
    }
    cardShown_ = streaming;
    const bool complete = vm_.isStreamingComplete();
    continue_->setVisible(complete);
    if (complete && !continueShown_) {
        (new Entrance(continue_, 16))->run(Curve::easeOut(0.3));
        // The drop state's button went with the file: the keyboard goes to what comes next,
        // unless the user has already moved it to a control of the page.
        // (When the focused button was hidden, the window may name a widget as its focus that
        // does not have it, this very button included: only another control counts.)
        const QWidget* focus = window()->focusWidget();
        if (!focus || focus == continue_ || !isAncestorOf(focus) || !focus->isVisible() ||
            !(focus->focusPolicy() & Qt::TabFocus))
            continue_->setFocus(Qt::OtherFocusReason);
    }
    continueShown_ = complete;
}

bool OnboardingVaultDrag::showsLoadedState() const
{
    return states_->currentIndex() == 1;
}

QString OnboardingVaultDrag::fileName() const
{
    return fileName_->isHidden() ? QString() : fileName_->text();
}

QString OnboardingVaultDrag::caption() const
{
    return caption_->text();
}

bool OnboardingVaultDrag::showsAnalyzing() const
{
    return !analyzing_->isHidden();
}

} // namespace zered
