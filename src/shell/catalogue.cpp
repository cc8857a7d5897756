#include "shell/catalogue.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/datacore.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "platform/db/error.h"
#include "platform/db/files.h"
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

bool AdminCheck(const QString& name, const QString& password) {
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
        return false;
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

std::vector<DataEntry> dataEntries(common::Side side) {
    std::vector<DataEntry> out;
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("select * from main where 種類 = ? ORDER BY [ﾃﾞｰﾀ]"), CatalogueConnection(),
                {dataKindText(side)});
        for (; !rs.eof(); rs.moveNext()) {
            DataEntry e;
            e.no = rs.field(QStringLiteral("No")).toInt();
            e.name = rs.field(kNameColumn).toString();
            e.hasPassword = core::hasPassword(rs.field(kPasswordColumn).toString());
            out.push_back(e);
        }
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return out;
}

void DataListLoad(common::Side side, ui::ListView& list) {
    settleDataFolder(side);
    list.clear();
    for (const DataEntry& e : dataEntries(side)) {
        ui::ListItem item = list.add(QStringLiteral("@") + QString::number(e.no), e.name);
        item.setSubItem(1, e.hasPassword ? passwordMask() : QString());
    }
}

bool DataAdd(common::Side side, const QString& dataName, const QString& lockPassword) {
    const QString file = dataFilePath(side, dataName);
    QDir().mkpath(dataFolder(side));
    // A file of that name that exists already is kept as it is and the entry names it.
    bool made = false;
    // A journal left by a writer that died belongs to the file that had this name:
    // a new file under the name would be spoilt by it at its first open.
    if (const QStringList left = db::companionFiles(file); !left.isEmpty()) {
        ShowMessage(QStringLiteral("データ名 『 ") + dataName +
                        QStringLiteral(" 』 のデータファイルの作業ファイル （") + QFileInfo(left.first()).fileName() +
                        QStringLiteral("） が残っているため、追加できません。") + QStringLiteral("\r\n") +
                        QStringLiteral("前にこの名前で使っていたデータファイルを元の名前に戻すか、"
                                       "作業ファイルを別の場所に移してから追加して下さい。"),
                    ui::OkOnly | ui::Critical);
        return false;
    }
    if (!QFileInfo::exists(file)) {
        try {
            // Made owner-only (group-shared in a shared folder), writable whatever the template's mode.
            db::copyNewFile(templatePath(side), file);
        } catch (const db::Error& e) {
            // Another user made a file of that name at the same moment: theirs stays.
            if (e.kind() == db::ErrorKind::FileExists) {
                ShowMessage(QStringLiteral("同じデータ名が存在します。"), ui::OkOnly | ui::Critical);
                return false;
            }
            ShowMessage(QStringLiteral("データ名 『 ") + dataName +
                            QStringLiteral(" 』 のデータファイルを作成できませんでした。"),
                        ui::OkOnly | ui::Critical);
            return false;
        } catch (const std::exception&) {
            ShowMessage(QStringLiteral("データ名 『 ") + dataName +
                            QStringLiteral(" 』 のデータファイルを作成できませんでした。"),
                        ui::OkOnly | ui::Critical);
            return false;
        }
        made = true;
    }
    try {
        addDataRow(side, dataName, lockPassword);
        return true;
    } catch (const std::exception& e) {
        if (made) QFile::remove(file);
        ReportError(e);
        return false;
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

namespace {
// The file of a data name whose entry is being changed, out of its name until the
// change is committed (see db::SetAsideFile): the key is the entry's [No].
using AsideFile = std::optional<db::SetAsideFile>;

// After a change of the catalogue that failed: the file goes back to its name and
// the person is told that nothing changed (or where the file waits), and why.
void reportUnchanged(const QString& what, AsideFile& aside, const QString& file, const std::exception& e) {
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
                       QFileInfo(aside->path()).fileName() +
                       QStringLiteral(" 』 として残っています。次にデータの一覧を開いたときに元の名前に戻します。");
    text += QStringLiteral("\r\n") + common::errorDescription(e);
    ShowMessage(text, ui::OkOnly | ui::Critical);
}

// The name a file may not take: one that a file or a journal left of one holds.
void refuseTakenName(const QString& to) {
    if (QFileInfo::exists(to))
        throw db::Error(db::ErrorKind::FileExists, QStringLiteral("同じ名前のファイルが既に存在します。"));
    if (!db::companionFiles(to).isEmpty())
        throw db::Error(db::ErrorKind::Other, QStringLiteral("同じ名前のファイルが既に存在します。"));
}
}  // namespace

void settleDataFolder(common::Side side) {
    try {
        auto left = db::SetAsideFile::leftovers(dataFolder(side));
        if (left.empty()) return;
        db::Connection& cn = CatalogueConnection();
        for (auto& file : left) {
            db::Recordset rs;
            rs.open(QStringLiteral("Select * From main Where [No] = ?"), cn, {db::Value(file->key())});
            try {
                if (rs.eof()) {
                    // The entry's delete was committed: the file goes as the person asked.
                    file->remove();
                } else if (rs.field(kKindColumn).toString() == dataKindText(side)) {
                    // The entry as it stands names the file: back under its name, or
                    // under the new one when a rename was committed.
                    file->moveTo(dataFilePath(side, rs.field(kNameColumn).toString()));
                }
                // Another kind's entry: not this folder's file; left as it is.
            } catch (const std::exception&) {
                // The name is taken meanwhile, or the file cannot move: left for a later look.
            }
        }
    } catch (const std::exception&) {
        // The catalogue cannot be read: everything left stays for a later look.
    }
}

bool DataUpdate(common::Side side, qint64 no, const QString& oldName, const QString& newName,
                const QString& lockPassword) {
    settleDataFolder(side);
    const QString from = dataFilePath(side, oldName);
    const QString to = dataFilePath(side, newName);
    const bool renaming = newName != oldName;
    bool missing = false;
    AsideFile aside;
    db::Connection* cn = nullptr;
    try {
        cn = &CatalogueConnection();
        if (renaming) {
            missing = !QFileInfo::exists(from);
            if (!missing) {
                refuseTakenName(to);
                // Out of its name while the entry changes, and only while nobody
                // has it open (its journal, if any, goes with it).
                aside.emplace(from, no);
            }
        }
    } catch (const std::exception& e) {
        ReportError(e);  // in use, or the name taken: nothing changed
        return false;
    }
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("Select * From main Where [No] = ?"), *cn, {db::Value(no)});
        const db::Value hash = storedPassword(lockPassword);
        db::Transaction trans(*cn);
        rs.setField(kNameColumn, newName);
        if (!lockPassword.isEmpty()) rs.setField(kPasswordColumn, hash);
        rs.update();
        trans.commit();
    } catch (const std::exception& e) {
        reportUnchanged(renaming ? QStringLiteral("データ名を 『 ") + oldName + QStringLiteral(" 』 から 『 ") + newName +
                                       QStringLiteral(" 』 に変更できませんでした。")
                                 : QStringLiteral("データ名 『 ") + oldName + QStringLiteral(" 』 を変更できませんでした。"),
                       aside, from, e);
        return false;
    }
    if (missing) {
        // Nothing to rename: the entry keeps its new name all the same.
        ShowMessage(fileMissingText(), ui::OkOnly);
        return false;
    }
    if (aside) {
        try {
            aside->moveTo(to);
        } catch (const std::exception& e) {
            // Committed: the file takes the entry's name at the next look, once that name is free.
            ShowMessage(QStringLiteral("データ名を 『 ") + newName +
                            QStringLiteral(" 』 に変更しましたが、データファイルに新しい名前を付けられませんでした。"
                                           "データファイルは 『 ") +
                            QFileInfo(aside->path()).fileName() + QStringLiteral(" 』 として残っています。") +
                            QStringLiteral("\r\n") + common::errorDescription(e),
                        ui::OkOnly | ui::Critical);
            return false;
        }
    }
    return true;
}

bool DataDelete(common::Side side, qint64 no, const QString& dataName) {
    settleDataFolder(side);
    const QString file = dataFilePath(side, dataName);
    bool exists = false;
    AsideFile aside;
    db::Connection* cn = nullptr;
    try {
        cn = &CatalogueConnection();
        exists = QFileInfo::exists(file);
        // Out of its name until the entry's delete is committed, and only while
        // nobody has it open (its journal, if any, goes with it).
        if (exists) aside.emplace(file, no);
    } catch (const std::exception& e) {
        ReportError(e);  // in use: nothing changed
        return false;
    }
    try {
        db::Transaction trans(*cn);
        cn->execute(QStringLiteral("DELETE FROM main Where [No] = ?"), {db::Value(no)});
        trans.commit();
    } catch (const std::exception& e) {
        reportUnchanged(QStringLiteral("データ名 『 ") + dataName + QStringLiteral(" 』 を削除できませんでした。"), aside,
                        file, e);
        return false;
    }
    if (!exists) {
        ShowMessage(fileMissingText(), ui::OkOnly);
        return true;
    }
    try {
        aside->remove();
    } catch (const std::exception&) {
        // The entry is gone: the file left aside goes at the next look.
    }
    return true;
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
