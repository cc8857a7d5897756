/*
 * Exercises the program's message boxes, file dialogs, shell calls, popup menus, clipboard,
 * translations and fonts with no person at the screen. In the dialog cases a test queues answers
 * through ui::testing, calls the ui function as the program would, then reads back what
 * ui::testing recorded. Queues and records are shared state, which init() clears between runs. The
 * help viewer case works through environment variables and temporary folders instead, and the font
 * cases ask Qt which installed font really drew a character.
 */
#include <QAction>
#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <unistd.h>

#include <utility>

#include "platform/ui/fonts.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"

// Qt Test runs the private slots as tests. A slot with a namesake ending in _data runs once per
// row, and QFETCH finds a column by its name and type, so both must match addColumn.
class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before a test function and again before a further data row, so the answer the first
    // message box row leaves queued cannot reach the second.
    void init() { ui::testing::reset(); }

    void messageBoxAnswersAndRecords_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("scripted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");  // scripted answers still queued afterwards
        // A box with one button leaves the queue alone: the 7 stays, so one answer is left.
        QTest::newRow("OK only ignores the queue") << 0 << QList<int>{7} << 1 << 1;
        QTest::newRow("critical OK") << 16 << QList<int>{} << 1 << 0;
        QTest::newRow("yes/no unscripted: yes") << 36 << QList<int>{} << 6 << 0;
        // The box takes 7 from the front and leaves 6 for a later box, hence one left.
        QTest::newRow("yes/no exclamation: no") << 52 << QList<int>{7, 6} << 7 << 1;
        QTest::newRow("ok/cancel critical: cancel") << 17 << QList<int>{2} << 2 << 0;
        // The 6 is not among this box's buttons, so the result is the default 1. The misfit is
        // still used up, which is why nothing is left.
        QTest::newRow("answer not on the box: default") << 1 << QList<int>{6} << 1 << 0;
    }
    void messageBoxAnswersAndRecords() {
        QFETCH(int, style);
        QFETCH(QList<int>, scripted);
        QFETCH(int, answer);
        QFETCH(int, left);
        ui::testing::setNextAnswers(scripted);
        QCOMPARE(ui::msgBox(QStringLiteral("削除しますか？"), style, QStringLiteral("ヴァルロ３")), answer);
        QCOMPARE(ui::testing::pendingAnswers(), left);
        // QCOMPARE leaves the function when it fails, so front() below is not reached with an
        // empty record.
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        const auto& m = ui::testing::messages().front();
        QCOMPARE(m.prompt, QStringLiteral("削除しますか？"));
        QCOMPARE(m.style, style);
        QCOMPARE(m.title, QStringLiteral("ヴァルロ３"));
        QCOMPARE(m.answer, answer);
    }

    void inputBoxTellsCancelFromEmpty() {
        // One queue serves inputBox and passwordBox in call order: nullopt is a cancel, an empty
        // QString is OK on an emptied box, and the third entry goes to the password box.
        ui::testing::setNextInputs({std::nullopt, QString(), QStringLiteral("pass")});
        // A default text is passed here on purpose: a cancel must give nullopt and not fall back
        // on the default.
        QCOMPARE(ui::inputBox(QStringLiteral("データ名"), QStringLiteral("ヴァルロ３"), QStringLiteral("初期")),
                 std::optional<QString>());
        const auto empty = ui::inputBox(QStringLiteral("データ名"));
        // Tested before the dereference below, and it is the point of the case: an empty entry
        // still counts as an answer.
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
        QCOMPARE(ui::passwordBox(QStringLiteral("パスワード"), QStringLiteral("ヴァルロ３")),
                 std::optional<QString>(QStringLiteral("pass")));
        // Unscripted: OK with the default text.
        QCOMPARE(ui::inputBox(QStringLiteral("名前"), {}, QStringLiteral("既定")),
                 std::optional<QString>(QStringLiteral("既定")));

        const auto& in = ui::testing::inputs();
        // Three scripted calls and one unscripted call share one record in call order, so index 2
        // is the password box.
        QCOMPARE(in.size(), size_t(4));
        QCOMPARE(in[0].prompt, QStringLiteral("データ名"));
        QCOMPARE(in[0].defaultText, QStringLiteral("初期"));
        QVERIFY(!in[0].masked);
        QVERIFY(in[2].masked);
        QCOMPARE(in[2].title, QStringLiteral("ヴァルロ３"));
    }

    void fileDialogsTakeScriptedNames() {
        // A call takes one whole list from the queue, whichever kind of dialog it opens. The empty
        // second list stands for a cancel, and the third gives two names to the multiple choice.
        ui::testing::setNextFiles({{QStringLiteral("/data/a.mdb")},
                                   {},
                                   {QStringLiteral("/x/1.txt"), QStringLiteral("/x/2.txt")},
                                   {QStringLiteral("/old")}});
        QCOMPARE(ui::openFileName(QStringLiteral("開く"), {}, QStringLiteral("データ (*.mdb)")),
                 std::optional<QString>(QStringLiteral("/data/a.mdb")));
        QCOMPARE(ui::saveFileName(QStringLiteral("保存")), std::optional<QString>());
        QCOMPARE(ui::openFileNames(QStringLiteral("追加")).size(), 2);
        QCOMPARE(ui::chooseFolder(QStringLiteral("フォルダ")), std::optional<QString>(QStringLiteral("/old")));
        QCOMPARE(ui::openFileName(QStringLiteral("開く")), std::optional<QString>());  // queue empty: cancel
        const auto& r = ui::testing::fileRequests();
        // Cancelled dialogs are recorded as well: four scripted calls and the one that found the
        // queue empty make five.
        QCOMPARE(r.size(), size_t(5));
        QCOMPARE(r[0].kind, ui::testing::FileDialogKind::Open);
        QCOMPARE(r[0].filter, QStringLiteral("データ (*.mdb)"));
        QCOMPARE(r[1].kind, ui::testing::FileDialogKind::Save);
        QCOMPARE(r[3].kind, ui::testing::FileDialogKind::Folder);
    }

    void shellAndHelpAreRecordedNotStarted() {
        QVERIFY(ui::shellOpen(QStringLiteral("MAILTO:a@example.jp")));
        QVERIFY(ui::shellOpen(QStringLiteral("/tmp/見積.pdf")));
        QVERIFY(ui::showHelp(QStringLiteral("/prog/ヴァルロ３ヘルプ.chm")));
        // Help files have a record of their own, so the showHelp call must not appear here. The
        // parentheses around the list keep the comma inside its braces from splitting the macro's
        // arguments.
        QCOMPARE(ui::testing::shellTargets(),
                 (QStringList{QStringLiteral("MAILTO:a@example.jp"), QStringLiteral("/tmp/見積.pdf")}));
        QCOMPARE(ui::testing::helpFiles(), QStringList{QStringLiteral("/prog/ヴァルロ３ヘルプ.chm")});
    }

    // The help viewer starts with a configuration folder it can write into: the
    // user's own, made when a new home has none yet, or else one of its own in the
    // temporary folder (here the test's, which goes with the test).
    void helpViewerGetsAWritableConfigurationFolder_data() {
        QTest::addColumn<bool>("homeUsable");
        QTest::newRow("new home without the folder") << true;
        QTest::newRow("folder that cannot be made") << false;
    }
    void helpViewerGetsAWritableConfigurationFolder() {
        QFETCH(bool, homeUsable);
        QTemporaryDir home, temp;
        // Read before anything is changed. A null value means the variable was not set, which
        // differs from set but empty, and the guard below tells the two apart.
        const QByteArray before = qgetenv("XDG_CONFIG_HOME"), tempBefore = qgetenv("TMPDIR");
        // Restores the variables on a failed check too, since that returns early. Being declared
        // after the folders and the saved values, the guard runs before they are destroyed, so its
        // references still hold.
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", before}, std::pair{"TMPDIR", tempBefore}}) {
                if (value.isNull()) qunsetenv(name);
                else qputenv(name, value);
            }
        });
        QFile blocker(home.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Under a plain file no folder can be made, whoever the user is.
        const QString wanted = homeUsable ? home.filePath(QStringLiteral(".config"))
                                          : home.filePath(QStringLiteral("file/.config"));
        // Both variables must be set before helpViewerEnvironment() is called, as its result is to
        // follow from them.
        qputenv("XDG_CONFIG_HOME", wanted.toLocal8Bit());
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QProcessEnvironment env = ui::helpViewerEnvironment();
        const QString given = env.value(QStringLiteral("XDG_CONFIG_HOME"));
        // The fallback folder's name ends in the user's number, for example varlo3-help-1000 for
        // user 1000.
        const QString own = temp.filePath(QStringLiteral("varlo3-help-%1").arg(::getuid()));
        QCOMPARE(given, homeUsable ? wanted : own);
        const QFileInfo folder(given);
        // In the first row .config did not exist in the fresh home, so this also proves that the
        // call made the folder.
        QVERIFY2(folder.isDir() && folder.isWritable(), qPrintable(given));
        // A usable home must leave nothing behind in the temporary folder; otherwise the fallback
        // is the sole entry. Hidden is asked for so that a dotted name would show up too.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 homeUsable ? QStringList() : QStringList{folder.fileName()});
        QCOMPARE(env.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));
    }

    void popupMenuRecordsCaptionsAndTakesTheChoice() {
        QMenu menu;
        menu.setObjectName(QStringLiteral("ListView1Menu"));
        int added = 0, shown = 0;
        connect(menu.addAction(QStringLiteral("顧客追加")), &QAction::triggered, [&] { ++added; });
        menu.addSeparator();
        QAction* info = menu.addAction(QStringLiteral("【 山田 】情報表示"));
        connect(info, &QAction::triggered, [&] { ++shown; });
        info->setEnabled(false);

        // Two choices for three popups. The first popup uses up the disabled caption and triggers
        // nothing, the second takes the other caption and raises added to 1, and the third finds
        // the queue empty.
        ui::testing::setNextMenuChoices({QStringLiteral("【 山田 】情報表示"), QStringLiteral("顧客追加")});
        ui::popupMenu(menu);  // the disabled item cannot be chosen
        ui::popupMenu(menu);
        ui::popupMenu(menu);  // no choice left: closed
        QCOMPARE(shown, 0);
        QCOMPARE(added, 1);
        const auto& p = ui::testing::popups();
        QCOMPARE(p.size(), size_t(3));
        QCOMPARE(p[0].menuName, QStringLiteral("ListView1Menu"));
        // The separator counts as an item, which puts the disabled entry at index 2.
        QCOMPARE(p[0].items.size(), size_t(3));
        QVERIFY(p[0].items[1].separator);
        QCOMPARE(p[0].items[2].text, QStringLiteral("【 山田 】情報表示"));
        QVERIFY(!p[0].items[2].enabled);
        QCOMPARE(p[0].chosen, QString());
        QCOMPARE(p[1].chosen, QStringLiteral("顧客追加"));
    }

    void clipboardRoundTrip() {
        // The tab and line break must survive, as they divide the text into columns and rows.
        ui::setClipboardText(QStringLiteral("表示名\t自宅TEL\n山田\t03-1234"));
        QCOMPARE(ui::clipboardText(), QStringLiteral("表示名\t自宅TEL\n山田\t03-1234"));
    }

    void standardButtonsReadInJapanese() {
        // Installed before the box is built, so that its buttons take their texts from the
        // Japanese translation.
        QVERIFY(ui::installJapaneseTranslations(*qApp));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Tests for the word inside the text, because a translated button may also carry an access
        // key mark.
        QVERIFY(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")));
        QVERIFY(box.button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
        QVERIFY(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("キャンセル")));
    }

    void designFontsMapToInstalledJapaneseFonts_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("installed");
        QTest::newRow("gothic") << "ＭＳ ゴシック" << "IPAGothic";
        QTest::newRow("p gothic") << "ＭＳ Ｐゴシック" << "IPAPGothic";
        QTest::newRow("mincho") << "ＭＳ 明朝" << "IPAMincho";
        QTest::newRow("pop") << "HG創英角ﾎﾟｯﾌﾟ体" << "IPAPGothic";
    }
    void designFontsMapToInstalledJapaneseFonts() {
        QFETCH(QString, design);
        QFETCH(QString, installed);
        ui::installFontSubstitutions();
        // Compared without regard to case, as the substitution table may not keep the spelling of
        // the family name.
        QCOMPARE(QFont::substitute(design).toLower(), installed.toLower());
        // QFontInfo reports the font actually matched, so this fails when the substitution is
        // right but the font is not installed.
        QCOMPARE(QFontInfo(QFont(design, 12)).family(), installed);
    }

    // Every character a person can store is drawn, in the style of the text around it:
    // what the IPA font lacks, 𠮷 beyond the first plane, by a Gothic font among Gothic
    // text and a Mincho font among Mincho text, the emoji by an outline font (which a
    // PDF holds too); never by the missing glyph (a box). Japanese the IPA font has
    // stays in it. Also in the desktop's own font, which most controls show.
    void everyCharacterDrawnInTheStyleAroundIt_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("mincho");
        QTest::addColumn<QString>("japanese");  // the font of the Japanese the IPA font has
        QTest::newRow("gothic") << "ＭＳ ゴシック" << false << "IPAGothic";
        QTest::newRow("p gothic") << "ＭＳ Ｐゴシック" << false << "IPAPGothic";
        QTest::newRow("mincho") << "ＭＳ 明朝" << true << "IPAMincho";
        QTest::newRow("p mincho") << "ＭＳ Ｐ明朝" << true << "IPAPMincho";
        QTest::newRow("pop") << "HG創英角ﾎﾟｯﾌﾟ体" << false << "IPAPGothic";
        // An empty design name makes the test take QApplication::font() instead of building a font
        // by name.
        QTest::newRow("the desktop's font") << QString() << false << "IPAGothic";
    }
    void everyCharacterDrawnInTheStyleAroundIt() {
        QFETCH(QString, design);
        QFETCH(bool, mincho);
        QFETCH(QString, japanese);
        // The desktop's font draws Latin letters with the font fontconfig gives it.
        for (const QString& family : QApplication::font().families()) QFont::removeSubstitutions(family);
        // Worked out after the old substitutions are removed and before the new ones are
        // installed, so it holds the family the desktop font resolves to by itself.
        const QString latin = design.isEmpty() ? QFontInfo(QApplication::font()).family() : japanese;
        ui::installFontSubstitutions();
        // Weight takes part in font matching, so a right choice in regular type proves nothing
        // about bold.
        for (const bool bold : {false, true}) {
            QFont font = design.isEmpty() ? QApplication::font() : QFont(design, 12);
            font.setBold(bold);
            // Mixes Japanese in and beyond the first plane, Latin letters, emoji linked by
            // joiners, a flag made of two letters, and an accent combined with its e.
            const QString text = QString::fromUtf8("吉野家𠮷田𩸽 Mo 👨\u200D👩\u200D👧🇯🇵✌e\u0301");
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            // Each character of the text, and the font that draws it.
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // A glyph number means something only within its own font, so the character is looked
            // up in the font of a run and then sought among that run's glyphs. No match gives an
            // invalid QRawFont, which callers detect with isValid() or by its family name.
            auto fontOf = [&](const QString& character) -> QRawFont {
                for (const QGlyphRun& run : runs) {
                    const QList<quint32> glyph = run.rawFont().glyphIndexesForString(character);
                    // Index 0 is the missing glyph. A character beyond the first plane takes two
                    // QChars but still yields one index, so the size test holds for it.
                    if (glyph.size() == 1 && glyph[0] != 0 && run.glyphIndexes().contains(glyph[0])) return run.rawFont();
                }
                return QRawFont();
            };
            for (const QGlyphRun& run : runs)
                QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(run.rawFont().familyName()));  // no box
            for (const char* c : {"吉", "野", "家", "田"})
                QCOMPARE(fontOf(QString::fromUtf8(c)).familyName().toLower(), japanese.toLower());
            QCOMPARE(fontOf(QStringLiteral("M")).familyName().toLower(), latin.toLower());
            const QRawFont yoshi = fontOf(QString::fromUtf8("𠮷"));
            QVERIFY2(yoshi.isValid(), "𠮷 not drawn");
            // Gothic fonts are sans-serif fonts; Mincho fonts serif ones.
            const QString family = yoshi.familyName();
            QVERIFY2(family.contains(mincho ? QStringLiteral("Serif") : QStringLiteral("Sans")), qPrintable(family));
            QVERIFY2(fontOf(QString::fromUtf8("𩸽")).isValid(), "𩸽 not drawn");
            // The lookup does no shaping, so the parts of the family and the flag must be drawn as
            // separate glyphs; one joined picture would have another index and count as not drawn.
            for (const char* emoji : {"👨", "👩", "👧", "🇯", "🇵", "✌"}) {
                const QRawFont f = fontOf(QString::fromUtf8(emoji));
                QVERIFY2(f.isValid(), emoji);
                // Outlines: no colour or bitmap pictures.
                for (const char* table : {"CBDT", "sbix", "COLR", "SVG "})
                    QVERIFY2(f.fontTable(table).isEmpty(), qPrintable(f.familyName() + QLatin1Char(' ') + table));
                // Outlines sit in either of these two tables, so one with content is enough. Table
                // tags are four characters long, hence the space after CFF.
                QVERIFY2(f.fontTable("glyf").size() + f.fontTable("CFF ").size() > 0, qPrintable(f.familyName()));
            }
        }
    }
};

// The class has Q_OBJECT in a source file, so its moc output is included below, after the full
// declaration it needs.
VARLO_TEST(DialogsTest)
#include "dialogs_test.moc"
