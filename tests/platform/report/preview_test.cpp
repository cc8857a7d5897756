/*
 * Drives the report preview as a user would and checks what comes out: page labels, dialogs asked
 * for, messages shown and the PDF files written. Each preview test queues its dialog answers and
 * an onModal handler first, because showPreview is modal and the clicks have to happen while it is
 * open. The handler ends by clicking the close button, and the recorded requests, messages and
 * files are checked afterwards. The last test stays at the layout step and checks the error text
 * that bad margin settings give.
 */
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <cerrno>

#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "reportfixture.h"
#include "support/testmain.h"

using namespace reporttest;

namespace {

// The report laid out as a print lays it out: the settings row's margins and the title.
std::unique_ptr<report::Document> laidOut(Shop& shop, report::Layout& layout, report::DataEnvironment& env,
                                          const QString& title) {
    // Changes the caller's layout before the Document is built from it. A settings row that cannot
    // be used throws out of here, which failuresAreDescribed relies on.
    layout.margins = report::settingsMargins(shop.cn);
    layout.title = title;
    return std::make_unique<report::Document>(layout, env.execute(layout.command));
}

}  // namespace

class ReportPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The tests compare exact
    // counts of messages and requests, so nothing may be left over from the one before.
    void init() { ui::testing::reset(); }
    void cleanup() { ui::unloadAll(); }

    // The display procedure: margins from the settings row, the title, the modal
    // preview; paging, printing through the print-dialog seam, closing.
    void previewPagesPrintsAndCloses() {
        Shop shop;
        QTemporaryDir out;
        const QString printed = out.filePath(QStringLiteral("printer.pdf"));
        ui::testing::setNextPrintAnswers({QString(), printed});  // cancel once, then print
        report::Layout layout = demoLayout();
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);

        bool ran = false;
        QPointer<report::Preview> shown;
        // A failed check in here returns from the lambda only, not from the test function. `ran`
        // proves afterwards that the handler was called at all.
        ui::testing::onModal<report::Preview>([&](report::Preview& p) {
            ran = true;
            shown = &p;
            QCOMPARE(p.caption(), QStringLiteral("デモ帳票"));
            QCOMPARE(p.document().pageCount(), 2);
            QCOMPARE(p.pageLabel->text(), QStringLiteral("1 / 2"));
            QVERIFY(!p.previousButton->isEnabled());
            p.nextButton->click();
            QCOMPARE(p.currentPage(), 1);
            QCOMPARE(p.pageLabel->text(), QStringLiteral("2 / 2"));
            QVERIFY(!p.nextButton->isEnabled());
            p.previousButton->click();
            QCOMPARE(p.pageLabel->text(), QStringLiteral("1 / 2"));
            p.lastButton->click();
            QCOMPARE(p.currentPage(), 1);
            p.firstButton->click();
            QCOMPARE(p.currentPage(), 0);
            QVERIFY(!p.pageImage().isNull());

            p.zoomBox->setCurrentIndex(2);  // 50%
            QVERIFY(qAbs(p.zoom() - 0.5) < 1e-9);
            // 11906 twips is the A4 width; at 15 twips per pixel (1440 / 96) that is about 793.7
            // pixels, and half of it about 396.9. The image's width is divided by its device pixel
            // ratio so that the check also holds on a high-density screen.
            QVERIFY(qAbs(p.pageImage().width() / p.pageImage().devicePixelRatio() - 11906 / 15.0 * 0.5) < 2);

            p.printButton->click();  // cancelled
            QVERIFY(!QFile::exists(printed));
            p.printButton->click();  // printed
            p.closeButton->click();
        });
        report::showPreview(laidOut(shop, layout, env, QStringLiteral("見出しの題")));
        QVERIFY(ran);
        // Objects given to deleteLater are destroyed only when their posted event is delivered.
        // Delivering it here lets the QPointer turn null before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);  // closed and gone
        QCOMPARE(ui::testing::messages().size(), std::size_t(0));

        const auto& requests = ui::testing::printRequests();
        // The cancelled request is recorded too: it is the first one, with the empty answer.
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0].document, QStringLiteral("デモ帳票"));
        QCOMPARE(requests[0].pageCount, 2);
        QVERIFY(requests[0].answer.isEmpty());
        QCOMPARE(pdfPages(printed), 2);
        const QString p1 = pageText(printed, 1);
        QVERIFY(p1.contains(QStringLiteral("見出しの題")));
        QVERIFY(p1.contains(QStringLiteral("1 / 2")));
        // The settings row's margins (720 twips = 36 pt) place the page header.
        const auto w = findWord(pageWords(printed, 1), QStringLiteral("毎ページの見出し"));
        QVERIFY(w);
        // Accepts a word starting between 35.75 and 37.75 pt, so the 36 pt margin (720 / 20) has
        // to have reached the printed page.
        QVERIFY2(qAbs(w->x - 36.75) < 1.0, qPrintable(QString::number(w->x)));
    }

    // The first save of a session starts in the user's documents (never the program's
    // folder with its data files), the next one where the last went; each says where.
    void previewSavesPdf() {
        Shop shop;
        QTemporaryDir out;
        const QString saved = out.filePath(QStringLiteral("保存"));
        const QString again = out.filePath(QStringLiteral("再保存.pdf"));
        // The first name has no extension and the second has one; the files looked for below show
        // that ".pdf" is added only to the first.
        ui::testing::setNextFiles({{saved}, {again}});
        report::Layout layout = demoLayout();
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        ui::testing::onModal<report::Preview>([&](report::Preview& p) {
            p.pdfButton->click();
            p.pdfButton->click();
            p.closeButton->click();
        });
        report::showPreview(laidOut(shop, layout, env, QString()));
        const auto& requests = ui::testing::fileRequests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0].kind, ui::testing::FileDialogKind::Save);
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The expected folder falls back to the home directory when the documents location is
        // empty or is not an existing directory.
        if (documents.isEmpty() || !QFileInfo(documents).isDir()) documents = QDir::homePath();
        // absolutePath() drops whatever follows the last slash, so the recorded `directory` must
        // carry a file name after the folder. A bare "/home/u/Documents" would compare as
        // "/home/u".
        QCOMPARE(QFileInfo(requests[0].directory).absolutePath(), QDir(documents).absolutePath());
        QCOMPARE(QFileInfo(requests[1].directory).absolutePath(), QDir(out.path()).absolutePath());
        QCOMPARE(pdfPages(saved + QStringLiteral(".pdf")), 2);
        QCOMPARE(pdfPages(again), 2);
        const auto& shown = ui::testing::messages();
        QCOMPARE(shown.size(), std::size_t(2));
        QVERIFY(shown[0].prompt.contains(QFileInfo(saved + QStringLiteral(".pdf")).fileName()));
        QVERIFY(shown[1].prompt.contains(QFileInfo(again).fileName()));
    }

    // A save that cannot be made tells the user why in a message box, and the file saved
    // earlier stays; the preview stays open for another try, which saves.
    void failedPdfSaveIsExplained() {
        Shop shop;
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("報告.pdf"));
        {
            // The enclosing block closes the file, and so flushes it, before the preview saves
            // over the same path.
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QVERIFY(earlier.write("%PDF- saved earlier") > 0);
        }
        ui::testing::setNextFiles({{target}, {target}});
        // Creating a file fails with EACCES unless its name ends in ".part"; other calls get 0, no
        // fault.
        report::testing::setPdfFileFault([](report::PdfFileCall call, const QString& file) {
            return call == report::PdfFileCall::Create && !file.endsWith(QLatin1String(".part")) ? EACCES : 0;
        });
        report::Layout layout = demoLayout();
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        QByteArray afterFailure;
        ui::testing::onModal<report::Preview>([&](report::Preview& p) {
            p.pdfButton->click();
            // Read between the two saves, since the second one replaces the content. If the file
            // were gone, `afterFailure` would stay empty and fail the comparison below.
            QFile f(target);
            if (f.open(QIODevice::ReadOnly)) afterFailure = f.readAll();
            report::testing::setPdfFileFault({});
            p.pdfButton->click();
            p.closeButton->click();
        });
        report::showPreview(laidOut(shop, layout, env, QString()));
        // Cleared again ahead of the checks, because a failed check returns at once and would
        // leave the fault set for later tests.
        report::testing::setPdfFileFault({});
        QCOMPARE(afterFailure, QByteArray("%PDF- saved earlier"));
        const auto& shown = ui::testing::messages();
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].prompt,
                 QStringLiteral("フォルダ '%1' には新しいファイルを作成できないため、ファイル '報告.pdf' を保存できません"
                                "（上書きする場合も、同じフォルダに新しいファイルを作成する必要があります）。別のフォルダに保存してください。")
                     .arg(QDir::toNativeSeparators(out.path())));
        QCOMPARE(shown[0].style, ui::OkOnly + ui::Exclamation);
        QVERIFY(shown[1].prompt.startsWith(QStringLiteral("PDF ファイルを保存しました。")));
        QCOMPARE(pdfPages(target), 2);
    }

    // Failures are thrown with a description for the user, before any preview.
    void failuresAreDescribed_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // The message column holds a fragment, which the description only has to contain.
        QTest::newRow("empty margin") << QStringLiteral("UPDATE 設定 SET 左 = NULL") << QStringLiteral("型が一致しません。");
        QTest::newRow("no settings row") << QStringLiteral("DELETE FROM 設定") << QStringLiteral("現在のレコードがありません");
        // The margins add up to 17000 twips, more than the 16838 of an A4 page's height.
        QTest::newRow("no room") << QStringLiteral("UPDATE 設定 SET 上 = 9000, 下 = 8000") << QStringLiteral("余白");
        // These margins leave 11906 - 5000 = 6906 twips of the page's width, and the message has
        // to name both values.
        QTest::newRow("too narrow") << QStringLiteral("UPDATE 設定 SET 左 = 2000, 右 = 3000")
                                    << QStringLiteral("左右の余白（左 2000、右 3000 twip）");
    }
    void failuresAreDescribed() {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        Shop shop;
        // Spoils the settings row before laidOut reads it through the same connection.
        shop.cn.execute(statement);
        report::Layout layout = demoLayout();
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        QString description;
        try {
            // The result is dropped, as the error has to come while the report is being laid out.
            // If nothing is thrown, `description` stays empty and the check for the fragment
            // fails.
            laidOut(shop, layout, env, QString());
        } catch (const db::Error& e) {
            description = e.description();
        }
        QVERIFY2(description.contains(message), qPrintable(description));
        QVERIFY(ui::testing::modalForms().isEmpty());
    }
};

// The test class is declared in a .cpp file, so the moc output included below has to come after
// it; without that include its Q_OBJECT members would have no definitions.
VARLO_TEST(ReportPreviewTest)
#include "preview_test.moc"
