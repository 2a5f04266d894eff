#pragma once

#include "design/RoundedBox.h"

class QHBoxLayout;
class QLabel;

namespace zered {

class PillButton;

// A red-tinted box with a warning sign, a heading and the reason under it: what a screen shows
// when something the user asked for was not done. The reason is the backend's words, never
// markup; a screen reader hears both once, as the box's name, when the box appears.
class FailureNote : public RoundedBox
{
    Q_OBJECT
public:
    explicit FailureNote(QWidget* parent = nullptr);

    void setTexts(const QString& heading, const QString& reason);
    QString heading() const;
    QString reason() const;
    // A button at the note's end for what the user can do about it (try again), made on the
    // first call; its clicks are the caller's.
    PillButton* action(const QString& text);

private:
    QHBoxLayout* row_;
    QLabel* heading_;
    QLabel* reason_;
    PillButton* action_ = nullptr;
};

} // namespace zered
