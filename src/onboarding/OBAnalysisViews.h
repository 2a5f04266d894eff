#pragma once

#include "design/TextView.h"
#include "design/Tween.h"
#include "onboarding/ExtractedContext.h"

#include <QList>
#include <QWidget>

namespace zered {

// Three dots that swell and fade in turn, for ever, from the moment they come on screen.
class OBBouncingDots : public QWidget
{
    Q_OBJECT
public:
    explicit OBBouncingDots(const QColor& accent, QWidget* parent = nullptr);
    // Bouncing: only while shown.
    bool isActive() const { return active_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor accent_;
    bool active_ = false;
    QList<Tween*> dots_;
};

// What shows while the first document is analysed: a sweeping bar, pulsing skeleton lines and
// "Zered is analyzing your document…" with the dots.
class OBAnalysisLoader : public QWidget
{
    Q_OBJECT
public:
    explicit OBAnalysisLoader(const QColor& accent, QWidget* parent = nullptr);

private:
    QColor accent_;
    Tween* scan_ = nullptr;
    QList<Tween*> pulses_;
};

// One labelled value of the context card: icon, "Label :" and the value, which wraps.
class OBContextRow : public QWidget
{
    Q_OBJECT
public:
    OBContextRow(const QString& icon, const QString& label, const QString& value,
                 QWidget* parent = nullptr);
    QString value() const;

private:
    TextView* value_;
};

// One labelled list of the context card: icon, "Label :" and the tags as wrapping chips.
class OBTagRow : public QWidget
{
    Q_OBJECT
public:
    OBTagRow(const QString& icon, const QString& label, const QStringList& tags,
             const QColor& color, QWidget* parent = nullptr);
    QStringList tags() const { return tags_; }

private:
    QStringList tags_;
};

// What the analysis found: while it is typed out the card shows the text as it grows, with dots
// in its header; once complete, the detected name in the header and, when a sector was found,
// the labelled rows instead of the text.
class OBContextCard : public QWidget
{
    Q_OBJECT
public:
    explicit OBContextCard(const QColor& accent, QWidget* parent = nullptr);
    void setState(const ExtractedContext& context, const QString& streamedText, bool isComplete);
    bool showsStructuredBody() const;
    QString shownName() const;
    QString shownText() const;
    QList<QWidget*> rows() const;
    // The header's pieces: the badge, "PROFILE DETECTED" and the detected name under it.
    QWidget* badge() const { return badge_; }
    TextView* caption() const { return caption_; }
    TextView* nameView() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildRows(const ExtractedContext& context);

    QColor accent_;
    QWidget* badge_;
    TextView* caption_;
    TextView* name_;
    OBBouncingDots* dots_;
    TextView* streamed_;
    QWidget* structured_;
    ExtractedContext shownContext_;
    bool rowsBuilt_ = false;
};

} // namespace zered
