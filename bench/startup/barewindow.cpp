// One window and the event loop, nothing else: the floor for a Qt Widgets program's start-up cost.
#include <QApplication>
#include <QMainWindow>
#include <csignal>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(760, 640);
    window.show();
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
