#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace zered {

class ZeredStrings;

// The saved-to-Vault toast: a check, the message and a close button on a dark rounded card with
// an accent hairline. The widget carries room for the card's shadow around it. Its owner words
// the message; the close button is named in the language of `strings`, as it changes.
class VaultSavedToast : public QWidget
{
    Q_OBJECT
public:
    VaultSavedToast(std::function<void()> onClose, ZeredStrings& strings,
                    QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QAbstractButton* closeButton() const { return close_; }
    // The room the shadow takes around the card.
    static QMargins shadowMargins();
    // The card's rectangle inside the widget.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void nameClose();

    ZeredStrings& strings_;
    QLabel* message_;
    QAbstractButton* close_;
};

} // namespace zered
