#include "app/AppDelegate.h"

#include "app/MainWindowShell.h"
#include "design/Fonts.h"
#include "design/ZeredStrings.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QWidget>

namespace zered {

AppDelegate::AppDelegate(Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::registerDefaults(Settings& settings, const QString& language)
{
    settings.registerDefaults({
        {QLatin1String(SettingsKey::autoPaste), true},
        {QLatin1String(SettingsKey::soundEnabled), true},
        {QLatin1String(SettingsKey::language), language},
    });
}

void AppDelegate::registerBundledFonts()
{
    Fonts::registerBundledFonts();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // 1-2. Default language and registered defaults (stored values always win).
    registerDefaults(settings_, ZeredStrings::defaultLanguage());
    // 3. Fonts shipped with the application; a missing file is skipped.
    registerBundledFonts();
    // 4. Global hot key (Alt+Space).
    // 5. Floating panel, created and hidden.
    // 6. Software updates.

    // The window scene: one main window showing the root view.
    auto* window = new MainWindowShell();
    mainWindow_ = window;
    window->show();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && !w->windowFlags().testFlag(Qt::Popup)
            && !w->windowFlags().testFlag(Qt::ToolTip)) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    }
    return true;
}

void AppDelegate::handleInstanceMessage(const QByteArray& message)
{
    if (message == "reopen") {
        bool visible = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            visible = visible || (w->isWindow() && w->isVisible());
        applicationShouldHandleReopen(visible);
    }
}

} // namespace zered
