#pragma once
// The repair window with a repair file open and its print form registered: a test
// presses F4 (or the toolbar's 印刷), sets the form up as a person does and clicks a
// print button; the report's preview is caught, its pages written to a PDF file and
// their text read back with pdftotext.
#include <QTemporaryDir>

#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "printing/cprint.h"
#include "pdftext.h"
#include "repair/window/care_fixture.h"

namespace cprinttest {

inline QString pdfText(const QString& path) {
    // The font's full-width tilde reads back as a wave dash.
    return pdftest::fileText(path).replace(QChar(0x301C), QChar(0xFF5E));
}

using pdftest::inOrder;

// What one press of a print button showed.
struct Shown {
    int previews = 0;
    QString caption;  // the preview window's
    QString title;    // the report's title (%i)
    QString text;     // every page, as pdftotext reads it
    QString pdf;      // the pages written as a PDF file (kept while the Shop lives)
    int pages = 0;    // the pages the report said it has
    std::vector<int> hiddenSections;
    bool formUnderPreview = false;  // cprint was still loaded while the preview showed
};

struct Shop : cwin::Shop {
    QTemporaryDir dir;
    std::function<void()> beforeSaving;  // runs in the preview, before its pages are written

    Shop() { printing::registerCarePrint(care::hooks().print); }

    // F4 on the repair window's list: cprint opens modal; `use` sets it up and clicks.
    Shown print(care& c, const std::function<void(cprint&)>& use, bool byToolbar = false) {
        Shown shown;
        ui::testing::onModal<report::Preview>([this, &shown](report::Preview& p) {
            ++shown.previews;
            shown.formUnderPreview = cprint::loaded();
            shown.caption = p.caption();
            shown.title = p.document().layout().title;
            for (int i = 1; i <= p.document().layout().sectionCount(); ++i)
                if (!p.document().layout().section(i).visible) shown.hiddenSections.push_back(i);
            const QString path = dir.filePath(QStringLiteral("shown%1.pdf").arg(shown.previews));
            if (beforeSaving) beforeSaving();
            shown.pages = p.document().pageCount();
            report::writePdf(p.document(), path);
            shown.pdf = path;
            shown.text = pdfText(path);
            p.unload();
        });
        ui::testing::onModal<cprint>([&use](cprint& f) { use(f); });
        if (byToolbar)
            c.Toolbar1->click(5);
        else
            QTest::keyClick(c.visibleList(), Qt::Key_F4);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }
};

inline qint64 rows(const QString& table) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM ") + table, *Module3::CareCn);
    qint64 n = 0;
    for (; !rs.eof(); rs.moveNext()) ++n;
    return n;
}

}  // namespace cprinttest
