#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace zered {

class AuthTextField;
class AuthViewModel;
class FittedPicture;
class SpringReveal;

namespace authview {
class AuthCard;
class ModeSwitch;
class PrimaryButton;
class AppleButton;
class LinkButton;
class ErrorRow;
class BrowserWaitRow;
} // namespace authview

// The sign-in screen: the brand header over a card with the Login / Sign Up switch, the fields,
// the model's error, the primary button and "Continue with Apple". It authenticates nothing
// itself: the typed values go to the sign-in model exactly as typed. English only.
class AuthView : public QWidget
{
    Q_OBJECT
public:
    explicit AuthView(AuthViewModel& authViewModel, QWidget* parent = nullptr);
    ~AuthView() override;

    // Ready: not busy, and both the e-mail and the password hold something (spaces count).
    static bool isReady(bool isLoading, const QString& email, const QString& password);

    bool isSignUp() const { return isSignUp_; }
    // Switches the mode under the screen's spring; the typed values and the error stay.
    void setSignUp(bool signUp);
    QString email() const { return email_; }
    QString password() const { return password_; }
    QString confirmPassword() const { return confirmPassword_; }

    // The primary button's action: sign up when the two passwords match, else nothing; or sign in.
    void submitCredentials();
    // "Forgot password?": a reset e-mail for the address as typed; the answer is not shown.
    void requestPasswordReset();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AuthViewModel& model_;
    bool isSignUp_ = false;
    QString email_;
    QString password_;
    QString confirmPassword_;

    QScrollArea* scroll_;
    authview::ModeSwitch* modeSwitch_;
    AuthTextField* emailField_;
    AuthTextField* passwordField_;
    AuthTextField* confirmField_;
    SpringReveal* confirmReveal_;
    SpringReveal* forgotReveal_;
    authview::LinkButton* forgotButton_;
    authview::ErrorRow* errorRow_;
    authview::PrimaryButton* primaryButton_;
    authview::AppleButton* appleButton_;
    authview::BrowserWaitRow* browserWait_;
    // The backdrop as bundled, held only while the window is being resized: at rest the screen
    // keeps the picture at the size it shows.
    FittedPicture* backdrop_;
};

} // namespace zered
