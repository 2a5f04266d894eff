// A text field in a process of its own that reports every change of its text on stdout.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("paste target"));
    field.resize(400, 40);
    field.move(100, 100);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    field.show();
    field.activateWindow();
    field.setFocus();
    QTimer::singleShot(300, [&field] {
        field.activateWindow();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
