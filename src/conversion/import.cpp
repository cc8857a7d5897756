#include "conversion/import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "common/datacore.h"
#include "platform/core/characters.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/files.h"
#include "platform/db/fold.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/mdb/casepath.h"
#include "platform/mdb/reader.h"
#include "shell/catalogue.h"
#include "shell/module1.h"

namespace conversion {

namespace {

bool isCustomer(common::Side side) { return side == common::Side::Customer; }

// Where the previous version kept a data file, in its installation folder.
QString previousDataFileName(common::Side side, const QString& dataName) {
    return (isCustomer(side) ? QStringLiteral("varlt/") : QStringLiteral("care/")) + dataName + QStringLiteral(".mdb");
}

const QString kCrLf = QStringLiteral("\r\n");

// A table whose AutoNumber must continue above its highest business number, so
// that the numbers the editors give later (the row's own AutoNumber) never meet
// an imported one.
struct CatchUp {
    const char* table;
    const char* businessId;
};

// A column of 最新発番 and the business number whose highest value it records.
struct LastNumber {
    const char* column;
    const char* table;
    const char* businessId;
};

const std::vector<CatchUp>& catchUps(common::Side side) {
    static const std::vector<CatchUp> customer{{"ユーザー", "ユーザーID"}, {"件名", "件名ID"}, {"ログ", "ログID"}};
    static const std::vector<CatchUp> repair{{"修理", "修理ID"}, {"修理ログ", "修理ログID"}, {"修理先", "修理先ID"}};
    return isCustomer(side) ? customer : repair;
}

const std::vector<LastNumber>& lastNumbers(common::Side side) {
    static const std::vector<LastNumber> customer{
        {"ユーザー", "ユーザー", "ユーザーID"},
        {"件名", "件名", "件名ID"},
        {"ログ", "ログ", "ログID"},
        {"納品", "納品リスト", "納品ID"},
        {"リース", "リースリスト", "リースID"},
        {"ユーザー関連", "ユーザー関連ファイル", "ユーザー関連ID"},
        {"件名関連", "件名関連ファイル", "件名関連ID"},
        {"自由項目名", "自由項目名", "項目ID"},
        {"予定", "予定", "予定ID"},
        {"カスタム検索", "カスタム検索", "カスタム検索ID"},
    };
    static const std::vector<LastNumber> repair{
        {"修理", "修理", "修理ID"},
        {"ログ", "修理ログ", "修理ログID"},
        {"詳細", "修理詳細", "詳細ID"},
        {"修理関連", "修理関連ファイル", "修理関連ID"},
        {"自由項目名", "自由項目名", "項目ID"},
        {"予定", "予定", "予定ID"},
        {"カスタム検索", "カスタム検索", "カスタム検索ID"},
        {"担当者", "担当者", "担当ID"},
        {"修理先", "修理先", "修理先ID"},
    };
    return isCustomer(side) ? customer : repair;
}

QString bracketed(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// A failure while the new file is written, with the table and the old row it met.
struct WriteError {
    QString table;
    QString row;  // "件名ID 7" (empty: not a row)
    QString reason;
};

// A previous-version file that lacks a table or a column the conversion reads is not
// the file it was taken for: its reading fails with `notThis`, which names the file as
// the person knows it, in place of the name of a table or column the person never sees.
template <class Read>
auto readAs(const QString& notThis, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const db::Error& e) {
        if (e.kind() != db::ErrorKind::NoSuchTable && e.kind() != db::ErrorKind::NoSuchColumn) throw;
        throw db::Error(db::ErrorKind::NotDatabase, notThis);
    }
}

// The highest value of a column, 0 for an empty table.
qint64 highest(db::Connection& cn, const QString& table, const QString& column) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT Max(%1) as ma1 From %2").arg(bracketed(column), bracketed(table)), cn);
    const db::Value v = rs.field(QStringLiteral("ma1"));
    return v.isNull() ? 0 : v.toInt();
}

// Raises the table's AutoNumber so that the next row numbers above `above`. The
// sequence only ever grows; a table without a sequence row yet gets one.
void raiseSequence(db::Connection& cn, const QString& table, qint64 above) {
    cn.executeNative(QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2"), {table, above});
    cn.executeNative(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                                    "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)"),
                     {table, above});
}

// How one column of the new file takes the old text: its length for a Text(n)
// column (0: no limit), and whether it holds a date in this version's text form.
struct ColumnRule {
    int length = 0;
    bool date = false;
};

std::vector<ColumnRule> columnRules(db::Connection& cn, const NewTable& t) {
    static const QRegularExpression textType(QStringLiteral("^\\s*TEXT\\s*\\(\\s*(\\d+)\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> lengths;
    for (const auto& row : cn.queryNative(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {t.table})) {
        const auto m = textType.match(row[1].toString());
        lengths.insert(db::fold(row[0].toString()), m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    static const QStringList dates{QStringLiteral("登録日"), QStringLiteral("受付日"), QStringLiteral("記録日")};
    std::vector<ColumnRule> rules;
    for (const QString& c : t.columns) rules.push_back({lengths.value(db::fold(c)), dates.contains(c)});
    return rules;
}

// A date with a time of day ("2003/04/01 12:30:00", "2003-04-01 12:30") as the
// date alone in this version's text form ("2003/04/01"); "" when it is none.
QString dateOnly(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T]+\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// The row's values brought into the forms the new columns hold, each change noted.
QList<db::Value> fitted(const NewTable& t, const std::vector<ColumnRule>& rules, QList<db::Value> row,
                        const QString& id, std::vector<ImportNote>& notes) {
    const qsizetype noteAt = t.columns.indexOf(QStringLiteral("備考"));
    for (qsizetype i = 0; i < row.size() && size_t(i) < rules.size(); ++i) {
        if (row[i].type() != db::Value::Type::Text) continue;
        QString text = row[i].toString();
        const ColumnRule& rule = rules[size_t(i)];
        auto note = [&](const QString& done) { notes.push_back({t.table, id, t.columns[i], text, done, false}); };
        // Jet kept whatever UTF-16 it was given, half of a pair too, which no file of
        // this version holds: the half comes over as U+FFFD, which the person can see.
        if (core::loneHalfAt(text)) {
            note(QStringLiteral("文字の半分だけのデータを「\uFFFD」にしました"));
            text = core::withLoneHalvesReplaced(text);
            row[i] = text;
        }
        if (rule.date) {
            if (const QString d = dateOnly(text); !d.isEmpty()) {
                row[i] = d;
                note(QStringLiteral("日付だけにしました（%1）").arg(d));
                continue;
            }
        }
        if (rule.length <= 0 || core::characterCount(text) <= rule.length) continue;
        row[i] = core::firstCharacters(text, rule.length);
        if (noteAt >= 0 && noteAt != i) {
            // Kept whole in the row's own notes, under the column's name.
            QString kept = row[noteAt].toString();
            if (!kept.isEmpty()) kept += kCrLf;
            row[noteAt] = kept + t.columns[i] + QLatin1Char(':') + text;
            note(QStringLiteral("%1文字に切り、全文を「備考」に残しました").arg(rule.length));
        } else {
            note(QStringLiteral("%1文字に切りました").arg(rule.length));
        }
    }
    return row;
}

// A refusal of one row's values (as opposed to a failure of the file itself).
bool refusesTheRow(const db::Error& e) {
    switch (e.kind()) {
    case db::ErrorKind::TypeMismatch:
    case db::ErrorKind::Overflow:
    case db::ErrorKind::TooLong:
    case db::ErrorKind::HalfCharacter:
    case db::ErrorKind::Constraint: return true;
    default: return false;
    }
}

// What the import did to the old rows, for the closing message and the list.
struct Outcome {
    std::vector<ImportNote> notes;
    int written = 0;
};

void writeTable(db::Connection& cn, const NewTable& t, const ImportRequest& r, Outcome& outcome) {
    if (r.status) r.status(QStringLiteral("データを書き込み中（") + t.part + QStringLiteral("）"));
    const int total = int(t.rows.size());
    if (r.progress) r.progress(0, total);
    QStringList names, marks;
    for (const QString& c : t.columns) {
        names << bracketed(c);
        marks << QStringLiteral("?");
    }
    QString sql;
    if (t.overwritesRowOne) {
        QStringList sets;
        for (const QString& n : names) sets << n + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2, [更新日時] = ? WHERE [自社ID] = 1")
                  .arg(bracketed(t.table), sets.join(QStringLiteral(", ")));
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2, [更新日時]) VALUES (%3, ?)")
                  .arg(bracketed(t.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    std::vector<ColumnRule> rules;
    try {
        rules = columnRules(cn, t);
    } catch (const std::exception& e) {
        throw WriteError{t.table, QString(), common::errorDescription(e)};
    }
    const qsizetype idAt = t.columns.indexOf(t.idColumn);
    int done = 0;
    for (const QList<db::Value>& old : t.rows) {
        const QString id = idAt >= 0 ? old.value(idAt).toString() : QString();
        const size_t notedBefore = outcome.notes.size();
        const QList<db::Value> row = fitted(t, rules, old, id, outcome.notes);
        std::vector<db::Value> values(row.begin(), row.end());
        values.emplace_back(db::nowStamp());
        try {
            cn.execute(sql, values);  // one statement: a refused row leaves nothing of itself
            ++outcome.written;
        } catch (const db::Error& e) {
            if (!refusesTheRow(e))
                throw WriteError{t.table, idAt >= 0 ? t.idColumn + QLatin1Char(' ') + id : QString(), e.description()};
            outcome.notes.resize(notedBefore);
            outcome.notes.push_back({t.table, id, QString(), QString(),
                                     QStringLiteral("書き込めないため取り込みませんでした（%1）").arg(e.description()), true});
        } catch (const std::exception& e) {
            throw WriteError{t.table, idAt >= 0 ? t.idColumn + QLatin1Char(' ') + id : QString(), common::errorDescription(e)};
        }
        if (r.progress) r.progress(++done, total);
    }
}

// Writes every row, raises the sequences and sets 最新発番, all or nothing.
void fill(db::Connection& cn, common::Side side, const std::vector<NewTable>& tables, const ImportRequest& r,
          Outcome& outcome) {
    db::Transaction tx(cn);
    for (const NewTable& t : tables) writeTable(cn, t, r, outcome);
    QString table;
    try {
        for (const CatchUp& c : catchUps(side)) {
            table = QString::fromUtf8(c.table);
            raiseSequence(cn, table, highest(cn, table, QString::fromUtf8(c.businessId)));
        }
        table = QStringLiteral("最新発番");
        for (const LastNumber& n : lastNumbers(side)) {
            const qint64 v = highest(cn, QString::fromUtf8(n.table), QString::fromUtf8(n.businessId));
            const int changed = cn.execute(
                QStringLiteral("UPDATE [最新発番] SET %1 = ?, [更新日時] = ? WHERE [発番ID] = 1")
                    .arg(bracketed(QString::fromUtf8(n.column))),
                {db::Value(v), db::Value(db::nowStamp())});
            if (changed == 0)
                throw db::Error(db::ErrorKind::Other, QStringLiteral("新しいデータファイルに発番の行がありません。"));
        }
    } catch (const std::exception& e) {
        throw WriteError{table, QString(), common::errorDescription(e)};
    }
    tx.commit();
}

// One field of the list: a line of its own per row, so breaks and tabs are written as \n and \t.
QString listField(QString text) {
    text = core::withLoneHalvesReplaced(text);  // the list is UTF-8, which holds no half
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(kCrLf, QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

// Saves the list of changed and left-out rows beside the new data file (never over
// another file) and returns its path; "" when it could not be saved.
QString saveList(const ImportRequest& r, const std::vector<ImportNote>& notes) {
    const QString folder = Module1::dataFolder(r.side) + QLatin1Char('/');
    QString path = folder + r.newDataName + QStringLiteral("_コンバート一覧.txt");
    for (int k = 2; QFileInfo::exists(path) && k < 1000; ++k)
        path = folder + r.newDataName + QStringLiteral("_コンバート一覧(%1).txt").arg(k);
    QSaveFile f(path);
    if (QFileInfo::exists(path) || !f.open(QIODevice::WriteOnly)) return {};
    QString text = QStringLiteral("テーブル\t旧ID\t列\t旧の値\t処置") + kCrLf;
    for (const ImportNote& n : notes)
        text += QStringList{listField(n.table), listField(n.oldId), listField(n.column), listField(n.oldValue),
                            listField(n.done)}.join(QLatin1Char('\t')) + kCrLf;
    f.write(text.toUtf8());
    return f.commit() ? path : QString();
}

// The closing message: the counts, and the list when anything was changed or left out.
void closeWith(ImportResult& result, const Outcome& outcome, const ImportRequest& r) {
    result.written = outcome.written;
    QSet<QString> changedRows;
    for (const ImportNote& n : outcome.notes) {
        if (n.leftOut) ++result.leftOut;
        else changedRows.insert(n.table + QLatin1Char('\x01') + n.oldId);
    }
    result.changed = int(changedRows.size());
    result.message = QStringLiteral("コンバートが完了しました。");
    if (outcome.notes.empty()) return;
    result.message += kCrLf + QStringLiteral("取り込んだ行：%1件（うち値を直した行：%2件）").arg(result.written).arg(result.changed) +
                      kCrLf + QStringLiteral("取り込まなかった行：%1件").arg(result.leftOut) + kCrLf;
    result.listPath = saveList(r, outcome.notes);
    result.message += result.listPath.isEmpty()
                          ? QStringLiteral("直した行と取り込まなかった行の一覧を保存できませんでした。")
                          : QStringLiteral("直した行と取り込まなかった行の一覧：") + kCrLf +
                                QDir::toNativeSeparators(result.listPath);
}

// The previous version's file `relative` (in any letter case) was not found in
// `installFolder`: a folder on the way that this account may not enter or list hides
// it, and is named, not taken for a missing file.
void refuseClosedWay(const QString& installFolder, const QString& relative) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString folder = installFolder;
    for (qsizetype i = 0; !folder.isEmpty(); ++i) {
        db::refuseClosedFolder(folder);
        if (i + 1 >= parts.size()) return;
        folder = mdb::resolveCaseInsensitive(folder, parts[i]);
    }
}

QString failedText(const QString& detail) {
    return QStringLiteral("コンバートできませんでした。新しいデータは作成していません。\r\n") + detail;
}

}  // namespace

// ---------------------------------------------------------------- previous installation

std::vector<PreviousDataFile> previousDataFiles(common::Side side, const QString& installFolder) {
    const QString path = mdb::resolveCaseInsensitive(installFolder, QStringLiteral("main.mdb"));
    if (path.isEmpty()) refuseClosedWay(installFolder, QStringLiteral("main.mdb"));
    if (path.isEmpty())
        throw db::Error(db::ErrorKind::FileMissing,
                        QStringLiteral("指定されたフォルダに前のバージョンのデータ一覧（main.mdb）がありません。"));
    const QString which = QStringLiteral("ヴァルロ２がインストールされているフォルダの main.mdb を選択して下さい。（%1）")
                              .arg(QDir::toNativeSeparators(path));
    const QString notThis = QStringLiteral("選択された main.mdb は前のバージョンのデータ一覧ではありません。") + which;
    // This version's files are SQLite databases, never handed to the reader of Jet files:
    // the likeliest wrong pick, this version's own data list, is named as such (and read,
    // like any of them, only through this process's one descriptor of it, under which
    // the program's own connection may hold its locks).
    if (const std::optional<QStringList> tables = db::sqliteTableNames(path)) {
        if (Module1::hasCatalogueTables(*tables))
            throw db::Error(db::ErrorKind::NotDatabase,
                            QStringLiteral("選択された main.mdb はこのバージョン（ヴァルロ３）のデータ一覧です。") + which);
        throw db::Error(db::ErrorKind::NotDatabase, notThis);
    }
    // Nothing the previous version made either: not a damaged data list, none at all.
    if (!mdb::isJetFile(path)) throw db::Error(db::ErrorKind::NotDatabase, notThis);
    const auto reader = mdb::openPreviousVersionFile(path);
    const bool customer = isCustomer(side);
    return readAs(notThis, [&] {
        std::vector<PreviousDataFile> out;
        for (const mdb::Row& r : reader->rows(customer ? u"使用者" : u"修理")) {
            PreviousDataFile f;
            f.no = r.text(customer ? u"使用者No" : u"修理No");
            f.name = r.text(customer ? u"使用者名" : u"修理名");
            // The previous version checked only the first ten characters.
            f.lockPassword = core::firstCharacters(r.text(u"ﾊﾟｽﾜｰﾄﾞ"), 10);
            out.push_back(f);
        }
        return out;
    });
}

QString previousDataFilePath(common::Side side, const QString& installFolder, const QString& dataName) {
    if (dataName.isEmpty()) return {};
    return mdb::resolveCaseInsensitive(installFolder, previousDataFileName(side, dataName));
}

// ---------------------------------------------------------------- the new data name

NameProblem checkNewDataName(common::Side side, const QString& name) {
    if (name.isEmpty()) return NameProblem::Empty;
    if (!Module1::isPlainDataName(name)) return NameProblem::Characters;
    db::Recordset rs;
    rs.open(QStringLiteral("select [ﾃﾞｰﾀ] from main where 種類 = ?"), Module1::CatalogueConnection(),
            {Module1::dataKindText(side)});
    for (; !rs.eof(); rs.moveNext())
        if (rs.field(QStringLiteral("ﾃﾞｰﾀ")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return NameProblem::Clash;
    // A file of that name (or a journal left of one), in any letter case, is
    // never replaced: another system may have made it, or its row was removed.
    const QString file = name + QStringLiteral(".mdb");
    const QStringList entries = QDir(Module1::dataFolder(side)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(file, Qt::CaseInsensitive) == 0 || e.startsWith(file + QLatin1Char('-'), Qt::CaseInsensitive))
            return NameProblem::Clash;
    return NameProblem::None;
}

QString nameProblemText(NameProblem problem) {
    switch (problem) {
    case NameProblem::None: return {};
    case NameProblem::Empty: return QStringLiteral("データ名は空白禁止です。");
    case NameProblem::Characters: return Module1::dataNameCharactersText();
    case NameProblem::Clash: return QStringLiteral("同じデータ名が存在します。");
    }
    return {};
}

// ---------------------------------------------------------------- the import

ImportResult importPreviousVersion(const ImportRequest& r) {
    ImportResult result;
    auto say = [&r](const QString& s) {
        if (r.status) r.status(s);
    };

    // The name first: nothing is made under a name that is taken or unusable (a
    // file an import killed before its catalogue row is not taken).
    try {
        Module1::settleLeftovers(r.side);
        if (const NameProblem p = checkNewDataName(r.side, r.newDataName); p != NameProblem::None) {
            result.message = nameProblemText(p);
            return result;
        }
    } catch (const std::exception& e) {
        result.message = failedText(common::errorDescription(e));
        return result;
    }

    // The old file is read and mapped whole before anything is made, so a missing,
    // damaged or foreign file leaves nothing behind.
    std::vector<NewTable> tables;
    Outcome outcome;
    try {
        say(QStringLiteral("データを読み込み中"));
        const QString oldPath = previousDataFilePath(r.side, r.installFolder, r.oldDataName);
        if (oldPath.isEmpty() && !r.oldDataName.isEmpty())
            refuseClosedWay(r.installFolder, previousDataFileName(r.side, r.oldDataName));
        if (oldPath.isEmpty())
            throw db::Error(db::ErrorKind::FileMissing,
                            QStringLiteral("前のバージョンのデータファイルが見つかりません。（%1.mdb）").arg(r.oldDataName));
        const auto old = mdb::openPreviousVersionFile(oldPath);
        const QString notThis = QStringLiteral("「%1」は前のバージョンの%2のデータファイルではありません。")
                                    .arg(QFileInfo(oldPath).fileName(),
                                         isCustomer(r.side) ? QStringLiteral("顧客管理") : QStringLiteral("修理管理"));
        tables = readAs(notThis, [&] {
            return isCustomer(r.side) ? customerImportRows(*old, &outcome.notes) : repairImportRows(*old, &outcome.notes);
        });
    } catch (const std::exception& e) {
        say(QString());
        result.message = failedText(common::errorDescription(e));
        return result;
    }

    say(QStringLiteral("データを作成中"));
    const QString path = Module1::dataFilePath(r.side, r.newDataName);
    // The new file is built under a hidden name and takes its own only when it
    // holds the whole import: an import killed midway leaves no file that looks
    // like data, and what it left is removed at the next open of the folder.
    std::optional<db::NewFileBuild> build;
    try {
        QDir().mkpath(Module1::dataFolder(r.side));
        db::removeStaleBuilds(Module1::dataFolder(r.side));
        build.emplace(Module1::templatePath(r.side), path);  // never over an existing file
    } catch (const std::exception& e) {
        say(QString());
        result.message = failedText(common::errorDescription(e));
        return result;
    }

    QString detail;
    std::optional<db::Transaction> registering;
    try {
        {
            db::Connection cn;
            cn.open(build->path(), core::databasePassword(), db::Connection::Mode::Exclusive);
            fill(cn, r.side, tables, r, outcome);
        }
        // The catalogue's write lock from the file taking its name to the commit of
        // its entry, as an administrator's add holds it: nobody adds the name in
        // between, and nobody takes the file for one without an entry.
        registering.emplace(Module1::CatalogueConnection());
        if (const NameProblem p = checkNewDataName(r.side, r.newDataName); p != NameProblem::None)
            throw db::Error(db::ErrorKind::FileExists, nameProblemText(p));
        // Marked until its entry is committed: an import killed in between leaves a
        // file the next list of data names recognises and removes.
        build->markUntilConfirmed();
        build->publish();
    } catch (const WriteError& e) {
        detail = QStringLiteral("「%1」").arg(e.table);
        if (!e.row.isEmpty()) detail += QStringLiteral("（%1）").arg(e.row);
        detail += QStringLiteral("の書き込みに失敗しました。\r\n") + e.reason;
    } catch (const std::exception& e) {
        detail = common::errorDescription(e);
    }
    if (detail.isEmpty()) {
        try {
            // Registered only once the file holds the whole import under its name.
            say(QStringLiteral("データを登録中"));
            Module1::addDataRow(r.side, r.newDataName, r.oldLockPassword);
            registering->commit();
            build->confirm();
            build.reset();
            result.ok = true;
            result.path = path;
            closeWith(result, outcome, r);
            say(QString());
            return result;
        } catch (const std::exception& e) {
            detail = common::errorDescription(e);
            build->withdraw();  // still held: nobody took it for theirs meanwhile
        }
    }
    registering.reset();
    build.reset();  // an unpublished build is removed here
    say(QString());
    result.message = failedText(detail);
    return result;
}

}  // namespace conversion
