// Puts the floating bar into the states a person looks at (text mode, menus, chips, cards,
// thinking, toast) on a real X server, over a light or a dark window, and takes screenshots or
// strips of frames across a change. A tool for looking at the bar, not a test:
//
//   scripts/with-desktop build/tests/e2e/promptbar/zered-bar-gallery "backdrop light" text
//       "type Draft @" "wait 600" "shot /tmp/at.png"
//
// Commands run in order: backdrop light|dark|plain, idle, text, voice, type <text>, chips,
// picture <file> (the file attached as a picked picture is), attach,
// thinking, question, summary, toast, hover mic|keyboard|reset|none, send (the workflow holds its
// answer until "reply question|summary|prompt|failure", the last one a reported failure, or
// "reply file <path>" with that file's bytes as the body), copied (prints the clipboard's text),
// keys <xdotool arguments> (real input through the X server, e.g. "keys key Return"),
// continue and skip (the question card's buttons), reset, language en|fr, wait <ms>, shot <png>,
// frame (prints the panel's frame),
// strip <prefix> <frames> <ms between> (captures while the next commands run), quit.
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/ZeredStrings.h"
#include "platform/ImagePicker.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace zered;

namespace {

// The workflow: accepts the request and answers only when told to.
class HeldWorkflow : public QTcpServer
{
public:
    HeldWorkflow()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                held_.append(s);
        });
    }
    void answer(const QByteArray& body)
    {
        for (QTcpSocket* s : std::as_const(held_)) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
        }
        held_.clear();
    }

private:
    QList<QTcpSocket*> held_;
};

class Backdrop : public QWidget
{
public:
    // "light" and "dark" are pages of text; "plain" is an empty white page, to measure on.
    explicit Backdrop(const QString& kind)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
        , kind_(kind)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = kind_ == QLatin1String("dark");
        p.fillRect(rect(), dark                              ? QColor(0x1E, 0x1F, 0x24)
                           : kind_ == QLatin1String("plain") ? QColor(Qt::white)
                                                             : QColor(0xF4, 0xF4, 0xF2));
        if (kind_ == QLatin1String("plain"))
            return;
        p.setPen(dark ? QColor(0xD0, 0xD0, 0xD0) : QColor(0x30, 0x30, 0x30));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        for (int y = 30; y < height(); y += 26)
            p.drawText(40, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(6));
    }

private:
    QString kind_;
};

QJsonObject field(const QString& id, const QString& type, const QString& label,
                  const QJsonObject& extra = {})
{
    QJsonObject f = extra;
    f[QStringLiteral("id")] = id;
    f[QStringLiteral("type")] = type;
    f[QStringLiteral("label")] = label;
    return f;
}

QByteArray questionReply()
{
    QJsonArray fields{
        field("tone", "toggle", "Keep a formal tone?", {{"unit", "Addresses the reader as vous"}}),
        field("audience", "single_choice", "Who reads it?",
              {{"options", QJsonArray{"Team", "Client", "Board"}}}),
        field("parts", "multi_choice", "What should it cover?",
              {{"options", QJsonArray{"Budget", "Timeline", "Risks"}}}),
        field("length", "slider", "How long?", {{"min", 100}, {"max", 600}, {"unit", "words"}}),
        field("extra", "text", "Anything else?")};
    QJsonObject reply{{"status", "question"},
                      {"message", "A few details first"},
                      {"data", QJsonObject{{"fields", fields}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray summaryReply()
{
    QJsonObject data{
        {"prompt", "Write the quarterly update."},
        {"response", "Here it is"},
        {"understood",
         QJsonArray{"You want the quarterly update for the board", "Formal tone, about 300 words"}},
        {"included", QJsonArray{"Revenue and churn from the Q3 report"}},
        {"assumptions", QJsonArray{"The board has read the Q2 update"}},
        {"documents_used",
         QJsonArray{QJsonObject{{"id", "d1"}, {"title", "Q3 report"}, {"chunks_used", 3}}}}};
    QJsonObject reply{{"render_type", "prompt_summary"}, {"data", data}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

VaultDocument document(const QString& title, const QString& category, const QString& source = {})
{
    QJsonObject json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"user_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {"title", title},
                     {"category", category},
                     {"tags", QJsonArray{}},
                     {"created_at", "2025-01-01T10:00:00Z"},
                     {"updated_at", "2025-01-01T10:00:00Z"}};
    if (!source.isEmpty())
        json[QStringLiteral("source")] = source;
    return *VaultDocument::fromJson(json);
}

} // namespace

int main(int argc, char* argv[])
{
    Fonts::registerFontInstances();
    HeldWorkflow* workflow = nullptr;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    workflow = new HeldWorkflow;
    qputenv("ZERED_PROMPT_WEBHOOK_URL",
            QByteArray("http://127.0.0.1:") + QByteArray::number(workflow->serverPort()) + "/hook");

    auto* model = new DesktopViewModel(DesktopViewModelServices::live());
    model->setAllVaultItems(
        {document("Quarterly report for the board and the investors meeting", "document"),
         document("Weekly report", "template", "Monday mornings"),
         document("Research notes", "research"), document("Client brief", "template", "manual"),
         document("Budget 2025", "finance")});
    auto* root = new FloatingRootView(model, AutoPasteService::shared(),
                                      FloatingRootView::defaultComponents());
    WindowManager& windows = WindowManager::shared();
    windows.setupPanel(root);
    auto* bar = qobject_cast<PromptBarView*>(root->barView());
    windows.panel()->orderFront();

    QStringList commands = app.arguments().mid(1);
    QWidget* backdrop = nullptr;
    std::function<void()> next;
    auto after = [&](int ms) { QTimer::singleShot(ms, &app, [&] { next(); }); };
    next = [&] {
        if (commands.isEmpty()) {
            app.quit();
            return;
        }
        const QString command = commands.takeFirst();
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        int delay = 50;
        if (verb == QLatin1String("backdrop")) {
            delete backdrop;
            backdrop = new Backdrop(rest);
            backdrop->show();
            backdrop->lower();
            delay = 300;
        } else if (verb == QLatin1String("text")) {
            bar->switchToTextMode();
        } else if (verb == QLatin1String("voice")) {
            bar->toggleVoiceMode();
        } else if (verb == QLatin1String("idle")) {
            if (bar->uiState() == FloatingUIState::textMode)
                bar->switchToTextMode();
            else if (bar->uiState() == FloatingUIState::voiceMode)
                bar->toggleVoiceMode();
        } else if (verb == QLatin1String("type")) {
            model->setInputText(rest);
        } else if (verb == QLatin1String("chips")) {
            model->setSelectedDocuments(
                {model->allVaultItems().at(0), model->allVaultItems().at(1)});
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(0x56, 0x7E, 0xFC));
            model->setAttachedImage(AttachedImage::make(image, QStringLiteral("Screenshot")));
        } else if (verb == QLatin1String("picture")) {
            if (const std::optional<PickedImage> picked = FileDialogImagePicker::load(rest))
                model->setAttachedImage(AttachedImage::make(picked->image, picked->name));
        } else if (verb == QLatin1String("attach")) {
            bar->toggleAttachMenu();
        } else if (verb == QLatin1String("thinking")) {
            model->setIsThinking(true);
        } else if (verb == QLatin1String("question")) {
            model->handlePromptReply(questionReply());
        } else if (verb == QLatin1String("summary")) {
            model->handlePromptReply(summaryReply());
        } else if (verb == QLatin1String("toast")) {
            AutoPasteService::shared().showToast();
        } else if (verb == QLatin1String("hover")) {
            if (rest == QLatin1String("none")) {
                QCursor::setPos(0, 0);
                after(300);
                return;
            }
            QWidget* button = rest == QLatin1String("mic") ? static_cast<QWidget*>(bar->micButton())
                              : rest == QLatin1String("keyboard")
                                  ? static_cast<QWidget*>(bar->keyboardButton())
                                  : static_cast<QWidget*>(bar->resetButton());
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
            delay = 300;
        } else if (verb == QLatin1String("send")) {
            bar->sendAction();
        } else if (verb == QLatin1String("reply") && rest.startsWith(QLatin1String("file "))) {
            QFile body(rest.section(QLatin1Char(' '), 1));
            workflow->answer(body.open(QIODevice::ReadOnly) ? body.readAll() : QByteArray());
        } else if (verb == QLatin1String("copied")) {
            std::printf("copied: %s\n", qPrintable(QGuiApplication::clipboard()->text()));
            std::fflush(stdout);
        } else if (verb == QLatin1String("keys")) {
            QProcess::execute(QStringLiteral("xdotool"), rest.split(QLatin1Char(' ')));
            delay = 200;
        } else if (verb == QLatin1String("reply")) {
            workflow->answer(rest == QLatin1String("question")  ? questionReply()
                             : rest == QLatin1String("summary") ? summaryReply()
                             : rest == QLatin1String("failure")
                                 ? QByteArray(R"({"status":"error","message":"quota exceeded"})")
                                 : QByteArray(R"({"status":"success","message":"The prompt"})"));
        } else if (verb == QLatin1String("continue") || verb == QLatin1String("skip")) {
            if (auto* card = qobject_cast<FloatingQuestionCard*>(root->questionCard()))
                (verb == QLatin1String("skip") ? card->skipButton() : card->continueButton())
                    ->click();
        } else if (verb == QLatin1String("reset")) {
            bar->resetAction();
        } else if (verb == QLatin1String("language")) {
            ZeredStrings::shared().setLanguage(rest);
        } else if (verb == QLatin1String("wait")) {
            delay = rest.toInt();
        } else if (verb == QLatin1String("shot")) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(rest);
        } else if (verb == QLatin1String("strip")) {
            // Frames of the area above the panel's anchor, taken while the next commands run.
            const QString prefix = rest.section(QLatin1Char(' '), 0, 0);
            const int frames = rest.section(QLatin1Char(' '), 1, 1).toInt();
            const int every = rest.section(QLatin1Char(' '), 2, 2).toInt();
            const QPointF anchor = windows.bottomCenterPoint();
            const QRect area(int(anchor.x()) - 420, int(anchor.y()) - 760, 840, 760);
            auto* shots = new QList<QImage>;
            auto* timer = new QTimer(&app);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, &app, [=] {
                shots->append(QGuiApplication::primaryScreen()
                                  ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                  .toImage());
                if (shots->size() == frames) {
                    timer->stop();
                    for (int i = 0; i < shots->size(); ++i)
                        shots->at(i).save(QStringLiteral("%1-%2.png")
                                              .arg(prefix)
                                              .arg(i, 3, 10, QLatin1Char('0')));
                    delete shots;
                }
            });
            timer->start(every);
        } else if (verb == QLatin1String("frame")) {
            const QRect frame = windows.panel()->geometry();
            std::printf("frame %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
            std::fflush(stdout);
        } else if (verb == QLatin1String("quit")) {
            app.quit();
            return;
        }
        after(delay);
    };
    after(500);
    return app.exec();
}
