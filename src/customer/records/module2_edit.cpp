/*
 * Moves customer, subject and log records between the editor dialogs and the customer database,
 * and passes schedule entries on to their dialog. A load copies the selected list row into the
 * dialog's controls; an add or update gets its connection from kcnReported and gives
 * common::writeNewRow or common::writeRow a callback that copies the controls into the row. Keys
 * arrive already split: update ID in part 0, origin in part 1, customer ID in part 2 and, for a
 * subject, its own ID in part 3. Module1::SqlText and Module1::KeyParts are shared state that the
 * caller sets beforehand.
 */
#include "customer/records/module2_edit.h"

#include <QLabel>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "common/datacore.h"
#include "common/listengine.h"
#include "common/logpreview.h"
#include "common/recordeditor.h"
#include "customer/records/editorparts.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"
#include "customer/window/module2_core.h"
#include "platform/db/error.h"
#include "shell/module1.h"

namespace Module2 {

namespace {

const QString kStamp = QStringLiteral("更新日時");
// Customer and subject saves set this together with kStamp. InjiFlagUpdate sets kStamp alone, so
// changing a print flag does not mark the record as recently changed.
const QString kRecent = QStringLiteral("最近更新日時");

// Throws when no customer file is open, so use it inside a try block or go through kcnReported.
db::Connection& kcn() { return editorConnection(); }

// The side's connection for a procedure that reports its own failures: null
// (after the message) when no customer file is open.
db::Connection* kcnReported() {
    try {
        return &kcn();
    } catch (const std::exception& e) {
        common::reportError(e);
        return nullptr;
    }
}

// Null when the hook is unset as well as when it returns no list, so callers need a single test.
common::PagedList* list(const std::function<common::PagedList*()>& which) { return which ? which() : nullptr; }

QString selectedKey(const std::function<common::PagedList*()>& which) { return selectedListKey(which); }

db::Recordset& selectedRow(const std::function<common::PagedList*()>& which) { return selectedListRow(which); }

QString text(const db::Recordset& rs, const QString& column) { return rs.field(column).toString(); }

// A stored date into a picker; a text that is no date is an error of the loader.
void putDate(ui::DatePicker* picker, const QString& stored) {
    if (!picker->setStoredText(stored))
        throw db::Error(db::ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
}

int checkValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// Ticks the box for a stored 1 alone; a null flag loads as unticked. checkValue is the way back
// and stores 1 or 0.
void setCheck(QCheckBox* box, const db::Value& v) { box->setChecked(!v.isNull() && v.toInt() == 1); }

}  // namespace

// ============================================================== customers

bool KyakuEditLoad() {
    try {
        // Fetched before any control is touched, so if this throws the dialog keeps its former
        // contents.
        db::Recordset& rs = selectedRow(kokyakuLink().customerList);
        upkokyaku& f = upkokyaku::instance();
        // columnOf(i) names the column of box i both here and in writeCustomerFields, so load and
        // save stay paired. A change in the number of boxes has to be made in both loops.
        for (int i = 0; i < 16; ++i) common::setFieldText(f.txtkokyaku[i], text(rs, upkokyaku::columnOf(i)));
        setCheck(f.chkkokyaku, rs.field(QStringLiteral("Y印字")));
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

namespace {
// Shared by add and update. The moment comes in as one value, so both stamps of a save are
// identical.
void writeCustomerFields(db::Recordset& rs, const db::Value& now) {
    const upkokyaku& f = upkokyaku::instance();
    for (int i = 0; i < 16; ++i) rs.setField(upkokyaku::columnOf(i), db::Value(common::fieldText(f.txtkokyaku[i])));
    rs.setField(QStringLiteral("Y印字"), db::Value(checkValue(f.chkkokyaku)));
    rs.setField(kStamp, now);
    rs.setField(kRecent, now);
}
}  // namespace

bool KyakuAdd() {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    // The true asks for a transaction around the insert. The callback sets the origin to 0 and
    // then the fields it has in common with an update.
    return common::writeNewRow(*cn, QStringLiteral("ユーザー"), true, [](db::Recordset& rs) {
        rs.setField(QStringLiteral("ﾕｰｻﾞｰ識別ID"), db::Value(0));
        writeCustomerFields(rs, db::Value(db::nowStamp()));
    });
}

// Leaves the row's ID columns alone, so `sql` by itself decides which customer is changed.
bool KyakuUpdate(const QString& sql) {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    return common::writeRow(*cn, sql, true,
                            [](db::Recordset& rs) { writeCustomerFields(rs, db::Value(db::nowStamp())); });
}

// Module1::SqlText must already select the customer's row. There is no result, so a caller can't
// tell from here whether the stamp was written.
void KyakuTouch() {
    if (db::Connection* cn = kcnReported()) common::touchRow(*cn, Module1::SqlText);
}

// Saves the flag first and gives the list item its new key only after the save succeeded, so a
// failed write leaves the list as it was.
void InjiFlagUpdate(qint32& flag, qint32& itemIndex) {
    db::Connection* cn = kcnReported();
    if (!cn) return;
    const KokyakuLink& link = kokyakuLink();
    // Without a tab hook the customer tab is assumed, as in KenParentKey.
    const bool customerTab = !link.tab || link.tab() == 0;
    // Read once for both the row and the list key. Two readings of the clock could differ, and the
    // key would then no longer match the stored stamp.
    const QDateTime t = db::nowStamp();
    const bool ok = common::writeRow(*cn, Module1::SqlText, true, [&](db::Recordset& rs) {
        rs.setField(customerTab ? QStringLiteral("Y印字") : QStringLiteral("K印字"), db::Value(flag));
        rs.setField(kStamp, db::Value(t));
    });
    if (!ok) return;
    common::PagedList* l = list(customerTab ? link.customerList : link.subjectList);
    if (!l) return;
    ui::ListItem item = l->controls().list->item(itemIndex);
    // The flag is already saved here; with no item at that index there is simply no key to renew.
    if (!item) return;
    const QStringList& p = Module1::KeyParts;
    // KeyParts 12, 0, 45 give a customer item the key 12-0-45- followed by the new stamp. A
    // subject with 7 in part 3 gets 12-0-45-7- and the stamp.
    QString key = p.value(0) + u'-' + p.value(1) + u'-' + p.value(2) + u'-';
    if (!customerTab) key += p.value(3) + u'-';
    key += common::stampText(db::Value(t));
    // The row is written by now, so an error from setKey is reported without taking the flag back.
    try {
        item.setKey(key);
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

// Only builds the texts; running them is the caller's part. The parts are joined in as they are,
// and value() gives an empty text for a missing one, so pass a complete customer key.
QStringList KyakuDeleteStatements(const QStringList& k) {
    const QString id = k.value(2), origin = k.value(1);
    // The customer's own row is found by update ID, the dependent rows by customer ID and origin
    // together. Parts 12, 0, 45 delete ユーザー更新ID 12, and from 件名 the rows with ユーザーID 45 and 件名識別ID
    // 0. A new table with rows per customer needs its own statement here.
    return {
        QStringLiteral("DELETE FROM ユーザー Where ユーザー更新ID =") + k.value(0),
        QStringLiteral("DELETE FROM 件名 Where ユーザーID =") + id + QStringLiteral(" and 件名識別ID = ") + origin,
        QStringLiteral("DELETE FROM ログ Where ユーザーID =") + id + QStringLiteral(" and ログ識別ID = ") + origin,
        QStringLiteral("DELETE FROM 納品リスト Where ユーザーID =") + id + QStringLiteral(" and 納品識別ID = ") + origin,
        QStringLiteral("DELETE FROM リースリスト Where ユーザーID =") + id + QStringLiteral(" and ﾘｰｽ識別ID = ") + origin,
        QStringLiteral("DELETE FROM ユーザー関連ファイル Where ユーザーID =") + id +
            QStringLiteral(" and ﾕｰｻﾞｰ関連識別ID = ") + origin,
        QStringLiteral("DELETE FROM 件名関連ファイル Where ユーザーID =") + id +
            QStringLiteral(" and 件名関連識別ID = ") + origin,
        QStringLiteral("DELETE FROM 項目内容 Where ユーザーID =") + id + QStringLiteral(" and ユーザー識別ID = ") +
            origin,
    };
}

// ============================================================== subjects

bool KenEditLoad() {
    // The controls are filled one by one, so a stored text that putDate rejects leaves those
    // before it already changed; the false result tells the caller not to show the dialog.
    try {
        db::Recordset& rs = selectedRow(kokyakuLink().subjectList);
        upkenmei& f = upkenmei::instance();
        putDate(f.DTPicker1, text(rs, QStringLiteral("登録日")));
        f.kenmei1->setPlainText(text(rs, QStringLiteral("件名")));
        f.kenmei2->setPlainText(text(rs, QStringLiteral("件備考")));
        common::setFieldText(f.Combo1, text(rs, QStringLiteral("判定")));
        setCheck(f.chkkenmei, rs.field(QStringLiteral("K印字")));
        const QString planned = text(rs, QStringLiteral("予定日"));
        // An empty 予定日 means no planned date. It is kept away from putDate, and the picker gets
        // today as a starting value instead.
        if (planned.isEmpty()) {
            f.chkYotei->setChecked(false);
            f.DTPicker2->setValue(QDate::currentDate());
        } else {
            f.chkYotei->setChecked(true);
            putDate(f.DTPicker2, planned);
        }
        // In Qt setChecked does not emit clicked, so the handler is called directly, once the box
        // and the picker have their final values in either branch.
        f.chkYotei_Click();
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

void KenEditClear() {
    upkenmei& f = upkenmei::instance();
    f.DTPicker1->setValue(QDate::currentDate());
    f.DTPicker2->setValue(QDate::currentDate());
    f.kenmei1->clear();
    f.kenmei2->clear();
    // Relies on the first entry of Combo1 being the one a new subject should start with.
    f.Combo1->setCurrentIndex(0);
    f.chkkenmei->setChecked(true);
}

// Either key will do for KenAdd, because parts 1 and 2 hold the customer's origin and ID in
// customer and subject keys alike.
QString KenParentKey() {
    const KokyakuLink& link = kokyakuLink();
    const bool customerTab = !link.tab || link.tab() == 0;
    return selectedKey(customerTab ? link.customerList : link.subjectList);
}

namespace {
// `adding` separates a fresh row, where unused date columns are left unset, from an existing one,
// where old dates have to be overwritten.
void writeSubjectFields(db::Recordset& rs, bool adding) {
    const upkenmei& f = upkenmei::instance();
    const db::Value now(db::nowStamp());
    rs.setField(QStringLiteral("登録日"), db::Value(f.DTPicker1->storedText()));
    rs.setField(QStringLiteral("件名"), db::Value(f.kenmei1->toPlainText()));
    rs.setField(QStringLiteral("備考"), db::Value(f.kenmei2->toPlainText()));
    rs.setField(QStringLiteral("判定"), db::Value(f.Combo1->currentText()));
    // 完了日 is the day of the last change saved as 完了; an add never sets it.
    if (!adding)
        rs.setField(QStringLiteral("完了日"),
                    db::Value(f.Combo1->currentText() == QStringLiteral("完了") ? db::dateText(QDate::currentDate())
                                                                               : QString()));
    rs.setField(QStringLiteral("K印字"), db::Value(checkValue(f.chkkenmei)));
    rs.setField(kStamp, now);
    rs.setField(kRecent, now);
    // An unticked box on an update writes an empty text, which removes an earlier date and which
    // KenEditLoad reads back as no plan. On an add the column is left out.
    if (f.chkYotei->isChecked()) rs.setField(QStringLiteral("予定日"), db::Value(f.DTPicker2->storedText()));
    else if (!adding) rs.setField(QStringLiteral("予定日"), db::Value(QString()));
}
}  // namespace

bool KenAdd(const QStringList& parent) {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    // A parent key with parts 12, 0, 45 gives the subject 件名識別ID 0 and ユーザーID 45. These are the
    // two values KyakuDeleteStatements later matches, so both must be copied from the parent.
    return common::writeNewRow(*cn, QStringLiteral("件名"), true, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("件名識別ID"), db::Value(parent.value(1)));
        rs.setField(QStringLiteral("ユーザーID"), db::Value(parent.value(2)));
        writeSubjectFields(rs, true);
    });
}

bool KenUpdate(const QString& sql) {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    // Passing false lets the update set or empty 完了日 and empty an unticked 予定日.
    return common::writeRow(*cn, sql, true, [](db::Recordset& rs) { writeSubjectFields(rs, false); });
}

// Module1::SqlText must already select the subject's row; a missing connection ends in the message
// alone.
void KenTouch() {
    if (db::Connection* cn = kcnReported()) common::touchRow(*cn, Module1::SqlText);
}

// Needs a subject key, since part 3 is the subject's ID. Parts 12, 0, 45, 7 delete 件名更新ID 12, then
// the logs and related files with 件名ID 7 and origin 0. Part 2, the customer, is not used.
QStringList KenDeleteStatements(const QStringList& k) {
    return {
        QStringLiteral("DELETE FROM 件名 Where 件名更新ID =") + k.value(0),
        QStringLiteral("DELETE FROM ログ Where 件名ID =") + k.value(3) + QStringLiteral(" AND ログ識別ID=") + k.value(1),
        QStringLiteral("DELETE FROM 件名関連ファイル Where 件名ID =") + k.value(3) +
            QStringLiteral(" AND 件名関連識別ID=") + k.value(1),
    };
}

// ============================================================== log entries

void RogEditClear() {
    upkrog::instance().clearEntry(DataName);
}

bool RogEditLoad() {
    try {
        db::Recordset& rs = selectedRow(kokyakuLink().logList);
        // The three texts are read before loadEntry runs, so a column that can't be read raises
        // its error while the dialog is still unchanged.
        upkrog::instance().loadEntry(text(rs, QStringLiteral("登録日")), text(rs, QStringLiteral("記録者")),
                                     text(rs, QStringLiteral("Rログ")));
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

namespace {
// Has the signature of a row callback, so RogUpdate can pass it directly, while RogAdd calls it
// after setting the IDs.
void writeLogFields(db::Recordset& rs) {
    upkrog::instance().writeEntry(rs, QStringLiteral("登録日"), QStringLiteral("Rログ"));
}
}  // namespace

bool RogAdd(const QStringList& subject) {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    // The false asks for no transaction, unlike the customer and subject writes. For a subject key
    // 12-0-45-7 the entry gets origin 0, subject 7 and customer 45.
    return common::writeNewRow(*cn, QStringLiteral("ログ"), false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("ログ識別ID"), db::Value(subject.value(1)));
        rs.setField(QStringLiteral("件名ID"), db::Value(subject.value(3)));
        rs.setField(QStringLiteral("ﾕｰｻﾞｰID"), db::Value(subject.value(2)));
        writeLogFields(rs);
    });
}

bool RogUpdate(const QString& sql) {
    db::Connection* cn = kcnReported();
    if (!cn) return false;
    return common::writeRow(*cn, sql, false, writeLogFields);
}

QString RogPreviewText(const QString& date, const QString& writer, const QString& log) {
    return common::logPreviewText(date, writer, log);
}

// The text is built before the hook is looked at, so a row that can't be read is reported even
// with no preview attached. An unset hook still counts as success.
bool RogPreviewHyouzi() {
    try {
        const db::Recordset& rs = selectedRow(kokyakuLink().logList);
        const QString t = RogPreviewText(text(rs, QStringLiteral("登録日")), text(rs, QStringLiteral("記録者")),
                                         text(rs, QStringLiteral("Rログ")));
        if (kokyakuLink().setLogPreviewText) kokyakuLink().setLogPreviewText(t);
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// ============================================================== schedule entries

void YoteiEditClear() { upkyotei::instance().clearEntry(); }

bool YoteiAdd() {
    db::Connection* cn = kcnReported();
    // The && stops at a null connection, which kcnReported has already reported, so addEntry runs
    // only with a usable pointer.
    return cn && upkyotei::instance().addEntry(*cn);
}

bool YoteiUpdate(const QString& sql) {
    db::Connection* cn = kcnReported();
    return cn && upkyotei::instance().updateEntry(*cn, sql);
}

// ============================================================== refresh steps

void LogListEmpty() {
    const KokyakuLink& link = kokyakuLink();
    // Without an attached list only the heading is reset. The three count labels are optional and
    // tested one by one.
    if (common::PagedList* l = list(link.logList)) {
        const common::PagedListControls& c = l->controls();
        c.list->clear();
        if (c.pages) c.pages->setText(QStringLiteral("最大:0"));
        if (c.current) c.current->setText(QStringLiteral("現在:0"));
        if (c.total) c.total->setText(QStringLiteral("合計:0"));
    }
    if (link.setLogHeading) link.setLogHeading(QStringLiteral("ログ"));
}

void SubjectSelectionReset() {
    const KokyakuLink& link = kokyakuLink();
    // Both hooks are optional and independent of each other; an unset one is skipped.
    if (link.resetSubjectPersonNode) link.resetSubjectPersonNode();
    if (link.setSubjectHeading) link.setSubjectHeading(QStringLiteral("件名表示"));
}

// ============================================================== reading aid

QString ReadingAsTyped(const QString& reading) {
    // Created on the first call and kept for later ones. If ICU can't supply it the pointer stays
    // null, and characters then pass through without being narrowed.
    static std::unique_ptr<icu::Transliterator> narrow = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    QString out;
    // Works on one UTF-16 unit at a time, and the result can be longer than the input: ダ becomes ﾀ
    // followed by ﾞ.
    for (const QChar c : reading) {
        // The Unicode narrow form of U+FFE5 is U+00A5, not a backslash, so this sign is replaced
        // before the transliterator sees it.
        if (c == QChar(0xFFE5)) {  // ￥
            out += QLatin1Char('\\');
            continue;
        }
        QString half(c);
        if (narrow) {
            // This constructor copies the characters, so the transliteration changes u and not the
            // buffer of half.
            icu::UnicodeString u(reinterpret_cast<const UChar*>(half.utf16()), half.size());
            narrow->transliterate(u);
            // The length is passed because getBuffer does not promise a terminating null.
            half = QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
        }
        // Tested after narrowing, so a full-width blank, which has become a plain one by now, is
        // dropped as well.
        if (half == QStringLiteral(" ")) continue;
        out += half;
    }
    return out;
}

}  // namespace Module2
