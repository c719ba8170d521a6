#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillon {

class Updater;

// "通用版升级程序": shows the update's source, package and progress; the update itself is
// the Updater's.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(Updater& updater, QWidget* parent = nullptr);

public Q_SLOTS:
    void runUpdate();  // 升级程序

private:
    Updater& updater_;
    QLabel* Label_site;
    QLabel* Label_file;
    QLabel* Label_banner;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    QPushButton* Button2;
};

}  // namespace quillon
