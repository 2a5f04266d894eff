#pragma once

#include "design/Transition.h"

class QFont;
class QLineEdit;
class QWidget;

namespace zered::documentdetail {

// How the detail view's Save buttons come and go.
extern const TransitionStyle kPopIn;

// A borderless field drawn on whatever holds it.
QLineEdit* plainField(const QFont& font, QWidget* parent);

} // namespace zered::documentdetail
