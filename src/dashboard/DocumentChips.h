#pragma once

#include "model/DocumentReference.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QUuid>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace zered {

class ZeredStrings;

// Titles the history row fetched from the Vault, keyed by the document id in lower-case text.
using ResolvedTitles = QHash<QString, QString>;
using OpenDocument = std::function<void(const QUuid&)>;

// The chips of the documents a generated prompt used. Every document keeps one colour
// wherever it shows, taken from its id.
namespace DocumentChips {
const QList<QColor>& chipPalette();
QColor chipColor(const QString& id);
// Compact chip: the fetched title (looked up by the id exactly as recorded), the recorded
// title, or the first 6 characters of the id.
QString chipLabel(const DocumentReference& reference, const ResolvedTitles& resolvedTitles);
// Full chip: the same with the first 8 characters of the id.
QString displayTitle(const DocumentReference& reference,
                     const std::optional<QString>& resolvedTitle);
// A click opens the document when its id is UUID text, and does nothing otherwise.
void openReferencedDocument(const DocumentReference& reference, const OpenDocument& action);
} // namespace DocumentChips

// One chip: a tinted capsule with a document symbol and a title (and, for the full chip, the
// number of chunks used) that grows a little under the pointer.
class DocumentChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { compact, full };
    DocumentChipButton(Style style, const QString& title, const QColor& color,
                       std::optional<qint64> chunksUsed, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    QString title() const { return title_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void animateHover(bool hovered);
    QString chunkText() const;

    Style style_;
    QString title_;
    QColor color_;
    std::optional<qint64> chunksUsed_;
    bool hovered_ = false;
    qreal progress_ = 0;
    QVariantAnimation* animation_;
};

// Up to three compact chips and "+N" for the rest, in the row's always-visible line.
class CompactDocChips : public QWidget
{
    Q_OBJECT
public:
    CompactDocChips(const QList<DocumentReference>& documents, const ResolvedTitles& resolvedTitles,
                    OpenDocument onTap, QWidget* parent = nullptr);
    QList<DocumentChipButton*> chips() const;
    // The overflow text ("+7"), empty when there is none.
    QString overflowText() const { return overflow_; }

private:
    QString overflow_;
};

// "DOCUMENTS USED" and every document as a full chip, wrapping.
class DocumentsUsedSection : public QWidget
{
    Q_OBJECT
public:
    DocumentsUsedSection(const QList<DocumentReference>& documents,
                         const ResolvedTitles& resolvedTitles, OpenDocument onOpen,
                         ZeredStrings& strings, QWidget* parent = nullptr);
    QList<DocumentChipButton*> chips() const;
};

} // namespace zered
