#pragma once
// The modal report window: one page at a time, page navigation, zoom, printing
// through the system's print dialog and saving as a PDF file.
#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/report/document.h"
#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class PageView;

class Preview : public ui::Form {
    Q_OBJECT
public:
    explicit Preview(std::unique_ptr<Document> doc, QWidget* parent = nullptr);
    ~Preview() override;

    const Document& document() const { return *doc_; }
    int currentPage() const { return page_; }  // 0-based
    void showPage(int page);                    // clamped to the document
    double zoom() const { return zoom_; }       // 1.0 = the paper's own size on screen

    QPushButton* firstButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* lastButton = nullptr;
    QLabel* pageLabel = nullptr;
    QComboBox* zoomBox = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* pdfButton = nullptr;
    QPushButton* closeButton = nullptr;

    // The page as shown now (for tests and the benchmark).
    const QImage& pageImage() const;

protected:
    void Form_KeyDown(ui::KeyArgs& key) override;
    void Form_Resize() override;

private:
    void applyZoom();
    void printClicked();
    void pdfClicked();

    std::unique_ptr<Document> doc_;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    int page_ = 0;
    double zoom_ = 1.0;
};

}  // namespace report
