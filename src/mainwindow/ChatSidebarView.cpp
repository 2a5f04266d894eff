#include "mainwindow/ChatSidebarView.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/ZeredLogoView.h"
#include "design/ZeredStrings.h"
#include "mainwindow/PageParts.h"
#include "mainwindow/SidebarNavigationLink.h"
#include "mainwindow/SiteLinks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

ChatSidebarView::ChatSidebarView(ChatViewModel& viewModel, SidebarPage activePage,
                                 std::function<void(SidebarPage)> onNavigate, ZeredStrings& L,
                                 QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , activePage_(activePage)
    , onNavigate_(std::move(onNavigate))
    , L_(L)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(columnWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 40, 24, 0);
    header->setSpacing(12);
    header->addWidget(new ZeredLogoView(36, 8, this));
    header->addWidget(Labels::text(QStringLiteral("Zered"), Fonts::display(22, QFont::Black, -0.5),
                                   Color::charcoal(), this));
    header->addStretch(1);

    const auto navigate = [this](SidebarPage page) {
        return [this, page] {
            if (onNavigate_)
                onNavigate_(page);
        };
    };
    account_ = new SidebarNavigationLink(QString(), QStringLiteral("person.circle"),
                                         activePage == SidebarPage::account,
                                         navigate(SidebarPage::account), this);
    settings_ = new SidebarNavigationLink(QString(), QStringLiteral("gearshape"),
                                          activePage == SidebarPage::settings,
                                          navigate(SidebarPage::settings), this);
    help_ = new SidebarNavigationLink(QString(), QStringLiteral("questionmark.circle"), false,
                                      &ChatSidebarView::openHelpPage, this);

    auto* links = new QVBoxLayout;
    links->setContentsMargins(12, 0, 12, 28);
    links->setSpacing(4);
    links->addWidget(account_);
    links->addWidget(settings_);
    // Help stands a little apart from the two page entries.
    links->addSpacing(8);
    links->addWidget(help_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addStretch(1);
    column->addLayout(links);

    connect(&L_, &ZeredStrings::languageChanged, this, &ChatSidebarView::retranslate);
    retranslate();
}

void ChatSidebarView::setActivePage(SidebarPage page)
{
    activePage_ = page;
    account_->setActive(page == SidebarPage::account);
    settings_->setActive(page == SidebarPage::settings);
}

void ChatSidebarView::openHelpPage()
{
    SiteLinks::open(SiteLinks::faq);
}

void ChatSidebarView::retranslate()
{
    const bool fr = L_.isFrench();
    account_->setTitle(fr ? QStringLiteral("Compte") : QStringLiteral("Account"));
    settings_->setTitle(fr ? QStringLiteral("Paramètres") : QStringLiteral("Settings"));
    help_->setTitle(fr ? QStringLiteral("Aide") : QStringLiteral("Help"));
}

void ChatSidebarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Color::paleGray());
    p.fillRect(QRect(width() - 1, 0, 1, height()), Color::withOpacity(Qt::black, 0.06));
}

} // namespace zered
