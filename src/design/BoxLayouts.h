#pragma once

class QBoxLayout;
class QWidget;

namespace zered {

// A box layout without margins or spacing.
QBoxLayout* vbox(QWidget* parent, int spacing = 0);
QBoxLayout* hbox(QWidget* parent, int spacing = 0);

} // namespace zered
