#pragma once

#include "design/PaintedButton.h"
#include "mainwindow/PageParts.h"

#include <QList>
#include <QPair>
#include <functional>

class QAbstractButton;
class QLabel;

namespace zered {

class PageSection;
class PillButton;
class Settings;
class Tween;
class UpdateService;
class ZeredStrings;
class ZeredToggleStyle;

// The settings page: auto-paste, sounds and language (stored settings), automatic updates and a
// manual check (the update service), the shortcut list for reading, and the about card with the
// version and the site's links. It keeps no state of its own: everything it shows is read again
// from the settings and the two services whenever they change.
class SettingsView : public PageScaffold
{
    Q_OBJECT
public:
    // (code, label) in chip order.
    static const QList<QPair<QString, QString>>& languages();
    // "Version " + version + " (" + build + ")", with "1.0" and "1" for empty values.
    static QString appVersionText(const QString& version, const QString& build);

    // `toggleCommand`: empty while Alt+Space reaches the bar; when the desktop kept it, the
    // command a shortcut of the desktop runs instead, which the shortcut list then teaches.
    SettingsView(std::function<void()> onBack, ZeredStrings& L, UpdateService& updates,
                 Settings& settings, const QString& toggleCommand = {}, QWidget* parent = nullptr);

    // The fonts of the page's first frame that no tab's first frame loads.
    static QList<QFont> firstFrameFonts();

    ZeredToggleStyle* autoPasteSwitch() const { return autoPaste_.toggle; }
    ZeredToggleStyle* soundSwitch() const { return sound_.toggle; }
    ZeredToggleStyle* updatesSwitch() const { return updatesRow_.toggle; }
    // The chip of a language code, or null.
    PillButton* languageChip(const QString& code) const;
    // The chip shown as selected, or null when the stored language matches no chip.
    PillButton* selectedChip() const;
    QAbstractButton* checkForUpdatesRow() const;
    QAbstractButton* websiteButton() const;
    QAbstractButton* backButton() const;
    // Privacy, terms, contact and FAQ, in row order.
    const QList<QAbstractButton*>& linkButtons() const { return links_; }
    QString versionText() const;

    void selectLanguage(const QString& code);

private:
    class KeyCap;
    struct ToggleRow
    {
        QWidget* row = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        ZeredToggleStyle* toggle = nullptr;
    };
    struct Chip
    {
        QString code;
        PillButton* button = nullptr;
        Tween* selected = nullptr;
    };

    ToggleRow toggleRow(const QString& icon, QWidget* parent);
    QWidget* buildGeneralCard();
    QWidget* buildShortcutList();
    QVBoxLayout* toggleBindingColumn(QLabel* text, QWidget* row);
    QWidget* buildAboutCard();
    void retranslate();
    void followSettings();
    void followUpdates();
    void paintChip(const Chip& chip);

    ZeredStrings& L_;
    UpdateService& updates_;
    Settings& settings_;
    const QString toggleCommand_;

    PageHeader* header_;
    PageSection* general_ = nullptr;
    PageSection* shortcuts_ = nullptr;
    PageSection* about_ = nullptr;
    ToggleRow autoPaste_;
    ToggleRow sound_;
    ToggleRow updatesRow_;
    QLabel* languageTitle_ = nullptr;
    QLabel* languageSubtitle_ = nullptr;
    QList<Chip> chips_;
    QWidget* languageChoice_ = nullptr;
    PaintedButton* checkRow_ = nullptr;
    QLabel* checkIcon_ = nullptr;
    QLabel* checkTitle_ = nullptr;
    QLabel* checkSubtitle_ = nullptr;
    QList<QLabel*> shortcutTexts_;
    KeyCap* barKeys_ = nullptr; // with a toggle command only
    QLabel* takenNote_ = nullptr;
    QLabel* version_ = nullptr;
    PillButton* website_ = nullptr;
    QList<QAbstractButton*> links_;
};

} // namespace zered
