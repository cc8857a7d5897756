#include "shell/catalogue.h"

#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QThread>
#include <QFile>
#include <QFileInfo>

#include "common/datacore.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/files.h"
#include "platform/db/fold.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"
#include "platform/db/transaction.h"

namespace Module1 {

namespace {
const QString kAdminKind = QStringLiteral("管理者");
const QString kNameColumn = QStringLiteral("ﾃﾞｰﾀ");
const QString kPasswordColumn = QStringLiteral("ﾊﾟｽﾜｰﾄﾞ");
const QString kKindColumn = QStringLiteral("種類");
const QString kStampColumn = QStringLiteral("更新日時");


// The value to store for a typed password: Null for none, else its hash.
db::Value storedPassword(const QString& typed) {
    if (typed.isEmpty()) return db::Value();
    return db::Value(core::hashPassword(typed));
}
}  // namespace

// ------------------------------------------------------------------ administrator

std::optional<bool> AdminCheck(const QString& name, const QString& password) {
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("Select * From main Where 種類 = ?"), CatalogueConnection(), {kAdminKind});
        const db::Value stored = rs.field(kNameColumn);  // no row: reported below
        const QString hash = rs.field(kPasswordColumn).toString();
        rs.close();
        // The name is compared here, not in SQL: the database compares text
        // without regard to case and width, the login must not.
        return !stored.isNull() && stored.toString() == name && core::passwordMatches(hash, password);
    } catch (const std::exception& e) {
        ReportError(e);
        return std::nullopt;
    }
}

bool AdminLoad(QString& name) {
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("Select * From main Where 種類 = ?"), CatalogueConnection(), {kAdminKind});
        name = rs.field(kNameColumn).toString();
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
}

bool AdminSave(const QString& name, const QString& newPassword) {
    db::Connection* cn = nullptr;
    std::optional<db::Transaction> trans;
    try {
        cn = &CatalogueConnection();
        db::Recordset rs;
        rs.open(QStringLiteral("Select * From main Where 種類 = ?"), *cn, {kAdminKind});
        const db::Value hash = storedPassword(newPassword);
        trans.emplace(*cn);
        rs.setField(kNameColumn, name);
        if (!newPassword.isEmpty()) rs.setField(kPasswordColumn, hash);
        rs.setField(kStampColumn, db::nowStamp());
        rs.update();
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        if (trans) trans->rollback();
        ReportError(e);
        return false;
    }
}

// ------------------------------------------------------------------ data files

QString dataKindText(common::Side side) {
    return side == common::Side::Customer ? QStringLiteral("顧客管理") : QStringLiteral("修理管理");
}

QString dataFolder(common::Side side) {
    return core::programPath(QLatin1String(side == common::Side::Customer ? core::kCustomerFolder
                                                                          : core::kRepairFolder));
}

QString dataFilePath(common::Side side, const QString& dataName) {
    return dataFolder(side) + QLatin1Char('/') + dataName + QStringLiteral(".mdb");
}

bool hasCatalogueTables(const QStringList& tables) {
    QSet<QString> folded;
    for (const QString& t : tables) folded.insert(db::fold(t));
    for (const char* t : {"main", "共通商品", "共通部品"})
        if (!folded.contains(db::fold(QString::fromUtf8(t)))) return false;
    return true;
}

QString templatePath(common::Side side) {
    return dataFolder(side) + QStringLiteral(".mdb");
}

namespace {
// Characters a person cannot see or that change how the text around them is
// shown (controls, format characters such as the right-to-left override or the
// zero-width space, line and paragraph separators, private-use code points): in
// a data name they would make the name in a list look unlike the file behind it.
// The ordinary half- and full-width spaces stay allowed.
bool isHiddenCharacter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    case QChar::Separator_Space: return c != U' ' && c != U'\u3000';
    default: return false;
    }
}
}  // namespace

bool isPlainDataName(const QString& dataName) {
    // A leading dot would make a hidden file, and the program keeps its own
    // working files in the data folders under names that start with one.
    if (dataName.trimmed().isEmpty() || dataName.startsWith(QLatin1Char('.'))) return false;
    static const QString forbidden = QStringLiteral("\\/:*?<>|\"");
    for (qsizetype i = 0; i < dataName.size(); ++i) {
        const QChar c = dataName[i];
        if (forbidden.contains(c)) return false;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < dataName.size() && dataName[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, dataName[++i]);
        if (isHiddenCharacter(code)) return false;  // an unpaired surrogate among them
    }
    return true;
}

QString passwordMask() { return QStringLiteral("****"); }

QString fileMissingText() { return QStringLiteral("ﾌｧｲﾙが見つかりません。"); }

namespace {
// The place a set-aside file waits, as the person finds it: its data folder and
// its hidden name.
QString waitingPlace(const QString& path) {
    const QFileInfo fi(path);
    return fi.dir().dirName() + QLatin1Char('/') + fi.fileName();
}

// A file that could not be settled is told about once per program run, for each
// reason: the change that left it says so itself, and every list shown after it
// would say it again.
QString tellingKey(const QString& path, const std::exception& e) {
    return path + QLatin1Char('\n') + common::errorDescription(e);
}
QSet<QString>& told() {
    static QSet<QString> keys;
    return keys;
}

// A set-aside file that could not be settled: what to tell, and its telling's key.
struct Unsettled {
    QString key, text;
};

// The row of entry `no` when it is one of `side`'s; eof otherwise.
void openEntry(db::Recordset& rs, db::Connection& cn, common::Side side, qint64 no) {
    rs.open(QStringLiteral("Select * From main Where [No] = ? And 種類 = ?"), cn,
            {db::Value(no), dataKindText(side)});
}

// The [No] of the entry of `side` named exactly `name` (case and width count, as
// the administrator's page compares), other than `except`; 0 when there is none.
qint64 entryNamed(db::Connection& cn, common::Side side, const QString& name, qint64 except = 0) {
    db::Recordset rs;
    // The database compares without regard to case and width: the exact test is here.
    rs.open(QStringLiteral("Select * From main Where 種類 = ? And ﾃﾞｰﾀ = ?"), cn, {dataKindText(side), name});
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 no = rs.field(QStringLiteral("No")).toInt();
        if (no != except && rs.field(kNameColumn).toString() == name) return no;
    }
    return 0;
}

std::vector<Unsettled> settleFolder(common::Side side) {
    std::vector<Unsettled> unsettled;
    const auto left = db::SetAsideFile::leftovers(dataFolder(side));
    for (const auto& file : left) {
        QString name;
        bool deleted = false;
        try {
            db::Recordset rs;
            rs.open(QStringLiteral("Select * From main Where [No] = ?"), CatalogueConnection(),
                    {db::Value(file->key())});
            if (rs.eof()) {
                // The entry's delete was committed: the file goes as the person asked.
                deleted = true;
                file->remove();
            } else if (rs.field(kKindColumn).toString() == dataKindText(side)) {
                // The entry as it stands names the file: back under its name, or
                // under the new one when a rename was committed.
                name = rs.field(kNameColumn).toString();
                file->moveTo(dataFilePath(side, name));
            } else {
                throw db::Error(db::ErrorKind::Other,
                                QStringLiteral("このデータファイルの番号 （%1） は、別の種類のデータ名のものです。")
                                    .arg(file->key()));
            }
        } catch (const std::exception& e) {
            const QString waits = QStringLiteral(" 『 ") + waitingPlace(file->path()) +
                                  QStringLiteral(" 』 として残っています。");
            QString text;
            if (deleted)
                text = QStringLiteral("削除されたデータ名のデータファイルが") + waits +
                       QStringLiteral("削除できませんでした。");
            else if (!name.isEmpty())
                text = QStringLiteral("データ名 『 ") + name + QStringLiteral(" 』 のデータファイルが") + waits +
                       QStringLiteral("『 ") + name + QStringLiteral(".mdb 』 という名前に戻せませんでした。");
            else
                text = QStringLiteral("データファイルが") + waits + QStringLiteral("元の名前に戻せませんでした。");
            unsettled.push_back(
                {tellingKey(file->path(), e), text + QStringLiteral("\r\n") + common::errorDescription(e)});
        }
    }
    // What an add (or an import) killed between its file taking the name and the
    // commit of its entry left: the file goes unless the entry was committed, and
    // only when it is still the very file that add made (a file put back by hand
    // under that name, or written to since, is somebody's data and stays).
    for (const auto& left : db::NewFileBuild::unconfirmed(dataFolder(side))) {
        const QFileInfo fi(left->path());
        const QString name = fi.completeBaseName();
        try {
            const bool recorded = !left->path().isEmpty() && fi.suffix() == QLatin1String("mdb") &&
                                  entryNamed(CatalogueConnection(), side, name) != 0;
            if (recorded) left->forget();
            else left->removeFile();
        } catch (const std::exception& e) {
            unsettled.push_back({tellingKey(left->path(), e),
                                 QStringLiteral("追加の途中で終わったデータ名 『 ") + name +
                                     QStringLiteral(" 』 のデータファイル 『 ") + waitingPlace(left->path()) +
                                     QStringLiteral(" 』 を削除できませんでした。\r\n") + common::errorDescription(e)});
        }
    }
    return unsettled;
}

// True when the side's data folder holds anything a killed change left that is free
// to settle now: a set-aside file, or the mark of an add not confirmed, that no
// running program holds. What a change under way holds is left to it, and the list
// does not wait for the catalogue's lock that such a change may hold.
bool anythingToSettle(common::Side side) { return db::SetAsideFile::anythingLeftIn(dataFolder(side)); }

std::function<void()>& betweenLooksHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void settleLeftovers(common::Side side) { settleDataFolder(side, false); }

void findEntriesOfFiles() {
    // The entry whose data file is at a path, for a file that is not there: a
    // committed rename may hold it aside on its way to that name.
    db::SetAsideFile::setEntryKeyFinder([](const QString& path) -> std::optional<qint64> {
        // The catalogue's connection belongs to the program's main thread.
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            return std::nullopt;
        if (!MainCn || !MainCn->isOpen()) return std::nullopt;
        const QFileInfo fi(path);
        if (fi.suffix() != QLatin1String("mdb")) return std::nullopt;
        for (const common::Side side : {common::Side::Customer, common::Side::Repair}) {
            if (fi.absolutePath() != QFileInfo(dataFolder(side)).absoluteFilePath()) continue;
            // Asked while another user's change is under way in the folder, which may
            // hold the catalogue's lock for as long as it likes: a catalogue that cannot
            // answer at once is said to be busy (the error goes to the person), and the
            // window does not freeze for the busy time-out.
            db::NoLockWait noWait(*MainCn);
            if (const qint64 no = entryNamed(*MainCn, side, fi.completeBaseName())) return no;
        }
        return std::nullopt;
    });
}

namespace testing {
void setBetweenLooksHook(std::function<void()> hook) { betweenLooksHook() = std::move(hook); }
}  // namespace testing

QStringList settleDataFolder(common::Side side, bool tell) {
    if (!anythingToSettle(side)) return {};
    // Under the catalogue's write lock, as every change of the data names: a change
    // never looks at a name while another user's list is moving its file back, and
    // what this one finds aside is not a change under way (that one holds the lock,
    // or has committed and is ending). A catalogue busy for longer than a save waits
    // leaves it all for the next list.
    std::vector<Unsettled> unsettled;
    try {
        db::Transaction lock(CatalogueConnection());
        unsettled = settleFolder(side);
    } catch (const std::exception&) {
        return {};
    }
    if (!tell) return {};
    QStringList untold;
    for (const Unsettled& u : unsettled) {
        if (told().contains(u.key)) continue;
        told().insert(u.key);
        untold << u.text;
    }
    return untold;
}

void readDataEntries(const std::vector<common::Side>& sides, const std::function<void(const DataEntry&)>& each) {
    for (const common::Side side : sides)
        for (const QString& text : settleDataFolder(side)) ShowMessage(text, ui::OkOnly | ui::Exclamation);
    db::Recordset rs;
    rs.open(QStringLiteral("select * from main ORDER BY [ﾃﾞｰﾀ]"), CatalogueConnection());
    for (; !rs.eof(); rs.moveNext()) {
        const QString kind = rs.field(kKindColumn).toString();
        for (const common::Side side : sides) {
            if (kind != dataKindText(side)) continue;
            DataEntry e;
            e.no = rs.field(QStringLiteral("No")).toInt();
            e.side = side;
            e.name = rs.field(kNameColumn).toString();
            e.lock = rs.field(kPasswordColumn).toString();
            e.hasPassword = core::hasPassword(e.lock);
            each(e);
        }
    }
}

void DataListLoad(common::Side side, ui::ListView& list) {
    list.clear();
    try {
        readDataEntries({side}, [&](const DataEntry& e) {
            ui::ListItem item = list.add(QStringLiteral("@") + QString::number(e.no), e.name);
            item.setSubItem(1, e.hasPassword ? passwordMask() : QString());
        });
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

namespace {

// Under the catalogue's write lock: whether the entry `no` is still what the person
// saw in the list, `name`. Empty when it is; else what changed meanwhile, in words
// for the person (the list is then to be shown again).
QString changedMeanwhile(db::Connection& cn, common::Side side, qint64 no, const QString& name) {
    db::Recordset rs;
    openEntry(rs, cn, side, no);
    if (rs.eof())
        return QStringLiteral("データ名 『 ") + name +
               QStringLiteral(" 』 は他のユーザーが削除しました。データの一覧を表示し直します。");
    const QString now = rs.field(kNameColumn).toString();
    if (now == name) return {};
    return QStringLiteral("データ名 『 ") + name + QStringLiteral(" 』 は他のユーザーが 『 ") + now +
           QStringLiteral(" 』 に変更しました。データの一覧を表示し直します。");
}

// Another user's rename or delete of the entry holds its file aside just now.
db::Error changeUnderWay() {
    return db::Error(db::ErrorKind::FileInUse,
                     QStringLiteral("このデータ名のデータファイルは、他のユーザーが名前の変更か削除をしているところです。"
                                    "しばらく待ってからやり直して下さい。"));
}

// Where the file of entry `no` is, under the catalogue's write lock (so no other
// change of the entry is under way but one whose commit is over and whose last
// file step is not yet made): set aside by an earlier change that could not end
// (adopted: the entry's own file, whatever lies under its name), under its name
// (set aside by this call), or missing. A file that a running program holds aside
// is not missing: that change is still ending, and this one is refused (FileInUse).
enum class FileFound { AtName, Aside, Missing };
FileFound findEntryFile(common::Side side, qint64 no, const QString& path, std::optional<db::SetAsideFile>& aside,
                        std::unique_ptr<db::SetAsideFile>& adopted) {
    // Under this change's lock, so no list settles meanwhile; what cannot be
    // settled is told when the list is shown.
    settleFolder(side);
    const auto look = [&]() -> std::optional<FileFound> {
        for (auto& file : db::SetAsideFile::leftovers(dataFolder(side)))
            if (file->key() == no) adopted = std::move(file);
        if (adopted) return FileFound::Aside;
        // Not there only when the system says so: a folder this account may not
        // enter refuses the change here, before the catalogue's entry changes.
        if (db::isThere(path)) {
            // Out of its name while the entry changes, and only while nobody has it
            // open (its journal, if any, goes with it).
            aside.emplace(path, no);
            return FileFound::AtName;
        }
        return std::nullopt;
    };
    if (const auto found = look()) return *found;
    if (betweenLooksHook()) betweenLooksHook()();
    // A committed change of this entry may still be making its last step, the file
    // held aside on its way to this name.
    if (db::SetAsideFile::changeUnderWay(dataFolder(side), no)) throw changeUnderWay();
    // None under way now: one that ended since the first look left the file where
    // it ends up, which this second look finds.
    if (const auto found = look()) return *found;
    return FileFound::Missing;
}

// After a change of the catalogue that failed: the file goes back to its name and
// the person is told that nothing changed (or where the file waits), and why.
void reportUnchanged(const QString& what, std::optional<db::SetAsideFile>& aside, const QString& file,
                     const std::exception& e) {
    QString text = what + QStringLiteral("\r\n");
    bool back = true;
    if (aside) {
        try {
            aside->moveTo(file);
        } catch (const std::exception&) {
            back = false;
        }
    }
    text += back ? QStringLiteral("データファイルとデータ名は元のままです。")
                 : QStringLiteral("データ名は元のままですが、データファイルを元の名前に戻せませんでした。"
                                  "データファイルは 『 ") +
                       waitingPlace(aside->path()) +
                       QStringLiteral(" 』 として残っています。次にデータの一覧を開いたときに元の名前に戻します。");
    text += QStringLiteral("\r\n") + common::errorDescription(e);
    ShowMessage(text, ui::OkOnly | ui::Critical);
}

// After a committed change whose last file step failed: the file waits aside for
// the next settle, and the person is told where and why.
void reportLeftAside(const QString& done, const QString& then, const db::SetAsideFile& file, const std::exception& e) {
    told().insert(tellingKey(file.path(), e));  // said here: not again by the list shown next
    ShowMessage(done + QStringLiteral("データファイルは 『 ") + waitingPlace(file.path()) +
                    QStringLiteral(" 』 として残っています。") + then + QStringLiteral("\r\n") +
                    common::errorDescription(e),
                ui::OkOnly | ui::Critical);
}

// The name a file may not take: one that a file or a journal left of one holds.
void refuseTakenName(const QString& to) {
    if (db::isThere(to))
        throw db::Error(db::ErrorKind::FileExists, QStringLiteral("同じ名前のファイルが既に存在します。"));
    if (!db::companionFiles(to).isEmpty())
        throw db::Error(db::ErrorKind::Other, QStringLiteral("同じ名前のファイルが既に存在します。"));
}

// Shows a message once the catalogue's lock is given back (the change undone): a
// box waits for the person, and other administrators would wait for the box.
DataChange tellUnlocked(std::optional<db::Transaction>& trans, const QString& text, int style,
                        DataChange::Outcome outcome) {
    trans.reset();
    ShowMessage(text, style);
    return outcome;
}

QString sameNameText() { return QStringLiteral("同じデータ名が存在します。"); }

QString cannotMakeText(const QString& dataName) {
    return QStringLiteral("データ名 『 ") + dataName + QStringLiteral(" 』 のデータファイルを作成できませんでした。");
}
}  // namespace

DataChange DataAdd(common::Side side, const QString& dataName, const QString& lockPassword) {
    const QString file = dataFilePath(side, dataName);
    QDir().mkpath(dataFolder(side));
    // The catalogue's write lock first: another administrator adding or changing a
    // data name waits here until this add is committed or undone, and reads the
    // list as it is then.
    std::optional<db::Transaction> trans;
    try {
        db::Connection& cn = CatalogueConnection();
        trans.emplace(cn);
        if (entryNamed(cn, side, dataName))
            return tellUnlocked(trans, sameNameText(), ui::OkOnly | ui::Critical, DataChange::Outdated);
        // What a killed add of this name left is not taken for a file put back by
        // hand; what cannot be settled is told when the list is shown.
        settleFolder(side);
    } catch (const std::exception& e) {
        return tellUnlocked(trans, common::errorDescription(e), ui::OkOnly, DataChange::Refused);
    }
    bool there = false;
    try {
        there = db::isThere(file);
    } catch (const std::exception& e) {
        return tellUnlocked(trans, cannotMakeText(dataName) + QStringLiteral("\r\n") + common::errorDescription(e),
                            ui::OkOnly | ui::Critical, DataChange::Refused);
    }
    // A journal left by a writer that died belongs to the file that had this name:
    // a new file under the name would be spoilt by it at its first open.
    if (const QStringList left = db::companionFiles(file); !left.isEmpty()) {
        return tellUnlocked(trans,
                            QStringLiteral("データ名 『 ") + dataName + QStringLiteral(" 』 のデータファイルの作業ファイル （") +
                                QFileInfo(left.first()).fileName() +
                                QStringLiteral("） が残っているため、追加できません。\r\n"
                                               "前にこの名前で使っていたデータファイルを元の名前に戻すか、"
                                               "作業ファイルを別の場所に移してから追加して下さい。"),
                            ui::OkOnly | ui::Critical, DataChange::Refused);
    }
    // Made from the template under a hidden name and named when whole; held until
    // its entry is committed, so that nobody takes it for a file without one.
    std::optional<db::NewFileBuild> made;
    if (there) {
        // A file without an entry is kept as it is and the new entry names it: what
        // a shop put back there, or what an add killed before its commit left. An
        // add still under way holds its file (and this lock): that one is not free.
        if (db::heldByItsMaker(file))
            return tellUnlocked(trans, sameNameText(), ui::OkOnly | ui::Critical, DataChange::Refused);
    } else {
        try {
            // Owner-only (group-shared in a shared folder), writable whatever the template's mode.
            made.emplace(templatePath(side), file);
            // Marked until its entry is committed: an add killed in between leaves a
            // file the next list recognises and removes.
            made->markUntilConfirmed();
            made->publish();
        } catch (const db::Error& e) {
            // A file of that name appeared meanwhile (made by a program that does not
            // wait for this lock): it stays as it is.
            return tellUnlocked(trans,
                                e.kind() == db::ErrorKind::FileExists
                                    ? sameNameText()
                                    : cannotMakeText(dataName) + QStringLiteral("\r\n") + e.description(),
                                ui::OkOnly | ui::Critical, DataChange::Refused);
        } catch (const std::exception&) {
            return tellUnlocked(trans, cannotMakeText(dataName), ui::OkOnly | ui::Critical, DataChange::Refused);
        }
    }
    try {
        addDataRow(side, dataName, lockPassword);
        trans->commit();
        if (made) made->confirm();
        return DataChange::Done;
    } catch (const std::exception& e) {
        // Taken away before the lock is given back, when the commit did not give it back already.
        if (made) made->withdraw();
        return tellUnlocked(trans, common::errorDescription(e), ui::OkOnly, DataChange::Refused);
    }
}

void addDataRow(common::Side side, const QString& dataName, const QString& lockPassword) {
    db::Connection& cn = CatalogueConnection();
    const db::Value hash = storedPassword(lockPassword);
    db::Recordset rs;
    rs.open(QStringLiteral("main"), cn);
    rs.addNew();
    rs.setField(kNameColumn, dataName);
    rs.setField(kPasswordColumn, hash);
    rs.setField(kKindColumn, dataKindText(side));
    rs.setField(kStampColumn, db::nowStamp());
    rs.update();
}

QString dataNameCharactersText() {
    return QStringLiteral("データ名にファイル名として使えない文字が含まれています。\r\n"
                          "（ \\ / : * ? \" < > | 、制御文字や目に見えない文字は使えません。"
                          "空白だけの名前と、ピリオドで始まる名前も使えません。）");
}

DataChange DataUpdate(common::Side side, qint64 no, const QString& oldName, const QString& newName,
                      const QString& lockPassword) {
    const QString from = dataFilePath(side, oldName);
    const QString to = dataFilePath(side, newName);
    const bool renaming = newName != oldName;
    const QString what = renaming ? QStringLiteral("データ名を 『 ") + oldName + QStringLiteral(" 』 から 『 ") +
                                        newName + QStringLiteral(" 』 に変更できませんでした。")
                                  : QStringLiteral("データ名 『 ") + oldName + QStringLiteral(" 』 を変更できませんでした。");
    FileFound found = FileFound::AtName;
    std::optional<db::SetAsideFile> aside;
    std::unique_ptr<db::SetAsideFile> adopted;
    std::optional<db::Transaction> trans;
    db::Connection* cn = nullptr;
    try {
        // The catalogue's write lock first, then the entry and the names as they are now.
        cn = &CatalogueConnection();
        trans.emplace(*cn);
        if (const QString changed = changedMeanwhile(*cn, side, no, oldName); !changed.isEmpty())
            return tellUnlocked(trans, what + QStringLiteral("\r\n") + changed, ui::OkOnly | ui::Critical,
                                DataChange::Outdated);
        if (renaming && entryNamed(*cn, side, newName, no))
            return tellUnlocked(trans, sameNameText(), ui::OkOnly | ui::Critical, DataChange::Outdated);
        if (renaming) {
            refuseTakenName(to);
            found = findEntryFile(side, no, from, aside, adopted);
        }
    } catch (const std::exception& e) {
        // In use, or the name taken: nothing changed.
        return tellUnlocked(trans, common::errorDescription(e), ui::OkOnly, DataChange::Refused);
    }
    try {
        db::Recordset rs;
        openEntry(rs, *cn, side, no);
        const db::Value hash = storedPassword(lockPassword);
        rs.setField(kNameColumn, newName);
        if (!lockPassword.isEmpty()) rs.setField(kPasswordColumn, hash);
        rs.update();
        trans->commit();
    } catch (const std::exception& e) {
        trans.reset();
        reportUnchanged(what, aside, from, e);
        return DataChange::Refused;
    }
    db::SetAsideFile* file = aside ? &*aside : adopted.get();
    if (file) file->committed();
    if (found == FileFound::Missing) {
        // Nothing to rename: the entry keeps its new name all the same.
        ShowMessage(fileMissingText(), ui::OkOnly);
        return DataChange::EntryOnly;
    }
    if (!file) return DataChange::Done;
    try {
        file->moveTo(to);
    } catch (const std::exception& e) {
        // Committed: the file takes the entry's name at the next look, once that name is free.
        reportLeftAside(QStringLiteral("データ名を 『 ") + newName +
                            QStringLiteral(" 』 に変更しましたが、データファイルに新しい名前を付けられませんでした。"),
                        QStringLiteral("名前が付けられるようになれば、次にデータの一覧を開いたときに 『 ") + newName +
                            QStringLiteral(".mdb 』 になります。"),
                        *file, e);
        return DataChange::EntryOnly;
    }
    return DataChange::Done;
}

namespace {
// A data name's delete, or (`onlyCheck`) its steps in the same order and under the same
// lock each stopped short of its change, so that a refusal the check finds is the one
// the delete would give, told in the same words.
DataChange deleteEntry(common::Side side, qint64 no, const QString& dataName, bool onlyCheck) {
    const QString path = dataFilePath(side, dataName);
    const QString what = QStringLiteral("データ名 『 ") + dataName + QStringLiteral(" 』 を削除できませんでした。");
    FileFound found = FileFound::AtName;
    std::optional<db::SetAsideFile> aside;
    std::unique_ptr<db::SetAsideFile> adopted;
    std::optional<db::Transaction> trans;
    db::Connection* cn = nullptr;
    try {
        cn = &CatalogueConnection();
        trans.emplace(*cn);
        if (const QString changed = changedMeanwhile(*cn, side, no, dataName); !changed.isEmpty())
            return tellUnlocked(trans, what + QStringLiteral("\r\n") + changed, ui::OkOnly | ui::Critical,
                                DataChange::Outdated);
        if (!onlyCheck) {
            found = findEntryFile(side, no, path, aside, adopted);
        } else if (db::isThere(path)) {
            // At its name it must be free to be set aside; away from it, not held by another
            // user's change (missing, or left aside by a program that died, the delete goes
            // on and says what became of it).
            db::SetAsideFile::refuseIfUnmovable(path);
        } else if (db::SetAsideFile::changeUnderWay(dataFolder(side), no)) {
            throw changeUnderWay();
        }
    } catch (const std::exception& e) {
        // In use: nothing changed.
        return tellUnlocked(trans, common::errorDescription(e), ui::OkOnly, DataChange::Refused);
    }
    try {
        cn->execute(QStringLiteral("DELETE FROM main Where [No] = ?"), {db::Value(no)});
        // The check undoes the entry's delete at once: what would refuse its writing (a
        // full disk, a catalogue it may no longer write) has refused it by now.
        if (onlyCheck) {
            trans->rollback();
            return DataChange::Done;
        }
        trans->commit();
    } catch (const std::exception& e) {
        trans.reset();
        reportUnchanged(what, aside, path, e);
        return DataChange::Refused;
    }
    db::SetAsideFile* file = aside ? &*aside : adopted.get();
    if (found == FileFound::Missing) {
        ShowMessage(fileMissingText(), ui::OkOnly);
        return DataChange::EntryOnly;
    }
    file->committed();
    try {
        file->remove();
    } catch (const std::exception& e) {
        // The entry is gone: the file left aside goes at the next look.
        reportLeftAside(QStringLiteral("データ名 『 ") + dataName +
                            QStringLiteral(" 』 を削除しましたが、データファイルを削除できませんでした。"),
                        QStringLiteral("次にデータの一覧を開いたときに、もう一度削除します。"), *file, e);
        return DataChange::EntryOnly;
    }
    return DataChange::Done;
}
}  // namespace

DataChange DataDelete(common::Side side, qint64 no, const QString& dataName) {
    return deleteEntry(side, no, dataName, false);
}

DataChange DataDeleteCheck(common::Side side, qint64 no, const QString& dataName) {
    return deleteEntry(side, no, dataName, true);
}

bool MainExecute(const QString& sql, const std::vector<db::Value>& params) {
    try {
        CatalogueConnection().execute(sql, params);
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
}

}  // namespace Module1
