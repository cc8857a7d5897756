// A value label's lines as the person sees them: a reading in half-width kana, text with
// combining marks and codes wrapped at every width a window gives them. No line begins
// with a mark that belongs to the character before it; codes and addresses go on only
// after one of their separators; nothing of the value is lost; and the label paints
// exactly the lines it reports, one under another.
#include <QImage>
#include <QLabel>
#include <QTextBoundaryFinder>

#include "platform/ui/valuelabel.h"
#include "support/testmain.h"

namespace {

QFont gothic(double points, bool bold) {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A character no line may begin with: a half-width sound mark or a combining mark.
bool belongsToPrevious(const QString& line) {
    if (line.isEmpty()) return false;
    const char32_t c = line.toUcs4().value(0);
    return c == 0xFF9E || c == 0xFF9F || QChar::isMark(c);
}

QString withoutSpaces(QString s) {
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\n'));
    return s;
}

// The label's picture beside a plain label showing `lines` one under another, in the
// same font, size and alignment: the same pixels when the label paints those lines.
bool paintsItsLines(ui::ValueLabel& label, const QStringList& lines) {
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label.font());
    plain.setAlignment(label.alignment());
    plain.setText(lines.join(QLatin1Char('\n')));
    plain.setFixedSize(label.size());
    return label.grab().toImage() == plain.grab().toImage();
}

}  // namespace

class ValueLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Wrapped at every width from 60 to 200 px, a line never begins with ﾞ, ﾟ or a
    // combining mark; every character of the value is on a line; a line wider than the
    // label holds one character only; the label paints the lines it reports.
    void marksStayWithTheirLetters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        const QString reading = QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬﾔﾏﾀﾞｼｮｳｼﾞ");
        QTest::newRow("reading, as a furigana") << reading << int(ui::ValueLabel::Lines) << 8.25 << false;
        QTest::newRow("reading, as a name") << reading << int(ui::ValueLabel::Lines) << 12.0 << true;
        QTest::newRow("reading with a space, wrapping") << QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬﾔﾏﾀﾞｼｮｳｼﾞﾎｰﾙﾃﾞｨﾝｸﾞｽ ﾄｳｷｮｳﾎﾝｼｬ")
                                                         << int(ui::ValueLabel::Wrap) << 12.0 << true;
        // Without separators within the width a code is broken between characters.
        QTest::newRow("reading as a code") << QStringLiteral("ﾊﾟﾊﾟﾊﾞﾊﾞﾋﾟﾋﾟﾌﾞﾌﾞﾍﾟﾍﾟﾎﾞﾎﾞﾎﾟﾎﾟ-ﾀﾞﾀﾞﾃﾞﾃﾞ")
                                           << int(ui::ValueLabel::Separators) << 12.0 << true;
        QTest::newRow("kana with combining sound marks")
            << QStringLiteral("か\u3099き\u3099く\u3099け\u3099こ\u3099さ\u3099し\u3099す\u3099は\u309Aひ\u309Aふ\u309A")
            << int(ui::ValueLabel::Lines) << 12.0 << true;
        QTest::newRow("Latin with combining accents")
            << QStringLiteral("Cafe\u0301Re\u0301sume\u0301Ame\u0301lieCre\u0300meBru\u0302le\u0301e")
            << int(ui::ValueLabel::Wrap) << 12.0 << false;
    }
    void marksStayWithTheirLetters() {
        QFETCH(QString, text);
        QFETCH(int, fit);
        QFETCH(double, points);
        QFETCH(bool, bold);
        ui::ValueLabel label;
        label.setFont(gothic(points, bold));
        label.setFit(ui::ValueLabel::Fit(fit));
        label.setText(text);
        const QFontMetrics fm(label.font());
        const int oneLine = fm.horizontalAdvance(text);
        for (int width = 60; width <= 200; ++width) {
            label.setFixedSize(width, label.heightForWidth(width));
            const QStringList lines = label.lines();
            const QString at = QStringLiteral("%1 px: 「%2」").arg(width).arg(lines.join(QStringLiteral("」「")));
            // On one line where it fits (a pixel either way left to rounding), else wrapped.
            const int room = label.contentsRect().width();
            if (oneLine < room - 1 || oneLine > room + 1) QVERIFY2((lines.size() > 1) == (oneLine > room), qPrintable(at));
            QCOMPARE(withoutSpaces(lines.join(QString())), withoutSpaces(text));
            for (int i = 1; i < lines.size(); ++i)
                QVERIFY2(!belongsToPrevious(lines[i]), qPrintable(at + QStringLiteral(": line %1 begins with a mark").arg(i + 1)));
            for (const QString& line : lines) {
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
                graphemes.toNextBoundary();
                QVERIFY2(fm.horizontalAdvance(line) <= label.contentsRect().width() || graphemes.position() == line.size(),
                         qPrintable(at + QStringLiteral(": 「%1」 wider than the label").arg(line)));
            }
            QVERIFY2(!label.isElided(), qPrintable(at));
            QVERIFY2(paintsItsLines(label, lines), qPrintable(at + QStringLiteral(": painted otherwise")));
        }
    }

    // An e-mail or web address, a model number: whole on one line where the label has its
    // width, else each line but the last ends with a separator; never narrower than its
    // widest part, which shows whole.
    void codesGoOnAfterASeparator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widestPart");
        QTest::newRow("e-mail") << QStringLiteral("support.sales-department.tokyo@yamada-shoji-holdings.co.jp")
                                << QStringLiteral("department.");
        QTest::newRow("web address") << QStringLiteral("https://www.yamada-shoji-holdings.co.jp/support/contact/index.htm")
                                     << QStringLiteral("holdings.");
        QTest::newRow("serial number") << QStringLiteral("SN-2026-0158-ABCD-EFGH-1234-5678-90AB-CDEF-0000-12")
                                       << QStringLiteral("2026-");
        QTest::newRow("query") << QStringLiteral("https://example.jp/a?customer=12345&kind=repair#notes")
                               << QStringLiteral("customer=");
    }
    void codesGoOnAfterASeparator() {
        QFETCH(QString, text);
        QFETCH(QString, widestPart);
        ui::ValueLabel label;
        label.setFont(gothic(12, true));
        label.setFit(ui::ValueLabel::Separators);
        label.setText(text);
        const QFontMetrics fm(label.font());
        const QString separators = QStringLiteral("/.-_@:?&=#");
        const int least = label.minimumSizeHint().width();
        QVERIFY2(least >= fm.horizontalAdvance(widestPart), qPrintable(QString::number(least)));
        QVERIFY2(least < fm.horizontalAdvance(text) / 3, qPrintable(QString::number(least)));
        QCOMPARE(label.sizeHint().width(), label.oneLineWidth());
        for (int width = least; width <= label.oneLineWidth(); width += 7) {
            label.setFixedSize(width, label.heightForWidth(width));
            const QStringList lines = label.lines();
            const QString at = QStringLiteral("%1 px: 「%2」").arg(width).arg(lines.join(QStringLiteral("」「")));
            QCOMPARE(lines.join(QString()), text);
            for (int i = 0; i + 1 < lines.size(); ++i)
                QVERIFY2(separators.contains(lines[i].back()), qPrintable(at));
            for (const QString& line : lines) QVERIFY2(fm.horizontalAdvance(line) <= label.contentsRect().width(), qPrintable(at));
            QVERIFY2(!label.isElided(), qPrintable(at));
            QVERIFY2(paintsItsLines(label, lines), qPrintable(at + QStringLiteral(": painted otherwise")));
        }
        label.setFixedSize(label.oneLineWidth(), label.heightForWidth(label.oneLineWidth()));
        QCOMPARE(label.lines(), QStringList{text});
    }
};

VARLO_TEST(ValueLabelTest)
#include "valuelabel_test.moc"
