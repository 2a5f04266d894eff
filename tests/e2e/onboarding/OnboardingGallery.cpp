// Puts the onboarding screen into the states a person looks at, in a window on a real X server,
// and takes screenshots or strips of frames across a change. A tool for looking at the pages,
// not a test:
//
//   scripts/with-desktop build/tests/e2e/onboarding/zered-onboarding-gallery "size 1100 720"
//       "goto roleSelect" "hover 0" "wait 300" "shot /tmp/role.png"
//
// Commands run in order:
//   size <w> <h>                 window size (before anything is shown)
//   taken [command]              (before anything is shown) the desktop kept Alt+Space: the
//                                pages teach binding a shortcut to the command
//   role <raw value>             picks a role through the model (the page moves on)
//   goto <step>                  welcome, roleSelect, branching1, branching2, painPoints,
//                                branching3, vaultDrag, promptBuild, calculator, done
//   tool <i> | pain <i>          toggles the i-th tool or pain point of the role
//   nodoc                        the document question page's "nothing" answer
//   hover <i> | hover none       moves the pointer over the i-th button of the page
//   click <i>                    clicks the i-th button of the page
//   drag on|off                  a drag over the drop zone
//   drop <pdf>                   drops a file on the model
//   makepdf <path>               writes a one-page PDF with some text
//   analysis <json>|slow <ms>    what the stand-in analysis answers, and how late
//   elapsed <s>                  the guided prompt's time
//   keyboard                     the bar's keyboard button
//   hoverbar mic|keyboard|reset  moves the pointer over a button of the bar
//   attach                       opens the bar's attachment menu
//   type <text>                  types into the bar
//   reply prompt|questions|fail  queues the bar's next answer (delay: "replydelay <ms>")
//   send | reset                 Return in the bar, the bar's reset button
//   frames <prefix> <count>      from now on, the next <count> frames the window paints, each
//                                captured from the X server right after it was painted
//   nowait                       the next command is followed at once by the one after it
//                                (a strip that starts with the frame right after a change)
//   toast                        the "Prompt copied" capsule
//   wait <ms>, shot <png>, strip <prefix> <frames> <ms between>, quit
#include "../../support/FakePasteSink.h"

#include "design/Fonts.h"
#include "design/HoverButton.h"
#include "design/PillButton.h"
#include "design/ShadowHost.h"
#include "onboarding/OnboardingPromptBuild.h"
#include "onboarding/OnboardingPromptFlow.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptTransport.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace zered;
using namespace std::chrono_literals;

namespace {

// The analysis function: answers every request with the configured body after a delay.
class AnalysisStandIn : public QTcpServer
{
public:
    QByteArray result =
        QJsonDocument(QJsonObject{
                          {"name", "Atlas Client Brief"},
                          {"sector", "B2B software"},
                          {"tone", "Direct, warm"},
                          {"topics", QJsonArray{"Onboarding", "Pricing page", "Launch plan"}},
                          {"constraints", QJsonArray{"No jargon", "Under 300 words"}},
                      })
            .toJson(QJsonDocument::Compact);
    int delayMs = 600;

    AnalysisStandIn()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                QTimer::singleShot(delayMs, s, [this, s] {
                    const QByteArray body =
                        QJsonDocument(QJsonObject{{"result", QString::fromUtf8(result)}})
                            .toJson(QJsonDocument::Compact);
                    s->readAll();
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
        });
    }
};

// The prompt workflow: each request gets the next queued answer.
class QueuedTransport final : public PromptTransport
{
public:
    QList<PromptTransportResult> queue;
    int delayMs = 1200;

    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        if (queue.isEmpty())
            co_return PromptTransportResult{
                PromptTransportResult::Outcome::Failed, 0, {}, QStringLiteral("refused")};
        co_return queue.takeFirst();
    }
};

PromptTransportResult ok(const QJsonObject& body)
{
    return {PromptTransportResult::Outcome::Response, 200, QJsonDocument(body).toJson(), {}};
}

class Paster final : public BarPromptPaster
{
public:
    explicit Paster(AutoPasteService& service)
        : service_(service)
    {}
    void copyAndPasteFromPanel(const QString&) override { service_.showToast(); }

private:
    AutoPasteService& service_;
};

std::optional<OnboardingStep> stepNamed(const QString& name)
{
    static const QHash<QString, OnboardingStep> steps = {
        {"welcome", OnboardingStep::Welcome},       {"roleSelect", OnboardingStep::RoleSelect},
        {"branching1", OnboardingStep::Branching1}, {"branching2", OnboardingStep::Branching2},
        {"painPoints", OnboardingStep::PainPoints}, {"branching3", OnboardingStep::Branching3},
        {"vaultDrag", OnboardingStep::VaultDrag},   {"promptBuild", OnboardingStep::PromptBuild},
        {"calculator", OnboardingStep::Calculator}, {"done", OnboardingStep::Done},
    };
    if (steps.contains(name))
        return steps.value(name);
    return std::nullopt;
}

QList<QAbstractButton*> buttonsOf(QWidget* page)
{
    QList<QAbstractButton*> buttons;
    for (auto* b : page->findChildren<QAbstractButton*>())
        if ((qobject_cast<HoverButton*>(b) || qobject_cast<PillButton*>(b)) && b->isVisible())
            buttons.append(b);
    return buttons;
}

// Captures the frames a window paints: after each paint request it has served, what the X
// server shows.
class FrameRecorder : public QObject
{
public:
    FrameRecorder(QWidget& window, QString prefix, int count)
        : window_(window)
        , prefix_(std::move(prefix))
        , left_(count)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && left_ > 0) {
            --left_;
            // After the paint this request makes.
            QTimer::singleShot(0, this, [this, n = taken_++] {
                const QPixmap shot = window_.screen()->grabWindow(window_.winId());
                shot.save(QStringLiteral("%1-%2.png").arg(prefix_).arg(n, 2, 10, QLatin1Char('0')));
            });
        }
        return false;
    }

private:
    QWidget& window_;
    QString prefix_;
    int left_;
    int taken_ = 0;
};

void shoot(QWidget& window, const QString& path)
{
    QApplication::processEvents();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    shot.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    Fonts::registerFontInstances();
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    QStringList commands = app.arguments().mid(1);

    QTemporaryDir dir;
    Settings settings{
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat)};
    testsupport::FakePasteSink sink;
    AutoPasteService paste(settings, sink, sink, sink, sink, nullptr);
    Paster paster(paste);
    QueuedTransport transport;
    AnalysisStandIn analysis;
    QNetworkAccessManager network;

    OnboardingServices services;
    services.network = &network;
    services.settings = &settings;
    services.analysisUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/functions/v1/analyze-document")
                                    .arg(analysis.serverPort()));
    services.anonKey = QStringLiteral("gallery");
    auto flowFactory = [&](OnboardingViewModel& vm, QObject* parent) {
        DesktopViewModelServices bar;
        bar.transport = &transport;
        bar.paster = &paster;
        bar.settings = &settings;
        bar.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/prompt"));
        bar.retryDelay = 200ms;
        return new OnboardingPromptFlow(vm, bar, OnboardingPromptFlow::Delays{}, parent);
    };

    QSize size(1100, 720);
    while (!commands.isEmpty() && (commands.first().startsWith(QLatin1String("size ")) ||
                                   commands.first().section(' ', 0, 0) == QLatin1String("taken"))) {
        const QString command = commands.takeFirst();
        if (command.startsWith(QLatin1String("taken"))) {
            services.toggleCommand = command.section(' ', 1);
            if (services.toggleCommand.isEmpty())
                services.toggleCommand = QStringLiteral("/home/you/zered/build/zered --toggle");
            continue;
        }
        const QStringList p = command.split(' ');
        size = QSize(p.value(1).toInt(), p.value(2).toInt());
    }
    // In a window of its own under a layout, as the app hosts it: a page that needs more room
    // than the window has makes the window grow.
    QWidget window;
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    OnboardingView view(
        QUuid::createUuid(), [] { qInfo("[gallery] onComplete"); }, services, flowFactory, &paste);
    windowLayout->addWidget(&view);
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not shown on the screen");
    QTest::qWait(300);
    OnboardingViewModel& vm = view.viewModel();
    auto page = [&] { return view.currentPage(); };

    int skipWait = 0;
    for (const QString& command : std::as_const(commands)) {
        const QString verb = command.section(' ', 0, 0);
        const QString rest = command.section(' ', 1);
        if (verb == QLatin1String("role")) {
            if (const auto role = fromRaw<UserRole>(rest))
                vm.selectRole(*role);
        } else if (verb == QLatin1String("goto")) {
            if (const auto step = stepNamed(rest))
                vm.goTo(*step);
        } else if (verb == QLatin1String("tool")) {
            vm.toggleTool(OnboardingViewModel::tools(vm.userRole()).value(rest.toInt()));
        } else if (verb == QLatin1String("pain")) {
            vm.togglePainPoint(vm.painPointOptions().value(rest.toInt()).id);
        } else if (verb == QLatin1String("nodoc")) {
            vm.selectReadyFileType(ReadyFileType::Nothing);
        } else if (verb == QLatin1String("hover")) {
            const auto buttons = buttonsOf(page());
            if (rest == QLatin1String("none"))
                QCursor::setPos(view.mapToGlobal(QPoint(view.width() - 2, view.height() - 2)));
            else if (QAbstractButton* b = buttons.value(rest.toInt()))
                QCursor::setPos(b->mapToGlobal(b->rect().center()));
        } else if (verb == QLatin1String("click")) {
            if (QAbstractButton* b = buttonsOf(page()).value(rest.toInt()))
                QTest::mouseClick(b, Qt::LeftButton);
        } else if (verb == QLatin1String("drag")) {
            vm.setIsDragging(rest == QLatin1String("on"));
        } else if (verb == QLatin1String("drop")) {
            vm.handleDroppedFile({QUrl::fromLocalFile(rest)});
        } else if (verb == QLatin1String("makepdf")) {
            QPdfWriter writer(rest);
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            painter.drawText(
                QRect(0, 0, writer.width(), writer.height()), Qt::TextWordWrap,
                QStringLiteral(
                    "Atlas client brief. Launch of the new pricing page for the Team plan. "
                    "Tone: direct and warm. Keep every e-mail under 300 words."));
        } else if (verb == QLatin1String("analysis")) {
            analysis.result = rest.toUtf8();
        } else if (verb == QLatin1String("slow")) {
            analysis.delayMs = rest.toInt();
        } else if (verb == QLatin1String("elapsed")) {
            vm.setElapsedSeconds(rest.toInt());
        } else if (verb == QLatin1String("keyboard")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page()))
                build->bar()->switchToTextMode();
        } else if (verb == QLatin1String("hoverbar")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page())) {
                QWidget* b = rest == QLatin1String("mic")
                                 ? static_cast<QWidget*>(build->bar()->micButton())
                             : rest == QLatin1String("keyboard")
                                 ? static_cast<QWidget*>(build->bar()->keyboardButton())
                                 : static_cast<QWidget*>(build->bar()->resetButton());
                QCursor::setPos(b->mapToGlobal(b->rect().center()));
            }
        } else if (verb == QLatin1String("shadows")) {
            for (auto* host : page()->findChildren<ShadowHost*>())
                for (const auto& [shape, shadow] : host->shadows())
                    qInfo() << "[gallery] shadow" << shape.boundingRect() << shadow.color
                            << shadow.radius;
        } else if (verb == QLatin1String("attach")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page()))
                build->bar()->toggleAttachMenu();
        } else if (verb == QLatin1String("type")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page())) {
                QWidget* input = build->bar()->textInput();
                input->setFocus();
                QTest::keyClicks(input, rest);
            }
        } else if (verb == QLatin1String("replydelay")) {
            transport.delayMs = rest.toInt();
        } else if (verb == QLatin1String("reply")) {
            if (rest == QLatin1String("prompt"))
                transport.queue.append(
                    ok({{"status", "success"},
                        {"message", "You are a senior copywriter for Atlas, a B2B software "
                                    "company.\n\nTask: write the launch e-mail for the new "
                                    "pricing page.\n\nContext:\n- Audience: existing customers "
                                    "on the Team plan\n- Tone: direct, warm, no jargon\n- "
                                    "Length: under 300 words\n\nOutput: subject line, preview "
                                    "text and body, with one clear call to action."}}));
            else if (rest == QLatin1String("questions"))
                transport.queue.append(ok(
                    {{"status", "question"},
                     {"message", "A couple of details first"},
                     {"data", QJsonObject{{"fields", QJsonArray{QJsonObject{
                                                         {"id", "tone"},
                                                         {"type", "single_choice"},
                                                         {"label", "Which tone?"},
                                                         {"options", QJsonArray{"Warm", "Formal",
                                                                                "Playful"}}}}}}}}));
            else
                transport.queue.append({PromptTransportResult::Outcome::Response, 500, "{}", {}});
        } else if (verb == QLatin1String("send")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page()))
                QTest::keyClick(build->bar()->textInput(), Qt::Key_Return);
        } else if (verb == QLatin1String("reset")) {
            if (auto* build = qobject_cast<OnboardingPromptBuild*>(page()))
                build->bar()->resetAction();
        } else if (verb == QLatin1String("frames")) {
            const QStringList p = rest.split(' ');
            new FrameRecorder(window, p.value(0), p.value(1).toInt());
        } else if (verb == QLatin1String("nowait")) {
            skipWait = 2;
        } else if (verb == QLatin1String("toast")) {
            paste.showToast();
        } else if (verb == QLatin1String("wait")) {
            QTest::qWait(rest.toInt());
        } else if (verb == QLatin1String("shot")) {
            shoot(window, rest);
        } else if (verb == QLatin1String("strip")) {
            const QStringList p = rest.split(' ');
            const int frames = p.value(1).toInt();
            const int every = p.value(2).toInt();
            for (int i = 0; i < frames; ++i) {
                shoot(window,
                      QStringLiteral("%1-%2.png").arg(p.value(0)).arg(i, 2, 10, QLatin1Char('0')));
                QTest::qWait(every);
            }
        } else if (verb == QLatin1String("quit")) {
            break;
        }
        if (skipWait > 0)
            --skipWait;
        else
            QTest::qWait(30);
    }
    return 0;
}
