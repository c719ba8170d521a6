#pragma once

#include <QObject>

#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace quillon {

class OrderChoice;

// The style and order boxes of the order reports, with the order's ordered and cut
// quantities (DDS, SCS) where the window shows them. Items come through OrderChoice, internal
// orders after the others; the order is always the order part of the box's text.
class OrderPanel : public QObject {
    Q_OBJECT
public:
    OrderPanel(QWidget* window, const WindowContext& context, bool quantities);

    void fill();
    QString order() const;
    QString style() const;
    QString ordered() const;
    QString cut() const;

    // Places the style and order pairs from x on the row at y; returns the right edge.
    int placeOrderRow(int x, int y);
    // Places the quantity pairs; returns the right edge.
    int placeQuantities(int x, int y);

    QLabel* KHL = nullptr;
    QComboBox* KH = nullptr;
    QLabel* DDHL = nullptr;
    QComboBox* DDH = nullptr;
    QLabel* DDSL = nullptr;
    QLineEdit* DDS = nullptr;
    QLabel* SCSL = nullptr;
    QLineEdit* SCS = nullptr;

private:
    void orderChanged();

    WindowContext context_;
    OrderChoice* choice_ = nullptr;
};

}  // namespace quillon
