/*
 * Builds the delivery form with its product search and connects both to the shared record
 * protocol. A row picked in the search pane passes through takeProduct into the boxes and is not
 * written until the form is saved. SQL and key parts travel between the protocol steps in
 * Module1's globals. The touch also keeps the key parts in lastParts_, and the refresh reads them
 * back, so a refresh relies on a touch having run first.
 */
#include "customer/records/upknohin.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "customer/records/editorparts.h"
#include "customer/records/module2_edit.h"
#include "customer/records/module2_nohin.h"
#include "customer/records/nohinopen.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/masters.h"
#include "shell/module1.h"

namespace {
// The SELECT of the customer a delivery belongs to (parts 2 and 1 of a customer,
// subject or delivery key), left in SqlText for the touch.
void selectCustomer(const QStringList& parts) {
    // Parts 40, 2, 9 give ﾕｰｻﾞｰID = 9 AND ﾕｰｻﾞｰ識別ID = 2. KeyParts is not set here; a caller that
    // needs it sets it separately.
    Module1::SqlText = QStringLiteral("SELECT * From ユーザー WHERE ﾕｰｻﾞｰID = ") + parts.value(2) +
                       QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") + parts.value(1);
}
}  // namespace

upknohin::upknohin() : RecordEditorOf(QStringLiteral("納品情報編集"), true) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    column->addLayout(grid);

    DTPicker3 = new ui::DatePicker(body);
    DTPicker3->setObjectName(QStringLiteral("DTPicker3"));
    // Pointers to the members, so that the loop below can create each box and store it in its own
    // field. The order must match the labels, which are taken by the same index.
    QLineEdit** boxes[] = {&nohin1, &nohin2, &nohin3, &nohin4, &nohin5, &nohin6, &nohin7, &nohin8};
    const QStringList labels = {QStringLiteral("ﾒｰｶｰ"), QStringLiteral("品名"), QStringLiteral("型番"),
                                QStringLiteral("ｼﾘｱﾙ"), QStringLiteral("定価"), QStringLiteral("売値"),
                                QStringLiteral("仕切"), QStringLiteral("備考")};
    grid->addWidget(new QLabel(QStringLiteral("納入日"), body), 0, 0);
    grid->addWidget(DTPicker3, 0, 1);
    for (int i = 0; i < 8; ++i) {
        QLineEdit* e = new QLineEdit(body);
        // Names count from 1 while the index counts from 0: i = 4 makes nohin5, in grid row 5,
        // because row 0 holds the date.
        e->setObjectName(QStringLiteral("nohin") + QString::number(i + 1));
        *boxes[i] = e;
        grid->addWidget(new QLabel(labels[i], body), i + 1, 0);
        grid->addWidget(e, i + 1, 1);
    }
    // Names and remarks in hiragana; model and serial with the input method off.
    for (QLineEdit* e : {nohin1, nohin2, nohin8}) ui::setImeMode(e, ui::ImeMode::Hiragana);
    for (QLineEdit* e : {nohin3, nohin4}) ui::setImeMode(e, ui::ImeMode::Off);
    for (QLineEdit* e : {nohin5, nohin6, nohin7}) {
        common::makePriceBox(e);
        common::checkNumberOnLeave(e);
    }
    // Starts at row 5 and spans three rows, which puts the note beside the three price boxes,
    // nohin5 to nohin7.
    grid->addWidget(new QLabel(QStringLiteral("定価・売値・仕切は数字のみ入力"), body), 5, 2, 3, 1);

    common::MasterSearchConfig look;
    look.columns = {QStringLiteral("ﾒｰｶｰ"), QStringLiteral("商品名"), QStringLiteral("型名"), QStringLiteral("定価"),
                    QStringLiteral("仕切")};
    // One width for each column above, matched by position.
    look.widths = {1800, 2400, 1800, 1200, 1200};
    look.search = [](const QString& t, ui::ListView& list) { Module1::SyohinSearchLoad(t, list); };
    search = new common::MasterSearchPane(std::move(look), body);
    // These members point at widgets the pane has made. They are second names for them, not
    // further controls.
    Text17 = search->searchText;
    Text17->setObjectName(QStringLiteral("Text17"));
    Command5 = search->searchButton;
    Command5->setObjectName(QStringLiteral("Command5"));
    ListView2 = search->list;
    ListView2->setObjectName(QStringLiteral("ListView2"));
    connect(search, &common::MasterSearchPane::picked, this, &upknohin::takeProduct);
    column->addWidget(search, 1);

    finishFields(body, {DTPicker3, nohin1, nohin2, nohin3, nohin4, nohin5, nohin6, nohin7, nohin8});

    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.table = QStringLiteral("納品リスト");
    // The date and the three price boxes are left out of this list, so a new field of that kind
    // needs handling elsewhere.
    p.textColumns = {{nohin1, QStringLiteral("ﾒｰｶｰ")}, {nohin2, QStringLiteral("品名")}, {nohin3, QStringLiteral("型番")},
                     {nohin4, QStringLiteral("ｼﾘｱﾙ")}, {nohin8, QStringLiteral("備考")}};
    // One of the two being empty is enough to count as missing.
    p.requiredEmpty = [this] { return nohin1->text().isEmpty() || nohin2->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("ﾒｰｶｰ・品名は空白禁止です。");
    // A new delivery belongs to the customer selected in the customer window (the
    // customer of the selected subject while the subject tab is in front).
    p.parentKey = [] { return Module2::KenParentKey(); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        selectCustomer(parts);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module2::ParentCheck(sql); };
    p.add = [](const QStringList& customer) { return Module2::NohinAdd(customer); };
    p.numberingCode = 4;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [] {
        const auto& k = Module2::nohinPageLink().deliveryKey;
        // Without a hook from the information window the key is an empty string.
        return k ? k() : QString();
    };
    p.stampPart = 4;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 納品リスト Where 納品更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::NohinUpdate(sql);
    };
    // The delivery and its leases.
    p.deleteStatements = [](const QStringList& parts) {
        // The delivery goes by part 0, its leases by parts 3 and 1. Parts 88, 1, 9, 14 delete the
        // delivery with 納品更新ID 88 and the leases with 納品ID 14 and ﾘｰｽ識別ID 1.
        return QStringList{
            QStringLiteral("DELETE FROM 納品リスト Where 納品更新ID =") + parts.value(0),
            QStringLiteral("DELETE FROM リースリスト Where 納品ID =") + parts.value(3) +
                QStringLiteral(" and ﾘｰｽ識別ID=") + parts.value(1),
        };
    };
    // Every write marks the customer as changed; a new delivery then offers its
    // model to the product master.
    p.touch = [this](common::EditorAction action, const QStringList& parts) {
        // Kept for the refresh, which is given the action but not the key parts.
        lastParts_ = parts;
        selectCustomer(parts);
        Module2::KyakuTouch();
        // Maker, name, model, list price and 仕切, in the same order in which takeProduct reads a
        // master row. Serial, selling price and remarks belong to the single delivery and are not
        // passed.
        if (action == common::EditorAction::Add)
            Module1::SyohinCheckAdd({nohin1->text(), nohin2->text(), nohin3->text(), nohin5->text(), nohin7->text()});
    };
    // The information window lists the customer's deliveries again and shows the
    // lease of the first one.
    p.refresh = [this](common::EditorAction) {
        const Module2::NohinPageLink& page = Module2::nohinPageLink();
        // The page hooks take no arguments, so KeyParts is set again first and names the customer
        // of the last write while they run.
        Module1::KeyParts = lastParts_;
        if (page.nohinListHyouzi) page.nohinListHyouzi();
        if (page.risuHyouzi) page.risuHyouzi();
    };
    p.clear = [] { Module2::NohinEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker3); };
}

// A value missing from the list reads as an empty string. A row with just three values would fill
// maker, name and model and empty both price boxes, not keep their old text.
void upknohin::takeProduct(const QStringList& values) {
    nohin1->setText(values.value(0));
    nohin2->setText(values.value(1));
    nohin3->setText(values.value(2));
    nohin5->setText(values.value(3));
    nohin7->setText(values.value(4));
}
