#pragma once

#include "onboarding/OnboardingViewModel.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class QPainter;
class QStackedLayout;

namespace zered {

class OBAnalysisLoader;
class OBBouncingDots;
class OBContextCard;
class Entrance;
class Tween;
class TextView;
class PillButton;

// The framed, dashed drop zone of the document drop page. It takes drags that carry file URLs,
// always as a copy (a move would let the file manager delete the user's file), and hands the
// dropped URLs to the model.
class OBDropZone : public QWidget
{
    Q_OBJECT
public:
    explicit OBDropZone(OnboardingViewModel& vm, QWidget* parent = nullptr);
    // The label under the icon now.
    QString label() const;
    PillButton* browseButton() const { return browse_; }
    // 0 at rest, 1 while a drag hovers (animated between).
    qreal dragProgress() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateDragging();
    void paintIcon(QPainter& painter, const QRectF& bounds);
    QRectF frameRect() const;

    OnboardingViewModel& vm_;
    QWidget* icon_;
    TextView* label_;
    PillButton* browse_;
    Tween* drag_;
};

// "Drop your project PDF here": the drop zone until a PDF is accepted, then the file on the left
// and its analysis on the right (the loader, then the context card filling in word by word) and
// "Continue" once the reveal is complete.
class OnboardingVaultDrag : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingVaultDrag(OnboardingViewModel& vm, QWidget* parent = nullptr);

    // The caption under the file name, as the Vault phase has it.
    static QString vaultCaption(OnboardingViewModel::VaultPhase phase);

    bool showsLoadedState() const;
    OBDropZone* dropZone() const { return zone_; }
    QString fileName() const;
    QString caption() const;
    bool showsAnalyzing() const;
    OBAnalysisLoader* loader() const { return loader_; }
    OBContextCard* contextCard() const { return card_; }
    PillButton* continueButton() const { return continue_; }

private:
    QWidget* buildDropState();
    QWidget* buildLoadedState();
    void updateState();

    OnboardingViewModel& vm_;
    QStackedLayout* states_;
    OBDropZone* zone_;
    TextView* fileName_;
    TextView* caption_;
    QWidget* analyzing_;
    OBAnalysisLoader* loader_;
    OBContextCard* card_;
    PillButton* continue_;
    bool cardShown_ = false;
    bool continueShown_ = false;
};

} // namespace zered
