#include "repair/window/csearch.h"

#include <functional>

#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_lists.h"

using namespace Module3;

namespace {

void setHeading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

const QString kPartsText = QStringLiteral("名称 & 部番 & 部品定価 & 部品売値 & 部品仕切");
const QString kDistinctRepairs = QStringLiteral("SELECT DISTINCT 修理.* FROM 修理 ");
// A free-item value belongs to its repair by 修理ID and 修理識別ID together (内容識別ID
// names the item's origin); a parts line by 修理ID and 詳細識別ID.
const QString kItemJoin =
    QStringLiteral("INNER JOIN 項目内容 ON (修理.修理ID = 項目内容.修理ID AND 修理.修理識別ID = 項目内容.修理識別ID) ");
const QString kPartsJoin =
    QStringLiteral("INNER JOIN 修理詳細 ON (修理.修理ID = 修理詳細.修理ID AND 修理.修理識別ID = 修理詳細.詳細識別ID) ");

QString like(const QString& expression, const QString& text) {
    return expression + QStringLiteral(" Like '%") + text + QStringLiteral("%'");
}

void requeryRepairs() {
    CareListClose();
    CareListQuery();
    CareListHyouzi();
}

}  // namespace

csearch::csearch()
    : SearchFrame({QStringLiteral("1：修理"), QStringLiteral("2：自由項目"), QStringLiteral("3：修理詳細"),
                   QStringLiteral("4：未収"), QStringLiteral("5：ログ")},
                  CareFile()) {}

bool csearch::search() {
    // A text the database cannot search for (an unclosed "[") changes nothing.
    if (!CareCn || !textsSearchable(*CareCn)) return false;

    const QString a = t1(), b = t2(), word = QStringLiteral(" ") + joinWord() + QStringLiteral(" ");
    const QString repairText = QStringLiteral("(") + CareTextExpression() + QStringLiteral(" )");
    // One text, or both joined: "cond(a)" or "cond(a) OR cond(b)".
    auto either = [&](const std::function<QString(const QString&)>& cond) {
        return joined() ? cond(a) + word + cond(b) : cond(a);
    };
    care& c = care::instance();
    switch (area()) {
    case 1:
        CareSpecialOn = false;
        CareSqlWhereSet(QStringLiteral(" WHERE ") +
                        either([&](const QString& t) { return like(repairText, t); }) + QStringLiteral(" "));
        setHeading(c.lblCahyozi, heading(QString(), true));
        requeryRepairs();
        c.showFrame(0);
        break;
    case 2:
    case 3: {
        // The repairs stay DISTINCT as long as the condition joins their free items
        // or parts lines, so that any later re-list repeats the search.
        const bool items = area() == 2;
        const QString value = items ? QStringLiteral("項目内容.項目内容") : kPartsText;
        CareSpecialOn = false;
        CareSqlWhereSet((items ? kItemJoin : kPartsJoin) + QStringLiteral("WHERE ") +
                        either([&](const QString& t) { return like(value, t); }) + QStringLiteral(" "));
        CareSqlSelect = kDistinctRepairs;
        setHeading(c.lblCahyozi, heading(items ? QStringLiteral("自由項目 ") : QStringLiteral("修理詳細 "), true));
        requeryRepairs();
        c.showFrame(0);
        break;
    }
    case 4: {
        // Unpaid repairs by their own text, their parts lines or their free items; the
        // joined texts stay inside the unpaid condition, so a paid repair never shows.
        auto part = [&](const QString& expression) {
            return QStringLiteral("(") + either([&](const QString& t) {
                       return QStringLiteral("(") + like(expression, t) + QStringLiteral(")");
                   }) + QStringLiteral(")");
        };
        CareSpecialOn = false;
        MisyuSqlSelect = QStringLiteral("SELECT 修理.* FROM 修理 WHERE (入金='未入')");
        MisyuSqlWhere = QStringLiteral(" and ") + part(repairText) + QStringLiteral(" ") +
                        QStringLiteral("UNION SELECT DISTINCT 修理.* FROM 修理 ") + kPartsJoin +
                        QStringLiteral("WHERE (入金='未入') and ") + part(QStringLiteral("(") + kPartsText + QStringLiteral(")")) +
                        QStringLiteral(" ") + QStringLiteral("UNION SELECT DISTINCT 修理.* FROM 修理 ") + kItemJoin +
                        QStringLiteral("WHERE (入金='未入') and ") + part(QStringLiteral("(項目内容.項目内容)")) +
                        QStringLiteral(" ");
        setHeading(c.lblMihyozi, heading(QString(), true) + QStringLiteral("（未収）"));
        MisyuListClose();
        MisyuListQuery();
        MisyuListHyouzi();
        c.showFrame(1);
        break;
    }
    case 5:
        CareRogSqlWhere = QStringLiteral(" WHERE ") +
                          either([&](const QString& t) { return like(QStringLiteral("(記録日 & 記録者 & ログ)"), t); }) +
                          QStringLiteral(" ");
        setHeading(c.lblRohyozi, heading(QString(), true));
        RogListClose();
        RogListQuery();
        RogListHyouzi();
        CareRogSearchOn = true;
        break;
    default:
        break;
    }
    return true;
}
