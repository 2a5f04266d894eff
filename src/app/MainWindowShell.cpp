#include "app/MainWindowShell.h"

#include "design/SharedViews.h"

#include <QVBoxLayout>

namespace zered {

MainWindowShell::MainWindowShell(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zered"));
    resize(1100, 720);
    setMinimumSize(900, 600);

    auto* page = new ZeredPageBackground(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 36, 40, 36);
    layout->setSpacing(20);
    layout->addWidget(new ZeredSectionLabel(QStringLiteral("VAULT"), page));
    layout->addWidget(new ZeredEmptyState(QStringLiteral("tray"), QStringLiteral("Nothing here yet"),
                                          QStringLiteral("Your documents, notes and templates will appear here."),
                                          page));
    layout->addStretch(1);
    setCentralWidget(page);
}

} // namespace zered
