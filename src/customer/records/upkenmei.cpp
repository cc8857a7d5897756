/*
 * Builds the subject form and connects it to the shared record protocol. The constructor creates
 * the fields, sets their input modes and layout, passes them to finishFields, and then fills the
 * protocol with lambdas for adding, changing, deleting and refreshing. Key parts and SQL travel
 * between these steps through Module1's globals, so a later step sees what the last one left
 * there. The window's lists are reached through the hooks in kokyakuLink, which are tested before
 * the refresh calls them.
 */
#include "customer/records/upkenmei.h"

#include <QGridLayout>
#include <QLabel>

#include "customer/records/editorparts.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/module1.h"

upkenmei::upkenmei() : RecordEditorOf(QStringLiteral("件名情報編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    DTPicker1 = new ui::DatePicker(body);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    chkYotei = new QCheckBox(QStringLiteral("予定入力"), body);
    chkYotei->setObjectName(QStringLiteral("chkYotei"));
    DTPicker2 = new ui::DatePicker(body);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    kenmei1 = new QPlainTextEdit(body);
    kenmei1->setObjectName(QStringLiteral("kenmei1"));
    kenmei2 = new QPlainTextEdit(body);
    kenmei2->setObjectName(QStringLiteral("kenmei2"));
    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("続行"), QStringLiteral("完了")});
    chkkenmei = new QCheckBox(QStringLiteral("印刷出力"), body);
    chkkenmei->setObjectName(QStringLiteral("chkkenmei"));
    chkkenmei->setChecked(true);
    for (QPlainTextEdit* e : {kenmei1, kenmei2}) {
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next field instead of putting a tab character into the text.
        e->setTabChangesFocus(true);
        ui::setImeMode(e, ui::ImeMode::Hiragana);
    }
    // The planned-date box never lets the input method compose, and a
    // full-width space does not tick it.
    ui::setImeMode(chkYotei, ui::ImeMode::Disabled);
    ui::onKeyPress(chkYotei, [](ui::KeyArgs& k) {
        if (k.text == QString(QChar(0x3000))) k.text.clear();
    });
    // Matches the box, which starts unticked. The toggled signal comes only when the state
    // changes, so without this line the planned date would be open for input until the box was
    // first ticked and unticked.
    DTPicker2->setEnabled(false);
    connect(chkYotei, &QCheckBox::toggled, this, [this] { chkYotei_Click(); });

    grid->addWidget(new QLabel(QStringLiteral("登録日"), body), 0, 0);
    grid->addWidget(DTPicker1, 0, 1);
    grid->addWidget(chkYotei, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("予定日"), body), 2, 0);
    grid->addWidget(DTPicker2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("件名"), body), 3, 0);
    grid->addWidget(kenmei1, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("備考"), body), 4, 0);
    grid->addWidget(kenmei2, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("判定"), body), 5, 0);
    grid->addWidget(Combo1, 5, 1);
    grid->addWidget(chkkenmei, 6, 1);
    finishFields(body, {DTPicker1, chkYotei, DTPicker2, kenmei1, kenmei2, Combo1, chkkenmei});

    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.table = QStringLiteral("件名");
    // The two dates and the two check boxes are not in this list, so it does not cover them; it
    // pairs just these three widgets with their columns.
    p.textColumns = {{kenmei1, QStringLiteral("件名")}, {kenmei2, QStringLiteral("備考")}, {Combo1, QStringLiteral("判定")}};
    p.parentKey = [] { return Module2::KenParentKey(); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        // Part 2 is the customer's number and part 1 its 識別ID. Key parts 15, 1, 7 give ﾕｰｻﾞｰID = 7
        // AND ﾕｰｻﾞｰ識別ID = 1.
        Module1::SqlText = QStringLiteral("SELECT * From ﾕｰｻﾞｰ WHERE ﾕｰｻﾞｰID = ") + parts.value(2) +
                           QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") + parts.value(1);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module2::ParentCheck(sql); };
    p.add = [](const QStringList& customer) { return Module2::KenAdd(customer); };
    p.numberingCode = 2;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [] { return Module2::selectedListKey(Module2::kokyakuLink().subjectList); };
    p.stampPart = 4;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        // Part 0 alone finds the row here: parts 52, 1, 7, 31 select 件名更新ID = 52.
        Module1::SqlText = QStringLiteral("Select * From 件名 Where 件名更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::KenUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return Module2::KenDeleteStatements(parts); };
    p.refresh = [](common::EditorAction action) {
        const Module2::KokyakuLink& link = Module2::kokyakuLink();
        if (link.subjectListRequery) link.subjectListRequery();
        Module2::LogListEmpty();
        // After a delete the selected subject no longer exists, so the selection is reset too. An
        // add or a change leaves it alone.
        if (action == common::EditorAction::Delete) Module2::SubjectSelectionReset();
    };
    p.afterAddUnload = [] {
        if (Module2::kokyakuLink().showSubjectListFocused) Module2::kokyakuLink().showSubjectListFocused();
    };
    p.clear = [] { Module2::KenEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker1); };
}

// Copies the box's present state instead of flipping the picker, so the two agree however often
// this runs.
void upkenmei::chkYotei_Click() { DTPicker2->setEnabled(chkYotei->isChecked()); }
