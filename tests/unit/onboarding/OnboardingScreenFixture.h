#pragma once

// What the onboarding's widget tests share: a screen on a model without network, the guided
// page's bar model on a scripted workflow, a paste service on fakes and a way to read pixels.
#include "../../support/FakePasteSink.h"
#include "../../support/SteppedTime.h"
#include "OnboardingTestValues.h"

#include "onboarding/OnboardingPromptFlow.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/PromptTransport.h"

#include <QAbstractAnimation>
#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace onboardingtest {

using namespace zered;
using namespace std::chrono_literals;

// Answers each request with the next scripted result after its delay; unscripted requests fail.
class ScriptedTransport final : public PromptTransport
{
public:
    QList<PromptTransportResult> script;
    std::chrono::milliseconds delay{20};
    int sent = 0;
    // While held, answers wait until the test has looked at the state before them; one still
    // held when the test ends never comes.
    void hold() { *held_ = true; }
    void release() { *held_ = false; }

    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest) override
    {
        ++sent;
        co_await QCoro::sleepFor(delay);
        for (const std::shared_ptr<bool> held = held_; *held;)
            co_await QCoro::sleepFor(5ms);
        if (script.isEmpty())
            co_return PromptTransportResult{
                PromptTransportResult::Outcome::Failed, 0, {}, QStringLiteral("refused")};
        co_return script.takeFirst();
    }

    static PromptTransportResult prompt(const QString& text)
    {
        return {PromptTransportResult::Outcome::Response,
                200,
                QJsonDocument(QJsonObject{{"status", "success"}, {"message", text}}).toJson(),
                {}};
    }
    static PromptTransportResult questions()
    {
        const QJsonObject field{{"id", "tone"},
                                {"type", "single_choice"},
                                {"label", "Which tone?"},
                                {"options", QJsonArray{"Warm", "Dry"}}};
        return {PromptTransportResult::Outcome::Response,
                200,
                QJsonDocument(QJsonObject{{"status", "question"},
                                          {"message", "A detail"},
                                          {"data", QJsonObject{{"fields", QJsonArray{field}}}}})
                    .toJson(),
                {}};
    }

private:
    std::shared_ptr<bool> held_ = std::make_shared<bool>(false);
};

// Delivers a prompt the way the onboarding does: the toast of the paste service on fakes.
class ToastPaster final : public BarPromptPaster
{
public:
    explicit ToastPaster(AutoPasteService& service)
        : service_(service)
    {}
    QStringList delivered;
    void copyAndPasteFromPanel(const QString& text) override
    {
        delivered << text;
        service_.showToast();
    }

private:
    AutoPasteService& service_;
};

struct Screen
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    testsupport::FakePasteSink sink;
    std::unique_ptr<AutoPasteService> paste;
    std::unique_ptr<ToastPaster> paster;
    ScriptedTransport transport;
    int completions = 0;
    // The guided page's pauses: resend, automatic skip, advance after "Continue →".
    OnboardingPromptFlow::Delays delays{60ms, 30ms, 30ms};
    std::unique_ptr<OnboardingView> view;

    explicit Screen(OnboardingServices services = {})
    {
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
        paste = std::make_unique<AutoPasteService>(*settings, sink, sink, sink, sink, nullptr);
        paster = std::make_unique<ToastPaster>(*paste);
        if (!services.settings)
            services.settings = settings.get();
        auto flow = [this](OnboardingViewModel& vm, QObject* parent) {
            DesktopViewModelServices bar;
            bar.transport = &transport;
            bar.paster = paster.get();
            bar.settings = settings.get();
            bar.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/prompt"));
            bar.retryDelay = 10ms;
            return new OnboardingPromptFlow(vm, bar, delays, parent);
        };
        view = std::make_unique<OnboardingView>(
            userA, [this] { ++completions; }, services, flow, paste.get());
        view->resize(1100, 720);
        view->show();
    }
    OnboardingViewModel& vm() { return view->viewModel(); }
    template <typename Page>
    Page* page()
    {
        return qobject_cast<Page*>(view->currentPage());
    }
};

using zered::testsupport::SteppedTime;

// The colour painted at a point of a widget.
inline QColor pixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at * widget->devicePixelRatioF());
}

// Whether two colours are the same to within a small rounding.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline void hover(QWidget* widget, bool inside)
{
    if (inside) {
        const QPointF local(widget->rect().center());
        QEnterEvent enter(local, widget->mapToParent(local), widget->mapToGlobal(local));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace onboardingtest
