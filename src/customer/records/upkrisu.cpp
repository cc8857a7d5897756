/*
 * Builds the lease form and connects it to the shared record protocol. Two keys are involved, both
 * supplied by hooks of the information window: the delivery's key serves as parent for an add, and
 * the lease's own key finds the row to change or delete. After a write the customer behind the
 * selected delivery is touched, then the window's lease display is refreshed. SQL and key parts
 * are handed on through Module1's globals, so the SELECT has to be stored before the touch is
 * called.
 */
#include "customer/records/upkrisu.h"

#include <QGridLayout>
#include <QLabel>

#include "common/masterpick.h"
#include "customer/records/editorparts.h"
#include "customer/records/module2_edit.h"
#include "customer/records/module2_nohin.h"
#include "customer/records/nohinopen.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/module1.h"

namespace {
// Gives an empty string while the information window has set no hook, so callers need no test of
// their own.
QString deliveryKey() {
    const auto& k = Module2::nohinPageLink().deliveryKey;
    return k ? k() : QString();
}
// The SELECT of the customer of the selected delivery, left in SqlText for the touch.
void selectCustomerOfDelivery() {
    // Reads the key afresh from the window at the time of the touch. With parts 88, 1, 9, 14 the
    // SELECT asks for ﾕｰｻﾞｰID = 9 AND ﾕｰｻﾞｰ識別ID = 1, and KeyParts holds the delivery's parts
    // afterwards.
    const QStringList parts = common::splitKey(deliveryKey());
    Module1::KeyParts = parts;
    Module1::SqlText = QStringLiteral("SELECT * From ユーザー WHERE ﾕｰｻﾞｰID = ") + parts.value(2) +
                       QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") + parts.value(1);
}
}  // namespace

upkrisu::upkrisu() : RecordEditorOf(QStringLiteral("リース情報編集"), false) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    risu1 = new QLineEdit(body);
    risu1->setObjectName(QStringLiteral("risu1"));
    ui::setImeMode(risu1, ui::ImeMode::Hiragana);
    DTPicker4 = new ui::DatePicker(body);
    DTPicker4->setObjectName(QStringLiteral("DTPicker4"));
    DTPicker5 = new ui::DatePicker(body);
    DTPicker5->setObjectName(QStringLiteral("DTPicker5"));
    risu2 = new QLineEdit(body);
    risu2->setObjectName(QStringLiteral("risu2"));
    common::makePriceBox(risu2);
    common::checkNumberOnLeave(risu2);
    // The payment is not among the required fields, so a newly built form holds 0 here instead of
    // an empty text.
    risu2->setText(QStringLiteral("0"));
    risu3 = new QLineEdit(body);
    risu3->setObjectName(QStringLiteral("risu3"));
    ui::setImeMode(risu3, ui::ImeMode::Hiragana);
    grid->addWidget(new QLabel(QStringLiteral("ﾘｰｽ名"), body), 0, 0);
    grid->addWidget(risu1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("開始日"), body), 1, 0);
    grid->addWidget(DTPicker4, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("終了日"), body), 2, 0);
    grid->addWidget(DTPicker5, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("月々支払"), body), 3, 0);
    grid->addWidget(risu2, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("備考"), body), 4, 0);
    grid->addWidget(risu3, 4, 1);
    finishFields(body, {risu1, DTPicker4, DTPicker5, risu2, risu3});

    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.table = QStringLiteral("リースリスト");
    // The two dates and the monthly payment are not in this list; it covers the name and the
    // remarks.
    p.textColumns = {{risu1, QStringLiteral("ﾘｰｽ名")}, {risu3, QStringLiteral("備考")}};
    p.requiredEmpty = [this] { return risu1->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("ﾘｰｽ名は空白禁止です。");
    p.parentKey = [] { return deliveryKey(); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        // The parent is the delivery, found by part 3 and part 1: parts 88, 1, 9, 14 ask for 納品ID
        // = 14 AND 納品識別ID = 1. Part 2, the customer, is not needed for this.
        Module1::SqlText = QStringLiteral("SELECT * From 納品リスト WHERE 納品ID = ") + parts.value(3) +
                           QStringLiteral(" AND 納品識別ID = ") + parts.value(1);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module2::ParentCheck(sql); };
    p.add = [](const QStringList& delivery) { return Module2::RisuAdd(delivery); };
    p.numberingCode = 5;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    // The lease on show, whose key the information window keeps in its "編集" button.
    p.recordKey = [] {
        const auto& k = Module2::nohinPageLink().leaseKey;
        return k ? k() : QString();
    };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From リースリスト Where ﾘｰｽ更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::RisuUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) {
        // One statement is enough, as the delivery itself stays.
        return QStringList{QStringLiteral("DELETE FROM リースリスト Where ﾘｰｽ更新ID =") + parts.value(0)};
    };
    // Every write marks the delivery's customer as changed.
    p.touch = [](common::EditorAction, const QStringList&) {
        // The key parts passed in are ignored, and the customer is taken from the selected
        // delivery. This must come before KyakuTouch, which takes no argument and relies on the
        // SELECT left in SqlText.
        selectCustomerOfDelivery();
        Module2::KyakuTouch();
    };
    p.refresh = [](common::EditorAction) {
        // The hook is fetched and tested in one step; if it is unset, nothing is shown again.
        if (const auto& show = Module2::nohinPageLink().risuHyouzi) show();
    };
    p.clear = [] { Module2::RisuEditClear(); };
}
