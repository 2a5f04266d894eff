#include "vault/DocumentContentSections.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/RoundedBox.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zered::DocumentSections {

RoundedBox* card(const QString& title, QVBoxLayout** column, bool blue, QWidget* parent)
{
    const QColor tint = blue ? Color::systemBlue() : Color::zeredBlack();
    auto* box = new RoundedBox(parent);
    box->setCornerRadius(12);
    box->setFill(Color::withOpacity(tint, 0.02));
    box->setBorder(Color::withOpacity(tint, blue ? 0.1 : 0.06), 1);
    box->setAccessibleName(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(
        Labels::text(title.toUpper(), Fonts::system(12, QFont::Bold), Color::systemGray(), box));
    *column = layout;
    return box;
}

QWidget* emptyState(bool isFile, QWidget* parent)
{
    auto* box = new RoundedBox(parent);
    box->setCornerRadius(12);
    box->setFill(Color::withOpacity(Color::zeredBlack(), 0.02));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 60, 0, 60);
    column->setSpacing(12);
    const QString heading = isFile ? QStringLiteral("File not yet uploaded")
                                   : QStringLiteral("No text content available");
    box->setAccessibleName(heading);
    column->addWidget(Labels::symbol(isFile ? QStringLiteral("arrow.up.doc.fill")
                                            : QStringLiteral("doc.text.magnifyingglass"),
                                     isFile ? Color::withOpacity(Color::zeredTextPrimary(), 0.6)
                                            : Color::withOpacity(Color::systemGray(), 0.4),
                                     32, Symbols::Weight::regular, box),
                      0, Qt::AlignHCenter);
    column->addWidget(Labels::text(heading, Fonts::system(14, QFont::DemiBold),
                                   isFile ? Color::charcoal() : Color::systemGray(), box),
                      0, Qt::AlignHCenter);
    if (isFile) {
        auto* explanation = Labels::text(
            QStringLiteral("This document was saved before file upload was supported.\n"
                           "Delete it and re-add it using the + Add to Vault button to restore the "
                           "full preview."),
            Fonts::system(12), Color::systemGray(), box);
        explanation->setWordWrap(true);
        explanation->setAlignment(Qt::AlignHCenter);
        explanation->setContentsMargins(16, 0, 16, 0);
        // Full width, so the label wraps at the box's width and gets the height of every line.
        column->addWidget(explanation);
    }
    return box;
}

} // namespace zered::DocumentSections
