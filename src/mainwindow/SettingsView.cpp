#include "mainwindow/SettingsView.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PaintedButton.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/Tween.h"
#include "design/ZeredLogoView.h"
#include "design/ZeredStrings.h"
#include "mainwindow/SiteLinks.h"
#include "mainwindow/ZeredToggleStyle.h"
#include "platform/Settings.h"
#include "platform/update/UpdateService.h"
#include "platform/update/UpdaterController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {

using PageParts::choose;

constexpr Spring kLanguageSpring{0.2, 0.8};
constexpr int kRowSpacing = 14;
constexpr int kRowPadding = 16;
constexpr int kIconWidth = 24;

struct ShortcutEntry
{
    const char* keys;
    const char* icon; // empty: none
    const char* english;
    const char* french;
};

// Written as the bar's own hints write them; "#" is the bar's template trigger.
const ShortcutEntry kShortcuts[] = {
    {"Alt+Space", "", "Open / close Zered overlay", "Ouvrir / fermer l\u2019overlay Zered"},
    {"Ctrl+K", "", "Start writing", "Commencer à écrire"},
    {"Ctrl+T", "", "Start speaking", "Commencer à parler"},
    {"Ctrl+\u21A9", "", "Send prompt", "Envoyer le prompt"},
    {"@", "doc.text.fill", "Mention a document from your Vault", "Mentionner un document du Vault"},
    {"#", "list.bullet.rectangle.fill", "Use a template", "Utiliser un template"},
};
constexpr int kDividerAfter = 4;

struct LinkEntry
{
    const char* english;
    const char* french;
    const QString& path;
};

} // namespace

// The key as a cap: monospaced, on a light rounded tile with a hairline border.
class SettingsView::KeyCap : public QWidget
{
public:
    KeyCap(const QString& keys, QWidget* parent)
        : QWidget(parent)
        , font_(Fonts::monospaced(12, QFont::DemiBold))
    {
        setKeys(keys);
    }
    void setKeys(const QString& keys)
    {
        keys_ = keys;
        setFixedSize(sizeHint());
        setAccessibleName(keys);
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font_);
        const int text = std::max(36, fm.horizontalAdvance(keys_));
        return {text + 20, fm.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Glass::roundedRect(QRectF(rect()), 8);
        p.fillPath(shape, Color::systemGray6());
        Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
        p.setFont(font_);
        p.setPen(Color::charcoal());
        p.drawText(rect(), Qt::AlignCenter, keys_);
    }

private:
    QString keys_;
    QFont font_;
};

namespace {

// The card's rows: a symbol column, a text column and a trailing control, padded 16.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    layout->setSpacing(kRowSpacing);
    return layout;
}

QVBoxLayout* textColumn(QLabel* title, QLabel* subtitle)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(title);
    column->addWidget(subtitle);
    return column;
}

} // namespace

const QList<QPair<QString, QString>>& SettingsView::languages()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("en"), QStringLiteral("English")},
    };
    return list;
}

QString SettingsView::appVersionText(const QString& version, const QString& build)
{
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("1.0") : version) +
           QStringLiteral(" (") + (build.isEmpty() ? QStringLiteral("1") : build) +
           QLatin1Char(')');
}

QList<QFont> SettingsView::firstFrameFonts()
{
    return {PageParts::titleFont(),
            Fonts::instrumentSans(14, QFont::DemiBold),
            Fonts::instrumentSans(13, QFont::Medium),
            Fonts::instrumentSans(13),
            Fonts::instrumentSans(12, QFont::DemiBold),
            Fonts::instrumentSans(12, QFont::Medium),
            Fonts::instrumentSans(11, QFont::Medium),
            Fonts::monospaced(12, QFont::DemiBold)};
}

SettingsView::SettingsView(std::function<void()> onBack, ZeredStrings& L, UpdateService& updates,
                           Settings& settings, const QString& toggleCommand, QWidget* parent)
    : PageScaffold(parent)
    , L_(L)
    , updates_(updates)
    , settings_(settings)
    , toggleCommand_(toggleCommand)
    , header_(new PageHeader(std::move(onBack), column()))
{
    setObjectName(QStringLiteral("settingsPage"));
    general_ = new PageSection(buildGeneralCard(), 14, column());
    shortcuts_ = new PageSection(buildShortcutList(), 14, column());
    about_ = new PageSection(buildAboutCard(), 14, column());
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(header_);
    layout->addWidget(general_);
    layout->addWidget(shortcuts_);
    layout->addWidget(about_);
    layout->addStretch(1);

    connect(&L_, &ZeredStrings::languageChanged, this, &SettingsView::retranslate);
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(SettingsKey::autoPaste) ||
            key == QLatin1String(SettingsKey::soundEnabled) ||
            key == QLatin1String(SettingsKey::language))
            followSettings();
    });
    connect(&updates_, &UpdateService::canCheckForUpdatesChanged, this,
            &SettingsView::followUpdates);
    connect(&updates_, &UpdateService::automaticallyChecksForUpdatesChanged, this,
            &SettingsView::followUpdates);

    version_->setText(
        appVersionText(UpdateService::installedVersion(), UpdateService::buildNumber()));
    followSettings();
    followUpdates();
    retranslate();
}

SettingsView::ToggleRow SettingsView::toggleRow(const QString& icon, QWidget* parent)
{
    ToggleRow r;
    r.row = new QWidget(parent);
    QHBoxLayout* layout = rowLayout(r.row);
    r.title = Labels::text(QString(), Fonts::instrumentSans(14, QFont::DemiBold),
                           Color::zeredTextPrimary(), r.row);
    r.subtitle = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                              Color::zeredTextSecondary(), r.row);
    r.toggle = new ZeredToggleStyle(Color::zeredAccent(), r.row);
    layout->addWidget(Labels::symbol(icon, Color::zeredTextPrimary(), 16, Symbols::Weight::semibold,
                                     r.row, {.pixelRatio = 0, .columnWidth = kIconWidth}));
    layout->addLayout(textColumn(r.title, r.subtitle), 1);
    layout->addWidget(r.toggle, 0, Qt::AlignVCenter);
    return r;
}

QWidget* SettingsView::buildGeneralCard()
{
    RoundedBox* card = PageParts::card(
        16, Shadow{Color::withOpacity(Qt::black, 0.03), 8, QPointF(0, 2)}, column());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    autoPaste_ = toggleRow(QStringLiteral("doc.on.clipboard"), card);
    connect(autoPaste_.toggle, &QAbstractButton::clicked, this,
            [this](bool on) { settings_.setValue(QLatin1String(SettingsKey::autoPaste), on); });
    sound_ = toggleRow(QStringLiteral("speaker.wave.2.fill"), card);
    connect(sound_.toggle, &QAbstractButton::clicked, this,
            [this](bool on) { settings_.setValue(QLatin1String(SettingsKey::soundEnabled), on); });

    auto* language = new QWidget(card);
    QHBoxLayout* languageLayout = rowLayout(language);
    languageTitle_ = Labels::text(QString(), Fonts::instrumentSans(14, QFont::DemiBold),
                                  Color::zeredTextPrimary(), language);
    languageSubtitle_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                                     Color::zeredTextSecondary(), language);
    languageLayout->addWidget(Labels::symbol(QStringLiteral("globe"), Color::zeredTextPrimary(), 16,
                                             Symbols::Weight::semibold, language,
                                             {.pixelRatio = 0, .columnWidth = kIconWidth}));
    languageLayout->addLayout(textColumn(languageTitle_, languageSubtitle_), 1);
    // The chips are read as one choice, named by the row's title.
    languageChoice_ = new QWidget(language);
    languageChoice_->setObjectName(QStringLiteral("languageChoice"));
    auto* chipRow = new QHBoxLayout(languageChoice_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(2);
    for (const auto& [code, label] : languages()) {
        Chip chip{code, new PillButton(languageChoice_), new Tween(0, this)};
        chip.button->setText(label);
        chip.button->setObjectName(QStringLiteral("languageChip_") + code);
        connect(chip.button, &QAbstractButton::clicked, this,
                [this, code = code] { selectLanguage(code); });
        connect(chip.selected, &Tween::changed, this, [this, chip] { paintChip(chip); });
        paintChip(chip);
        chipRow->addWidget(chip.button);
        chips_.append(chip);
    }
    languageLayout->addWidget(languageChoice_);

    updatesRow_ = toggleRow(QStringLiteral("arrow.triangle.2.circlepath"), card);
    connect(updatesRow_.toggle, &QAbstractButton::clicked, this,
            [this](bool on) { updates_.setAutomaticallyChecksForUpdates(on); });

    checkRow_ = new PaintedButton(card);
    checkRow_->setObjectName(QStringLiteral("checkForUpdatesRow"));
    checkRow_->setFocusPolicy(Qt::TabFocus);
    QHBoxLayout* checkLayout = rowLayout(checkRow_);
    checkIcon_ = Labels::symbol(QStringLiteral("cloud.download.fill"), Color::zeredTextPrimary(),
                                16, Symbols::Weight::semibold, checkRow_,
                                {.pixelRatio = 0, .columnWidth = kIconWidth});
    checkTitle_ = Labels::text(QString(), Fonts::instrumentSans(14, QFont::DemiBold),
                               Color::zeredTextPrimary(), checkRow_);
    checkSubtitle_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                                  Color::zeredTextSecondary(), checkRow_);
    checkLayout->addWidget(checkIcon_);
    checkLayout->addLayout(textColumn(checkTitle_, checkSubtitle_), 1);
    checkLayout->addWidget(
        Labels::symbol(QStringLiteral("chevron.right"), Color::zeredTextSecondary(), 11,
                       Symbols::Weight::semibold, checkRow_, {.pixelRatio = 0, .columnWidth = 0}));
    connect(checkRow_, &QAbstractButton::clicked, this,
            [this] { updates_.updaterController().checkForUpdates(); });

    const QList<QWidget*> rows{autoPaste_.row, sound_.row, language, updatesRow_.row, checkRow_};
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* line = new Divider(card);
            line->setMargins(QMargins(64, 0, 0, 0));
            layout->addWidget(line);
        }
        layout->addWidget(rows[i]);
    }
    return card;
}

QWidget* SettingsView::buildShortcutList()
{
    auto* list = new QWidget(column());
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    int index = 0;
    for (const ShortcutEntry& entry : kShortcuts) {
        if (index++ == kDividerAfter) {
            auto* line = new Divider(list);
            line->setMargins(QMargins(0, 2, 0, 2));
            layout->addWidget(line);
        }
        auto* row = new QWidget(list);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(kRowSpacing);
        auto* keys = new KeyCap(QString::fromUtf8(entry.keys), row);
        rowLayout->addWidget(keys);
        if (*entry.icon) {
            rowLayout->addWidget(Labels::symbol(
                QString::fromUtf8(entry.icon), Color::zeredTextSecondary(), 11,
                Symbols::Weight::semibold, row, {.pixelRatio = 0, .columnWidth = 0}));
        }
        QLabel* text =
            Labels::text(QString(), Fonts::instrumentSans(13), Color::zeredTextSecondary(), row);
        shortcutTexts_.append(text);
        if (&entry == &kShortcuts[0] && !toggleCommand_.isEmpty()) {
            barKeys_ = keys;
            rowLayout->addLayout(toggleBindingColumn(text, row), 1);
        } else {
            rowLayout->addWidget(text, 1);
        }
        layout->addWidget(row);
    }
    return list;
}

QVBoxLayout* SettingsView::toggleBindingColumn(QLabel* text, QWidget* row)
{
    // Alt+Space does nothing here: the row teaches the binding that reaches the bar instead, as
    // the onboarding does.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(text);
    takenNote_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                              Color::zeredTextSecondary(), row);
    takenNote_->setWordWrap(true);
    column->addWidget(takenNote_);
    auto* command = Labels::text(toggleCommand_, Fonts::monospaced(11, QFont::DemiBold),
                                 Color::charcoal(), row);
    command->setObjectName(QStringLiteral("toggleCommand"));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(command);
    return column;
}

QWidget* SettingsView::buildAboutCard()
{
    RoundedBox* card = PageParts::card(
        16, Shadow{Color::withOpacity(Qt::black, 0.03), 8, QPointF(0, 2)}, column());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* product = new QWidget(card);
    QHBoxLayout* productLayout = rowLayout(product);
    productLayout->addWidget(new ZeredLogoView(40, 9, product));
    QLabel* name =
        Labels::text(QStringLiteral("Rudiv UD"), Fonts::instrumentSans(14, QFont::DemiBold),
                     Color::charcoal(), product);
    version_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                            Color::zeredTextSecondary(), product);
    version_->setObjectName(QStringLiteral("appVersion"));
    productLayout->addLayout(textColumn(name, version_), 1);
    website_ = new PillButton(product);
    website_->setObjectName(QStringLiteral("websiteButton"));
    PillButton::Look look;
    look.font = Fonts::instrumentSans(12, QFont::Medium);
    look.textColor = Qt::white;
    look.padding = QMargins(12, 6, 12, 6);
    look.fill = Color::zeredBlack();
    website_->setLook(look);
    connect(website_, &QAbstractButton::clicked, this, [] { SiteLinks::open(QString()); });
    productLayout->addWidget(website_, 0, Qt::AlignVCenter);
    layout->addWidget(product);
    auto* line = new Divider(card);
    line->setMargins(QMargins(16, 0, 0, 0));
    layout->addWidget(line);

    auto* linksRow = new QWidget(card);
    auto* linksLayout = new QHBoxLayout(linksRow);
    linksLayout->setContentsMargins(16, 12, 16, 12);
    linksLayout->setSpacing(8);
    const QString* paths[] = {&SiteLinks::privacy, &SiteLinks::terms, &SiteLinks::contact,
                              &SiteLinks::faq};
    PillButton::Look linkLook;
    linkLook.font = Fonts::instrumentSans(11, QFont::Medium);
    linkLook.textColor = Color::systemGray();
    linkLook.padding = QMargins();
    linkLook.fill = Qt::transparent;
    for (const QString* path : paths) {
        if (!links_.isEmpty()) {
            linksLayout->addWidget(Labels::text(QStringLiteral("·"),
                                                Fonts::instrumentSans(11, QFont::Medium),
                                                Color::hex(QStringLiteral("#C7C7CC")), linksRow));
        }
        auto* link = new PillButton(linksRow);
        link->setLook(linkLook);
        connect(link, &QAbstractButton::clicked, this, [path = *path] { SiteLinks::open(path); });
        linksLayout->addWidget(link);
        links_.append(link);
    }
    linksLayout->addStretch(1);
    layout->addWidget(linksRow);
    return card;
}

void SettingsView::retranslate()
{
    const bool fr = L_.isFrench();
    header_->setTexts(choose(fr, "SETTINGS", "PARAMÈTRES"),
                      choose(fr, "Preferences", "Préférences"), choose(fr, "Back", "Retour"));
    general_->setCaption(choose(fr, "General", "Général").toUpper());
    shortcuts_->setCaption(choose(fr, "Keyboard shortcuts", "Raccourcis clavier").toUpper());
    about_->setCaption(choose(fr, "About", "À propos").toUpper());

    autoPaste_.title->setText(choose(fr, "Auto-paste prompts", "Coller automatiquement"));
    autoPaste_.subtitle->setText(
        choose(fr, "Automatically paste generated prompts to your AI tool",
               "Colle automatiquement les prompts générés dans ton outil IA"));
    sound_.title->setText(choose(fr, "Sound effects", "Effets sonores"));
    sound_.subtitle->setText(choose(fr, "Play sounds on prompt generation",
                                    "Jouer un son lors de la génération de prompts"));
    languageTitle_->setText(choose(fr, "Language", "Langue"));
    QList<QWidget*> languageChips;
    for (const Chip& chip : std::as_const(chips_))
        languageChips.append(chip.button);
    Accessibility::setSingleChoice(languageChoice_, languageTitle_->text(), languageChips);
    languageSubtitle_->setText(choose(fr, "Interface language", "Langue de l\u2019interface"));
    updatesRow_.title->setText(choose(fr, "Automatic updates", "Mises à jour automatiques"));
    updatesRow_.subtitle->setText(
        // This build installs nothing itself: the daily check offers the new release's page.
        choose(fr, "Check daily for a new version and offer to open its page",
               "Chercher chaque jour une nouvelle version et proposer d\u2019ouvrir sa page"));
    checkTitle_->setText(choose(fr, "Check for updates now", "Vérifier maintenant"));
    checkSubtitle_->setText(
        choose(fr, "Manually look for an update", "Rechercher manuellement une mise à jour"));
    for (ToggleRow* row : {&autoPaste_, &sound_, &updatesRow_})
        row->toggle->setAccessibleName(row->title->text());
    checkRow_->setAccessibleName(checkTitle_->text());

    for (int i = 0; i < shortcutTexts_.size(); ++i)
        shortcutTexts_[i]->setText(choose(fr, kShortcuts[i].english, kShortcuts[i].french));
    if (barKeys_) {
        barKeys_->setKeys(choose(fr, "Your shortcut", "Ton raccourci"));
        takenNote_->setText(
            choose(fr, "Alt+Space is taken on this desktop. Bind a shortcut of your desktop to:",
                   "Alt+Espace est pris sur ce bureau. Associe un raccourci de ton bureau "
                   "\u00E0\u00A0:"));
    }

    website_->setText(choose(fr, "Website", "Site web"));
    website_->setLook(website_->look());
    const LinkEntry linkTexts[] = {{"Privacy", "Confidentialité", SiteLinks::privacy},
                                   {"Terms", "Conditions", SiteLinks::terms},
                                   {"Contact", "Contact", SiteLinks::contact},
                                   {"FAQ", "FAQ", SiteLinks::faq}};
    for (int i = 0; i < links_.size(); ++i) {
        auto* link = static_cast<PillButton*>(links_[i]);
        link->setText(choose(fr, linkTexts[i].english, linkTexts[i].french));
        link->setLook(link->look());
    }
}

void SettingsView::followSettings()
{
    autoPaste_.toggle->setChecked(settings_.boolValue(QLatin1String(SettingsKey::autoPaste), true));
    sound_.toggle->setChecked(settings_.boolValue(QLatin1String(SettingsKey::soundEnabled), true));
    // The chips read the setting with this page's own default; the texts follow ZeredStrings.
    const QString language =
        settings_.stringValue(QLatin1String(SettingsKey::language), QStringLiteral("fr"));
    for (const Chip& chip : std::as_const(chips_)) {
        const double target = chip.code == language ? 1.0 : 0.0;
        Accessibility::setChecked(chip.button, target == 1.0);
        if (chip.selected->target() != target)
            chip.selected->moveTo(target, isVisible() ? std::optional<Spring>(kLanguageSpring)
                                                      : std::nullopt);
    }
}

void SettingsView::followUpdates()
{
    updatesRow_.toggle->setChecked(updates_.automaticallyChecksForUpdates());
    const bool canCheck = updates_.canCheckForUpdates();
    checkRow_->setEnabled(canCheck);
    const QColor& color = canCheck ? Color::zeredTextPrimary() : Color::zeredTextSecondary();
    Labels::setSymbol(checkIcon_, QStringLiteral("cloud.download.fill"), color, 16,
                      Symbols::Weight::semibold);
    Labels::setTextColor(checkTitle_, color);
}

void SettingsView::paintChip(const Chip& chip)
{
    PillButton::Look look;
    look.font = Fonts::instrumentSans(12, QFont::DemiBold);
    look.textColor = Color::zeredTextPrimary();
    look.padding = QMargins(10, 5, 10, 5);
    look.fill = Color::mix(Color::systemGray6(), Color::zeredAccent(),
                           std::clamp(chip.selected->value(), 0.0, 1.0));
    chip.button->setLook(look);
}

void SettingsView::selectLanguage(const QString& code)
{
    settings_.setValue(QLatin1String(SettingsKey::language), code);
}

PillButton* SettingsView::languageChip(const QString& code) const
{
    for (const Chip& chip : chips_) {
        if (chip.code == code)
            return chip.button;
    }
    return nullptr;
}

PillButton* SettingsView::selectedChip() const
{
    for (const Chip& chip : chips_) {
        if (chip.selected->target() == 1.0)
            return chip.button;
    }
    return nullptr;
}

QAbstractButton* SettingsView::checkForUpdatesRow() const
{
    return checkRow_;
}

QAbstractButton* SettingsView::websiteButton() const
{
    return website_;
}

QAbstractButton* SettingsView::backButton() const
{
    return header_->backButton();
}

QString SettingsView::versionText() const
{
    return version_->text();
}

} // namespace zered
