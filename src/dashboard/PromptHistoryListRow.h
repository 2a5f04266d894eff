#pragma once

#include "backend/PromptHistoryItem.h"
#include "dashboard/DocumentChips.h"
#include "design/Shadow.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace zered {

class ClipboardWriter;
class PillButton;
class SpringReveal;
class StyledTextView;
class VaultService;
class ZeredStrings;

// What a history row remembers across rebuilds of the list, kept per item id by the dashboard.
// The titles may arrive after the row that asked for them was rebuilt: whichever row shows the
// item then hears of them.
class HistoryRowState : public QObject
{
    Q_OBJECT
public:
    bool isExpanded = false;
    ResolvedTitles resolvedTitles;
    bool didResolve = false;

Q_SIGNALS:
    void titlesResolved();
};

// Where a row finds what it uses; the dashboard passes its own.
struct HistoryRowServices
{
    VaultService& vault;
    ClipboardWriter& clipboard;
    ZeredStrings& strings;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// One generated prompt of the dashboard's history: the intent, how long ago, the documents it
// used or its precision gain, and the template badge; expanded, the documents, the whole
// prompt, a copy button and (until saved) a save-as-template button. The first time it is
// built it fetches the titles its documents were recorded without.
class PromptHistoryListRow : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    PromptHistoryListRow(const PromptHistoryItem& item, std::function<void()> onSaveTemplate,
                         OpenDocument onOpenDocument, std::shared_ptr<HistoryRowState> state,
                         HistoryRowServices services, QWidget* parent = nullptr);

    const PromptHistoryItem& item() const { return item_; }
    const HistoryRowState& state() const { return *state_; }

    // "+N%" when the prompt scored higher than its intent; none otherwise.
    static std::optional<QString> precisionBadgeText(double inputPrecision, double outputPrecision);
    // The ids of the references recorded without a title that are UUID text, in order.
    static QList<QUuid> idsToResolve(const QList<DocumentReference>& documents);

    void toggleExpanded();
    void copyPrompt();
    // Writes how long ago the prompt was made as of now again; nothing is redrawn while the
    // words stay the same.
    void refreshTime();
    QCoro::Task<void> resolveDocumentTitles();

    // Its parts (null while absent).
    QLabel* timeLabel() const { return time_; }
    QWidget* precisionBadge() const { return precision_; }
    QWidget* templateBadge() const { return templateBadge_; }
    CompactDocChips* compactChips() const { return compact_; }
    DocumentsUsedSection* documentsSection() const { return section_; }
    PillButton* expandButton() const { return expand_; }
    PillButton* copyButton() const { return copy_; }
    PillButton* saveTemplateButton() const { return save_; }
    StyledTextView* promptView() const { return prompt_; }

    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString timeText() const;
    void nameExpandButton();
    void rebuildMeta();
    void rebuildExpanded();
    void clearExpanded();

    PromptHistoryItem item_;
    std::function<void()> onSaveTemplate_;
    OpenDocument onOpenDocument_;
    std::shared_ptr<HistoryRowState> state_;
    HistoryRowServices services_;

    QWidget* meta_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* precision_ = nullptr;
    QWidget* templateBadge_ = nullptr;
    CompactDocChips* compact_ = nullptr;
    PillButton* expand_ = nullptr;
    QWidget* expanded_ = nullptr;
    SpringReveal* reveal_ = nullptr;
    DocumentsUsedSection* section_ = nullptr;
    StyledTextView* prompt_ = nullptr;
    PillButton* copy_ = nullptr;
    PillButton* save_ = nullptr;
};

} // namespace zered
