/*
 * Binds the customer side's public names to one SideFile object and passes the operations on to
 * the shared code in common, giving it the open connection and, where needed, the customer side's
 * spec. As the names are references, a change made through KyakuSqlWhere or SetteiValues changes
 * the file object itself, and there is no second copy to keep in step. OpenKyakuDb has to succeed
 * before anything that goes through cn(), and SetteiLoad has to run before SetteiValues speaks for
 * the file just opened.
 */
#include "customer/window/module2_core.h"
#include "customer/window/module2_lists.h"

#include <QDate>
#include <tuple>

#include "common/datacore.h"
#include "common/sides.h"
#include "common/upgrade.h"

namespace Module2 {

namespace {
// Declared above the references on purpose: they bind to its members, and only this one object
// stands behind them.
common::SideFile kyakuFile(common::Side::Customer);
}  // namespace

common::SideFile& KyakuFile() { return kyakuFile; }

// The public names are the open file's parts (bound at compile time: they hold
// before any other initialisation runs).
std::unique_ptr<db::Connection>& KyakuCn = kyakuFile.cn;
std::unique_ptr<db::Connection>& KyakuCn2 = kyakuFile.cn2;
std::unique_ptr<db::Connection>& KyakuCn3 = kyakuFile.cn3;
std::unique_ptr<db::Connection>& KyakuCn4 = kyakuFile.cn4;
std::unique_ptr<db::Recordset>& KyakuRs = kyakuFile.rs;
// Index 0 is the customer list, 1 the subject list and 2 the log list. The SQL parts in lists[]
// below and the window's list() use the same numbers.
std::unique_ptr<db::Recordset>& KyakuListRs = kyakuFile.listRs[0];
std::unique_ptr<db::Recordset>& KenListRs = kyakuFile.listRs[1];
std::unique_ptr<db::Recordset>& RogListRs = kyakuFile.listRs[2];
QString& KyakuDbPath = kyakuFile.path;
QString& DataName = kyakuFile.dataName;

// Indexed by setting number, so SetteiValues[39] is setting 39.
std::vector<qint32>& SetteiValues = kyakuFile.settings;
QString& SetteiTime = kyakuFile.settingsStamp;

QString& KyakuSqlOrder = kyakuFile.lists[0].order;
QString& KyakuSqlOrder2 = kyakuFile.lists[0].order2;
QString& KenSqlOrder = kyakuFile.lists[1].order;
QString& KenSqlOrder2 = kyakuFile.lists[1].order2;
QString& RogSqlOrder = kyakuFile.lists[2].order;
QString& RogSqlOrder2 = kyakuFile.lists[2].order2;

// The lists' SQL parts (module2_lists.h).
QString& KyakuSqlSelect = kyakuFile.lists[0].select;
QString& KyakuSqlWhere = kyakuFile.lists[0].where;
bool& KyakuCustomOn = kyakuFile.lists[0].customOn;
QString& KyakuCustomSql = kyakuFile.lists[0].customSql;
QString& KenSqlSelect = kyakuFile.lists[1].select;
QString& KenSqlWhere = kyakuFile.lists[1].where;
// The subject list has three condition parts, joined in the order KenSqlWhere, KenSqlJoin,
// KenSqlHantei. Whoever sets one must see that the three together still hold exactly one WHERE or
// none.
QString& KenSqlJoin = kyakuFile.lists[1].where2;
QString& KenSqlHantei = kyakuFile.lists[1].where3;
bool& KenCustomOn = kyakuFile.lists[1].customOn;
QString& KenCustomSql = kyakuFile.lists[1].customSql;
QString& RogSqlSelect = kyakuFile.lists[2].select;
QString& RogSqlWhere = kyakuFile.lists[2].where;
// Only a flag: RogListQuery builds its statement without looking at it.
bool& RogSearchOn = kyakuFile.lists[2].searchOn;

namespace {
const common::SideSpec& side() { return common::customerSide(); }

// Every procedure works on the open file; without one there is nothing to do
// but say so the way every other database failure is said.
db::Connection& cn() { return kyakuFile.connection(); }
}  // namespace

bool OpenKyakuDb(const QString& dataName, bool exclusive) { return kyakuFile.openConnection(dataName, exclusive); }

// The references above stay bound after this; what they refer to is then the state of a closed
// file.
void CloseKyakuDb() { kyakuFile.close(); }

void OpenEditRs(const QString& sql) { common::runStatement(cn(), sql); }

int UpdateCheck(const QString& sql, const QString& stamp) { return common::updateCheck(cn(), sql, stamp); }

bool ParentCheck(const QString& sql) { return common::parentCheck(cn(), sql); }

// The code picks the table, so it must be the number of the table the row was just inserted into.
qint64 HatsubanSet(int code) { return common::numberNewRow(cn(), side(), code); }

void SetteiLoad() { kyakuFile.loadSettings(); }

std::optional<common::WindowState> KokyakuSetteiState() { return common::windowStateToApply(SetteiValues); }

// Must use the same test of setting 39 as the text field in KenRowSpec, or the heading would name
// one date while the column shows the other.
QString KenListFirstHeader() {
    return SetteiValues[39] != 0 ? QStringLiteral("刷/予定日") : QStringLiteral("刷/登録日");
}

bool HyouziSetteiSave(int tab, const std::array<int, 3>& displayModes, const std::array<int, 3>& detailBoxes) {
    common::WindowState s;
    // For tab 2 the field keeps the value a new WindowState starts with. Tabs 0 and 1 are stored
    // as they are.
    if (tab != 2) s.initialTab = tab;  // the subject files tab is never restored
    s.displayModes = displayModes;
    s.detailBoxes = detailBoxes;
    return common::saveWindowState(cn(), side(), SetteiValues, s);
}

bool SetteiSave(const std::map<int, int>& comboListIndex) {
    return common::saveFormChoices(cn(), side(), comboListIndex);
}

bool PrintMarginSave(const QString& top, const QString& left, const QString& right, const QString& bottom) {
    return common::saveMargins(cn(), side(), top, left, right, bottom);
}

// SetteiValues goes along with the connection here and in the other position writers, whereas
// SetteiSave and PrintMarginSave work without it.
bool KyakuJohoPosSave(double left, double top) {
    return common::saveInfoPosition(cn(), side(), SetteiValues, left, top);
}

bool LogPreviewPosSave(double left, double top, double width, double height) {
    return common::savePreviewPosition(cn(), side(), SetteiValues, left, top, width, height);
}

bool LogPreviewTemaeSave() { return common::togglePreviewOnTop(cn(), side(), SetteiValues); }

void SortOrderSet() { kyakuFile.setSortOrders(); }

bool VersionCheck() { return kyakuFile.checkVersion(); }

qint32 ZokkoKenCount() {
    // Counted as the subject list shows them: the customer matched on both its
    // business ID and its 識別ID.
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 ") +
                                         QStringLiteral("FROM 件名 INNER JOIN ユーザー ON "
                                                        "(ユーザー.ユーザー識別ID = 件名.件名識別ID) AND "
                                                        "(ユーザー.ユーザーID = 件名.ユーザーID) ") +
                                         QStringLiteral("WHERE 判定 ='続行'"));
}

// Compares by the start of the text: on 2024/05/17 the pattern is '2024/05%', which takes every
// end date of that month, past or still to come. This relies on 終了日 being stored year first with a
// two-digit month.
qint32 RisuEndCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From リースリスト ") +
                                         QStringLiteral("WHERE 終了日 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM")) +
                                         QStringLiteral("%' "));
}

// On 2024/05/17 the pattern is '2024/05/17%', so an entry whose 日付 has more text after the day is
// counted as well.
qint32 YoteiTodayCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 予定 ") +
                                         QStringLiteral("WHERE 日付 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) +
                                         QStringLiteral("%' "));
}

}  // namespace Module2
