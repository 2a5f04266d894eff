#include "app/AppDelegate.h"
#include "design/AnimationClock.h"
#include "design/Fonts.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    // Before the application exists: Qt reads fontconfig's list of fonts only once.
    zered::Fonts::registerFontInstances();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("RudivUD"));
    QApplication::setApplicationName(QStringLiteral("Zered"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zered"));
    QApplication::setQuitOnLastWindowClosed(false);
    zered::AnimationClock::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zered, the desktop prompt assistant"));
    parser.addHelpOption();
    QCommandLineOption toggle(QStringLiteral("toggle"),
                              QStringLiteral("Show or hide the prompt bar of the running Zered."));
    parser.addOption(toggle);
    parser.process(app);

    zered::SingleInstance instance;
    const QByteArray request =
        parser.isSet(toggle) ? QByteArrayLiteral("toggle") : QByteArrayLiteral("reopen");
    if (!instance.listenOrSend(request))
        return 0;

    zered::AppDelegate delegate(zered::Settings::shared());
    QObject::connect(&instance, &zered::SingleInstance::messageReceived, &delegate,
                     &zered::AppDelegate::handleInstanceMessage);
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
