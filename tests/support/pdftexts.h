#pragma once
// The text of many PDF files read back at once: each file as `pdftotext -raw` reads it
// alone (every page ending with a form feed), for all of them one pdfunite and one
// pdftotext. A pdftotext for each file loads poppler's libraries anew, which takes far
// longer than reading a report's pages: in a test that prints a report a hundred
// times it was most of the test's time.
//
//   const auto texts = testsupport::pdfTexts({a, b, c});
//   QVERIFY2(texts.ok(), qPrintable(texts.error));   // texts.files[0] is a's text
#include <QString>
#include <QStringList>

namespace testsupport {

struct PdfTexts {
    QStringList files;  // the text of each file, in the order given
    QString error;      // why they could not be read (a tool missing or failing)
    bool ok() const { return error.isEmpty(); }
};

// The files are joined with a page of a mark before each and the text is cut at the
// marks, so that each file's text is told apart whatever its pages say.
PdfTexts pdfTexts(const QStringList& paths);

}  // namespace testsupport
