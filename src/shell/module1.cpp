#include "shell/module1.h"
#include "shell/listquery.h"
#include "shell/catalogue.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <unistd.h>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "common/datacore.h"
#include "common/listengine.h"
#include "platform/ui/msgbox.h"
#include "shell/top.h"
#include "platform/db/transaction.h"

namespace Module1 {

bool QuitOnMenuClose = false;
bool BackToMenu = false;
std::unique_ptr<db::Connection> MainCn;
std::unique_ptr<db::Recordset> MainRs;
QString SqlText;
QString SqlText2;
QStringList KeyParts;
ui::ListItem ListItemX;
long LoopNo = 0;
long ListColor = 0;
long ColorStep = 0;
long RowColor = 0;
long ListTotal = 0;
QString MsgText;
QString MsgTitle;
QString MsgAnswer;
QString ReportTitle;
int JohoCopyIndex = 0;
QString HelpFile;

void ListQuery(common::PagedList& list, const QString& sql) {
    SqlText = sql;
    const long long total = list.query(sql);
    if (total >= 0) ListTotal = static_cast<long>(total);
}

int versionMajor() { return VARLO_VERSION_MAJOR; }
int versionMinor() { return VARLO_VERSION_MINOR; }
int versionRevision() { return VARLO_VERSION_PATCH; }

namespace {
QString& lockName() {
    static QString name = QStringLiteral("varlo3.lock");
    return name;
}
}  // namespace

// One instance per user session: the lock lies in the session's runtime folder
// (XDG_RUNTIME_DIR, private to the account), so other accounts on the machine
// start their own. Without one, the temporary folder with the account's number.
QString instanceLockPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(lockName());
    return QDir::temp().filePath(QStringLiteral("%1-%2").arg(::getuid()).arg(lockName()));
}

namespace {
std::unique_ptr<QLockFile>& instanceLock() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}
void (*&endHook())() {
    static void (*hook)() = nullptr;
    return hook;
}
}  // namespace

void setInstanceLockName(const QString& name) {
    releaseInstanceLock();
    lockName() = name;
}

bool takeInstanceLock() {
    if (instanceLock()) return true;
    auto lock = std::make_unique<QLockFile>(instanceLockPath());
    // A lock left behind by a program that died is taken over (its process is gone).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    instanceLock() = std::move(lock);
    return true;
}

void releaseInstanceLock() {
    if (instanceLock()) instanceLock()->unlock();
    instanceLock().reset();
}

void setEndProgramHook(void (*hook)()) { endHook() = hook; }

void EndProgram() {
    if (endHook()) {
        endHook()();
        return;
    }
    releaseInstanceLock();
    QCoreApplication::exit(0);
}

int ShowMessage(const QString& prompt, int style) {
    const int answer = ui::msgBox(prompt, style, MsgTitle);
    MsgAnswer = QString::number(answer);
    return answer;
}

void ReportError(const std::exception& e) { ShowMessage(common::errorDescription(e), ui::OkOnly); }

db::Connection& CatalogueConnection() {
    if (!MainCn || !MainCn->isOpen())
        throw db::Error(db::ErrorKind::Closed, QStringLiteral("カタログ main.mdb が開かれていません。"));
    return *MainCn;
}

bool Main() {
    MsgTitle = QStringLiteral("ヴァルロ３");
    if (!takeInstanceLock()) {
        ShowMessage(QStringLiteral("すでに「") + MsgTitle + QStringLiteral("」は起動されています。"),
                    ui::OkOnly | ui::Critical);
        return false;
    }
    QuitOnMenuClose = true;
    if (const QString notice = core::settingsFallbackNotice(); !notice.isEmpty())
        ShowMessage(notice, ui::OkOnly | ui::Exclamation);
    OpenMainDb();
    MsgText.clear();
    CheckMainVersion();
    top::instance().showModeless();
    return true;
}

bool CatalogueReady() {
    if (MainCn && MainCn->isOpen()) return true;
    // What kept it closed may have gone since (another user's exclusive use, a
    // permission put right): opened as the start opens it, or told why not.
    OpenMainDb();
    if (!MainCn->isOpen()) return false;
    CheckMainVersion();
    return true;
}

void OpenMainDb() {
    MainCn = std::make_unique<db::Connection>();
    MainRs = std::make_unique<db::Recordset>();
    try {
        MainCn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
        findEntriesOfFiles();
    } catch (const db::Error& e) {
        ShowMessage(e.description(), ui::OkOnly);
    }
}

void CloseMainDb() {
    if (MainRs) MainRs->close();
    MainRs.reset();
    if (MainCn) MainCn->close();
    MainCn.reset();
}

void CheckMainVersion() {
    // A catalogue that could not be opened has been told with its cause: that it is
    // not open would be a second message of the same failure.
    if (!MainCn || !MainCn->isOpen()) return;
    try {
        SqlText = QStringLiteral("SELECT * FROM main WHERE 種類 = 'ﾊﾞｰｼﾞｮﾝ'");
        MainRs->open(SqlText, *MainCn);
        QString version;
        if (!MainRs->eof()) version = MainRs->field(QStringLiteral("ﾃﾞｰﾀ")).toString();
        MainRs->close();
        if (version == QLatin1String("3.0.0")) UpgradeMain311();
    } catch (const db::Error& e) {
        if (MainRs) MainRs->close();
        ShowMessage(e.description(), ui::OkOnly);
    }
}

// The upgrade runs as one transaction: the new column, every part row's first
// selling price and the version row go in together, and the version is written
// only when the column is really there, so a failed upgrade leaves the catalogue
// as it was and is tried again at the next start.
bool UpgradeMain311() {
    db::Connection& cn = *MainCn;
    try {
        db::Transaction trans(cn);
        if (!cn.hasColumn(QStringLiteral("共通部品"), QStringLiteral("売値")))
            cn.execute(QStringLiteral("ALTER TABLE 共通部品 ADD COLUMN 売値 Long"));
        if (!cn.hasColumn(QStringLiteral("共通部品"), QStringLiteral("売値")))
            throw db::Error(db::ErrorKind::NoSuchColumn,
                            QStringLiteral("共通部品 に列 売値 を追加できませんでした。"));
        const db::Value now = db::nowStamp();
        cn.execute(QStringLiteral("UPDATE 共通部品 SET 売値 = 0, 更新日時 = ?"), {now});
        const int rows = cn.execute(
            QStringLiteral("UPDATE main SET ﾃﾞｰﾀ = '3.1.1', 更新日時 = ? WHERE [No] = 5"), {now});
        if (rows != 1)
            throw db::Error(db::ErrorKind::Other,
                            QStringLiteral("カタログのバージョン行が見つかりません。"));
        trans.commit();
        return true;
    } catch (const db::Error& e) {
        ShowMessage(QStringLiteral("カタログ main.mdb をバージョン 3.1.1 に更新できませんでした。\n") +
                        e.description(),
                    ui::OkOnly);
        return false;
    }
}

}  // namespace Module1
