// The yardstick: a Qt 6 program that shows one empty window, titled "bare", and runs until it
// is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("bare");
    window.resize(197, 330);
    window.show();
    return application.exec();
}
