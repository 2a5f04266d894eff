#pragma once

#include "design/SharedViews.h"

#include <functional>

class QAbstractButton;

namespace zered {

// Where the signed-in main window goes until it exists: the page design (background, caption,
// empty state) and the main window's sign-out button in its top-right corner.
class MainWindowPlaceholder : public ZeredPageBackground
{
    Q_OBJECT
public:
    explicit MainWindowPlaceholder(std::function<void()> onSignOut, QWidget* parent = nullptr);

    QAbstractButton* signOutButton() const { return signOut_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* signOut_;
};

} // namespace zered
