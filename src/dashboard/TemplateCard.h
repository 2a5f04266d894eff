#pragma once

#include "design/Shadow.h"
#include "model/VaultDocument.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace zered {

class ClipboardWriter;
class PillButton;
class StyledTextView;
class ZeredStrings;

// One template of the Templates tab: icon tile, delete button, title (2 lines), excerpt
// (3 lines) and a copy button at the bottom. A click anywhere else on the card opens it.
class TemplateCard : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    TemplateCard(const VaultDocument& templateDocument, std::function<void()> onDelete,
                 ClipboardWriter& clipboard, ZeredStrings& strings, QWidget* parent = nullptr);

    // No card is shorter, whatever its texts.
    static constexpr int minimumCardHeight = 190;

    const VaultDocument& templateDocument() const { return template_; }
    // The prompt text, or the title when the template has no text at all (an empty text is
    // copied as it is).
    void copyToPasteboard();

    PillButton* deleteButton() const { return delete_; }
    PillButton* copyButton() const { return copy_; }
    StyledTextView* titleView() const { return title_; }
    StyledTextView* excerptView() const { return excerpt_; }

    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

Q_SIGNALS:
    void opened();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void retranslate();
    QString spokenTitle() const;

    VaultDocument template_;
    std::function<void()> onDelete_;
    ClipboardWriter& clipboard_;
    ZeredStrings& strings_;
    PillButton* delete_;
    StyledTextView* title_;
    StyledTextView* excerpt_ = nullptr;
    PillButton* copy_;
    bool pressed_ = false;
};

// Stands where the grid would be when the user has no template, with a button to create one.
class TemplatesEmptyState : public QWidget
{
    Q_OBJECT
public:
    TemplatesEmptyState(std::function<void()> onAdd, ZeredStrings& strings,
                        QWidget* parent = nullptr);
    PillButton* createButton() const { return create_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PillButton* create_;
};

} // namespace zered
