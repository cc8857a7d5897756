/*
 * Shows a report document one page at a time, with a bar for paging, zooming, printing and saving
 * as PDF. Buttons and keys both end in showPage, which settles the page number and has PageView
 * render it into an image; a zoom choice or a resize goes through applyZoom, which renders the
 * same page again. Painting then only copies that image, so scrolling never lays out the report.
 * page_ and zoom_ hold the state between calls, and a new value shows only after the next render.
 */
#include "platform/report/preview.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/db/error.h"
#include "platform/report/output.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"

namespace report {

// Paints the current page, rendered once per page and zoom.
class PageView : public QWidget {
public:
    // Only a reference is kept, so the document must outlive every call to render.
    explicit PageView(const Document& doc) : doc_(doc) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

    void render(int page, double zoom) {
        const double dpr = devicePixelRatioF();
        const double px = zoom / ui::kTwipsPerPixel;  // logical pixels per twip
        const QSize logical(qRound(kPageWidth * px), qRound(kPageHeight * px));
        // The image has device pixels while the painter works in logical ones: a page of 800 x
        // 1100 at ratio 1.5 gets 1200 x 1650 pixels. Once the ratio is set on the image, p.scale
        // needs only px; adding dpr there would enlarge the page twice.
        image_ = QImage(logical * dpr, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::white);
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(px, px);
        doc_.paintPage(p, page);
        p.end();
        // The scroll area stretches this widget to its viewport but not below this minimum, which
        // is what brings up the scroll bars for a large page.
        setMinimumSize(logical + QSize(2 * kGap, 2 * kGap));
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QSize s = image_.size() / image_.devicePixelRatio();
        // Centred when there is room: a page 800 wide in a widget of 1000 starts at 100.
        const int x = std::max(kGap, (width() - s.width()) / 2);
        p.fillRect(QRect(QPoint(x + 4, kGap + 4), s), QColor(64, 64, 64));
        p.drawImage(QPoint(x, kGap), image_);
    }

private:
    static constexpr int kGap = 12;
    const Document& doc_;
    QImage image_;
};

namespace {
struct ZoomChoice {
    const char* text;
    double factor;  // 0: the whole page, -1: the window's width
};
// The factor travels as the item's data and applyZoom reads it from there. The constructor selects
// an entry by position, so reordering these means changing that index too.
const ZoomChoice kZooms[] = {{"ページ全体", 0},  {"幅に合わせる", -1}, {"50%", 0.5},  {"75%", 0.75},
                             {"100%", 1.0},      {"150%", 1.5},        {"200%", 2.0}};
}  // namespace

// doc must not be null: it is used at once, through doc_, since the parameter is empty after the
// move.
Preview::Preview(std::unique_ptr<Document> doc, QWidget* parent) : ui::Form(parent), doc_(std::move(doc)) {
    setCaption(doc_->layout().caption);
    setKeyPreview(true);
    auto* bar = new QHBoxLayout;
    // Each call appends to the bar, so the order of calls is the order on screen. The buttons take
    // no focus, which leaves the keyboard to the page area.
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    firstButton = button(QStringLiteral("|◀"));
    previousButton = button(QStringLiteral("◀"));
    pageLabel = new QLabel(this);
    pageLabel->setMinimumWidth(ui::twipsToPx(1500));
    pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel);
    nextButton = button(QStringLiteral("▶"));
    lastButton = button(QStringLiteral("▶|"));
    bar->addSpacing(ui::twipsToPx(300));
    zoomBox = new QComboBox(this);
    for (const auto& z : kZooms) zoomBox->addItem(QString::fromUtf8(z.text), z.factor);
    // Chosen before the signal is connected, because applyZoom needs scroll_ and view_, which do
    // not exist yet. zoom_ is therefore set by hand below and must match this entry.
    zoomBox->setCurrentIndex(4);  // 100%
    zoomBox->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(zoomBox);
    bar->addSpacing(ui::twipsToPx(300));
    printButton = button(QStringLiteral("印刷..."));
    pdfButton = button(QStringLiteral("PDF保存..."));
    bar->addStretch(1);
    closeButton = button(QStringLiteral("閉じる"));

    view_ = new PageView(*doc_);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setFocusPolicy(Qt::StrongFocus);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addLayout(bar);
    box->addWidget(scroll_, 1);

    connect(firstButton, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(previousButton, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(lastButton, &QPushButton::clicked, this, [this] { showPage(doc_->pageCount() - 1); });
    connect(zoomBox, &QComboBox::currentIndexChanged, this, [this] { applyZoom(); });
    connect(printButton, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { pdfClicked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { unload(); });

    zoom_ = 1.0;
    showPage(0);
}

Preview::~Preview() = default;

const QImage& Preview::pageImage() const { return view_->image(); }

void Preview::showPage(int page) {
    // Callers pass page_ - 1 or page_ + 1 unchecked: in a document of 5 pages, 5 becomes 4. The
    // inner max keeps the upper bound at 0 for an empty document, as std::clamp requires bounds in
    // order.
    page_ = std::clamp(page, 0, std::max(0, doc_->pageCount() - 1));
    pageLabel->setText(QStringLiteral("%1 / %2").arg(page_ + 1).arg(doc_->pageCount()));
    firstButton->setEnabled(page_ > 0);
    previousButton->setEnabled(page_ > 0);
    nextButton->setEnabled(page_ + 1 < doc_->pageCount());
    lastButton->setEnabled(page_ + 1 < doc_->pageCount());
    view_->render(page_, zoom_);
    scroll_->verticalScrollBar()->setValue(0);
}

void Preview::applyZoom() {
    const double f = zoomBox->currentData().toDouble();
    // 24 is the gap PageView leaves on both sides (2 * kGap) and must follow it. With a viewport
    // 1024 wide and a page 800 wide at 100%, fitting the width gives 1000 / 800 = 1.25. The floor
    // of 0.1 keeps the zoom positive when the viewport is smaller than the gaps.
    const QSize room = scroll_->viewport()->size() - QSize(24, 24);
    const double pageW = kPageWidth / double(ui::kTwipsPerPixel);
    const double pageH = kPageHeight / double(ui::kTwipsPerPixel);
    if (f > 0) zoom_ = f;
    else if (f < 0) zoom_ = std::max(0.1, room.width() / pageW);
    else zoom_ = std::max(0.1, std::min(room.width() / pageW, room.height() / pageH));
    view_->render(page_, zoom_);
}

void Preview::Form_Resize() {
    // Only the two fitted zooms depend on the window's size. zoomBox is null until the constructor
    // has made it.
    if (zoomBox && zoomBox->currentData().toDouble() <= 0) applyZoom();
}

void Preview::Form_KeyDown(ui::KeyArgs& key) {
    switch (key.key) {
    case Qt::Key_PageDown: showPage(page_ + 1); break;
    case Qt::Key_PageUp: showPage(page_ - 1); break;
    case Qt::Key_Home:
        if (key.ctrl()) showPage(0);
        else return;
        break;
    case Qt::Key_End:
        if (key.ctrl()) showPage(doc_->pageCount() - 1);
        else return;
        break;
    case Qt::Key_Escape: unload(); break;
    default: return;
    }
    // Reached only for keys handled above; the others return with the key untouched, among them
    // Home and End without Ctrl.
    key.key = 0;
}

void Preview::printClicked() {
    printWithDialog(*doc_, this);
}

namespace {
// The folder a PDF was last saved in, for the next one of this session.
QString& lastPdfFolder() {
    static QString folder;
    return folder;
}
// The user's documents folder (the home folder when there is none), never the
// program's folder with its data files.
QString pdfFolder() {
    // The remembered folder may have been removed since the last save, so it is checked each time.
    if (!lastPdfFolder().isEmpty() && QFileInfo(lastPdfFolder()).isDir()) return lastPdfFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}
}  // namespace

void Preview::pdfClicked() {
    const QString name = doc_->layout().caption + QStringLiteral(".pdf");
    const auto path = ui::saveFileName(QStringLiteral("PDF ファイルに保存"), QDir(pdfFolder()).filePath(name),
                                       QStringLiteral("PDF ファイル (*.pdf)"));
    if (!path) return;
    QString file = *path;
    // Only a name without a suffix gets one: "sales" becomes "sales.pdf", while "sales.txt" stays.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
    try {
        {
            // The inner block ends the busy cursor before either message box opens, also when
            // writePdf throws.
            ui::BusyCursor busy;
            writePdf(*doc_, file);
        }
        // Set only after a successful write, so a failed save leaves the remembered folder as it
        // was.
        lastPdfFolder() = QFileInfo(file).absolutePath();
        ui::msgBox(QStringLiteral("PDF ファイルを保存しました。\n") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                   ui::OkOnly + ui::Information);
    } catch (const db::Error& e) {
        ui::msgBox(e.description(), ui::OkOnly + ui::Exclamation);
    }
}

}  // namespace report
