#include "customer/window/module2_core.h"

#include <QDate>
#include <tuple>

#include "common/datacore.h"
#include "common/sides.h"
#include "common/upgrade.h"

namespace Module2 {

std::unique_ptr<db::Connection> KyakuCn, KyakuCn2, KyakuCn3, KyakuCn4;
std::unique_ptr<db::Recordset> KyakuRs, KyakuListRs, KenListRs, RogListRs;
QString KyakuDbPath;
QString DataName;

std::array<qint32, 41> SetteiValues{};
QString SetteiTime;

QString KyakuSqlOrder, KyakuSqlOrder2;
QString KenSqlOrder, KenSqlOrder2;
QString RogSqlOrder, RogSqlOrder2;

namespace {
const common::SideSpec& side() { return common::customerSide(); }

// Every procedure works on the open file; without one there is nothing to do
// but say so the way every other database failure is said.
db::Connection& cn() {
    if (!KyakuCn) KyakuCn = std::make_unique<db::Connection>();
    return *KyakuCn;
}
}  // namespace

bool OpenKyakuDb(const QString& dataName, bool exclusive) {
    CloseKyakuDb();
    KyakuCn = std::make_unique<db::Connection>();
    KyakuRs = std::make_unique<db::Recordset>();
    KyakuCn2 = std::make_unique<db::Connection>();
    KyakuListRs = std::make_unique<db::Recordset>();
    KyakuCn3 = std::make_unique<db::Connection>();
    KenListRs = std::make_unique<db::Recordset>();
    KyakuCn4 = std::make_unique<db::Connection>();
    RogListRs = std::make_unique<db::Recordset>();
    return common::openDataFile(*KyakuCn, KyakuDbPath, dataName, exclusive);
}

void CloseKyakuDb() {
    // Recordsets before the connections they read from.
    KyakuRs.reset();
    KyakuListRs.reset();
    KenListRs.reset();
    RogListRs.reset();
    KyakuCn.reset();
    KyakuCn2.reset();
    KyakuCn3.reset();
    KyakuCn4.reset();
}

void OpenEditRs(const QString& sql) { common::runStatement(cn(), sql); }

int UpdateCheck(const QString& sql, const QString& stamp) { return common::updateCheck(cn(), sql, stamp); }

bool ParentCheck(const QString& sql) { return common::parentCheck(cn(), sql); }

qint64 HatsubanSet(int code) { return common::numberNewRow(cn(), side(), code); }

void SetteiLoad() { common::loadSettings(cn(), side(), SetteiValues, SetteiTime); }

std::optional<common::WindowState> KokyakuSetteiState() { return common::windowStateToApply(SetteiValues); }

QString KenListFirstHeader() {
    return SetteiValues[39] != 0 ? QStringLiteral("刷/予定日") : QStringLiteral("刷/登録日");
}

bool HyouziSetteiSave(int tab, const std::array<int, 3>& displayModes, const std::array<int, 3>& detailBoxes) {
    common::WindowState s;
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

bool KyakuJohoPosSave(double left, double top) {
    return common::saveInfoPosition(cn(), side(), SetteiValues, left, top);
}

bool LogPreviewPosSave(double left, double top, double width, double height) {
    return common::savePreviewPosition(cn(), side(), SetteiValues, left, top, width, height);
}

bool LogPreviewTemaeSave() { return common::togglePreviewOnTop(cn(), side(), SetteiValues); }

void SortOrderSet() {
    std::tie(KyakuSqlOrder, KyakuSqlOrder2) = common::sortOrder(side().sorts[0], SetteiValues);
    std::tie(KenSqlOrder, KenSqlOrder2) = common::sortOrder(side().sorts[1], SetteiValues);
    std::tie(RogSqlOrder, RogSqlOrder2) = common::sortOrder(side().sorts[2], SetteiValues);
}

bool VersionCheck() { return common::checkVersion(cn(), side()); }

qint32 ZokkoKenCount() {
    // Counted as the subject list shows them: the customer matched on both its
    // business ID and its 識別ID.
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 ") +
                                         QStringLiteral("FROM 件名 INNER JOIN ユーザー ON "
                                                        "(ユーザー.ユーザー識別ID = 件名.件名識別ID) AND "
                                                        "(ユーザー.ユーザーID = 件名.ユーザーID) ") +
                                         QStringLiteral("WHERE 判定 ='続行'"));
}

qint32 RisuEndCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From リースリスト ") +
                                         QStringLiteral("WHERE 終了日 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM")) +
                                         QStringLiteral("%' "));
}

qint32 YoteiTodayCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 予定 ") +
                                         QStringLiteral("WHERE 日付 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) +
                                         QStringLiteral("%' "));
}

}  // namespace Module2
