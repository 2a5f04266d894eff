#pragma once

#include <QMainWindow>

namespace zered {

// The application's main window. Until sign-in and the tabs arrive it shows the shared page
// design: the page background, a section caption and the empty state.
class MainWindowShell : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindowShell(QWidget* parent = nullptr);
};

} // namespace zered
