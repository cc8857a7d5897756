#include "platform/report/output.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/report/preview.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

namespace report {
namespace {

// Paints pages on any paint device: its resolution turns twips into device units.
bool paintPages(const Document& doc, QPagedPaintDevice& device, QPainter& p, int from, int to) {
    const double scale = device.logicalDpiX() / 1440.0;
    const double scaleY = device.logicalDpiY() / 1440.0;
    for (int page = from; page <= to; ++page) {
        if (page > from && !device.newPage()) return false;
        p.save();
        p.scale(scale, scaleY);
        doc.paintPage(p, page - 1);
        p.restore();
    }
    return true;
}

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

void writePdf(const Document& doc, const QString& path) {
    QPdfWriter pdf(path);
    pdf.setResolution(1440);
    pdf.setPageLayout(a4());
    pdf.setTitle(doc.layout().caption);
    pdf.setCreator(QGuiApplication::applicationDisplayName());
    QPainter p;
    if (!p.begin(&pdf))
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("ファイル '%1' に書き込めません。").arg(QFileInfo(path).fileName()));
    p.setRenderHint(QPainter::Antialiasing);
    const bool ok = paintPages(doc, pdf, p, 1, doc.pageCount());
    if (!p.end() || !ok)
        throw db::Error(db::ErrorKind::Other,
                        QStringLiteral("ファイル '%1' に書き込めません。").arg(QFileInfo(path).fileName()));
}

bool printPages(const Document& doc, QPrinter& printer, int fromPage, int toPage) {
    const int last = doc.pageCount();
    const int from = std::clamp(fromPage > 0 ? fromPage : 1, 1, last);
    const int to = std::clamp(toPage > 0 ? toPage : last, from, last);
    printer.setFullPage(true);
    printer.setPageLayout(a4());
    printer.setDocName(doc.layout().caption);
    QPainter p;
    if (!p.begin(&printer)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    const bool ok = paintPages(doc, printer, p, from, to);
    return p.end() && ok;
}

bool printWithDialog(const Document& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (ui::testing::active()) {
        ui::testing::PrintRequest req;
        req.document = doc.layout().caption;
        req.pageCount = doc.pageCount();
        const std::optional<QString> answer = ui::testing::detail::takePrintAnswer();
        req.answer = answer.value_or(QString());
        ui::testing::detail::recordPrintRequest(req);
        if (req.answer.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(req.answer);
        return printPages(doc, printer);
    }
    printer.setFullPage(true);
    printer.setPageLayout(a4());
    printer.setDocName(doc.layout().caption);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("印刷"));
    dialog.setMinMax(1, doc.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage || printer.printRange() == QPrinter::Selection) {
        from = to = 0;
    }
    ui::BusyCursor busy;
    return printPages(doc, printer, from, to);
}

Margins settingsMargins(db::Connection& settingsCn) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM 設定 WHERE 設定ID = 1"), settingsCn);
    if (rs.eof())
        throw db::Error(db::ErrorKind::NoCurrentRow,
                        QStringLiteral("現在のレコードがありません。"
                                       "BOF と EOF のいずれかが True か、現在のレコードが削除されています。"));
    auto margin = [&rs](const char* column) -> int {
        const db::Value v = rs.field(QString::fromUtf8(column));
        if (v.isNull()) throw db::Error(db::ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
        return static_cast<int>(v.toInt());
    };
    Margins m;
    m.top = margin("上");
    m.left = margin("左");
    m.right = margin("右");
    m.bottom = margin("下");
    return m;
}

void showPreview(std::unique_ptr<Document> doc) {
    auto* preview = new Preview(std::move(doc));
    // As wide as the screen and 400 twips less high than the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        preview->resize(screen->geometry().width(), std::max(200, screen->geometry().height() - ui::twipsToPx(400)));
        preview->move(g.left(), g.top());
    }
    preview->showModal();
}

}  // namespace report
