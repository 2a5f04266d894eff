#pragma once

// The sign-in screen's own controls: the mode switch, its buttons and the error row.

#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Shadow.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace zered {

class ActivityIndicator;
class Tween;

namespace authview {

// The screen's spring for the mode switch.
inline constexpr Spring kSpringToggle{0.3, 0.825};
inline constexpr qreal kButtonRadius = 14;

Shadow segmentShadow(qreal opacity);
Shadow primaryGlow();

// A button of the card: named by its title for assistive technology, reached with Tab, and
// showing focus at its own corner radius.
class AuthButton : public QAbstractButton
{
public:
    AuthButton(const QString& title, qreal focusRadius, QWidget* parent);
};

// One segment of the mode switch: its title, bold while selected.
class Segment : public AuthButton
{
public:
    Segment(const QString& title, QWidget* parent);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_ = false;
};

// "Login" | "Sign Up" on a grey rounded track; the selected one sits on a lime pill.
class ModeSwitch : public QWidget
{
public:
    ModeSwitch(std::function<void(bool signUp)> onSelect, QWidget* parent);

    Segment* login() const { return login_; }
    Segment* signUp() const { return signUp_; }
    void select(bool signUp);

    // Where each segment's pill is drawn, in this widget's coordinates, and how strongly.
    QRectF pillRect(bool signUp) const;
    qreal pillOpacity(bool signUp) const;
    static QPainterPath pillPath(const QRectF& rect) { return Glass::roundedRect(rect, 10); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Segment* login_;
    Segment* signUp_;
    Tween* progress_;
};

// The lime primary button; grey and disabled until the form is ready, a spinner while busy.
class PrimaryButton : public AuthButton
{
public:
    explicit PrimaryButton(QWidget* parent);
    void setState(const QString& title, bool ready, bool loading);
    bool isReady() const { return ready_; }
    bool showsSpinner() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool ready_ = false;
    ActivityIndicator* spinner_;
};

// "Continue with Apple": white on near-black; half transparent and disabled while busy.
class AppleButton : public AuthButton
{
public:
    explicit AppleButton(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A plain text button ("Forgot password?"), drawn at half opacity while disabled.
class LinkButton : public AuthButton
{
public:
    LinkButton(const QString& title, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The model's error: a pink exclamation mark and the message, wrapping, aligned leading.
class ErrorRow : public QWidget
{
public:
    explicit ErrorRow(QWidget* parent);
    void setMessage(const std::optional<QString>& message);
    QString message() const;

private:
    QLabel* icon_;
    QLabel* message_;
};

// While Sign in with Apple waits for the browser: a line saying so, and "Cancel".
class BrowserWaitRow : public QWidget
{
public:
    explicit BrowserWaitRow(QWidget* parent);
    static inline const QString waitingText =
        QStringLiteral("Waiting for Sign in with Apple in your browser…");
    QLabel* line() const { return line_; }
    LinkButton* cancelButton() const { return cancel_; }

private:
    QLabel* line_;
    LinkButton* cancel_;
};

// "──── or ────"
class OrDivider : public QWidget
{
public:
    explicit OrDivider(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace authview

} // namespace zered
