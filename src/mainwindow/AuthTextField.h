#pragma once

#include <QWidget>

class QLineEdit;
class QVariantAnimation;

namespace zered {

// The sign-in screen's input row: an icon, the entry field with its grey placeholder, on a light
// rounded fill whose border and icon turn black while the field has the keyboard focus.
// Return and the begin or end of editing do nothing.
class AuthTextField : public QWidget
{
    Q_OBJECT
public:
    AuthTextField(const QString& placeholder, bool isSecure, const QString& icon,
                  QWidget* parent = nullptr);

    QString placeholder() const { return placeholder_; }
    bool isSecure() const { return isSecure_; }
    QString icon() const { return icon_; }
    bool isFocused() const { return isFocused_; }
    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return edit_; }

    // 0 unfocused, 1 focused; in between while the focus change animates.
    qreal focusProgress() const { return focusProgress_; }
    QColor borderColor() const;
    qreal borderWidth() const;
    QColor iconColor() const;

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocused(bool focused);

    QString placeholder_;
    bool isSecure_;
    QString icon_;
    QLineEdit* edit_;
    QWidget* iconSlot_;
    bool isFocused_ = false;
    bool painted_ = false;
    qreal focusProgress_ = 0;
    QVariantAnimation* focusAnimation_;
};

} // namespace zered
