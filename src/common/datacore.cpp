/*
 * Carries out the database steps around opening a data file and changing its rows, together with
 * the messages they need. updateCheck and parentCheck come before a write, while numberNewRow has
 * to follow its insert on the same connection with no other insert between. Stamps are turned into
 * text by stampText both when they are handed out and when they are compared, so equal times give
 * equal text. updateCheck, currentStamp and runStatement let exceptions through; the functions
 * that catch them show a message and return false or 0. reportError and OneReportPerFault share
 * one static list of the texts already shown.
 */
#include "common/datacore.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include "common/programtitle.h"
#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"
#include "platform/db/transaction.h"

namespace common {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kStampColumn = QStringLiteral("更新日時");
const QString kCounterRowSql = QStringLiteral("Select * From 最新発番 Where 発番ID = 1");
}  // namespace

int message(const QString& prompt, int style) {
    return ui::msgBox(prompt, style, programTitle());
}

QString errorDescription(const std::exception& e) {
    // A db::Error brings its own text; what() of other exceptions is read in the local 8-bit
    // encoding.
    if (const auto* dbError = dynamic_cast<const db::Error*>(&e)) return dbError->description();
    return QString::fromLocal8Bit(e.what());
}

namespace {
// The descriptions reported within the outermost OneReportPerFault, if one lives.
std::optional<QStringList>& reportedOnce() {
    // No value means that no scope lives; an empty list means that one lives and has reported
    // nothing yet.
    static std::optional<QStringList> reported;
    return reported;
}
}  // namespace

void reportError(const std::exception& e) {
    const QString text = errorDescription(e);
    if (auto& reported = reportedOnce()) {
        if (reported->contains(text)) return;
        // Noted before the box is shown, so the same fault met while the box is still open stays
        // silent too. Faults are told apart by their text alone.
        reported->append(text);
    }
    message(text, 0);
}

// Only the outermost scope finds no list and starts one. An inner scope keeps outermost_ false, so
// its destructor leaves the list to the outer one.
OneReportPerFault::OneReportPerFault() : outermost_(!reportedOnce()) {
    if (outermost_) reportedOnce().emplace();
}

OneReportPerFault::~OneReportPerFault() {
    if (outermost_) reportedOnce().reset();
}

QString stampText(const db::Value& v) {
    if (v.type() == db::Value::Type::DateTime) {
        const QDateTime& t = std::get<QDateTime>(v.raw());
        // A time of 9:05:07.120 ends in "9:05:07.120", while one with 0 milliseconds falls through
        // to toString(). The C locale keeps the text the same whatever the user's regional
        // settings are.
        if (t.isValid() && t.time().msec() != 0)
            return QLocale::c().toString(t, QStringLiteral("yyyy/MM/dd H:mm:ss.zzz"));
    }
    return v.toString();
}

std::optional<QString> currentStamp(db::Connection& cn, const QString& sql) {
    db::Recordset rs;
    rs.open(sql, cn);
    if (rs.eof()) return std::nullopt;
    // A row whose stamp is Null gives an empty text, which the caller can tell from the nullopt of
    // a missing row.
    return stampText(rs.field(kStampColumn));
}

namespace {
// The side a data file belongs to by its folder (Varlo/ or Care/), if either.
std::optional<Side> sideOfFolder(const QString& path) {
    // The inner QFileInfo strips the file name and the outer one takes the last folder, so
    // "C:/data/Care/x" gives "Care". A folder of neither side gives nullopt, and openDataFile then
    // skips its table check.
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    for (const Side s : {Side::Customer, Side::Repair})
        if (folder == sideSpec(s).folder) return s;
    return std::nullopt;
}
QString sideName(Side s) { return s == Side::Customer ? QStringLiteral("顧客管理") : QStringLiteral("修理管理"); }
// A table only the files of that side have.
QString ownTable(Side s) { return s == Side::Customer ? QStringLiteral("ユーザー") : QStringLiteral("修理"); }
}  // namespace

bool openDataFile(db::Connection& cn, const QString& path, const QString& dataName, bool exclusive) {
    try {
        cn.open(path, core::databasePassword(),
                exclusive ? db::Connection::Mode::Exclusive : db::Connection::Mode::Shared, waitForTurn);
        // A file of the other side (or of neither) is refused here, once, before
        // the window's queries would each fail on it.
        if (const std::optional<Side> side = sideOfFolder(path); side && !cn.hasTable(ownTable(*side))) {
            const Side other = *side == Side::Customer ? Side::Repair : Side::Customer;
            // Asked before the close, as it needs the open connection; the answer only adds a hint
            // to the message.
            const bool otherSide = cn.hasTable(ownTable(other));
            cn.close();  // (the turn with it, before anyone is told)
            message(QStringLiteral("データ名 『 ") + dataName + QStringLiteral(" 』 のファイルは") +
                        sideName(*side) + QStringLiteral("のデータファイルではありません。") +
                        (otherSide ? QStringLiteral("（") + sideName(other) + QStringLiteral("のデータファイルです）")
                                   : QString()),
                    48);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // The exception may come after the open itself succeeded, for example from hasTable, so
        // the connection is closed here to keep the rule that false means closed.
        if (cn.isOpen()) cn.close();
        message(isBeingChanged(e) ? beingChangedText(dataName) : QStringLiteral("''") + dataName + errorDescription(e),
                0);
        return false;
    }
}

void waitForTurn(const std::function<void()>& wait) {
    // (Another user's open that only looks takes less than this.)
    constexpr int kAWhileMs = 1000;
    ui::runLongWork(ui::programTitle(),
                    QStringLiteral("他のユーザーがデータファイルを準備しています。しばらくお待ちください…"), wait,
                    kAWhileMs);
}

bool isBeingChanged(const std::exception& e) {
    const auto* dbError = dynamic_cast<const db::Error*>(&e);
    // The cast gives null for an exception that is not a db::Error, which makes the result false.
    return dbError && dbError->kind() == db::ErrorKind::BeingChanged;
}

QString beingChangedText(const QString& dataName) {
    return QStringLiteral("データ名 『 ") + dataName +
           QStringLiteral(" 』 は、他のユーザーが名前の変更か削除をしているところです。"
                          "しばらく待ってからやり直して下さい。");
}

int updateCheck(db::Connection& cn, const QString& sql, const QString& expectedStamp, QString* answer) {
    db::Recordset rs;
    rs.open(sql, cn);
    if (rs.eof()) {
        rs.close();
        message(QStringLiteral("データが削除されている為、更新できません。") + kCrLf +
                    QStringLiteral("リスト表示を更新して下さい。"),
                48);
        return kDeleted;
    }
    const QString stamp = stampText(rs.field(kStampColumn));
    // The stamp is already held as text, so the recordset can be closed before the question, which
    // may stand on the screen for a long time.
    rs.close();
    // Texts are compared, not times, so expectedStamp has to come from stampText: "9:05:07" and
    // "9:05:07.120" count as different.
    if (stamp == expectedStamp) return kGoOn;
    const int reply =
        message(QStringLiteral("すでにデータが更新されている可能性があります、このまま更新しますか？"), 52);
    if (answer) *answer = QString::number(reply);
    // Only 7 counts as a refusal; every other reply goes on to overwrite the row.
    if (reply == 7) {
        message(QStringLiteral("リスト表示を更新して下さい"), 64);
        return kDeclined;
    }
    return kGoOn;
}

// False covers both a missing row and a database error, but only the missing row sets `answer`.
bool parentCheck(db::Connection& cn, const QString& sql, QString* answer) {
    try {
        db::Recordset rs;
        rs.open(sql, cn);
        const bool found = !rs.eof();
        rs.close();
        if (found) return true;
        const int reply = message(QStringLiteral("追加しようしているデータ元がみつかりません。") + kCrLf +
                                      QStringLiteral("すでに削除された可能性があります。再表示後にデータを確認して下さい。"),
                                  16);
        if (answer) *answer = QString::number(reply);
        return false;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

qint64 numberNewRow(db::Connection& cn, const SideSpec& sideDef, int code, QString* lastSql) {
    // A null result is tested inside the try, so an unknown code is reported and gives 0 like the
    // other failures.
    const NumberedTable* table = numberedTable(sideDef, code);
    try {
        if (!table)
            throw db::Error(db::ErrorKind::Other,
                            QStringLiteral("発番するテーブルの番号が正しくありません。(") +
                                QString::number(code) + QLatin1Char(')'));
        // The row this connection inserted, not the table's highest ID: with the
        // file shared, another user's insert may have come in between.
        const qint64 n = cn.lastInsertId();
        const QString rowSql = table->rowQuery + QString::number(n);
        // Set before the row is checked, so the caller has the query even when the numbering then
        // fails.
        if (lastSql) *lastSql = rowSql;
        db::Transaction trans(cn);
        // One time serves both updates, so the row and the counter carry the same stamp.
        const db::Value now(db::nowStamp());
        db::Recordset row;
        row.open(rowSql, cn);
        // A row that already carries another number is not a fresh insert
        // (the connection's last insert went to another table): never renumber it.
        if (n <= 0 || row.eof() ||
            !(row.field(table->businessIdColumn).isNull() || row.field(table->businessIdColumn).toInt() == n))
            throw db::Error(db::ErrorKind::NoCurrentRow,
                            QStringLiteral("追加したデータがみつかりません。"));
        // After an insert that got ID 57, the business number here and the counter below both
        // become 57. A row already numbered 57 passes the test above as well, so repeating the
        // call for the same insert keeps its number.
        row.setField(table->businessIdColumn, db::Value(n));
        row.setField(kStampColumn, now);
        row.update();
        row.close();

        db::Recordset counter;
        counter.open(kCounterRowSql, cn);
        if (counter.eof())
            throw db::Error(db::ErrorKind::NoCurrentRow,
                            QStringLiteral("最新発番のデータがみつかりません。"));
        counter.setField(table->counterColumn, db::Value(n));
        counter.setField(kStampColumn, now);
        counter.update();
        counter.close();
        // The number is returned only once this has gone through; if it throws, the caller gets 0.
        trans.commit();
        return n;
    } catch (const std::exception& e) {
        // Leaving the try block has already destroyed the recordsets and the transaction, so none
        // of them is held while the box waits.
        reportError(e);
        return 0;
    }
}

void runStatement(db::Connection& cn, const QString& sql) { cn.execute(sql); }

qint32 countValue(db::Connection& cn, const QString& sql) {
    try {
        db::Recordset rs;
        rs.open(sql, cn);
        const qint64 n = rs.field(QStringLiteral("ma1")).toInt();
        rs.close();
        // The caller cannot tell a count of zero from a reported failure, since both give 0.
        return static_cast<qint32>(n);
    } catch (const std::exception& e) {
        reportError(e);
        return 0;
    }
}

}  // namespace common
