#include "repair/window/module3_core.h"

#include <QDate>
#include <tuple>

#include "common/datacore.h"
#include "common/sides.h"
#include "common/upgrade.h"

namespace Module3 {

std::unique_ptr<db::Connection> CareCn;
std::unique_ptr<db::Recordset> CareRs, CareListRs, MisyuListRs, CareRogListRs;
QString CareDbPath;
QString CareDataName;

std::array<qint32, 51> CareSettei{};
QString CareSetteiTime;

QString CareSqlOrder, CareSqlOrder2;
QString MisyuSqlOrder, MisyuSqlOrder2;
QString CareRogSqlOrder, CareRogSqlOrder2;

namespace {
const common::SideSpec& side() { return common::repairSide(); }

db::Connection& cn() {
    if (!CareCn) CareCn = std::make_unique<db::Connection>();
    return *CareCn;
}
}  // namespace

bool OpenCareDb(const QString& dataName, bool exclusive) {
    CloseCareDb();
    CareCn = std::make_unique<db::Connection>();
    CareRs = std::make_unique<db::Recordset>();
    CareListRs = std::make_unique<db::Recordset>();
    MisyuListRs = std::make_unique<db::Recordset>();
    CareRogListRs = std::make_unique<db::Recordset>();
    return common::openDataFile(*CareCn, CareDbPath, dataName, exclusive);
}

void CloseCareDb() {
    // Recordsets before the connection they read from.
    CareRs.reset();
    CareListRs.reset();
    MisyuListRs.reset();
    CareRogListRs.reset();
    CareCn.reset();
}

void OpenEditRs(const QString& sql) { common::runStatement(cn(), sql); }

int UpdateCheck(const QString& sql, const QString& stamp) { return common::updateCheck(cn(), sql, stamp); }

bool ParentCheck(const QString& sql) { return common::parentCheck(cn(), sql); }

qint64 HatsubanSet(int code) { return common::numberNewRow(cn(), side(), code); }

QString CareSelKeyGet(const QString& listKey, const QString& companyName, const QString& customerName,
                      QStringList& keyParts) {
    keyParts = listKey.split(QLatin1Char('-'));
    return companyName.isEmpty() ? customerName : companyName;
}

void SetteiLoad() { common::loadSettings(cn(), side(), CareSettei, CareSetteiTime); }

std::optional<common::WindowState> CareSetteiState() { return common::windowStateToApply(CareSettei); }

bool HyouziSetteiSave(bool unpaidShown, const std::array<int, 3>& displayModes,
                      const std::array<int, 3>& detailBoxes) {
    common::WindowState s;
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

void SortOrderSet() {
    std::tie(CareSqlOrder, CareSqlOrder2) = common::sortOrder(side().sorts[0], CareSettei);
    std::tie(MisyuSqlOrder, MisyuSqlOrder2) = common::sortOrder(side().sorts[1], CareSettei);
    std::tie(CareRogSqlOrder, CareRogSqlOrder2) = common::sortOrder(side().sorts[2], CareSettei);
}

bool VersionCheck() { return common::checkVersion(cn(), side()); }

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

qint32 MisyuCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 修理 ") +
                                         QStringLiteral("WHERE 入金 ='未入'"));
}

qint32 YoteiTodayCount() {
    return common::countValue(cn(), QStringLiteral("SELECT count(*) as ma1 From 予定 ") +
                                         QStringLiteral("WHERE 日付 Like '") +
                                         QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) +
                                         QStringLiteral("%' "));
}

}  // namespace Module3
