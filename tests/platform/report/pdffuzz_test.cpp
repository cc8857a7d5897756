// Bounded fuzzing (a fixed seed, a fixed number of inputs: the same inputs however fast
// the machine) of what reads PDF files and the font programs in them back from disk: the
// joiner of the parts the writers fill in the temporary folder, and the text of glyphs
// added to the file saved. Each is fed files the program's own writers made, damaged:
// bytes flipped or cut, numbers made huge, the marks the readers look for moved, parts
// removed or doubled, and the fonts' programs damaged table by table. No input may crash,
// hang or read out of bounds (the sanitizer build runs these too); each reader either
// does its work, leaving a whole file, or refuses, naming the file it could not read,
// and the file it adds to keeps every byte it had.
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <optional>
#include <random>
#include <set>

#include "platform/report/document_p.h"
#include "platform/report/pdfparts.h"
#include "platform/report/pdfread.h"
#include "platform/report/pdftext.h"
#include "platform/ui/fonts.h"
#include "pdftables.h"
#include "support/testmain.h"

namespace {

using namespace report::detail;

constexpr unsigned kSeed = 20261214;
// The inputs each test tries.
constexpr int kGlyphTextRounds = 3000;
constexpr int kJoinRounds = 1500;
constexpr int kTableRounds = 600;
constexpr int kFontRounds = 1500;

// Names drawn on the pages: characters beyond the first plane, emoji with joiners, a
// selector of a form, text of the first plane.
const QStringList kFirstPage = {QString::fromUtf8("𠮷野家👨\u200D👩\u200D👧🇯🇵e\u0301"),
                                QString::fromUtf8("𩸽の𠮷田 葛\U000E0100城"), QStringLiteral("山田商店 1 / 2")};
const QStringList kSecondPage = {QString::fromUtf8("👩\u200D👩\u200D👦 𠀋𡈽"), QStringLiteral("大きな会社 2 / 2")};

// The PDF written anew with the stream of object `number` holding `data` (unfiltered).
QByteArray withStream(const QByteArray& bytes, int number, const QByteArray& data) {
    return reporttest::withObject(bytes, number, [&](const QByteArray&) {
        return QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
               data + "\nendstream\nendobj\n";
    });
}

// A page as a writer of the program leaves it: the names drawn by the report's own
// drawing into Qt's PDF writer. The glyphs it notes, whose text Qt does not tell, are
// added to `glyphs`.
QByteArray writtenPage(const QStringList& names, std::vector<GlyphText>& glyphs) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    GlyphTexts noted;
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1440);
        QPainter p(&pdf);
        Fonts fonts;
        fonts.glyphTexts = &noted;
        const FontEntry& f = fonts.get(report::FontSpec{});
        PaintState state;
        double y = 0;
        for (const QString& name : names) {
            drawText(p, f, QRectF(0, y, 8000, f.lineHeight), name, report::Align::Left, Qt::black, 0, 1e9, state,
                     fonts.glyphTexts);
            y += f.lineHeight;
        }
    }
    for (GlyphText& g : noted.inPdf()) glyphs.push_back(std::move(g));
    // The date it was made on (and the time zone's length) fixed: the same file on every
    // machine at any time.
    pdf::File file;
    if (!file.read(buffer, QString(), nullptr)) return {};
    return reporttest::withObject(buffer.data(), file.info, [](QByteArray info) {
        const qsizetype date = info.indexOf("/CreationDate (");
        const qsizetype end = info.indexOf(')', date);
        return date < 0 || end < 0 ? info : info.replace(date, end - date, "/CreationDate (D:20260401090507Z");
    });
}

std::size_t anyOf(std::mt19937& rng, qsizetype n) {
    return std::uniform_int_distribution<std::size_t>(0, static_cast<std::size_t>(std::max<qsizetype>(1, n) - 1))(rng);
}

// What the readers look for, and what a damage puts in: numbers out of every range,
// marks, delimiters.
const char* const kMarks[] = {"startxref", "xref", "trailer", " 0 obj", "endobj", "stream", "endstream", " 0 R",
                              "/Length", "/Filter", "/Root", "/Info", "/Pages", "/Kids", "/Count", "/Type0",
                              "/BaseFont", "/ToUnicode", "/DescendantFonts", "/FontDescriptor", "/FontFile2",
                              "/W ", "/DW", "beginbfrange", "endbfrange", "beginbfchar", "endbfchar", "endcmap",
                              "<<", ">>", "[", "]", "<", ">", " n \n", " f \n", "%%EOF"};
const char* const kPieces[] = {"0", "1", "-1", "65535", "65536", "2147483647", "2147483648", "4294967296",
                               "99999999999999999999999", "00000000000000000000000000000000000000000017",
                               " 0 R", " 0 obj\n", "obj", "endobj", "stream\n", "endstream", "<<", ">>", "[", "]",
                               "<", ">", "<FFFF>", "<0000>", "<D83D>", "<>", "/Length 0 R", "/Length 99999999",
                               "/Filter /FlateDecode", "/Filter [/FlateDecode]", "/DecodeParms", "/Prev 0",
                               "xref\n0 1\n", "trailer", "startxref\n0\n", "%%EOF", "1 beginbfrange\n<0000> <FFFF> <0000>\n",
                               "endbfrange", "endbfchar", "endcmap", "/W [0 [", "/W [0 65535 1000]", "/DW -5",
                               "\n", " ", "\r", "\t", "%"};

// The sample damaged in one to three ways.
QByteArray damaged(std::mt19937& rng, const QByteArray& sample) {
    QByteArray b = sample;
    const int damages = 1 + static_cast<int>(anyOf(rng, 3));
    for (int d = 0; d < damages && !b.isEmpty(); ++d) {
        const auto at = static_cast<qsizetype>(anyOf(rng, b.size()));
        const QByteArray piece = kPieces[anyOf(rng, std::size(kPieces))];
        switch (anyOf(rng, 9)) {
        case 0:  // bits flipped
            for (int i = 1 + static_cast<int>(anyOf(rng, 8)); i > 0; --i)
                b[static_cast<qsizetype>(anyOf(rng, b.size()))] ^= static_cast<char>(1 << anyOf(rng, 8));
            break;
        case 1:  // cut short
            b.truncate(at);
            break;
        case 2:  // a piece removed
            b.remove(at, static_cast<qsizetype>(1 + anyOf(rng, 64)));
            break;
        case 3: {  // a piece doubled
            const auto from = static_cast<qsizetype>(anyOf(rng, b.size()));
            b.insert(at, b.mid(from, static_cast<qsizetype>(1 + anyOf(rng, 64))));
            break;
        }
        case 4:  // something put in
            b.insert(at, piece);
            break;
        case 5: {  // a reference made to another object, or to none
            qsizetype ref = b.indexOf(" 0 R", at);
            if (ref < 0) ref = b.indexOf(" 0 R");
            qsizetype digits = ref;
            while (digits > 0 && pdf::isDigit(b[digits - 1])) --digits;
            if (digits < ref) b.replace(digits, ref - digits, QByteArray::number(static_cast<qulonglong>(anyOf(rng, 80))));
            break;
        }
        default: {  // something put over what follows a mark the readers look for
            const QByteArray mark = kMarks[anyOf(rng, std::size(kMarks))];
            qsizetype found = b.indexOf(mark, at);
            if (found < 0) found = b.indexOf(mark);
            if (found < 0) break;
            const qsizetype over = found + mark.size() + static_cast<qsizetype>(anyOf(rng, 12));
            if (over < b.size()) b.replace(over, std::min<qsizetype>(piece.size(), b.size() - over), piece);
            else b += piece;
        }
        }
    }
    return b;
}

// Whether the update appended to `file` from `from` on is whole: its cross-reference table
// is where the file's end says, each object it lists where it says.
bool wholeUpdate(const QByteArray& file, qsizetype from) {
    const qsizetype mark = file.lastIndexOf("startxref");
    if (mark < from) return false;
    qsizetype pos = mark + 9;
    const qint64 xref = pdf::numberAt(file, pos);
    if (xref < from || file.mid(xref, 4) != "xref") return false;
    const qsizetype trailer = file.indexOf("trailer", xref);
    if (trailer < 0) return false;
    pos = xref + 4;
    while (pos < trailer) {
        const qint64 number = pdf::numberAt(file, pos), count = pdf::numberAt(file, pos);
        if (number < 0 || count < 0) break;
        for (qint64 k = 0; k < count; ++k) {
            qint64 at = pdf::numberAt(file, pos);
            pdf::numberAt(file, pos);
            while (pos < file.size() && pdf::isSpace(file[pos])) ++pos;
            if (file.mid(pos, 1) == "n" && !file.mid(at).startsWith(QByteArray::number(number + k) + " 0 obj"))
                return false;
            ++pos;
        }
    }
    return pos >= trailer;
}

// Whether a joined file is whole: read as a PDF, each object where its table says and
// referring only to objects it holds, its page tree holding `pages` pages, each a page
// of its own.
bool wholeJoin(const QByteArray& joined, int pages, QString* why) {
    QBuffer buffer;
    buffer.setData(joined);
    buffer.open(QIODevice::ReadOnly);
    pdf::File file;
    if (!file.read(buffer, QStringLiteral("joined"), why)) return false;
    for (const pdf::File::Span& s : file.spans) {
        const QByteArray obj = file.object(s.number);
        std::optional<qint64> foreign;
        pdf::forEachReference(obj.left(pdf::textEnd(obj)), [&](qsizetype, qsizetype, qint64 ref) {
            if (!file.holds(ref)) foreign = ref;
        });
        if (obj.isEmpty() || foreign) {
            *why = QStringLiteral("object %1 not at its place or refers to %2").arg(s.number).arg(foreign.value_or(0));
            return false;
        }
    }
    const QByteArray tree = file.object(pdf::referenceAfter(file.object(file.root), "/Pages"));
    std::set<int> kids;
    pdf::forEachReference(tree.mid(tree.indexOf("/Kids")), [&](qsizetype, qsizetype, qint64 kid) {
        if (!file.holds(kid)) return;
        const QByteArray page = file.object(static_cast<int>(kid), 256);
        if (pdf::nameAfter(page.left(pdf::textEnd(page)), "/Type") == "Page") kids.insert(static_cast<int>(kid));
    });
    if (static_cast<int>(kids.size()) != pages) *why = QStringLiteral("%1 pages").arg(kids.size());
    return static_cast<int>(kids.size()) == pages;
}

// A TrueType font program's tables: tag, offset, length.
struct Table {
    QByteArray tag;
    qsizetype at, size;
};
quint32 bigEndian(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<quint8>(b.at(at + i));
    return v;
}
void putBigEndian(QByteArray& b, qsizetype at, int bytes, quint32 v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        if (at + i >= 0 && at + i < b.size()) b[at + i] = static_cast<char>(v & 0xFF);
}
std::vector<Table> tablesOf(const QByteArray& font) {
    std::vector<Table> out;
    const int count = static_cast<int>(bigEndian(font, 4, 2));
    for (int i = 0; i < count && 12 + 16 * i + 16 <= font.size(); ++i)
        out.push_back({font.mid(12 + 16 * i, 4), bigEndian(font, 12 + 16 * i + 8, 4), bigEndian(font, 12 + 16 * i + 12, 4)});
    return out;
}

// The font program damaged where its reader looks: the table directory, the fields that
// give the glyphs' count, the locations' form and the advances' count, the locations
// themselves, its bytes, its length.
QByteArray damagedFont(std::mt19937& rng, const QByteArray& font) {
    QByteArray b = font;
    const std::vector<Table> tables = tablesOf(font);
    auto table = [&](const char* tag) {
        for (const Table& t : tables)
            if (t.tag == tag) return t;
        return Table{tag, -1, 0};
    };
    const quint32 values[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                              static_cast<quint32>(font.size()), static_cast<quint32>(font.size() - 1)};
    auto value = [&] { return anyOf(rng, 3) == 0 ? static_cast<quint32>(rng()) : values[anyOf(rng, std::size(values))]; };
    const int damages = 1 + static_cast<int>(anyOf(rng, 3));
    for (int d = 0; d < damages; ++d) {
        switch (anyOf(rng, 9)) {
        case 0: putBigEndian(b, 4, 2, value()); break;  // the tables' count
        case 1: {  // a table's offset or length
            const auto record = 12 + 16 * static_cast<qsizetype>(anyOf(rng, tables.size()));
            const qsizetype field = anyOf(rng, 2) ? 8 : 12;
            if (!tables.empty()) putBigEndian(b, record + field, 4, value());
            break;
        }
        case 2: putBigEndian(b, table("head").at + 50, 2, value()); break;  // the locations' form
        case 3: putBigEndian(b, table("hhea").at + 34, 2, value()); break;  // the advances' count
        case 4: putBigEndian(b, table("maxp").at + 4, 2, value()); break;   // the glyphs' count
        case 5: {  // a glyph's location
            const Table loca = table("loca");
            const auto entry = static_cast<qsizetype>(anyOf(rng, loca.size / 2));
            if (loca.size >= 2) putBigEndian(b, loca.at + 2 * entry, 2, value());
            break;
        }
        case 6: b.truncate(static_cast<qsizetype>(anyOf(rng, b.size()))); break;
        default:
            for (int i = 1 + static_cast<int>(anyOf(rng, 8)); i > 0 && !b.isEmpty(); --i)
                b[static_cast<qsizetype>(anyOf(rng, b.size()))] = static_cast<char>(rng());
        }
    }
    return b;
}

// The font programs (FontFile2) of a PDF, by object, decoded.
std::vector<std::pair<int, QByteArray>> fontProgramsOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    pdf::File file;
    std::vector<std::pair<int, QByteArray>> out;
    if (!file.read(buffer, QString(), nullptr)) return out;
    for (const pdf::File::Span& s : file.spans) {
        const int program = pdf::referenceAfter(file.object(s.number, 2048), "/FontFile2");
        QByteArray data;
        if (program > 0 && file.stream(program, data)) out.emplace_back(program, data);
    }
    return out;
}

// Adds the glyphs' texts to the bytes as a file: true when added (or nothing to add),
// false when refused, with the reason naming the file. The file keeps its bytes either
// way; what is added is a whole update, of `objects` objects.
bool addedTo(const QByteArray& bytes, const std::vector<GlyphText>& glyphs, int* objects) {
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadWrite);
    QString why;
    const bool added = addGlyphTexts(file, QStringLiteral("保存.pdf"), glyphs, &why);
    const QByteArray after = file.data();
    if (!added) {
        [&] {
            QVERIFY2(why.startsWith(QStringLiteral("保存.pdf: ")) && why.size() > 9, qPrintable(why));
            QVERIFY(after == bytes);
        }();
        return false;
    }
    *objects = static_cast<int>(after.mid(bytes.size()).count(" 00000 n \n"));
    const bool updated = after.size() > bytes.size();
    [&] {
        QVERIFY(after.startsWith(bytes));
        QCOMPARE(updated, *objects > 0);
        if (updated) QVERIFY(wholeUpdate(after, bytes.size()));
    }();
    return true;
}

// A file on a disk that takes `room` bytes more, as a full disk does.
class FullFile : public QFile {
public:
    FullFile(const QString& name, qint64 room) : QFile(name), room_(room) {}

protected:
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 n = std::min(size, room_);
        room_ -= n;
        if (n > 0) return QFile::writeData(data, n);
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }

private:
    qint64 room_;
};

}  // namespace

class PdfReadersFuzzTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QByteArray onePage_, joined_;
    QStringList parts_;
    std::vector<GlyphText> firstGlyphs_, bothGlyphs_;

private Q_SLOTS:
    // The samples: a page as one writer leaves it, and two pages written by two writers
    // joined; each one a reader takes whole, whose text of glyphs is added.
    void initTestCase() {
        // Qt's writer writes the fonts in the order of a hash: the same order in every run.
        QHashSeed::setDeterministicGlobalSeed();
        ui::installFontSubstitutions();
        onePage_ = writtenPage(kFirstPage, firstGlyphs_);
        std::vector<GlyphText> second;
        const QByteArray secondPage = writtenPage(kSecondPage, second);
        bothGlyphs_ = firstGlyphs_;
        bothGlyphs_.insert(bothGlyphs_.end(), second.begin(), second.end());
        // Glyphs beyond the first plane, and the joiners' glyph.
        QVERIFY(firstGlyphs_.size() >= 5);
        QVERIFY(std::any_of(firstGlyphs_.begin(), firstGlyphs_.end(),
                            [](const GlyphText& g) { return g.text == QStringLiteral("\u200D") && g.glyph.outline.isEmpty(); }));
        for (const QByteArray& page : {onePage_, secondPage}) {
            parts_ << dir_.filePath(QStringLiteral("part%1.pdf").arg(parts_.size()));
            QFile f(parts_.back());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(page) == page.size());
        }
        QBuffer out(&joined_);
        out.open(QIODevice::WriteOnly);
        QString why;
        QVERIFY2(joinPdfParts(parts_, 2, out, &why), qPrintable(why));
        QVERIFY2(wholeJoin(joined_, 2, &why), qPrintable(why));
        for (const auto& [sample, glyphs] : {std::pair{onePage_, firstGlyphs_}, std::pair{joined_, bothGlyphs_}}) {
            int objects = 0;
            QVERIFY(addedTo(sample, glyphs, &objects));
            QVERIFY(objects > 0);
        }
    }
    void cleanupTestCase() { QHashSeed::resetRandomGlobalSeed(); }

    // A damaged file, as one writer left it or as its parts were joined, gets the text of
    // its glyphs in a whole update, or is refused, naming the file, and keeps its bytes.
    void glyphTextsOfDamagedPdfs() {
        std::mt19937 rng(kSeed);
        int refused = 0, updated = 0;
        for (int round = 0; round < kGlyphTextRounds; ++round) {
            const bool one = round % 2 == 0;
            const QByteArray bytes = damaged(rng, one ? onePage_ : joined_);
            int objects = 0;
            if (!addedTo(bytes, one ? firstGlyphs_ : bothGlyphs_, &objects)) ++refused;
            else if (objects > 0) ++updated;
            if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        }
        // The damages reach both ends: files refused, files whose fonts got their text.
        QVERIFY2(refused > kGlyphTextRounds / 10 && updated > kGlyphTextRounds / 10,
                 qPrintable(QStringLiteral("%1 refused, %2 updated").arg(refused).arg(updated)));
    }

    // A file whose disk fills while the texts are added is refused, naming the file
    // and the cause, and keeps the bytes it had.
    void fullDiskKeepsTheFile_data() {
        QTest::addColumn<int>("room");
        QTest::newRow("none") << 0;
        QTest::newRow("a few bytes") << 10;
        QTest::newRow("most of the update") << 1000;
    }
    void fullDiskKeepsTheFile() {
        QFETCH(int, room);
        const QString path = dir_.filePath(QStringLiteral("保存.pdf"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(onePage_) == onePage_.size());
        }
        FullFile file(path, room);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        QString why;
        QVERIFY(!addGlyphTexts(file, QStringLiteral("保存.pdf"), firstGlyphs_, &why));
        QCOMPARE(why, QStringLiteral("保存.pdf: No space left on device"));
        file.close();
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), onePage_);
    }

    // Damaged parts are joined into a whole file or refused, naming the part.
    void joinerOfDamagedParts() {
        std::mt19937 rng(kSeed + 1);
        QByteArray samples[2];
        for (int k = 0; k < 2; ++k) {
            QFile f(parts_[k]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            samples[k] = f.readAll();
        }
        int refused = 0, joined = 0;
        for (int round = 0; round < kJoinRounds; ++round) {
            QStringList paths;
            for (int k = 0; k < 2; ++k) {
                // One part damaged, or both.
                if (round % 3 == k) {
                    paths << parts_[k];
                    continue;
                }
                paths << dir_.filePath(QStringLiteral("damaged%1.pdf").arg(k));
                const QByteArray bytes = damaged(rng, samples[k]);
                QFile f(paths.back());
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
            }
            QByteArray out;
            QBuffer device(&out);
            device.open(QIODevice::WriteOnly);
            QString why;
            if (joinPdfParts(paths, 2, device, &why)) {
                ++joined;
                QVERIFY2(wholeJoin(out, 2, &why), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
            } else {
                ++refused;
                QVERIFY2(why.startsWith(paths[0] + QStringLiteral(": ")) || why.startsWith(paths[1] + QStringLiteral(": ")),
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
            }
        }
        // The damages reach both ends: parts refused, parts joined (fewer than refused:
        // most damages move what a table says, or a stream's data from its /Length).
        QVERIFY2(refused > kJoinRounds / 10 && joined > kJoinRounds / 20,
                 qPrintable(QStringLiteral("%1 refused, %2 joined").arg(refused).arg(joined)));
    }

    // A part whose table has one entry damaged (its object said to begin at offset 0,
    // at another object, inside a stream, in the table or past the file's end, a few
    // bytes off, or not in use; the free entry given an offset), or whose trailer names
    // another catalog, information or size, or none: refused, naming the part, or joined
    // into a file in which qpdf finds nothing wrong and pdftotext reads every page, each
    // with its text, without repairing it.
    void joinerOfDamagedTables() {
        if (!reporttest::haveQpdf()) QSKIP("qpdf is not installed");
        const QString wholePath = dir_.filePath(QStringLiteral("whole.pdf"));
        {
            QFile f(wholePath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(joined_) == joined_.size());
        }
        QCOMPARE(reporttest::qpdfFinds(wholePath), QString());
        const reporttest::PdfText expected = reporttest::pdfText(wholePath);
        QCOMPARE(expected.errors, QString());
        QVERIFY2(expected.pages.contains(QStringLiteral("山田商店")) && expected.pages.contains(QStringLiteral("大きな会社")),
                 qPrintable(expected.pages));
        QByteArray samples[2];
        std::unique_ptr<reporttest::PdfRoles> roles[2];
        for (int k = 0; k < 2; ++k) {
            QFile f(parts_[k]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            samples[k] = f.readAll();
            roles[k] = std::make_unique<reporttest::PdfRoles>(samples[k]);
            QVERIFY(roles[k]->complete());
        }
        std::mt19937 rng(kSeed + 3);
        int refused = 0, joined = 0;
        for (int round = 0; round < kTableRounds; ++round) {
            const int k = round % 2;
            const reporttest::PdfRoles& r = *roles[k];
            const auto size = static_cast<qsizetype>(r.file.offsets.size());
            QByteArray bytes;
            QString damage;
            switch (anyOf(rng, 8)) {
            case 0: {  // the trailer
                const char* const keys[] = {"/Root", "/Info", "/Size"};
                const QByteArray key = keys[anyOf(rng, 3)];
                const qsizetype number = static_cast<qsizetype>(anyOf(rng, size + 3));
                const QByteArray values[] = {QByteArray::number(number) + (key == "/Size" ? "" : " 0 R"), "null", "",
                                             QByteArray::number(size + (anyOf(rng, 2) ? 1 : -1))};
                const QByteArray value = values[anyOf(rng, 4)];
                bytes = reporttest::withTrailer(samples[k], key, value);
                damage = QStringLiteral("trailer %1 %2").arg(QString::fromLatin1(key), QString::fromLatin1(value));
                break;
            }
            case 1: {  // the free entry
                const auto offset = static_cast<qint64>(anyOf(rng, samples[k].size() * 2));
                bytes = reporttest::withEntry(samples[k], r, 0, offset, 'f');
                damage = QStringLiteral("free entry at %1").arg(offset);
                break;
            }
            default: {
                const int number = r.file.spans[anyOf(rng, r.file.spans.size())].number;
                const auto& [kind, name] = reporttest::kEntryDamages[anyOf(rng, reporttest::kEntryDamages.size())];
                bytes = reporttest::withDamagedEntry(samples[k], r, number, kind, static_cast<quint32>(rng()));
                damage = QStringLiteral("object %1: %2").arg(number).arg(QLatin1String(name));
            }
            }
            QStringList paths = parts_;
            paths[k] = dir_.filePath(QStringLiteral("table%1.pdf").arg(k));
            {
                QFile f(paths[k]);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
            }
            const QString joinedPath = dir_.filePath(QStringLiteral("joined.pdf"));
            QFile out(joinedPath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QString why;
            const bool ok = joinPdfParts(paths, 2, out, &why);
            out.close();
            const QString seen = QStringLiteral("round %1, part %2, %3").arg(round).arg(k + 1).arg(damage);
            if (ok) {
                ++joined;
                const QString found = reporttest::qpdfFinds(joinedPath);
                QVERIFY2(found.isEmpty(), qPrintable(seen + QStringLiteral(": ") + found));
                const reporttest::PdfText text = reporttest::pdfText(joinedPath);
                QVERIFY2(text.errors.isEmpty(), qPrintable(seen + QStringLiteral(": ") + text.errors));
                QVERIFY2(text.pages == expected.pages, qPrintable(seen + QStringLiteral(": ") + text.pages));
            } else {
                ++refused;
                QVERIFY2(why.startsWith(paths[k] + QStringLiteral(": ")), qPrintable(seen + QStringLiteral(": ") + why));
            }
        }
        // The damages reach both ends: parts refused, and the free entry's offset, which
        // no reader goes by, joined.
        QVERIFY2(refused > kTableRounds / 2 && joined > 0,
                 qPrintable(QStringLiteral("%1 refused, %2 joined").arg(refused).arg(joined)));
    }

    // A font program damaged table by table: the text of the glyphs is added where the
    // program still tells them apart, or the font keeps its map; the file (whole) is
    // never refused.
    void damagedFontPrograms() {
        std::mt19937 rng(kSeed + 2);
        const std::vector<std::pair<int, QByteArray>> programs = fontProgramsOf(onePage_);
        QVERIFY(programs.size() >= 3);
        // Written anew with a program unfiltered, the sample is read as before.
        int whole = 0;
        QVERIFY(addedTo(withStream(onePage_, programs[0].first, programs[0].second), firstGlyphs_, &whole));
        QVERIFY(whole > 0);
        int kept = 0;
        for (int round = 0; round < kFontRounds; ++round) {
            const auto& [number, program] = programs[anyOf(rng, programs.size())];
            const QByteArray bytes = withStream(onePage_, number, damagedFont(rng, program));
            QVERIFY(!bytes.isEmpty());
            int objects = 0;
            QVERIFY(addedTo(bytes, firstGlyphs_, &objects));
            if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
            // The damage reaches the reader: some fonts keep their maps.
            kept += objects < whole ? 1 : 0;
        }
        QVERIFY(kept > kFontRounds / 10);
    }
};
VARLO_TEST(PdfReadersFuzzTest)
#include "pdffuzz_test.moc"
