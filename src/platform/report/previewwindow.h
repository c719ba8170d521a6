#pragma once

#include <QDialog>
#include <functional>

#include "platform/report/layout.h"
#include "platform/widgets/formkit.h"

class QLabel;
class QScrollArea;
class QPushButton;

namespace quillon::report {

// What the preview asks of the program around it (the engine opens no dialog of its own).
struct PreviewHooks {
    std::function<bool(const Document&)> print;           // prints; false when cancelled
    std::function<QString()> askPdfFile;                  // empty: cancelled
    std::function<void(const QString& message)> message;  // shows a message
};

// The preview window: one page at a time, zoom, paging, print and save as PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const Document& doc, PreviewHooks hooks, QWidget* parent = nullptr);

    int currentPage() const { return page_; }
    double zoom() const { return zoom_; }
    void showPage(int page);
    void setZoom(double zoom);
    void fitWidth();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void printPages();
    void savePdf();
    void updateView();

    const Document& doc_;
    PreviewHooks hooks_;
    int page_ = 0;
    double zoom_ = 1.0;
    QWidget* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QList<kit::KeyAction> keys_;  // each clicks its button
};

}  // namespace quillon::report
