#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QLabel label(QStringLiteral("Quillon"));
    label.show();
    return app.exec();
}
