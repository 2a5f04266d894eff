#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zered {

class RoundedBox;

// The look of the detail view's content sections: the standard card (a titled column on a faint
// fill with a faint outline) and the empty state.
namespace DocumentSections {

// A card titled in capitals; `column` receives the content under the title.
RoundedBox* card(const QString& title, QVBoxLayout** column, bool blue = false,
                 QWidget* parent = nullptr);
// "File not yet uploaded" for a file, "No text content available" otherwise.
QWidget* emptyState(bool isFile, QWidget* parent = nullptr);

} // namespace DocumentSections

} // namespace zered
