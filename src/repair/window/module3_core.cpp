/*
 * Gives the repair side its own names for the state of one common::SideFile and forwards the work
 * to the functions both sides share. The references and the object are the same storage, so a
 * value set through a name here is at once what the shared code sees, and the reverse. The
 * functions add what is particular to repairs: the connection, the side's description and the
 * settings row in memory. A file has to be open before the statements, writers and counts are
 * used, and the settings are loaded before anything reads CareSettei.
 */
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"

#include <QDate>
#include <tuple>

#include "common/datacore.h"
#include "common/sides.h"
#include "common/upgrade.h"

namespace Module3 {

namespace {
// Holds all the state of the open repair file. Its lists and recordsets are indexed 0 repairs, 1
// unpaid, 2 logs, the same numbers the window's list() takes, so the references below must keep to
// that order.
common::SideFile careFile(common::Side::Repair);
}  // namespace

common::SideFile& CareFile() { return careFile; }

// The public names are the open file's parts (bound at compile time: they hold
// before any other initialisation runs).
std::unique_ptr<db::Connection>& CareCn = careFile.cn;
std::unique_ptr<db::Recordset>& CareRs = careFile.rs;
std::unique_ptr<db::Recordset>& CareListRs = careFile.listRs[0];
std::unique_ptr<db::Recordset>& MisyuListRs = careFile.listRs[1];
std::unique_ptr<db::Recordset>& CareRogListRs = careFile.listRs[2];
QString& CareDbPath = careFile.path;
QString& CareDataName = careFile.dataName;

std::vector<qint32>& CareSettei = careFile.settings;
QString& CareSetteiTime = careFile.settingsStamp;

QString& CareSqlOrder = careFile.lists[0].order;
QString& CareSqlOrder2 = careFile.lists[0].order2;
QString& MisyuSqlOrder = careFile.lists[1].order;
QString& MisyuSqlOrder2 = careFile.lists[1].order2;
QString& CareRogSqlOrder = careFile.lists[2].order;
QString& CareRogSqlOrder2 = careFile.lists[2].order2;

// The lists' SQL parts (module3_lists.h).
QString& CareSqlSelect = careFile.lists[0].select;
QString& CareSqlWhere = careFile.lists[0].where;
QString& CareSqlWhere2 = careFile.lists[0].where2;
QString& CareSqlWhere3 = careFile.lists[0].where3;
bool& CareSpecialOn = careFile.lists[0].customOn;
QString& CareSpecialSql = careFile.lists[0].customSql;
QString& MisyuSqlSelect = careFile.lists[1].select;
QString& MisyuSqlWhere = careFile.lists[1].where;
QString& CareRogSqlSelect = careFile.lists[2].select;
QString& CareRogSqlWhere = careFile.lists[2].where;
bool& CareRogSearchOn = careFile.lists[2].searchOn;

namespace {
const common::SideSpec& side() { return common::repairSide(); }

// Fetched anew for each call and not kept, because opening another file replaces the connection.
db::Connection& cn() { return careFile.connection(); }
}  // namespace

bool OpenCareDb(const QString& dataName, bool exclusive) { return careFile.openConnection(dataName, exclusive); }

void CloseCareDb() { careFile.close(); }

void OpenEditRs(const QString& sql) { common::runStatement(cn(), sql); }

int UpdateCheck(const QString& sql, const QString& stamp) { return common::updateCheck(cn(), sql, stamp); }

bool ParentCheck(const QString& sql) { return common::parentCheck(cn(), sql); }

qint64 HatsubanSet(int code) { return common::numberNewRow(cn(), side(), code); }

QString CareSelKeyGet(const QString& listKey, const QString& companyName, const QString& customerName,
                      QStringList& keyParts) {
    // The list is replaced, not added to. A key "7-1-42-stamp" gives 7, 1, 42 and the stamp, so
    // value(2) is the 修理ID 42; an empty key gives one empty part.
    keyParts = listKey.split(QLatin1Char('-'));
    return companyName.isEmpty() ? customerName : companyName;
}

void SetteiLoad() { careFile.loadSettings(); }

std::optional<common::WindowState> CareSetteiState() { return common::windowStateToApply(CareSettei); }

bool HyouziSetteiSave(bool unpaidShown, const std::array<int, 3>& displayModes,
                      const std::array<int, 3>& detailBoxes) {
    common::WindowState s;
    // The frame is stored as a number, which CareSetteiApply reads back as unpaid for anything but
    // 0.
    s.initialTab = unpaidShown ? 1 : 0;
    s.displayModes = displayModes;
    s.detailBoxes = detailBoxes;
    return common::saveWindowState(cn(), side(), CareSettei, s);
}

bool SetteiSave(const std::map<int, int>& comboListIndex) {
    return common::saveFormChoices(cn(), side(), comboListIndex);
}

bool PrintMarginSave(const QString& top, const QString& left, const QString& right, const QString& bottom) {
    return common::saveMargins(cn(), side(), top, left, right, bottom);
}

bool CareJohoPosSave(double left, double top) {
    return common::saveInfoPosition(cn(), side(), CareSettei, left, top);
}

bool LogPreviewPosSave(double left, double top, double width, double height) {
    return common::savePreviewPosition(cn(), side(), CareSettei, left, top, width, height);
}

bool LogPreviewTemaeSave() { return common::togglePreviewOnTop(cn(), side(), CareSettei); }

// Fills the order parts that the list queries append last, so it has to run before the first query
// of a newly opened file.
void SortOrderSet() { careFile.setSortOrders(); }

bool VersionCheck() { return careFile.checkVersion(); }

// Counts every repair in progress whatever its 区分, so the two counts below need not add up to it:
// of 10 repairs with 6 持込 and 3 出張, one has another 区分 or none.
qint32 ZokkoCareCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 ") + QStringLiteral("FROM 修理 ") +
                                         QStringLiteral("WHERE 状況 ='続行'"));
}

qint32 ZokkoMotikomiCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 ") + QStringLiteral("FROM 修理 ") +
                                         QStringLiteral("WHERE 状況 ='続行' and 区分 ='持込'"));
}

qint32 ZokkoSyuttyoCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 ") + QStringLiteral("FROM 修理 ") +
                                         QStringLiteral("WHERE 状況 ='続行' and 区分 ='出張'"));
}

// Uses the same condition as MisyuAllSet and ignores 状況, so the number agrees with the full unpaid
// list, finished repairs included.
qint32 MisyuCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 修理 ") +
                                         QStringLiteral("WHERE 入金 ='未入'"));
}

// Matches on the beginning of the text, because a stored date goes on after the day with the
// weekday in brackets; an equality test would find nothing. Today is taken at the call.
qint32 YoteiTodayCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 予定 ") +
                                         QStringLiteral("WHERE 日付 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) +
                                         QStringLiteral("%' "));
}

}  // namespace Module3
