#include "design/ZeredStrings.h"

#include "platform/Settings.h"

#include <QLocale>

namespace zered {

ZeredStrings::ZeredStrings(Settings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
{
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(SettingsKey::language))
            Q_EMIT languageChanged();
    });
}

ZeredStrings& ZeredStrings::shared()
{
    static ZeredStrings* instance = new ZeredStrings(Settings::shared());
    return *instance;
}

QString ZeredStrings::language() const
{
    return settings_.stringValue(QLatin1String(SettingsKey::language), QStringLiteral("en"));
}

void ZeredStrings::setLanguage(const QString& language)
{
    settings_.setValue(QLatin1String(SettingsKey::language), language);
}

QString ZeredStrings::dateLocale() const
{
    const QString language = isFrench() ? QStringLiteral("fr") : QStringLiteral("en");
    const QString system = QLocale::system().name();
    return system.section(QLatin1Char('_'), 0, 0) == language ? system : language;
}

QString ZeredStrings::countText(qint64 count, bool french, const QString& singular,
                                const QString& plural)
{
    const bool one = french ? count >= -1 && count <= 1 : count == 1 || count == -1;
    return QString::number(count) + QLatin1Char(' ') + (one ? singular : plural);
}

QString ZeredStrings::entriesText(qint64 count) const
{
    if (isFrench())
        return countText(count, true, QStringLiteral("entrée"), QStringLiteral("entrées"));
    return countText(count, false, QStringLiteral("entry"), QStringLiteral("entries"));
}

QString ZeredStrings::resetLinkText(const QString& email) const
{
    if (isFrench())
        return QStringLiteral("On enverra un lien de réinitialisation à ") + email +
               QLatin1Char('.');
    return QStringLiteral("We\u2019ll send a password reset link to ") + email + QLatin1Char('.');
}

QString ZeredStrings::timeSavedText(qint64 count) const
{
    return QStringLiteral("3 min \u00D7 ") +
           countText(count, isFrench(), QStringLiteral("prompt"), QStringLiteral("prompts"));
}

QString ZeredStrings::defaultLanguage()
{
    // The system locale follows LANG/LC_ALL/LC_MESSAGES; "C" and "POSIX" have no language code.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString code = system.name().section(QLatin1Char('_'), 0, 0);
    return code == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
}

} // namespace zered
