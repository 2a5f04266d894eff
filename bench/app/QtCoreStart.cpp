// The yardstick of the hand-over that StartToIdleBench times: the least a Qt program does to
// start and end.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
