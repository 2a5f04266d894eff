// A stand-in host for the Dashboard and Templates tabs and the new-template sheet until the
// main window hosts them: signs a new user up on the configured backend (ZERED_SUPABASE_URL,
// ZERED_SUPABASE_ANON_KEY; `eval "$(scripts/localbackend env)"`), seeds documents, templates
// and a prompt history over several days (some prompts citing documents by id only), loads the
// history and shows the tabs. The Vault tab is a line that names the document it was asked to
// open; the saved-to-Vault toast is a line too.
//
//   zered-dashboard-host [--fr]                 interactive
//   zered-dashboard-host --shots DIR [--fr]     walks through the states, a screenshot each;
//       with ZERED_HOST_STOP_BACKEND set to a command, runs it near the end and saves a
//       template with the backend gone, then renames one (and visits another tab with the
//       rename not saved), answers one's questions and deletes one
//   zered-dashboard-host --empty [--shots DIR] [--fr]   a new user with nothing stored: the
//       empty history, an empty chart sheet and the empty Templates tab
//
// With ZERED_LOCALBACKEND_ADMIN_URL and ZERED_LOCALBACKEND_SERVICE_KEY set (the gateway's run/env
// file), the walk also has the gateway refuse a new template 4 s after its sheet closed, and
// deletes a template behind the open panel's back before a rename.
#include "../../support/GatewayFaults.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseManager.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/InteractiveResponseView.h"
#include "conversation/ToggleElementView.h"
#include "dashboard/AddTemplateView.h"
#include "dashboard/ChartDetailSheet.h"
#include "dashboard/DashboardView.h"
#include "dashboard/PromptHistoryListRow.h"
#include "dashboard/SaveTemplateSheet.h"
#include "dashboard/TemplateCard.h"
#include "dashboard/TemplatesView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "dashboard/ZeredStatCard.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/ZeredStrings.h"
#include "model/Error.h"
#include "platform/Settings.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FailureNote.h"
#include "vault/VaultDocumentDetailView.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

using namespace zered;

namespace {

void say(const QString& line)
{
    QTextStream(stdout) << "[DashboardHost] " << line << Qt::endl;
}

class Host : public QWidget
{
public:
    ChatViewModel& model;
    QStackedWidget* stack;
    QLabel* vaultLine;
    QLabel* toastLine;
    QPointer<DashboardView> dashboard;
    QPointer<TemplatesView> templatesTab;
    QPointer<AddTemplateView> addTemplate;
    QList<VaultDocument> seeded;

    explicit Host(ChatViewModel& m)
        : model(m)
    {
        resize(1240, 860);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(12, 6, 12, 6);
        const auto tabButton = [this, bar](const QString& name, int index) {
            auto* b = new QPushButton(name, this);
            connect(b, &QPushButton::clicked, this, [this, index] { showTab(index); });
            bar->addWidget(b);
        };
        tabButton(QStringLiteral("Dashboard"), 0);
        tabButton(QStringLiteral("Vault"), 1);
        tabButton(QStringLiteral("Templates"), 2);
        toastLine = new QLabel(this);
        bar->addStretch(1);
        bar->addWidget(toastLine);
        column->addLayout(bar);
        stack = new QStackedWidget(this);
        column->addWidget(stack, 1);
        stack->addWidget(new QWidget);
        vaultLine = new QLabel(QStringLiteral("Vault tab"));
        vaultLine->setAlignment(Qt::AlignCenter);
        stack->addWidget(vaultLine);
        stack->addWidget(new QWidget);
        connect(&model, &ChatViewModel::showVaultSuccessToastChanged, this, [this] {
            toastLine->setText(model.showVaultSuccessToast() ? QStringLiteral("✓ Saved to Vault")
                                                             : QString());
        });
        connect(&model, &ChatViewModel::isShowingAddVaultItemChanged, this,
                [this] { followAddItem(); });
    }

    void showTab(int index)
    {
        // Each tab is built anew when shown, as the main window does.
        QWidget* old = stack->widget(index);
        QWidget* fresh = nullptr;
        if (index == 0)
            fresh = dashboard = new DashboardView(
                model, [this] { showTab(1); }, PromptHistoryStore::shared(),
                ZeredStrings::shared());
        else if (index == 2)
            fresh = templatesTab = new TemplatesView(*model.userId(), model);
        if (fresh) {
            stack->insertWidget(index, fresh);
            stack->removeWidget(old);
            old->deleteLater();
        }
        if (index == 1) {
            QString title;
            for (const VaultDocument& d : model.allVaultDocuments())
                if (model.pendingVaultDocId() && d.id == *model.pendingVaultDocId())
                    title = d.title;
            vaultLine->setText(model.pendingVaultDocId()
                                   ? QStringLiteral("Vault tab: opens “%1” (%2)")
                                         .arg(title, model.pendingVaultDocId()->toString())
                                   : QStringLiteral("Vault tab"));
        }
        stack->setCurrentIndex(index);
    }

    void followAddItem()
    {
        const bool shown = model.isShowingAddVaultItem() && model.preferredVaultCategory() &&
                           *model.preferredVaultCategory() == VaultCategory::Template;
        if (!shown) {
            if (addTemplate)
                addTemplate->deleteLater();
            return;
        }
        if (addTemplate)
            return;
        addTemplate = new AddTemplateView(
            *model.userId(),
            [this](const VaultDocument& d) {
                storeNewTemplate(d, VaultService::shared(), model, addTemplate);
            },
            [this] { model.setIsShowingAddVaultItem(false); }, stack);
        // A template not stored after its sheet closed comes back in the next one.
        if (const std::optional<VaultDocument> typed =
                TemplatesViewMemory::of(model).takeTemplateDraft())
            addTemplate->fill(*typed);
        addTemplate->show();
    }
};

PromptHistoryItem historyItem(const QString& intent, const QString& prompt, const QDateTime& when,
                              double in, double out, QList<DocumentReference> documents = {})
{
    PromptHistoryItem item;
    item.id = QUuid::createUuid();
    item.originalIntent = intent;
    item.generatedPrompt = prompt;
    item.timestamp = when;
    item.inputPrecision = in;
    item.outputPrecision = out;
    item.documentsUsed = std::move(documents);
    return item;
}

QCoro::Task<void> seed(Host& host, bool empty)
{
    SupabaseClient& client = SupabaseManager::shared().client();
    const QString email = QStringLiteral("dash-%1@example.com")
                              .arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    co_await client.auth().signUp(email, QStringLiteral("correct horse battery"));
    const Session session = co_await client.auth().session();
    const QUuid user = session.user.id;
    say(QStringLiteral("signed up ") + email);
    if (empty) {
        PromptHistoryStore::shared().setCurrentUserId(user);
        co_await PromptHistoryStore::shared().load(user);
        host.model.setUserId(user);
        co_await host.model.fetchVaultDocumentsForMentions();
        co_return;
    }
    VaultService& vault = VaultService::shared();
    const QDateTime now = QDateTime::currentDateTime();
    const auto document = [&](const QString& title, VaultCategory category, const QString& text,
                              QStringList tags, int daysAgo) {
        VaultDocument d;
        d.id = QUuid::createUuid();
        d.userId = user;
        d.title = title;
        d.contentText = text;
        d.mimeType = QStringLiteral("text/plain");
        d.category = category;
        d.tags = std::move(tags);
        d.source = QStringLiteral("manual");
        d.createdAt = d.updatedAt = now.addDays(-daysAgo).toUTC();
        return d;
    };
    const QList<VaultDocument> documents{
        document(QStringLiteral("Brand voice guide"), VaultCategory::Document,
                 QStringLiteral("Friendly, direct, no jargon."), {QStringLiteral("brand")}, 9),
        document(QStringLiteral("Q3 pricing research"), VaultCategory::Research,
                 QStringLiteral("Three tiers; churn drops with annual plans."), {}, 8),
        document(QStringLiteral("Code Reviewer"), VaultCategory::Template,
                 QStringLiteral("You are a senior reviewer. Read the diff below and list bugs, "
                                "risky changes and missing tests, most serious first. Suggest "
                                "the smallest fix for each and keep style remarks apart."),
                 {QStringLiteral("code"), QStringLiteral("review")}, 7),
        document(QStringLiteral("Weekly status e-mail for the leadership team with highlights, "
                                "risks and the asks for next week"),
                 VaultCategory::Template,
                 QStringLiteral("Write a status e-mail: three highlights, two risks, one ask."),
                 {QStringLiteral("email")}, 3),
        document(QStringLiteral("Blank idea"), VaultCategory::Template, QString(), {}, 1),
        document(QStringLiteral("Cold outreach e-mail"), VaultCategory::Template,
                 QStringLiteral("Write a first e-mail to a prospect.\n- [SLIDER:0-300, words] "
                                "Length\n- [TOGGLE] Add a PS"),
                 {QStringLiteral("sales")}, 2),
    };
    for (const VaultDocument& d : documents)
        co_await vault.addDocument(d);
    host.seeded = documents;
    // A folder a template can move to.
    co_await vault.createFolder(user, QStringLiteral("Sales"), std::nullopt);

    // Two to five prompts a day over the last two weeks, a few days skipped, some citing the
    // documents above by id only (the workflow records no title).
    const QString docA = documents[0].id.toString(QUuid::WithoutBraces).toLower();
    const QString docB = documents[1].id.toString(QUuid::WithoutBraces).toLower();
    const QStringList intents{
        QStringLiteral("write a launch email for the new pricing page"),
        QStringLiteral(
            "summarize the research on churn for the board 📊 with the key numbers first"),
        QStringLiteral("review this pull request for the payment retry logic"),
        QStringLiteral("draft a friendly reminder for the overdue invoice"),
        QStringLiteral("make a checklist for onboarding a new designer"),
    };
    QList<PromptHistoryItem> items;
    int n = 0;
    for (int day = 13; day >= 0; --day) {
        if (day == 10 || day == 6 || day == 5)
            continue;
        const int perDay = 2 + (day * 7) % 4;
        for (int i = 0; i < perDay; ++i, ++n) {
            const QDateTime when =
                QDateTime(now.date().addDays(-day), QTime(9 + i * 2, 15 + n % 40));
            if (when > now)
                continue;
            QList<DocumentReference> refs;
            if (n % 4 == 1)
                refs = {{docA, QString(), std::nullopt, 3}, {docB, QString(), std::nullopt, 1}};
            if (n % 9 == 4)
                refs = {
                    {docA, QString(), std::nullopt, 2},
                    {docB, QStringLiteral("Pricing notes"), std::nullopt, std::nullopt},
                    {QStringLiteral("3f2a9c1e-not-a-uuid"), QString(), std::nullopt, std::nullopt},
                    {QUuid::createUuid().toString(QUuid::WithoutBraces), QString(), std::nullopt,
                     1},
                    {QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Old deck"),
                     std::nullopt, std::nullopt}};
            const QString intent = intents[n % intents.size()];
            QString prompt =
                QStringLiteral("Context: %1.\n- Goal: a clear result the reader can act on.\n"
                               "- Tone: friendly and direct.\n- Output: about %2 words with a "
                               "short intro, the main points and a call to action.")
                    .arg(intent)
                    .arg(80 + n * 7 % 120);
            items.append(historyItem(intent, prompt, when, 20 + n % 30, 70 + (n * 13) % 25, refs));
        }
    }
    for (const PromptHistoryItem& item : items) {
        const PostgrestQuery query = client.from(QStringLiteral("prompt_history"))
                                         .insert(PromptHistoryStore::insertRow(item, user));
        co_await query.execute();
    }
    say(QStringLiteral("seeded %1 prompts").arg(items.size()));
    PromptHistoryStore::shared().setCurrentUserId(user);
    co_await PromptHistoryStore::shared().load(user);
    host.model.setUserId(user);
    co_await host.model.fetchVaultDocumentsForMentions();
}

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

void shoot(const QString& dir, const QString& name)
{
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    say(QStringLiteral("shot ") + name);
}

QCoro::Task<void> walkEmpty(Host& host, QString dir)
{
    host.showTab(0);
    co_await pause(700);
    shoot(dir, QStringLiteral("01-dashboard-empty"));
    QTest::mouseClick(host.dashboard->statCards().at(0), Qt::LeftButton);
    co_await pause(400);
    shoot(dir, QStringLiteral("02-sheet-empty"));
    QTest::keyClick(host.dashboard->sheet(), Qt::Key_Escape);
    host.showTab(2);
    co_await pause(1200);
    shoot(dir, QStringLiteral("03-templates-empty"));
    QApplication::quit();
}

// What the backend did, told late: a new template refused 4 s after its sheet closed, and a
// rename of a template deleted elsewhere. Only with the gateway's faults at hand.
QCoro::Task<void> walkLateFailures(Host& host, QString dir)
{
    const QUuid user = *host.model.userId();
    const QJsonObject refusal{
        {"fault", "refuse"},
        {"reply", QJsonObject{{"status", 503},
                              {"body", QJsonObject{{"message", "Service unavailable"}}},
                              {"delay_ms", 4000}}}};
    if (!testsupport::scriptGatewayFault(user, "POST", QStringLiteral("/rest/v1/vault_documents"),
                                         refusal)) {
        say(QStringLiteral("no gateway faults: late failures skipped"));
        co_return;
    }
    host.showTab(2);
    co_await pause(1200);
    host.templatesTab->newTemplate();
    co_await pause(400);
    AddTemplateView* sheet = host.addTemplate;
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Release notes writer"));
    QTest::keyClicks(sheet->tagField(), QStringLiteral("release "));
    QTest::keyClicks(sheet->contentEditor(),
                     QStringLiteral("Turn this changelog into release notes for customers."));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    co_await pause(200);
    shoot(dir, QStringLiteral("30-new-template-saving"));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    co_await pause(5000);
    TemplatesView* templates = host.templatesTab;
    say(QStringLiteral("new template refused late: ") + templates->unsavedNote()->accessibleName());
    shoot(dir, QStringLiteral("31-templates-new-template-refused"));
    ZeredStrings::shared().setLanguage(QStringLiteral("fr"));
    co_await pause(300);
    shoot(dir, QStringLiteral("31b-templates-new-template-refused-fr"));
    ZeredStrings::shared().setLanguage(QStringLiteral("en"));
    co_await pause(300);
    if (auto* again = templates->unsavedNote()->findChild<PillButton*>())
        QTest::mouseClick(again, Qt::LeftButton);
    co_await pause(500);
    shoot(dir, QStringLiteral("32-new-template-offered-again"));
    if (host.addTemplate)
        QTest::mouseClick(host.addTemplate->saveButton(), Qt::LeftButton);
    co_await pause(2000);
    shoot(dir, QStringLiteral("33-templates-after-retry"));

    // Deleted in another session while its panel is open: the rename is told, the typed title
    // kept, the card gone from the grid.
    templates = host.templatesTab;
    if (templates->cards().isEmpty())
        co_return;
    TemplateCard* card = templates->cards().first();
    const QUuid id = card->templateDocument().id;
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 80));
    co_await pause(800);
    auto* detail = qobject_cast<VaultDocumentDetailView*>(templates->detailPanel());
    if (!detail)
        co_return;
    VaultService elsewhere(SupabaseManager::shared().client(), QUrl());
    co_await elsewhere.deleteDocument(id, std::nullopt);
    QTest::mouseClick(detail->titleEditButton(), Qt::LeftButton);
    detail->titleField()->selectAll();
    QTest::keyClicks(detail->titleField(), QStringLiteral("Renamed after its deletion"));
    QTest::keyClick(detail->titleField(), Qt::Key_Return);
    co_await pause(2000);
    say(QStringLiteral("template gone: ") + detail->notStoredText());
    shoot(dir, QStringLiteral("34-template-gone-told"));
    QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
    co_await pause(800);
    shoot(dir, QStringLiteral("35-templates-without-the-gone-one"));
}

QCoro::Task<void> walk(Host& host, QString dir)
{
    host.showTab(0);
    co_await pause(700);
    shoot(dir, QStringLiteral("01-dashboard"));

    DashboardView* dashboard = host.dashboard;
    ZeredStatCard* card = dashboard->statCards().at(1);
    QTest::mouseMove(card, card->rect().center());
    co_await pause(500);
    shoot(dir, QStringLiteral("02-card-hover"));
    QTest::mouseMove(host.stack, QPoint(5, 5));

    const QList<QString> sheets{QStringLiteral("prompts"), QStringLiteral("words"),
                                QStringLiteral("time")};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(dashboard->statCards().at(i), Qt::LeftButton);
        co_await pause(400);
        shoot(dir, QStringLiteral("03-sheet-%1").arg(sheets[i]));
        auto* sheet = static_cast<ChartDetailSheet*>(dashboard->sheet());
        if (DailyBarChart* chart = sheet->chart()) {
            const QRectF plot = chart->plotRect();
            for (const qreal f : {0.08, 0.55, 0.97}) {
                QTest::mouseMove(
                    chart, QPoint(int(plot.left() + plot.width() * f), int(plot.center().y())));
                co_await pause(150);
                shoot(dir, QStringLiteral("04-sheet-%1-hover-%2").arg(sheets[i]).arg(int(f * 100)));
            }
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        co_await pause(200);
    }

    // A row with documents, expanded.
    PromptHistoryListRow* withDocuments = nullptr;
    for (PromptHistoryListRow* row : dashboard->rows())
        if (row->item().documentsUsed.size() > 3) {
            withDocuments = row;
            break;
        }
    if (withDocuments) {
        dashboard->scrollArea()->ensureWidgetVisible(withDocuments, 0, 200);
        QTest::mouseClick(withDocuments->expandButton(), Qt::LeftButton);
        co_await pause(500);
        dashboard->scrollArea()->ensureWidgetVisible(withDocuments, 0, 60);
        co_await pause(200);
        shoot(dir, QStringLiteral("05-row-expanded-documents"));
        withDocuments->copyButton()->click();
        say(QStringLiteral("clipboard: ") + QApplication::clipboard()->text().left(60));
    }

    // Save the first row as a template.
    dashboard->scrollArea()->verticalScrollBar()->setValue(0);
    PromptHistoryListRow* first = dashboard->rows().first();
    QTest::mouseClick(first->expandButton(), Qt::LeftButton);
    co_await pause(300);
    shoot(dir, QStringLiteral("06-row-expanded"));
    first = dashboard->rows().first();
    QTest::mouseClick(first->saveTemplateButton(), Qt::LeftButton);
    co_await pause(400);
    shoot(dir, QStringLiteral("07-save-sheet"));
    auto* save = static_cast<SaveTemplateSheet*>(dashboard->sheet());
    QTest::mouseClick(save->saveButton(), Qt::LeftButton);
    co_await pause(1500);
    shoot(dir, QStringLiteral("08-saved-toast-badge"));

    // A used document opens in the Vault tab.
    for (PromptHistoryListRow* row : dashboard->rows())
        if (row->compactChips()) {
            dashboard->scrollArea()->ensureWidgetVisible(row, 0, 100);
            co_await pause(200);
            QTest::mouseClick(row->compactChips()->chips().first(), Qt::LeftButton);
            break;
        }
    co_await pause(400);
    shoot(dir, QStringLiteral("09-vault-tab-pending"));

    // Templates.
    host.showTab(2);
    co_await pause(1200);
    shoot(dir, QStringLiteral("10-templates"));
    TemplatesView* templates = host.templatesTab;
    QTest::mouseClick(templates->newTemplateButton(), Qt::LeftButton);
    co_await pause(400);
    shoot(dir, QStringLiteral("11-new-template-empty"));
    AddTemplateView* sheet = host.addTemplate;
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Meeting notes cleaner"));
    QTest::keyClicks(sheet->tagField(), QStringLiteral("/meetings notes, Work "));
    QTest::keyClicks(sheet->contentEditor(),
                     QStringLiteral("Turn these raw notes into decisions, owners and dates."));
    QTest::keyClicks(sheet->noteField(), QStringLiteral("After every meeting"));
    co_await pause(300);
    shoot(dir, QStringLiteral("12-new-template-filled"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // At once: the local backend answers within milliseconds.
    shoot(dir, QStringLiteral("13-new-template-saving"));
    co_await pause(2000);
    shoot(dir, QStringLiteral("14-templates-after-create"));

    if (!templates->cards().isEmpty()) {
        TemplateCard* card0 = templates->cards().first();
        card0->copyToPasteboard();
        say(QStringLiteral("template copy: ") + QApplication::clipboard()->text().left(60));
        QTest::mouseClick(card0, Qt::LeftButton, {}, QPoint(card0->width() / 2, 80));
        co_await pause(600);
        shoot(dir, QStringLiteral("15-template-open"));
        if (auto* detail = qobject_cast<VaultDocumentDetailView*>(templates->detailPanel())) {
            detail->startTitleEdit();
            detail->setEditedTitle(QStringLiteral("Meeting notes, cleaned"));
            detail->updateDraftContent(
                QStringLiteral("Turn these raw notes into decisions, owners and due dates."));
            detail->saveChanges();
            co_await pause(300);
            shoot(dir, QStringLiteral("15b-template-edited"));
            detail->toggleTagEditing();
            detail->setNewTagText(QStringLiteral("weekly"));
            detail->commitNewTag();
            co_await pause(200);
            shoot(dir, QStringLiteral("15c-template-tag-editing"));
            detail->saveTags();
            co_await pause(1200);
            shoot(dir, QStringLiteral("15c-template-tags-saved"));
            QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
            co_await pause(1200);
            shoot(dir, QStringLiteral("15d-templates-after-edit"));
        }
        TemplateCard* last = templates->cards().last();
        QTest::mouseClick(last->deleteButton(), Qt::LeftButton);
        co_await pause(1500);
        shoot(dir, QStringLiteral("15e-templates-after-delete"));

        // A template that asks questions: nothing to save on opening; its answers and a move to
        // one of the user's folders are stored.
        for (TemplateCard* card : templates->cards()) {
            if (card->templateDocument().title != QLatin1String("Cold outreach e-mail"))
                continue;
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 80));
            co_await pause(800);
            shoot(dir, QStringLiteral("15f-template-questions"));
            if (auto* detail = qobject_cast<VaultDocumentDetailView*>(templates->detailPanel())) {
                say(QStringLiteral("template with questions: save shown %1")
                        .arg(detail->saveButton()->isVisible()));
                detail->toggleFolderPicker();
                co_await pause(400);
                shoot(dir, QStringLiteral("15g-template-folder-menu"));
                if (!templates->folders().isEmpty())
                    detail->moveToFolder(templates->folders().first());
                co_await pause(1200);
                shoot(dir, QStringLiteral("15h-template-moved"));
                QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
                co_await pause(600);
            }
            break;
        }
    }

    co_await walkLateFailures(host, dir);

    const QByteArray stop = qgetenv("ZERED_HOST_STOP_BACKEND");
    if (!stop.isEmpty()) {
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromUtf8(stop)});
        host.showTab(0);
        co_await pause(400);
        PromptHistoryListRow* row = host.dashboard->rows().at(2);
        QTest::mouseClick(row->expandButton(), Qt::LeftButton);
        co_await pause(200);
        row = host.dashboard->rows().at(2);
        QTest::mouseClick(row->saveTemplateButton(), Qt::LeftButton);
        co_await pause(300);
        QTest::mouseClick(static_cast<SaveTemplateSheet*>(host.dashboard->sheet())->saveButton(),
                          Qt::LeftButton);
        co_await pause(3000);
        shoot(dir, QStringLiteral("16-save-backend-stopped"));
        host.showTab(2);
        co_await pause(1500);
        host.templatesTab->newTemplate();
        co_await pause(300);
        AddTemplateView* failing = host.addTemplate;
        QTest::keyClicks(failing->titleField(), QStringLiteral("Offline try"));
        QTest::keyClicks(failing->contentEditor(), QStringLiteral("Some prompt text"));
        QTest::mouseClick(failing->saveButton(), Qt::LeftButton);
        co_await pause(3000);
        shoot(dir, QStringLiteral("17-new-template-failed"));
        host.model.setIsShowingAddVaultItem(false);
        co_await pause(300);

        // A rename the backend cannot be reached for is told in the panel, the typed title kept;
        // a visit to another tab keeps it, the panel open again on return.
        TemplatesView* offline = host.templatesTab;
        if (!offline->cards().isEmpty()) {
            TemplateCard* card = offline->cards().first();
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 80));
            co_await pause(600);
            if (auto* detail = qobject_cast<VaultDocumentDetailView*>(offline->detailPanel())) {
                QTest::mouseClick(detail->titleEditButton(), Qt::LeftButton);
                detail->titleField()->selectAll();
                QTest::keyClicks(detail->titleField(), QStringLiteral("Renamed while offline"));
                QTest::keyClick(detail->titleField(), Qt::Key_Return);
                co_await pause(3000);
                say(QStringLiteral("template rename offline: ") + detail->notStoredText());
                shoot(dir, QStringLiteral("18-template-change-not-saved"));
            }
            host.showTab(0);
            co_await pause(800);
            host.showTab(2);
            co_await pause(1500);
            if (auto* detail =
                    qobject_cast<VaultDocumentDetailView*>(host.templatesTab->detailPanel())) {
                say(QStringLiteral("template panel back with: ") + detail->titleField()->text());
                shoot(dir, QStringLiteral("19-template-edit-kept-after-visit"));
                QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
                co_await pause(400);
            }
            // Answers it cannot be reached for are told in the panel too, the answers given
            // still shown.
            offline = host.templatesTab;
            for (TemplateCard* card : offline->cards()) {
                if (card->templateDocument().title != QLatin1String("Cold outreach e-mail"))
                    continue;
                QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 80));
                co_await pause(800);
                auto* detail = qobject_cast<VaultDocumentDetailView*>(offline->detailPanel());
                const QList<FormElementView*> questions = detail && detail->formView()
                                                              ? detail->formView()->elementViews()
                                                              : QList<FormElementView*>();
                for (FormElementView* question : questions)
                    if (auto* toggle = qobject_cast<ToggleElementView*>(question))
                        QTest::mouseClick(toggle->control(), Qt::LeftButton);
                co_await pause(3000);
                if (detail) {
                    say(QStringLiteral("template answers offline: ") + detail->notStoredText());
                    shoot(dir, QStringLiteral("19b-template-answers-not-saved"));
                    QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
                    co_await pause(400);
                }
                break;
            }
            // A delete it cannot do is told above the grid, the card still there.
            offline = host.templatesTab;
            if (!offline->cards().isEmpty()) {
                QTest::mouseClick(offline->cards().first()->deleteButton(), Qt::LeftButton);
                co_await pause(3000);
                say(QStringLiteral("template delete offline: ") +
                    offline->deleteNote()->accessibleName());
                shoot(dir, QStringLiteral("20-template-delete-not-done"));
            }
        }
    }
    QApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    Fonts::registerFontInstances();
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    app.setFont(Fonts::instrumentSans(14));
    const QStringList args = app.arguments();
    const int shots = args.indexOf(QStringLiteral("--shots"));
    const QString dir = shots > 0 && shots + 1 < args.size() ? args.at(shots + 1) : QString();
    ZeredStrings::shared().setLanguage(
        args.contains(QStringLiteral("--fr")) ? QStringLiteral("fr") : QStringLiteral("en"));
    ChatViewModel model;
    Host host(model);
    host.move(0, 0);
    host.show();
    const bool empty = args.contains(QStringLiteral("--empty"));
    auto start = [](Host& h, QString d, bool empty) -> QCoro::Task<void> {
        try {
            co_await seed(h, empty);
        } catch (const Error& e) {
            say(QStringLiteral("seeding failed: ") + e.description());
            QApplication::exit(1);
            co_return;
        }
        h.showTab(0);
        if (!d.isEmpty()) {
            QDir().mkpath(d);
            if (empty)
                co_await walkEmpty(h, d);
            else
                co_await walk(h, d);
        }
    };
    start(host, dir, empty);
    return app.exec();
}
