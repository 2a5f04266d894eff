#pragma once

#include "model/VaultFolder.h"

#include <QList>
#include <QMargins>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace zered {

// The detail view's folder menu: a small popover beside the "Change" button, its arrow on the
// button's trailing edge, listing "No folder" and every folder with a check mark on the current
// one. A choice is reported at once; a click outside or Escape closes it without one. It takes
// the keyboard when it opens, on the current entry: Up and Down move through the entries, Space
// and Return choose. A screen reader reads it as a popup menu of checkable items.
class DocumentFolderMenu : public QWidget
{
    Q_OBJECT
public:
    using Choice = std::function<void(std::optional<QUuid>)>;

    // `caption` heads the menu and names it; `noFolderText` is the entry for no folder.
    DocumentFolderMenu(const QList<VaultFolder>& folders, std::optional<QUuid> currentFolderId,
                       const QString& caption, const QString& noFolderText, Choice onChoose,
                       QWidget* parent = nullptr);

    // Shows the menu with its arrow pointing at the trailing edge of `anchor`, or at its leading
    // edge when the menu would run past the screen's; it stays whole on the screen's free area.
    void popUp(QWidget* anchor);
    // The entries, "No folder" first.
    QList<QAbstractButton*> entries() const { return entries_; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QPainterPath outline() const;
    void reshape();

    Choice onChoose_;
    QList<QAbstractButton*> entries_;
    // Room around the outline for its shadow (none without a compositor).
    QMargins room_;
    // The arrow on the menu's trailing side (the menu on the button's leading one), and its tip's
    // height in the menu: the middle until the menu is placed.
    bool arrowTrailing_ = false;
    std::optional<int> arrowY_;
};

} // namespace zered
