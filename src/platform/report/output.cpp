#include "platform/report/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/report/document_p.h"
#include "platform/report/pdfparts.h"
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

// Pages recorded and not yet written, handed from the thread that records them to the
// thread that writes the PDF, in page order. Bounded, so that recording stays only a
// few pages ahead of writing; the recorder, when it waits, is woken only once half the
// pages are taken, so that it records them in one go rather than one page per wake-up.
class PageQueue {
public:
    // False when the writer has stopped and takes no more pages.
    bool push(PageDrawing page) {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [&] { return pages_.size() < kAhead || stopped_; });
        if (stopped_) return false;
        pages_.push_back(std::move(page));
        if (pages_.size() == 1) given_.notify_one();
        return true;
    }
    // The next page; nothing when the recording stopped before it.
    std::optional<PageDrawing> pop() {
        std::unique_lock lock(mutex_);
        given_.wait(lock, [&] { return !pages_.empty() || stopped_; });
        if (pages_.empty()) return std::nullopt;
        PageDrawing page = std::move(pages_.front());
        pages_.pop_front();
        if (pages_.size() == kAhead / 2) taken_.notify_one();
        return page;
    }
    // Either side gives up or is done: the other stops waiting.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        given_.notify_all();
        taken_.notify_all();
    }

private:
    static constexpr std::size_t kAhead = 16;
    std::mutex mutex_;
    std::condition_variable given_, taken_;
    std::deque<PageDrawing> pages_;
    bool stopped_ = false;
};

db::Error unwritable(const QString& path) {
    return db::Error(db::ErrorKind::Other,
                     QStringLiteral("ファイル '%1' に書き込めません。").arg(QFileInfo(path).fileName()));
}

std::function<void(PdfStep)>& pdfStepHook() {
    static std::function<void(PdfStep)> hook;
    return hook;
}

const QString kPartPrefix = QStringLiteral("varlo-pdf-");
const QString kPartSuffix = QStringLiteral(".part");

// Parts of a save whose process has died (killed while writing or joining) are
// removed; those of a running save, ours or another program's, are left alone.
void removeDeadParts(const QString& folder) {
    const QDir temp(folder);
    const QStringList names =
        temp.entryList({kPartPrefix + QStringLiteral("*") + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString rest = name.mid(kPartPrefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        QFile::remove(temp.filePath(name));
    }
}

}  // namespace

void detail::reachedPdfStep(PdfStep step) {
    if (const auto& hook = pdfStepHook()) hook(step);
}

namespace testing {
void setPdfStepHook(std::function<void(PdfStep)> hook) { pdfStepHook() = std::move(hook); }
}  // namespace testing

void writePdf(const Document& doc, const QString& path) {
    // The work is shared between threads: this one reads the rows and lays out each
    // page (the document is used here only); writers paint the recorded pages into PDF
    // files, where most of the time goes (Qt's PDF engine and its compression). With two
    // processors or more there are two writers or more (one fewer than the processors,
    // the recording needs far less, up to four), each given its turn of the pages, and
    // their files are joined into the one asked for.
    //
    // The PDF is written into a new file in the target's folder, which takes the
    // target's name only once it is complete and on disk: a save that fails or is killed
    // leaves the file saved earlier under that name as it was.
    const int pageCount = doc.pageCount();
    const int processors = QThread::idealThreadCount();
    const int writerCount =
        pageCount > 1 && processors > 1 ? std::clamp(std::min(processors - 1, pageCount), 2, 4) : 1;
    const QString title = doc.layout().caption;
    const QString creator = QGuiApplication::applicationDisplayName();
    // The parts' folder; Qt gives an empty path when the one named does not exist.
    const QString partFolder = QDir::tempPath();
    const bool partFolderUsable = !partFolder.isEmpty() && QFileInfo(partFolder).isDir();
    if (partFolderUsable) removeDeadParts(partFolder);
    // A place that cannot be written is told at once. Only a file is replaced: a
    // device, pipe or socket of that name is refused and left alone.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) throw unwritable(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) throw unwritable(path);
    // Each part names the process writing it, so that the next save removes those of a
    // process that died. They go with their QTemporaryFile on every other path.
    std::vector<std::unique_ptr<QTemporaryFile>> parts;
    if (writerCount > 1) {
        if (!partFolderUsable) throw unwritable(path);
        for (int k = 0; k < writerCount; ++k) {
            const QString pattern = partFolder + QLatin1Char('/') + kPartPrefix +
                                    QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX") +
                                    kPartSuffix;
            parts.push_back(std::make_unique<QTemporaryFile>(pattern));
            if (!parts.back()->open()) throw unwritable(path);
        }
    }
    struct Writer {
        PageQueue queue;
        bool written = false;
        std::unique_ptr<QThread> thread;
    };
    std::vector<std::unique_ptr<Writer>> writers;
    for (int k = 0; k < writerCount; ++k) {
        writers.push_back(std::make_unique<Writer>());
        Writer& w = *writers.back();
        QIODevice* device = writerCount > 1 ? static_cast<QIODevice*>(parts[static_cast<std::size_t>(k)].get()) : &out;
        const int pages = (pageCount - k + writerCount - 1) / writerCount;
        w.thread.reset(QThread::create([&w, device, pages, &title, &creator] {
            try {
                QPdfWriter pdf(device);
                pdf.setResolution(1440);
                pdf.setPageLayout(a4());
                pdf.setTitle(title);
                pdf.setCreator(creator);
                QPainter p;
                if (!p.begin(&pdf)) {
                    w.queue.stop();
                    return;
                }
                p.setRenderHint(QPainter::Antialiasing);
                // Fonts of this thread: the document's are not shared between threads.
                detail::Fonts fonts;
                const double scale = pdf.logicalDpiX() / 1440.0;
                const double scaleY = pdf.logicalDpiY() / 1440.0;
                bool ok = true;
                for (int page = 0; page < std::max(1, pages) && ok; ++page) {
                    std::optional<PageDrawing> drawing = page < pages ? w.queue.pop() : PageDrawing();
                    if (!drawing || (page > 0 && !pdf.newPage())) {
                        ok = false;
                        break;
                    }
                    p.save();
                    p.scale(scale, scaleY);
                    drawing->paint(p, fonts);
                    p.restore();
                    if (page > 0) detail::reachedPdfStep(PdfStep::PageWritten);
                }
                w.queue.stop();
                w.written = p.end() && ok;
            } catch (...) {
                w.queue.stop();
                w.written = false;
            }
        }));
        w.thread->start();
    }
    auto finish = [&] {
        for (auto& w : writers) {
            w->queue.stop();
            w->thread->wait();
        }
    };
    bool fed = true;
    try {
        for (int page = 0; page < pageCount && fed; ++page)
            fed = writers[static_cast<std::size_t>(page % writerCount)]->queue.push(doc.recordPage(page));
    } catch (...) {
        finish();
        throw;
    }
    // A writer that gave up stops the others too (they would wait for pages forever).
    if (fed) {
        for (auto& w : writers) w->thread->wait();
    } else {
        finish();
    }
    const bool written = std::all_of(writers.begin(), writers.end(), [](const auto& w) { return w->written; });
    if (written && writerCount > 1) {
        QStringList names;
        for (auto& part : parts) {
            part->close();
            names << part->fileName();
        }
        QString why;
        if (detail::joinPdfParts(names, out, &why) && out.commit()) return;
        qWarning("PDF not joined: %s", qPrintable(why.isEmpty() ? out.errorString() : why));
    } else if (written && out.commit()) {
        return;
    }
    // The new file is removed with `out`, the parts with theirs.
    throw unwritable(path);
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
