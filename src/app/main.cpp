#include "app/AppDelegate.h"
#include "design/AnimationClock.h"
#include "design/Fonts.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Zered, the desktop prompt assistant"));
    // Qt's own options take one dash and whole words (-style, -reverse): a word after one dash
    // is one option, so that a mistyped one is named as typed, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("toggle"),
                      QStringLiteral("Show or hide the prompt bar of the running Zered.")});
}

// Read before the application is made, which needs a display. Arguments this parser does not
// know may be Qt's own (-platform, -style): those are read once the application has taken its
// own out.
bool asksForHelp(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser);
    return parser.parse(arguments) &&
           (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")));
}

int startArgc = 0;
char** startArgv = nullptr;

// An argument neither Zered nor Qt knows, as the parser words it; empty when there is none. Asked
// only when the application cannot be made: there, the mistyped option is what to tell first.
QString unknownArgument()
{
    QCommandLineParser parser;
    describe(parser);
    // The options QGuiApplication and QApplication take for themselves (one dash or two).
    const char* const withValue[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "geometry",
                                     "qwindowtitle",
                                     "title",
                                     "qwindowicon",
                                     "icon",
                                     "session",
                                     "display",
                                     "name",
                                     "style",
                                     "stylesheet",
                                     "dialogs",
                                     "qmljsdebugger",
                                     "fn",
                                     "font",
                                     "bg",
                                     "background",
                                     "fg",
                                     "foreground",
                                     "btn",
                                     "button",
                                     "im",
                                     "inputstyle",
                                     "visual",
                                     "ncols",
                                     "cmap"};
    const char* const flags[] = {"reverse", "widgetcount", "testability",
                                 "nograb",  "dograb",      "sync"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    QStringList arguments;
    for (int i = 0; i < startArgc; ++i)
        arguments.append(QString::fromLocal8Bit(startArgv[i]));
    return parser.parse(arguments) ? QString() : parser.errorText();
}

// What Qt's platform plugin says while the application is made: held until it is known whether
// a display could be opened. Without one, Qt ends the process with an abort after lines that
// blame its plugin; Zered says why it cannot start and exits instead.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler passMessageOn = nullptr;

void passOn(const HeldMessage& message)
{
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    passMessageOn(message.type, context, message.text);
}

// A mistaken argument, in the parser's words, and where the options are listed: the same with a
// display or without.
void tellArgumentError(const QString& error)
{
    std::fprintf(stderr, "zered: %s\nTry 'zered --help' for the options it takes.\n",
                 qPrintable(error));
    std::fflush(stderr);
}

[[noreturn]] void cannotStart()
{
    if (const QString unknown = unknownArgument(); !unknown.isEmpty()) {
        tellArgumentError(unknown);
        std::_Exit(1);
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Qt's own lines say which display or plugin failed; without DISPLAY that is plain.
    if (!display.isEmpty() || !platform.isEmpty())
        for (const HeldMessage& message : std::as_const(heldMessages))
            passOn(message);
    std::fflush(stdout);
    if (!platform.isEmpty() && platform != "xcb")
        std::fprintf(stderr, "zered: cannot start on the Qt platform \"%s\" (see above).\n",
                     platform.constData());
    else if (display.isEmpty())
        std::fprintf(stderr, "zered: no X display (DISPLAY is not set).\n");
    else
        std::fprintf(stderr, "zered: cannot open the X display \"%s\".\n", display.constData());
    std::fprintf(stderr, "Zered is a desktop application for X11: start it from a terminal of "
                         "your desktop session, or over SSH with X forwarding (ssh -X).\n");
    std::fflush(stderr);
    // The application is half made: nothing may be torn down.
    std::_Exit(1);
}

void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        cannotStart();
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        heldMessages.append({type, QByteArray(context.category), text});
        return;
    }
    passMessageOn(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksForHelp(argc, argv)) {
        // Help needs no screen (and no display): Qt's offscreen platform serves it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        // Before the application exists: Qt reads fontconfig's list of fonts only once.
        zered::Fonts::registerFontInstances();
    }
    startArgc = argc;
    startArgv = argv;
    passMessageOn = qInstallMessageHandler(whileStarting);
    QApplication app(argc, argv);
    qInstallMessageHandler(passMessageOn);
    for (const HeldMessage& message : std::as_const(heldMessages))
        passOn(message);
    heldMessages.clear();
    QApplication::setOrganizationName(QStringLiteral("RudivUD"));
    QApplication::setApplicationName(QStringLiteral("Zered"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zered"));
    QApplication::setQuitOnLastWindowClosed(false);
    zered::AnimationClock::install();

    QCommandLineParser parser;
    describe(parser);
    // The application has taken Qt's own options out: what is left and unknown is a mistake.
    if (!parser.parse(QCoreApplication::arguments())) {
        tellArgumentError(parser.errorText());
        return 1;
    }
    parser.process(app); // --help and --help-all

    zered::SingleInstance instance;
    const QByteArray request = parser.isSet(QStringLiteral("toggle")) ? QByteArrayLiteral("toggle")
                                                                      : QByteArrayLiteral("reopen");
    if (!instance.listenOrSend(request))
        return 0;

    zered::AppDelegate delegate(zered::Settings::shared());
    QObject::connect(&instance, &zered::SingleInstance::messageReceived, &delegate,
                     &zered::AppDelegate::handleInstanceMessage);
    delegate.applicationDidFinishLaunching();
    if (request == "toggle")
        delegate.showBarWhenSignedIn();
    return app.exec();
}
