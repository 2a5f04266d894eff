#pragma once

#include <QWidget>

namespace zered {

class ZeredLogoView;

// What the window shows while the stored session is looked up: the logo and "ZERED" on a dark
// gradient with a blue glow. No progress indicator, no controls.
class SessionSplashView : public QWidget
{
    Q_OBJECT
public:
    explicit SessionSplashView(QWidget* parent = nullptr);
    // The glow's shadow is the size of the window and shown at launch only: it goes with the
    // splash.
    ~SessionSplashView() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZeredLogoView* logo_;
};

} // namespace zered
