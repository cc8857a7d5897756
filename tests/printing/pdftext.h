#pragma once
// What a printed report says, read back from its PDF with pdftotext.
#include <QPointF>
#include <QRectF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "platform/report/document.h"
#include "platform/report/output.h"

namespace pdftest {

// To its end, however long a busy machine makes it take.
inline QString pdftotext(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF file in reading order; page 0: every page.
inline QString fileText(const QString& path, int page = 0) {
    QStringList args = {QStringLiteral("-raw")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return pdftotext(args << path << QStringLiteral("-"));
}

// The text of a laid-out report, written to a PDF file in `dir`.
inline QString pdfText(const report::Document& doc, QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    report::writePdf(doc, path);
    return fileText(path);
}

// Where the first word `word` of a PDF file stands: its top left corner in points.
inline std::optional<QPointF> wordAt(const QString& path, const QString& word) {
    const QString html = pdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == word) return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return std::nullopt;
}

// A word of a page as pdftotext -bbox gives it, its box in points from the page's top
// left corner.
struct Word {
    QRectF box;
    QString text;
};

inline QString unescaped(QString t) {
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return t;
}

// The words of one page and the page's size in points.
struct PageWords {
    QSizeF size;
    QList<Word> words;
};
// Each page of pdftotext -bbox's answer, in order.
inline QList<PageWords> pagesOfBoxes(const QString& html) {
    QList<PageWords> out;
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const QStringList pages = html.split(QStringLiteral("</page>"));
    for (qsizetype i = 0; i + 1 < pages.size(); ++i) {
        PageWords page;
        if (const auto m = pageRe.match(pages[i]); m.hasMatch())
            page.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        for (auto it = re.globalMatch(pages[i]); it.hasNext();) {
            const auto m = it.next();
            page.words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                               unescaped(m.captured(5))});
        }
        out.append(page);
    }
    return out;
}
// Of one page (1-based).
inline PageWords pageWords(const QString& path, int page) {
    return pagesOfBoxes(pdftotext({QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")}))
        .value(0);
}
// Of every page, read by one pdftotext.
inline QList<PageWords> everyPageWords(const QString& path) {
    return pagesOfBoxes(pdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")}));
}

// The first word holding `text` (a word may run on into a neighbouring caption).
inline std::optional<Word> wordWith(const QList<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text.contains(text)) return w;
    return std::nullopt;
}

// A text printed whole on one line: the words that read it one after another (the
// spaces between them dropped), their joint box and the height of their font (a
// word's box is as high as its font's size); none when no run of words reads it.
struct Phrase {
    QRectF box;
    double size = 0;
};
inline std::optional<Phrase> phrase(const QList<Word>& words, const QString& text) {
    QString wanted = text;
    wanted.remove(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        QString read;
        Phrase p{words[i].box, words[i].box.height()};
        for (int j = i; j < words.size() && wanted.startsWith(read + words[j].text); ++j) {
            // The next word stands on the same line.
            if (j > i && qAbs(words[j].box.bottom() - words[i].box.bottom()) > 0.5) break;
            read += words[j].text;
            p.box |= words[j].box;
            if (read == wanted) return p;
        }
    }
    return std::nullopt;
}

// How often `text` stands whole within the words.
inline int countWhole(const QList<Word>& words, const QString& text) {
    int n = 0;
    for (const Word& w : words) n += static_cast<int>(w.text.count(text));
    return n;
}

// Each text comes after the one before it; "" when they do, else the first one missing.
inline QString inOrder(const QString& text, const QStringList& wanted) {
    int at = -1;
    for (const QString& w : wanted) {
        const int next = text.indexOf(w, at + 1);
        if (next < 0) return w;
        at = next;
    }
    return {};
}

}  // namespace pdftest
