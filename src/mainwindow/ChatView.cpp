#include "mainwindow/ChatView.h"

#include "backend/PermissionRequestService.h"
#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/PermissionAlertModifier.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/InputHold.h"
#include "design/Labels.h"
#include "design/ModalLayer.h"
#include "design/PictureFade.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/SharedViews.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountSession.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/AlertConfirmer.h"
#include "mainwindow/GlassIconButton.h"
#include "mainwindow/LiquidGlassToggle.h"
#include "mainwindow/PageParts.h"
#include "mainwindow/SettingsView.h"
#include "mainwindow/VaultSavedToast.h"
#include "platform/Settings.h"
#include "platform/update/UpdateService.h"
#include "promptbar/GlobalShortcutManager.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <memory>

namespace zered {

namespace {

constexpr int kBarInset = 16;
// Room around the top bar's pieces for their shadows (radius 8, four points down).
constexpr int kBarShadowRoom = 12;
constexpr int kToastSide = 20;
constexpr int kToastTop = 80;

// The main area's bottom layer: white under everything.
class MainArea : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
};

// The floating top bar: it paints its pieces' shadows, and only its pieces (with the room of
// their shadows) take clicks, so the page under the bar's empty stretches stays reachable.
class TopBar : public ShadowCanvas
{
public:
    using ShadowCanvas::ShadowCanvas;

    void setPieces(const QList<QWidget*>& pieces)
    {
        pieces_ = pieces;
        for (QWidget* piece : pieces)
            piece->installEventFilter(this);
        updateMask();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updateMask();
            break;
        default:
            break;
        }
        return ShadowCanvas::eventFilter(watched, event);
    }

private:
    void updateMask()
    {
        QRegion region;
        for (QWidget* piece : std::as_const(pieces_)) {
            if (!piece->isHidden())
                region += piece->geometry().adjusted(-kBarShadowRoom, -kBarShadowRoom,
                                                     kBarShadowRoom, kBarShadowRoom);
        }
        setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    }

    QList<QWidget*> pieces_;
};

// A slot whose screen arrives with its own work: the shared empty state on the page background.
QWidget* placeholderPage(const QString& icon, const QString& title, QWidget* parent)
{
    auto* page = new PageScaffold(parent);
    page->columnLayout()->addWidget(new ZeredEmptyState(icon, title, QString(), page->column()));
    page->columnLayout()->addStretch(1);
    return page;
}

} // namespace

ChatView::ChatView(ChatViewModel& viewModel, AccountSession& authViewModel, ChatTab selectedTab,
                   SidebarPage sidebarPage, ChatViewServices services, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , authViewModel_(authViewModel)
    , selectedTab_(selectedTab)
    , sidebarPage_(sidebarPage)
    , history_(services.history ? *services.history : PromptHistoryStore::shared())
    , L_(services.strings ? *services.strings : ZeredStrings::shared())
    , updates_(services.updates ? *services.updates : UpdateService::shared())
    , permissions_(services.permissions ? *services.permissions
                                        : PermissionRequestService::shared())
    , vault_(services.vault ? *services.vault : VaultService::shared())
    , settings_(services.settings ? *services.settings : Settings::shared())
    , confirmer_(services.confirmer ? *services.confirmer : AlertConfirmer::messageBoxes())
    , pages_(services.pages ? *std::move(services.pages) : ChatViewPages::standard(vault_, L_))
    , toggleCommand_(std::move(services.toggleCommand))
    , mainArea_(new MainArea(this))
    , sidebarProgress_(new Tween(viewModel.isSidebarVisible() ? 1 : 0, this))
    , pageFade_(new Tween(1, this))
    , toastPresence_(new Tween(0, this))
{
    setObjectName(QStringLiteral("chatView"));
    mainArea_->setObjectName(QStringLiteral("mainArea"));
    // A sheet a page opens dims the whole main area, the top bar floating over the page included.
    ModalLayer::markCoverArea(mainArea_);
    mainArea_->installEventFilter(this);

    // The floating top bar: it paints its pieces' shadows, and only its pieces take clicks.
    auto* topBar = new TopBar(mainArea_);
    topBar_ = topBar;
    topBar_->setObjectName(QStringLiteral("topBar"));
    ControlFeedback::setFloatingOver(topBar_);
    auto* bar = new QHBoxLayout(topBar_);
    bar->setContentsMargins(kBarShadowRoom, kBarShadowRoom, kBarShadowRoom, kBarShadowRoom);
    bar->setSpacing(8);
    sidebarToggle_ = new GlassIconButton(QStringLiteral("sidebar.left"), QString(), topBar_);
    sidebarToggle_->setObjectName(QStringLiteral("sidebarToggle"));
    switcher_ = new LiquidGlassToggle(selectedTab, L_, topBar_);
    signOut_ = new GlassIconButton(QStringLiteral("rectangle.portrait.and.arrow.right"), QString(),
                                   topBar_);
    signOut_->setObjectName(QStringLiteral("signOutButton"));
    bar->addWidget(sidebarToggle_, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(switcher_, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(signOut_, 0, Qt::AlignVCenter);
    topBar->setPieces({sidebarToggle_, switcher_, signOut_});
    const auto page = [this] { return destination_.data(); };
    sidebarToggle_->setBackdrop(page);
    switcher_->setBackdrop(page);
    signOut_->setBackdrop(page);
    connect(sidebarToggle_, &QAbstractButton::clicked, this, &ChatView::toggleSidebar);
    connect(signOut_, &QAbstractButton::clicked, this, [this] { performSignOut(); });
    connect(switcher_, &LiquidGlassToggle::selectionChanged, this, &ChatView::selectTab);

    permissionCard_ = new PermissionAlertModifier(mainArea_, permissions_);

    connect(sidebarProgress_, &Tween::changed, this, &ChatView::layoutPieces);
    connect(sidebarProgress_, &Tween::finished, this, [this] {
        if (sidebarProgress_->value() <= 0 && sidebar_)
            sidebar_->deleteLater();
    });
    connect(pageFade_, &Tween::changed, this, [this](double value) {
        // Once the new page is drawn at full strength the fade is over: an opacity effect held at
        // exactly 1 while the spring overshoots let the old page show through again. The rest of
        // the spring would change nothing on screen, yet keep the window moving for a fifth of a
        // second for the work that waits for rest (and the page's held input): it stops here.
        if (value >= 1.0) {
            finishPageFade();
            pageFade_->setNow(1);
            return;
        }
        if (destination_)
            if (auto* effect =
                    qobject_cast<QGraphicsOpacityEffect*>(destination_->graphicsEffect()))
                effect->setOpacity(std::max(value, 0.0));
    });
    connect(pageFade_, &Tween::finished, this, &ChatView::finishPageFade);
    connect(toastPresence_, &Tween::changed, this, &ChatView::layoutMainArea);
    connect(toastPresence_, &Tween::finished, this, [this] {
        if (toastPresence_->value() <= 0 && toast_)
            toast_->deleteLater();
    });

    connect(&viewModel_, &ChatViewModel::isSidebarVisibleChanged, this,
            &ChatView::followSidebarVisibility);
    connect(&viewModel_, &ChatViewModel::showVaultSuccessToastChanged, this,
            &ChatView::followToast);
    connect(&viewModel_, &ChatViewModel::isShowingAddVaultItemChanged, this,
            &ChatView::followAddItem);
    connect(&viewModel_, &ChatViewModel::preferredVaultCategoryChanged, this,
            &ChatView::followAddItem);
    connect(&viewModel_, &ChatViewModel::userIdChanged, this, &ChatView::followUserId);
    connect(&L_, &ZeredStrings::languageChanged, this, &ChatView::retranslate);
    retranslate();
    followSidebarVisibility();
    if (!services.firstPageLater)
        showDestination();
    updateTopBar();
    followToast();
    followAddItem();
    // The settings page is a click away in the sidebar.
    Fonts::prepareAtRest(SettingsView::firstFrameFonts());
}

ChatView::~ChatView() = default;

void ChatView::buildFirstPage()
{
    if (!destination_)
        showDestination();
}

void ChatView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    buildFirstPage();
}

QList<QFont> ChatView::firstFrameFonts()
{
    // The widgets' own font too: a button that shows a symbol alone still sizes itself by it,
    // and its first load (fontconfig's fallbacks included) would fall in a page's first frame.
    return {Fonts::system(13, QFont::DemiBold), Fonts::system(13), QFont()};
}

QAbstractButton* ChatView::sidebarToggle() const
{
    return sidebarToggle_;
}

QAbstractButton* ChatView::signOutButton() const
{
    return signOut_;
}

VaultSavedToast* ChatView::toast() const
{
    return toast_;
}

double ChatView::sidebarProgress() const
{
    return sidebarProgress_->value();
}

void ChatView::retranslate()
{
    const bool fr = L_.isFrench();
    if (toast_)
        toast_->setMessage(toastMessage());
    sidebarToggle_->setAccessibleName(fr ? QStringLiteral("Barre latérale")
                                         : QStringLiteral("Sidebar"));
    sidebarToggle_->setToolTip(sidebarToggle_->accessibleName());
    signOut_->setAccessibleName(fr ? QStringLiteral("Se déconnecter") : QStringLiteral("Sign out"));
    signOut_->setToolTip(signOut_->accessibleName());
    layoutMainArea(); // the switcher's width follows its titles
}

QString ChatView::toastMessage() const
{
    return L_.isFrench() ? QStringLiteral("Sauvegardé dans le Vault avec succès !")
                         : QStringLiteral("Saved to Vault successfully!");
}

// --- layout ----------------------------------------------------------------------------------

void ChatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPieces();
}

void ChatView::layoutPieces()
{
    const double progress = sidebarProgress_->value();
    const int sidebarWidth = ChatSidebarView::columnWidth;
    const int shown = int(std::lround(sidebarWidth * std::max(0.0, progress)));
    if (sidebar_)
        sidebar_->setGeometry(shown - sidebarWidth, 0, sidebarWidth, height());
    mainArea_->setGeometry(shown, 0, std::max(0, width() - shown), height());
    layoutMainArea();
}

void ChatView::layoutMainArea()
{
    const QRect area = mainArea_->rect();
    if (destination_)
        destination_->setGeometry(area);
    if (leaving_)
        leaving_->setGeometry(area);

    // The bar: 16 points from the left, right and top edges, over the page.
    const int barHeight = std::max(36, switcher_->sizeHint().height());
    topBar_->setGeometry(kBarInset - kBarShadowRoom, kBarInset - kBarShadowRoom,
                         std::max(0, area.width() - 2 * kBarInset) + 2 * kBarShadowRoom,
                         barHeight + 2 * kBarShadowRoom);

    if (toast_) {
        // 20 points in from the sides, 80 from the top; it comes down from above the edge.
        const QMargins room = VaultSavedToast::shadowMargins();
        const int cardHeight = toast_->sizeHint().height() - room.top() - room.bottom();
        const double presence = toastPresence_->value();
        const int y = kToastTop - int(std::lround((1 - presence) * (kToastTop + cardHeight)));
        toast_->setGeometry(kToastSide - room.left(), y - room.top(),
                            std::max(0, area.width() - 2 * kToastSide) + room.left() + room.right(),
                            cardHeight + room.top() + room.bottom());
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast_->graphicsEffect()))
            effect->setOpacity(std::clamp(presence, 0.0, 1.0));
    }
    if (addItemLayer_)
        addItemLayer_->setGeometry(area);
}

void ChatView::keepCardOnTop()
{
    // Over the page: the top bar, the sheets the page opens (they dim the bar too), the toast
    // and the add-item layer. (The access-request card keeps itself over the whole window.)
    const QScopedValueRollback restacking(restacking_, true);
    topBar_->raise();
    for (ModalLayer* sheet : pageSheets(destination_))
        sheet->raise();
    if (toast_)
        toast_->raise();
    if (addItemLayer_)
        addItemLayer_->raise();
}

QList<ModalLayer*> ChatView::pageSheets(const QWidget* page) const
{
    QList<ModalLayer*> sheets;
    if (!page)
        return sheets;
    for (ModalLayer* layer : mainArea_->findChildren<ModalLayer*>(Qt::FindDirectChildrenOnly)) {
        if (layer->host() && (layer->host() == page || page->isAncestorOf(layer->host())))
            sheets.append(layer);
    }
    return sheets;
}

bool ChatView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainArea_ && event->type() == QEvent::ChildAdded) {
        // A page's sheet arrives in the main area: it is stacked as soon as it raises itself.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    } else if (!restacking_ &&
               (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) &&
               watched != addItemLayer_ && qobject_cast<ModalLayer*>(watched) &&
               static_cast<QWidget*>(watched)->parentWidget() == mainArea_) {
        keepCardOnTop();
    }
    return QWidget::eventFilter(watched, event);
}

// --- sidebar ---------------------------------------------------------------------------------

void ChatView::toggleSidebar()
{
    Motion::withAnimation(
        pageSpring, [this] { viewModel_.setIsSidebarVisible(!viewModel_.isSidebarVisible()); });
}

void ChatView::followSidebarVisibility()
{
    const bool visible = viewModel_.isSidebarVisible();
    if (visible && !sidebar_) {
        sidebar_ = new ChatSidebarView(
            viewModel_, sidebarPage_, [this](SidebarPage page) { navigate(page); }, L_, this);
        sidebar_->show();
    }
    const std::optional<Spring> spring =
        isVisible() ? Motion::currentAnimation() : std::optional<Spring>();
    sidebarProgress_->moveTo(visible ? 1 : 0, spring);
    layoutPieces();
}

// --- tabs and pages --------------------------------------------------------------------------

void ChatView::selectTab(ChatTab tab)
{
    Motion::withAnimation(LiquidGlassToggle::selectSpring, [this, tab] { setSelectedTab(tab); });
}

void ChatView::setSelectedTab(ChatTab tab)
{
    if (switcher_->selection() != tab)
        switcher_->setSelection(tab);
    if (selectedTab_ == tab)
        return;
    selectedTab_ = tab;
    if (sidebarPage_ == SidebarPage::none)
        showDestination();
}

void ChatView::navigate(SidebarPage page)
{
    Motion::withAnimation(pageSpring, [this, page] {
        // A second tap on the open page's entry closes it; the tab stays as it was.
        sidebarPage_ = sidebarPage_ == page ? SidebarPage::none : page;
        if (sidebar_)
            sidebar_->setActivePage(sidebarPage_);
        showDestination();
        updateTopBar();
    });
}

void ChatView::closePage()
{
    Motion::withAnimation(pageSpring, [this] {
        sidebarPage_ = SidebarPage::none;
        if (sidebar_)
            sidebar_->setActivePage(sidebarPage_);
        showDestination();
        updateTopBar();
    });
}

void ChatView::requestVaultTab()
{
    Motion::withAnimation(pageSpring, [this] { setSelectedTab(ChatTab::vault); });
}

void ChatView::updateTopBar()
{
    // While a page is open the tabs are out of reach: the bar holds the sidebar toggle alone.
    const bool tabs = sidebarPage_ == SidebarPage::none;
    switcher_->setVisible(tabs);
    signOut_->setVisible(tabs);
    layoutMainArea();
}

void ChatView::showDestination()
{
    QWidget* next = buildDestination();
    QPointer<QWidget> previous = destination_;
    if (next == previous) // the kept Vault tab, for the same user
        return;
    if (next->parentWidget() != mainArea_)
        next->setParent(mainArea_);
    next->setGeometry(mainArea_->rect());
    destination_ = next;
    // The kept tab may come back while it is still fading out.
    if (leaving_ == next) {
        Transition::releaseInput(next);
        leaving_ = nullptr;
    }
    if (leaving_)
        retire(leaving_);
    const bool animated =
        previous && isVisible() && Motion::currentAnimation() && Motion::isEnabled();
    if (animated) {
        // The new page fades in over the old one, which goes once it is covered. Until then
        // neither takes the pointer: a second click of a double click must not land on a page
        // that is still arriving, nor on the one that is leaving.
        leaving_ = previous;
        Transition::holdInput(leaving_);
        Transition::holdInput(next);
        const std::optional<Spring> spring = Motion::currentAnimation();
        const QPointer<QWidget> page = next;
        auto* effect = new PictureFade(next, [this, page, spring] {
            // The fade goes on from where the picture found it, as from rest.
            if (page && page == destination_ && pageFade_->value() < 1.0) {
                pageFade_->setNow(pageFade_->value());
                pageFade_->moveTo(1, spring);
            }
        });
        effect->setOpacity(0);
        next->setGraphicsEffect(effect);
        effect->prepare();
        pageFade_->setNow(0);
        pageFade_->moveTo(1, spring);
    } else if (previous) {
        retire(previous);
    }
    next->show();
    next->stackUnder(topBar_);
    // Read after the top bar, whenever it was built.
    ControlFeedback::keepTabOrder(next, topBar_);
    // A sheet the leaving page had open goes under the arriving page with it.
    if (leaving_)
        for (ModalLayer* sheet : pageSheets(leaving_))
            sheet->stackUnder(next);
    keepCardOnTop();
}

void ChatView::finishPageFade()
{
    if (destination_ && qobject_cast<QGraphicsOpacityEffect*>(destination_->graphicsEffect())) {
        destination_->setGraphicsEffect(nullptr);
        Transition::releaseInput(destination_);
    }
    if (leaving_) {
        retire(leaving_);
        leaving_ = nullptr;
    }
}

void ChatView::retire(QWidget* page)
{
    page->hide();
    // Hidden now, deleted later: the page may be running the very click that closed it.
    if (page != keptVault_) {
        page->deleteLater();
        return;
    }
    // Kept for its next visit, which starts without the fade's leftovers.
    Transition::releaseInput(page);
    page->setGraphicsEffect(nullptr);
}

QString ChatView::barToggleCommand() const
{
    return toggleCommand_ ? *toggleCommand_
                          : GlobalShortcutManager::shared().toggleCommandToTeach();
}

QWidget* ChatView::buildDestination()
{
    switch (sidebarPage_) {
    case SidebarPage::account:
        return new AccountView(
            authViewModel_, history_, L_, [this] { closePage(); },
            AccountViewServices{&permissions_, &confirmer_, {}});
    case SidebarPage::settings:
        return new SettingsView([this] { closePage(); }, L_, updates_, settings_,
                                barToggleCommand());
    case SidebarPage::none:
        break;
    }
    return buildTab(selectedTab_);
}

QWidget* ChatView::buildTab(ChatTab tab)
{
    const std::optional<QUuid> userId = viewModel_.userId();
    switch (tab) {
    case ChatTab::dashboard:
        if (pages_.dashboard)
            return pages_.dashboard(
                viewModel_, [this] { requestVaultTab(); }, history_, L_, barToggleCommand());
        return placeholderPage(QStringLiteral("chart.bar.xaxis.ascending"),
                               ChatTabs::title(tab, L_.isFrench()), nullptr);
    case ChatTab::vault:
        if (!userId)
            return signInPlaceholder(QStringLiteral("Sign in to access your Vault"),
                                     QStringLiteral("Connecte-toi pour accéder au Vault"));
        if (pages_.vault && pages_.keepVault) {
            if (keptVault_ && keptVaultUser_ == *userId)
                return keptVault_;
            forgetKeptVault();
            keptVault_ = pages_.vault(*userId, viewModel_);
            keptVaultUser_ = *userId;
            return keptVault_;
        }
        if (pages_.vault)
            return pages_.vault(*userId, viewModel_);
        return placeholderPage(QStringLiteral("tray.full"), ChatTabs::title(tab, false), nullptr);
    case ChatTab::templates:
        break;
    }
    if (!userId)
        return signInPlaceholder(QStringLiteral("Sign in to access your Templates"),
                                 QStringLiteral("Connecte-toi pour accéder aux Templates"));
    if (pages_.templates)
        return pages_.templates(*userId, viewModel_);
    return placeholderPage(QStringLiteral("wand.and.stars"), ChatTabs::title(tab, false), nullptr);
}

void ChatView::forgetKeptVault()
{
    // On screen or leaving, it goes as any page; out of sight, at once.
    if (keptVault_ && keptVault_ != destination_ && keptVault_ != leaving_)
        keptVault_->deleteLater();
    keptVault_ = nullptr;
}

void ChatView::followUserId()
{
    // Another user's documents are never kept.
    const std::optional<QUuid> userId = viewModel_.userId();
    if (keptVault_ && (!userId || *userId != keptVaultUser_))
        forgetKeptVault();
    // The Vault and templates tabs are built for one user, or ask to sign in without one; the
    // id may arrive after the window (a token refresh over the network).
    if (sidebarPage_ == SidebarPage::none && selectedTab_ != ChatTab::dashboard)
        showDestination();
    followAddItem();
}

QWidget* ChatView::signInPlaceholder(const QString& english, const QString& french)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("signInPlaceholder"));
    auto* layout = new QVBoxLayout(page);
    QLabel* text = Labels::text(QString(), Fonts::system(13), Color::systemGray(), page);
    text->setAlignment(Qt::AlignCenter);
    const auto translate = [this, text, english, french] {
        text->setText(L_.isFrench() ? french : english);
    };
    translate();
    connect(&L_, &ZeredStrings::languageChanged, text, translate);
    layout->addStretch(1);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

// --- add-item layer --------------------------------------------------------------------------

void ChatView::followAddItem()
{
    const bool shown = viewModel_.isShowingAddVaultItem() && viewModel_.userId().has_value();
    const std::optional<VaultCategory> category = viewModel_.preferredVaultCategory();
    const bool isTemplate = category && category->toRaw() == QLatin1String("template");
    if (!shown) {
        if (addItemLayer_) {
            addItemLayer_->hide();
            addItemLayer_->deleteLater();
        }
        addItemIsTemplate_.reset();
        addItemUser_.reset();
        return;
    }
    if (addItemLayer_ && addItemIsTemplate_ == isTemplate && addItemUser_ == viewModel_.userId())
        return;
    if (addItemLayer_) {
        addItemLayer_->hide();
        addItemLayer_->deleteLater();
    }
    addItemIsTemplate_ = isTemplate;
    addItemUser_ = viewModel_.userId();
    addItemLayer_ = buildAddItemLayer();
    addItemLayer_->setGeometry(mainArea_->rect());
    addItemLayer_->show();
    keepCardOnTop();
    // A sheet that gave its first field the keyboard keeps it there: letters typed as it opens
    // are the title's.
    if (!addItemLayer_->isAncestorOf(QApplication::focusWidget()) &&
        !addItemLayer_->isAncestorOf(addItemLayer_->window()->focusWidget()))
        addItemLayer_->setFocus();
}

QWidget* ChatView::buildAddItemLayer()
{
    const QUuid userId = *viewModel_.userId();
    const auto dismiss = [this] { dismissAddItem(); };
    QWidget* layer = nullptr;
    if (*addItemIsTemplate_ && pages_.addTemplate) {
        layer = pages_.addTemplate(userId, viewModel_, dismiss, mainArea_);
    } else if (!*addItemIsTemplate_ && pages_.addVaultItem) {
        // The sheet's save ends after the sheet has gone; the layer is named once it exists.
        auto asking = std::make_shared<QPointer<QWidget>>();
        layer = pages_.addVaultItem(
            userId, viewModel_.preferredVaultCategory(), this,
            [this, asking](const VaultDocument& document) {
                handleVaultItemSave(document, *asking);
            },
            dismiss, mainArea_);
        *asking = layer;
    } else {
        layer = addItemPlaceholder();
    }
    if (layer->parentWidget() != mainArea_)
        layer->setParent(mainArea_);
    return layer;
}

QWidget* ChatView::addItemPlaceholder()
{
    // Backdrop and card of its own, as the real sheets have.
    auto* layer = new ModalLayer(mainArea_);
    layer->setObjectName(*addItemIsTemplate_ ? QStringLiteral("addTemplateLayer")
                                             : QStringLiteral("addVaultItemLayer"));
    layer->setCardSize(QSizeF(480, 320));
    layer->setCardStyle(Qt::white, 20, Color::zeredLightGray(), 1,
                        Shadow{Color::withOpacity(Qt::black, 0.2), 30, QPointF(0, 10)});
    auto* content = new QVBoxLayout(layer->card());
    content->setContentsMargins(24, 24, 24, 24);
    content->addWidget(new ZeredEmptyState(
        *addItemIsTemplate_ ? QStringLiteral("wand.and.stars") : QStringLiteral("tray.full"),
        *addItemIsTemplate_ ? QStringLiteral("Templates") : QStringLiteral("Vault"), QString(),
        layer->card()));
    connect(layer, &ModalLayer::dismissRequested, this, &ChatView::dismissAddItem);
    return layer;
}

void ChatView::dismissAddItem()
{
    viewModel_.setIsShowingAddVaultItem(false);
}

void ChatView::handleVaultItemSave(const VaultDocument&, const QPointer<QWidget>& sheet)
{
    // The add-to-Vault sheet lets itself go when its save begins: a sheet opened since then is
    // another one, with its own typing, and stays.
    if (sheet && sheet == addItemLayer_ && !sheet->isHidden())
        viewModel_.setIsShowingAddVaultItem(false);
    viewModel_.setVaultSaveCount(viewModel_.vaultSaveCount() + 1);
    viewModel_.fetchVaultDocumentsForMentions();
}

// --- toast -----------------------------------------------------------------------------------

void ChatView::followToast()
{
    const bool shown = viewModel_.showVaultSuccessToast();
    // The model shows and hides the toast without animation; the close button animates.
    const std::optional<Spring> spring =
        isVisible() ? Motion::currentAnimation() : std::optional<Spring>();
    if (shown && !toast_) {
        toast_ = new VaultSavedToast([this] { hideToast(); }, L_, mainArea_);
        toast_->setMessage(toastMessage());
        toast_->show();
        keepCardOnTop();
    }
    if (!toast_)
        return;
    if (spring && !toast_->graphicsEffect())
        toast_->setGraphicsEffect(new QGraphicsOpacityEffect(toast_));
    toastPresence_->moveTo(shown ? 1 : 0, spring);
    layoutMainArea();
}

void ChatView::hideToast()
{
    Motion::withAnimation(defaultSpring, [this] { viewModel_.setShowVaultSuccessToast(false); });
}

// --- sign-out --------------------------------------------------------------------------------

QCoro::Task<void> ChatView::performSignOut()
{
    // This view goes away with the sign-out: only the two objects that outlive it are touched.
    co_await signOutAskingFirst(this, L_.isFrench(), authViewModel_, permissions_);
}

} // namespace zered
