#pragma once

#include "backend/VaultUploadProgressService.h"
#include "design/Motion.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QVariantAnimation;

namespace zered {

class ActivityIndicator;
class PillButton;
class Tween;
class VaultItemSaver;

// The card that shows the progress of a Vault import: uploading, processing, added, or failed
// with the reason on a line of its own. It only displays the progress service. It sits at the top
// centre of its parent, 14 from the top, above the parent's other children, and takes no clicks
// while hidden.
class VaultUploadProgressBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int topPadding = 14;
    static constexpr int maximumCardWidth = 340;
    static constexpr int minimumCardHeight = 58;

    struct StepLook
    {
        QColor color;
        QString title;
        QString symbol; // empty: a spinner
        int index;      // dots filled
    };
    static StepLook look(const VaultUploadStep& step);

    explicit VaultUploadProgressBanner(VaultUploadProgressService* progress = nullptr,
                                       QWidget* parent = nullptr);

    // What shows now.
    QString titleText() const;
    // The second line: the document's title, or a failure's reason when it gives one.
    QString lineText() const;
    QString documentTitleText() const { return progress_.documentTitle(); }
    // What a screen reader hears: the step, what is imported (or why it failed) and how far it
    // has come ("Uploading: Report.pdf, step 1 of 3").
    QString spokenText() const;
    QColor dotColor(int number) const;
    qreal iconScale() const;
    bool iconBounced() const { return iconBounced_; }
    // 0 hidden … 1 shown.
    qreal presence() const;
    QRect cardRect() const;
    ActivityIndicator* spinner() const { return spinner_; }

    // A failed import offers "Try again" with what was typed (the saver keeps it).
    void offerTryAgain(VaultItemSaver& saver);
    PillButton* tryAgainButton() const { return tryAgain_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followVisibility();
    void followStep(const VaultUploadStep& step);
    void followDocumentTitle();
    void followName();
    void setIconScale(qreal scale, std::optional<Spring> spring);
    void place();
    int cardHeight() const;
    bool animates() const;
    void paintIconBlock(QPainter& p, const QRectF& block, const VaultUploadStep& step,
                        qreal opacity);

    VaultUploadProgressService& progress_;
    VaultUploadStep shownStep_;
    VaultUploadStep previousStep_;
    QString previousTitle_;
    bool iconBounced_ = false;
    qreal stepBlend_ = 1.0;  // previous step's block → this step's
    qreal titleBlend_ = 1.0; // previous title → this title
    qreal dotClock_ = 1.0;   // seconds since the dots started to change
    std::array<QColor, 3> dotsFrom_;
    std::array<QColor, 3> dotsTo_;
    QPixmap previousSpinner_;

    void followTryAgain();

    ActivityIndicator* spinner_;
    PillButton* tryAgain_ = nullptr;
    VaultItemSaver* saver_ = nullptr;
    Tween* presence_;
    Tween* iconScale_;
    QVariantAnimation* stepAnimation_;
    QVariantAnimation* titleAnimation_;
    QVariantAnimation* dotAnimation_;
};

} // namespace zered
