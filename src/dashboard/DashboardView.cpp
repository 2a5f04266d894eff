#include "dashboard/DashboardView.h"

#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "dashboard/ChartDetailSheet.h"
#include "dashboard/DashboardParts.h"
#include "dashboard/SaveTemplateSheet.h"
#include "dashboard/ZeredStatCard.h"
#include "design/ActivityIndicator.h"
#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/RelativeTimes.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/SharedViews.h"
#include "design/ZeredStrings.h"
#include "model/UnicodeText.h"
#include "platform/Workers.h"
#include "platform/x11/ClipboardWriter.h"
#include "vault/FailureNote.h"
#include "vault/ReadNotes.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace zered {

using namespace DashboardParts;

namespace {

// A list shows this many rows first, and more as it scrolls towards them while fewer than this
// many pixels of built rows lie below the visible part. They are built a few in a turn of the
// event loop, so that none holds a frame: the first few at once (what a tall window shows of the
// list under the figures), the rest in the turns that follow.
constexpr qsizetype rowBatch = 20;
constexpr qsizetype rowsPerTurn = 6;
constexpr int rowLookahead = 800;

// Stores the template; the window's model marks the item as saved once the document is stored
// (one update of the row, one rebuild of the list). Runs on after the page is gone: the save is
// the user's.
QCoro::Task<void> storeTemplate(QPointer<ChatViewModel> model, PromptHistoryItem item,
                                QString title)
{
    if (!model)
        co_return;
    co_await model->saveHistoryItemAsTemplate(item, title);
}

} // namespace

DashboardView::DashboardView(ChatViewModel& chatViewModel, std::function<void()> onRequestVaultTab,
                             PromptHistoryStore& historyStore, ZeredStrings& L,
                             DashboardServices services, QWidget* parent)
    : QWidget(parent)
    , chatViewModel_(chatViewModel)
    , onRequestVaultTab_(std::move(onRequestVaultTab))
    , historyStore_(historyStore)
    , L_(L)
    , vault_(services.vault ? *services.vault : VaultService::shared())
    , clipboard_(services.clipboard ? *services.clipboard
                                    : *(ownClipboard_ = std::make_unique<QtClipboardWriter>()))
    , times_(services.times ? *services.times : RelativeTimes::shared())
    , now_(services.now ? std::move(services.now) : [this] { return times_.now(); })
    , toggleCommand_(services.toggleCommand)
{
    setObjectName(QStringLiteral("dashboardView"));
    background_ = new ZeredPageBackground(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new ShadowCanvas;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 96, 28, 40);
    column->setSpacing(32);

    headerColumn_ = new QVBoxLayout;
    headerColumn_->setSpacing(8);
    caption_ = new ZeredSectionLabel(QString(), content);
    headerColumn_->addWidget(caption_, 0, Qt::AlignLeft);
    title_ = Labels::text(QString(), Fonts::display(28, QFont::Black, -0.5),
                          Color::zeredTextPrimary(), content, Labels::Clicks::PassThrough);
    headerColumn_->addWidget(title_);
    column->addLayout(headerColumn_);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(14);
    const struct
    {
        const char* icon;
        QColor accent;
        DashboardSheet sheet;
    } cardLooks[] = {
        {"sparkles", Color::zeredAccent(), DashboardSheet::prompts},
        {"text.word.spacing", Color::zeredAccentPink(), DashboardSheet::words},
        {"clock.fill", Color::zeredAccent(), DashboardSheet::timeSaved},
    };
    for (const auto& look : cardLooks) {
        const DashboardSheet sheet = look.sheet;
        auto* card = new ZeredStatCard(
            QString(), QString(), QString::fromLatin1(look.icon), look.accent,
            [this, sheet] { presentSheet(sheet); }, content);
        cards_.append(card);
        stats->addWidget(card, 1);
    }
    column->addLayout(stats);

    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    historyTitle_ = Labels::text(QString(), Fonts::display(17, QFont::Bold), Color::charcoal(),
                                 content, Labels::Clicks::PassThrough);
    titleRow->addWidget(historyTitle_);
    titleRow->addStretch(1);
    pill_ = new QLabel(content);
    pill_->setFont(Fonts::instrumentSans(11, QFont::Medium));
    pill_->setStyleSheet(
        QStringLiteral(
            "QLabel { color: %1; background: %2; padding: 4px 10px; border-radius: %3px; }")
            .arg(Color::zeredTextSecondary().name(), Color::systemGray6().name())
            .arg((pill_->fontMetrics().height() + 8) / 2));
    titleRow->addWidget(pill_);
    historyColumn_->addLayout(titleRow);
    // Over the rows: the history read stopped short, and holds only its newest entries.
    readNote_ = new FailureNote(content);
    readNote_->setObjectName(QStringLiteral("historyReadNote"));
    readNote_->hide();
    historyColumn_->addWidget(readNote_);
    saveNote_ = new FailureNote(content);
    saveNote_->setObjectName(QStringLiteral("historySaveNote"));
    saveNote_->hide();
    historyColumn_->addWidget(saveNote_);
    connect(&chatViewModel_, &ChatViewModel::templateNotSaved, this,
            [this](const QString& title, const QString& reason, bool unconfirmed) {
                const QString heading =
                    unconfirmed ? text("“%1” may not have been saved as a template",
                                       "« %1 » n'a peut-être pas été enregistré comme template")
                                : text("“%1” was not saved as a template",
                                       "« %1 » n'a pas été enregistré comme template");
                saveNote_->setTexts(heading.arg(title), reason);
                saveNote_->show();
            });
    connect(&historyStore_, &PromptHistoryStore::markNotSaved, this,
            [this](const QUuid& id, const QString& reason, bool unconfirmed) {
                const auto& history = historyStore_.history();
                const auto it =
                    std::find_if(history.cbegin(), history.cend(),
                                 [&](const PromptHistoryItem& item) { return item.id == id; });
                if (it == history.cend())
                    return;
                const QString heading =
                    unconfirmed
                        ? text("“%1” was saved as a template; its history entry may not be marked",
                               "« %1 » a été enregistré comme template ; son entrée d'historique "
                               "n'est peut-être pas marquée")
                        : text("“%1” was saved as a template, but its history entry was not marked",
                               "« %1 » a été enregistré comme template, mais son entrée "
                               "d'historique n'a pas été marquée");
                saveNote_->setTexts(heading.arg(unicode::leftCharacters(it->originalIntent, 60)),
                                    reason);
                saveNote_->show();
            });
    rowsBox_ = new QWidget(content);
    rowsColumn_ = new QVBoxLayout(rowsBox_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(10);
    historyColumn_->addWidget(rowsBox_);
    column->addLayout(historyColumn_);
    column->addStretch(1);

    scroll_->setWidget(content);
    ScrollStyle::makeQuiet(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DashboardView::buildRowsInView);
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &DashboardView::buildRowsInView);

    connect(&historyStore_, &PromptHistoryStore::historyChanged, this, [this] {
        recomputeFigures();
        rebuildHistory();
    });
    connect(&historyStore_, &PromptHistoryStore::loadErrorChanged, this, [this] {
        refreshFigures();
        rebuildHistory();
    });
    // A start does not wait for the history: the page tells it is on its way, then shows it.
    connect(&historyStore_, &PromptHistoryStore::isLoadingChanged, this, [this] {
        // Rows shown stay as they are: only an empty page changes with it.
        if (!historyStore_.history().isEmpty())
            return;
        refreshFigures();
        rebuildHistory();
    });
    connect(&L_, &ZeredStrings::languageChanged, this, [this] {
        retranslate();
        rebuildHistory();
    });
    recomputeFigures();
    retranslate();
    rebuildHistory();
}

QList<QFont> DashboardView::firstFrameFonts()
{
    // Letter spacing is left out: fonts that differ only in it share an engine.
    return {Fonts::display(28, QFont::Black),
            Fonts::display(17, QFont::Bold),
            Fonts::display(15, QFont::Bold),
            Fonts::display(12, QFont::Bold),
            Fonts::instrumentSans(13, QFont::DemiBold),
            Fonts::instrumentSans(13),
            Fonts::instrumentSans(12, QFont::Medium),
            Fonts::instrumentSans(12),
            Fonts::instrumentSans(11, QFont::Medium),
            Fonts::instrumentSans(10, QFont::DemiBold),
            Fonts::instrumentSans(10, QFont::Medium),
            Fonts::system(10, QFont::DemiBold),
            Fonts::system(9, QFont::Bold)};
}

DashboardView::~DashboardView() = default;

QString DashboardView::text(const char* english, const char* french) const
{
    return QString::fromUtf8(L_.isFrench() ? french : english);
}

qint64 DashboardView::promptCount() const
{
    return historyStore_.history().size();
}

QString DashboardView::timeSavedDisplay() const
{
    return DashboardStatistics::timeSavedDisplay(DashboardStatistics::minutesSaved(promptCount()));
}

QList<ZeredDayCount> DashboardView::promptsByDay() const
{
    return currentFigures().series.prompts;
}

QList<ZeredDayCount> DashboardView::wordsByDay() const
{
    return currentFigures().series.words;
}

QList<ZeredDayCount> DashboardView::timeSavedByDay() const
{
    return currentFigures().series.minutes;
}

DashboardStatistics::Figures DashboardView::currentFigures() const
{
    return figures_ ? *figures_ : DashboardStatistics::figures(historyStore_.history());
}

void DashboardView::recomputeFigures()
{
    const quint64 generation = ++figuresGeneration_;
    QList<PromptHistoryItem> history = historyStore_.history();
    if (history.size() < offThreadFigures) {
        figures_ = DashboardStatistics::figures(history);
    } else {
        // A long history takes several frames to count (every word of every prompt).
        figures_.reset();
        computeFiguresOffThread(std::move(history), generation);
    }
    refreshFigures();
    Q_EMIT figuresChanged();
}

QCoro::Task<void> DashboardView::computeFiguresOffThread(QList<PromptHistoryItem> history,
                                                         quint64 generation)
{
    QPointer<DashboardView> self(this);
    // The worker holds the only copy of the list it counts: it stays valid while the store's
    // own list changes, and is freed there.
    auto work = QtConcurrent::run(Workers::pool(), [history = std::move(history)] {
        return DashboardStatistics::figures(history);
    });
    DashboardStatistics::Figures figures = co_await work;
    // The history changed meanwhile, or the page went: these figures are of no list shown.
    if (!self || generation != figuresGeneration_)
        co_return;
    figures_ = std::move(figures);
    refreshFigures();
    Q_EMIT figuresChanged();
}

void DashboardView::retranslate()
{
    // The caption has no setter: a new one takes its place.
    auto* caption =
        new ZeredSectionLabel(text("DASHBOARD", "TABLEAU DE BORD"), caption_->parentWidget());
    headerColumn_->replaceWidget(caption_, caption);
    delete caption_;
    caption_ = caption;
    title_->setText(text("Recent activity", "Activité récente"));
    cards_[0]->setLabel(text("Prompts generated", "Prompts générés"));
    cards_[1]->setLabel(text("Words added", "Mots ajoutés"));
    cards_[2]->setLabel(text("Time saved", "Temps gagné"));
    historyTitle_->setText(text("Prompt history", "Historique des prompts"));
    refreshFigures();
}

bool DashboardView::showsLoadError() const
{
    return historyStore_.history().isEmpty() && historyStore_.loadError().has_value();
}

bool DashboardView::showsLoading() const
{
    return historyStore_.history().isEmpty() && historyStore_.isLoading() && !showsLoadError();
}

void DashboardView::refreshFigures()
{
    if (showsLoadError() || showsLoading()) {
        // Figures of a history that could not be read, or is not read yet, are unknown, not zero.
        for (ZeredStatCard* card : std::as_const(cards_))
            card->setValue(QStringLiteral("—"));
        pill_->setVisible(false);
        return;
    }
    cards_[0]->setValue(QString::number(promptCount()));
    cards_[1]->setValue(figures_ ? QString::number(figures_->totalWords) : QStringLiteral("—"));
    cards_[2]->setValue(timeSavedDisplay());
    pill_->setText(L_.entriesText(promptCount()));
    pill_->setVisible(promptCount() > 0);
}

QList<PromptHistoryListRow*> DashboardView::rows() const
{
    QList<PromptHistoryListRow*> out;
    for (int i = 0; i < rowsColumn_->count(); ++i)
        if (auto* row = qobject_cast<PromptHistoryListRow*>(rowsColumn_->itemAt(i)->widget()))
            out.append(row);
    return out;
}

void DashboardView::rebuildHistory()
{
    const qsizetype keep = builtRows_;
    // The keyboard stays on the row it was on (a prompt just saved as a template, whose row no
    // longer offers to save it): on the control of the same name when the new row has one, else
    // on the row's first.
    std::optional<QUuid> focusRow;
    QString focusName;
    if (QWidget* focus = window()->focusWidget())
        for (PromptHistoryListRow* row : rows())
            if (row->isAncestorOf(focus)) {
                focusRow = row->item().id;
                focusName =
                    focus->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(focus)
                        ? static_cast<QAbstractButton*>(focus)->text()
                        : focus->accessibleName();
            }
    while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    builtRows_ = 0;
    const QString failedTitle = text("Failed to load history", "Échec du chargement");
    const QString failedReason =
        showsLoadError() ? QStringLiteral("Failed to load: ") + *historyStore_.loadError()
                         : QString();
    // A failure already told stays as it is, not told again.
    const auto* told = qobject_cast<ZeredEmptyState*>(empty_);
    const bool sameFailure = showsLoadError() && told && told->title() == failedTitle &&
                             told->subtitle() == failedReason;
    if (empty_ && !sameFailure) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    ReadNotes::tell(*readNote_, showsLoadError() ? std::nullopt : historyStore_.shortRead(),
                    ReadNotes::List::Prompts, L_.isFrench());
    if (showsLoadError()) {
        if (!sameFailure) {
            auto* failure =
                new ZeredEmptyState(QStringLiteral("exclamationmark.triangle"), failedTitle,
                                    failedReason, rowsBox_->parentWidget());
            failure->tellAsOutcome();
            empty_ = failure;
            historyColumn_->addWidget(empty_);
        }
        return;
    }
    if (showsLoading()) {
        empty_ = loadingState();
        historyColumn_->addWidget(empty_);
        return;
    }
    if (historyStore_.history().isEmpty()) {
        // The way to the bar that works here: Alt+Space, or the desktop's own shortcut where
        // the desktop kept Alt+Space.
        const QString howTo =
            toggleCommand_.isEmpty()
                ? text("Use the floating bar (Alt+Space) to generate your first prompt.",
                       "Utilise la barre flottante (Alt+Space) pour générer ton premier prompt.")
                : text("Alt+Space is taken on this desktop. Bind a shortcut of your desktop to "
                       "%1, then use the floating bar to generate your first prompt.",
                       "Alt+Espace est pris sur ce bureau. Associe un raccourci de ton bureau "
                       "à %1, puis utilise la barre flottante pour générer ton "
                       "premier prompt.")
                      .arg(toggleCommand_);
        empty_ = new ZeredEmptyState(QStringLiteral("text.bubble"),
                                     text("No prompts yet", "Aucun prompt pour l’instant"), howTo,
                                     rowsBox_->parentWidget());
        historyColumn_->addWidget(empty_);
        return;
    }
    // A list rebuilt (an entry added, the language changed) gets its rows back at once, so that
    // where it was scrolled to stays; a new one its first few. Never more than there are: the
    // turns that build them go on until that many are built, and a short history (a new user's
    // one entry) would keep queueing one turn after another for ever.
    firstRows_ = std::min(historyStore_.history().size(), std::max(keep, rowBatch));
    buildMoreRows(std::max(keep, rowsPerTurn));
    if (focusRow)
        for (PromptHistoryListRow* row : rows())
            if (row->item().id == *focusRow) {
                refocusRow(row, focusName);
                break;
            }
    queueRows();
}

void DashboardView::refocusRow(PromptHistoryListRow* row, const QString& name)
{
    const QList<QAbstractButton*> buttons = row->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        if (!name.isEmpty() && (button->accessibleName() == name || button->text() == name) &&
            (button->focusPolicy() & Qt::TabFocus) && button->isVisibleTo(row)) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    ControlFeedback::focusFirstControl(row);
}

QWidget* DashboardView::loadingState()
{
    auto* box = new QWidget(rowsBox_->parentWidget());
    box->setObjectName(QStringLiteral("historyLoading"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(12);
    column->addWidget(new ActivityIndicator(24, box), 0, Qt::AlignHCenter);
    QLabel* label = Labels::text(
        text("Loading your prompt history…", "Chargement de l’historique des prompts…"),
        Fonts::instrumentSans(13), Color::zeredTextSecondary(), box, Labels::Clicks::PassThrough);
    column->addWidget(label, 0, Qt::AlignHCenter);
    box->setAccessibleName(label->text());
    return box;
}

void DashboardView::queueRows()
{
    if (std::exchange(rowsQueued_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        const auto batch = [this] {
            rowsQueued_ = false;
            if (builtRows_ < firstRows_) {
                buildMoreRows(std::min(rowsPerTurn, firstRows_ - builtRows_));
                queueRows();
                return;
            }
            buildRowsInView();
        };
        // Rows are a millisecond each to build and lay out: once those in sight are built, the
        // rest wait while the page fades in (or anything else moves) rather than fill the fade's
        // first frames and have its picture taken again.
        if (rowsBox_->isVisible() && rowsBox_->geometry().bottom() >= visibleBottom())
            AnimationActivity::shared().whenSettled(this, batch);
        else
            batch();
    });
}

void DashboardView::buildMoreRows(qsizetype count)
{
    const QList<PromptHistoryItem>& history = historyStore_.history();
    const qsizetype end = std::min(history.size(), builtRows_ + count);
    if (builtRows_ >= end)
        return;
    // Showing a widget lays out its parent's layout at once: the list is laid out once for the
    // whole batch rather than once a row, over every row built so far.
    rowsColumn_->setEnabled(false);
    for (; builtRows_ < end; ++builtRows_) {
        const PromptHistoryItem& item = history[builtRows_];
        std::shared_ptr<HistoryRowState>& state = rowStates_[item.id];
        if (!state)
            state = std::make_shared<HistoryRowState>();
        auto* row = new PromptHistoryListRow(
            item, [this, item] { beginSaveTemplate(item); },
            [this](const QUuid& id) { openDocument(id); }, state,
            HistoryRowServices{vault_, clipboard_, L_, now_}, rowsBox_);
        rowsColumn_->addWidget(row);
        // Shown now, not in a later turn as a layout shows what it is given: a rebuilt list's
        // next layout pass must find its new rows where the old ones were, or the list would
        // shrink for that pass and its scroll position fall back to the top.
        row->show();
        // "0 sec. ago" turns into seconds, minutes and hours while it is looked at.
        times_.follow(row, item.timestamp, [row] { row->refreshTime(); });
    }
    rowsColumn_->setEnabled(true);
    rowsColumn_->activate();
}

int DashboardView::visibleBottom() const
{
    return scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
}

void DashboardView::buildRowsInView()
{
    if (builtRows_ >= historyStore_.history().size())
        return;
    // The first rows are on their way, a few a turn.
    if (builtRows_ < firstRows_)
        return queueRows();
    // A page being shown resizes its scroll area before its rows are laid out: measured then,
    // the rows would all seem above the fold and a batch more would be built for nothing. The
    // layout that follows changes the range and asks again.
    if (!rowsBox_->isVisible())
        return;
    if (rowsBox_->geometry().bottom() - visibleBottom() < rowLookahead) {
        buildMoreRows(rowsPerTurn);
        // Measured again once the new rows are laid out.
        queueRows();
    }
}

void DashboardView::resizeEvent(QResizeEvent*)
{
    background_->setGeometry(rect());
    scroll_->setGeometry(rect());
    if (sheet_)
        sheet_->setGeometry(rect());
}

void DashboardView::beginSaveTemplate(const PromptHistoryItem& item)
{
    templateTitle_ = unicode::leftCharacters(item.originalIntent, 60);
    selectedItem_ = item;
    presentSheet(DashboardSheet::saveTemplate);
}

void DashboardView::saveSelectedItemAsTemplate()
{
    if (!selectedItem_)
        return;
    // The note tells of the save asked for last.
    saveNote_->hide();
    storeTemplate(QPointer<ChatViewModel>(&chatViewModel_), *selectedItem_, templateTitle_);
}

void DashboardView::openDocument(const QUuid& id)
{
    chatViewModel_.setPendingVaultDocId(id);
    if (onRequestVaultTab_)
        onRequestVaultTab_();
}

void DashboardView::presentSheet(DashboardSheet sheet)
{
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
    }
    activeSheet_ = sheet;
    const auto dismiss = [this] { dismissSheet(); };
    const DashboardStatistics::Figures figures =
        sheet == DashboardSheet::saveTemplate ? DashboardStatistics::Figures{} : currentFigures();
    const auto& series = figures.series;
    switch (sheet) {
    case DashboardSheet::saveTemplate:
        sheet_ = new SaveTemplateSheet(
            templateTitle_, [this](const QString& title) { templateTitle_ = title; },
            [this] { saveSelectedItemAsTemplate(); }, dismiss, L_, this);
        break;
    case DashboardSheet::prompts:
        sheet_ = PromptsDetailSheet(promptCount(), series.prompts, dismiss, L_, this);
        break;
    case DashboardSheet::words:
        sheet_ = WordsDetailSheet(figures.totalWords, series.words, dismiss, L_, this);
        break;
    case DashboardSheet::timeSaved:
        sheet_ = TimeSavedDetailSheet(
            timeSavedDisplay(), DashboardStatistics::minutesSaved(promptCount()), promptCount(),
            series.minutes, Color::zeredAccent(), dismiss, L_, this);
        break;
    }
    sheet_->setGeometry(rect());
    sheet_->show();
    sheet_->raise();
}

void DashboardView::dismissSheet()
{
    activeSheet_.reset();
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
}

} // namespace zered
