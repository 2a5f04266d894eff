#pragma once

#include <QObject>
#include <QString>

namespace zered {

class Settings;

// The language setting ("zered_language") and the few texts that take a parameter. Every read
// goes to the stored setting, so a change shows in the next text without recreating anything.
class ZeredStrings : public QObject
{
    Q_OBJECT
public:
    explicit ZeredStrings(Settings& settings, QObject* parent = nullptr);
    static ZeredStrings& shared();

    QString language() const;
    void setLanguage(const QString& language);
    // French only for exactly "fr".
    bool isFrench() const { return language() == QLatin1String("fr"); }

    // The locale that dates and relative times are written in: the interface's language, in the
    // system's region when the system speaks that language too ("fr_CA"), else the language
    // alone ("fr", "en").
    QString dateLocale() const;

    // A count and its noun in the number form the language gives it: English keeps the singular
    // for one alone, French for zero and one.
    static QString countText(qint64 count, bool french, const QString& singular,
                             const QString& plural);

    QString entriesText(qint64 count) const;
    QString resetLinkText(const QString& email) const;
    QString timeSavedText(qint64 count) const;

    // "fr" when the system language code is "fr", else "en" (the launch default).
    static QString defaultLanguage();

Q_SIGNALS:
    void languageChanged();

private:
    Settings& settings_;
};

} // namespace zered
