#pragma once

#include "backend/PromptHistoryItem.h"
#include "dashboard/DashboardStatistics.h"
#include "dashboard/PromptHistoryListRow.h"
#include "design/ModalLayer.h"
#include "design/SharedViews.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zered {

class ChatViewModel;
class ClipboardWriter;
class FailureNote;
class PillButton;
class PromptHistoryStore;
class RelativeTimes;
class VaultService;
class ZeredStatCard;
class ZeredStrings;

// What the dashboard uses besides its models; the process-wide ones where left empty.
struct DashboardServices
{
    VaultService* vault = nullptr;
    ClipboardWriter* clipboard = nullptr;
    // What keeps the history's "… ago" following the clock while it shows (the shared one
    // unless given), and the clock it is written against (the follower's unless given).
    RelativeTimes* times = nullptr;
    std::function<QDateTime()> now = {};
    // What reaches the floating bar in place of Alt+Space, which the empty history names; empty
    // while Alt+Space does.
    QString toggleCommand = {};
};

// The Dashboard tab: header, three stat cards that open their chart sheets, and the prompt
// history, whose rows copy a prompt, save it as a template and open a used document in the
// Vault tab. The figures are computed from the history at every change, a long history's on a
// worker (the words figure shows "—" meanwhile); the page loads nothing.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    enum class DashboardSheet { saveTemplate, prompts, words, timeSaved };

    // Histories at least this long have their figures computed off the GUI thread.
    static constexpr qsizetype offThreadFigures = 2000;

    DashboardView(ChatViewModel& chatViewModel, std::function<void()> onRequestVaultTab,
                  PromptHistoryStore& historyStore, ZeredStrings& L,
                  DashboardServices services = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    // The fonts of the page's first frame: its header, figures, history rows (with their
    // badges and document chips) and the empty history's notice.
    static QList<QFont> firstFrameFonts();

    // Figures.
    qint64 promptCount() const;
    QString timeSavedDisplay() const;
    QList<ZeredDayCount> promptsByDay() const;
    QList<ZeredDayCount> wordsByDay() const;
    QList<ZeredDayCount> timeSavedByDay() const;

    // Actions.
    void beginSaveTemplate(const PromptHistoryItem& item);
    void saveSelectedItemAsTemplate();
    void openDocument(const QUuid& id);
    void presentSheet(DashboardSheet sheet);
    void dismissSheet();

    // State.
    std::optional<DashboardSheet> activeSheet() const { return activeSheet_; }
    const std::optional<PromptHistoryItem>& selectedItem() const { return selectedItem_; }
    const QString& templateTitle() const { return templateTitle_; }
    void setTemplateTitle(const QString& title) { templateTitle_ = title; }

    // Its widgets.
    QList<ZeredStatCard*> statCards() const { return cards_; }
    QList<PromptHistoryListRow*> rows() const;
    QLabel* countPill() const { return pill_; }
    QWidget* emptyState() const { return empty_; }
    // Over the history's rows: its read stopped short; hidden otherwise.
    FailureNote* readNote() const { return readNote_; }
    FailureNote* saveNote() const { return saveNote_; }
    // The history could not be read and none is shown: the page says so instead of "nothing yet".
    bool showsLoadError() const;
    // The history is being read and none is shown yet: the page says it is loading.
    bool showsLoading() const;
    ModalLayer* sheet() const { return sheet_; }
    QScrollArea* scrollArea() const { return scroll_; }

Q_SIGNALS:
    // The stat cards show the figures of another history (computed at once or on a worker).
    void figuresChanged();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refocusRow(PromptHistoryListRow* row, const QString& name);
    void retranslate();
    void refreshFigures();
    void recomputeFigures();
    QCoro::Task<void> computeFiguresOffThread(QList<PromptHistoryItem> history, quint64 generation);
    // The figures of the current history: those computed, or computed now when still on a worker.
    DashboardStatistics::Figures currentFigures() const;
    void rebuildHistory();
    // What stands in for the rows while the history is read.
    QWidget* loadingState();
    void buildMoreRows(qsizetype count);
    void buildRowsInView();
    // The bottom of what the page shows, in the coordinates of its content.
    int visibleBottom() const;
    // buildRowsInView() in the next turn of the event loop, once however often it is asked.
    void queueRows();
    QString text(const char* english, const char* french) const;

    ChatViewModel& chatViewModel_;
    std::function<void()> onRequestVaultTab_;
    PromptHistoryStore& historyStore_;
    ZeredStrings& L_;
    VaultService& vault_;
    // Made when no clipboard is given; declared before the reference that may point at it.
    std::unique_ptr<ClipboardWriter> ownClipboard_;
    ClipboardWriter& clipboard_;
    RelativeTimes& times_;
    std::function<QDateTime()> now_;
    const QString toggleCommand_;

    std::optional<PromptHistoryItem> selectedItem_;
    QString templateTitle_;
    std::optional<DashboardSheet> activeSheet_;
    QHash<QUuid, std::shared_ptr<HistoryRowState>> rowStates_;
    // Of the current history; none while a worker computes them. A result of an older
    // generation is dropped.
    std::optional<DashboardStatistics::Figures> figures_;
    quint64 figuresGeneration_ = 0;

    QWidget* background_;
    QScrollArea* scroll_;
    QWidget* caption_;
    QVBoxLayout* headerColumn_;
    QLabel* title_;
    QList<ZeredStatCard*> cards_;
    QLabel* historyTitle_;
    QLabel* pill_;
    QVBoxLayout* historyColumn_;
    // The empty history, its failure or its loading state.
    QWidget* empty_ = nullptr;
    FailureNote* readNote_ = nullptr;
    // Above the history: the last "Save as template" that did not store its template.
    FailureNote* saveNote_ = nullptr;
    QWidget* rowsBox_;
    QVBoxLayout* rowsColumn_;
    qsizetype builtRows_ = 0;
    // How many rows are built whether or not they come near: a list's first rows, or as many as
    // were built before it changed.
    qsizetype firstRows_ = 0;
    bool rowsQueued_ = false;
    QPointer<ModalLayer> sheet_;
};

} // namespace zered
