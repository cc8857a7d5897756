/*
 * Builds the customer form from one table of boxes and connects it to the shared record protocol.
 * The index into kBoxes also picks the widget, the grid row, the object name and the database
 * column, so the numbers used throughout the code depend on the order of that table. Key handlers
 * on the reading boxes pass a reading on to the name box or copy it from the first box. Saving and
 * deleting go through the protocol's lambdas, which share SQL and key parts through Module1's
 * globals.
 */
#include "customer/records/upkokyaku.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "common/recordeditor.h"
#include "common/widest.h"
#include "customer/records/editorparts.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/module1.h"

namespace {
// Column, caption and input mode of each box, by index.
struct Box {
    const char16_t* column;
    const char16_t* caption;
    ui::ImeMode ime;
};
// Inserting or moving a row shifts the fixed indexes elsewhere: 6 and 12 for addresses, 13 and 14
// for the box widths, 0, 2 and 7 for readings, and 0 and 1 for the required fields. Each reading
// must stay directly before its name.
const Box kBoxes[16] = {
    {u"表示名ﾌﾘｶﾞﾅ", u"表示ﾌﾘｶﾞﾅ", ui::ImeMode::HalfKatakana},
    {u"表示名", u"表示名", ui::ImeMode::Hiragana},
    {u"ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ", u"氏名ﾌﾘｶﾞﾅ", ui::ImeMode::HalfKatakana},
    {u"ﾕｰｻﾞｰ名", u"氏名", ui::ImeMode::Hiragana},
    {u"自宅TEL", u"自宅TEL", ui::ImeMode::Off},
    {u"自宅FAX", u"自宅FAX", ui::ImeMode::Off},
    {u"自宅住所", u"自宅住所", ui::ImeMode::Hiragana},
    {u"会社名ﾌﾘｶﾞﾅ", u"会社名ﾌﾘｶﾞﾅ", ui::ImeMode::HalfKatakana},
    {u"会社名", u"会社名", ui::ImeMode::Hiragana},
    {u"部署", u"部署", ui::ImeMode::Hiragana},
    {u"会社TEL", u"会社TEL", ui::ImeMode::Off},
    {u"会社FAX", u"会社FAX", ui::ImeMode::Off},
    {u"会社住所", u"会社住所", ui::ImeMode::Hiragana},
    {u"E-MAIL", u"E-MAIL", ui::ImeMode::Off},
    {u"URL", u"URL", ui::ImeMode::Off},
    {u"備考", u"備考", ui::ImeMode::Hiragana},
};
bool isAddress(int i) { return i == 6 || i == 12; }
}  // namespace

// The index is not checked and must be from 0 to 15.
QString upkokyaku::columnOf(int index) { return QString::fromUtf16(kBoxes[index].column); }

upkokyaku::upkokyaku() : RecordEditorOf(QStringLiteral("顧客情報編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    QList<QWidget*> order;
    for (int i = 0; i < 16; ++i) {
        QWidget* box;
        // Addresses get a multi-line box, which is why the array holds plain QWidget pointers and
        // text is read through common::fieldText.
        if (isAddress(i)) {
            auto* e = new QPlainTextEdit(body);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            e->setTabChangesFocus(true);
            box = e;
        } else {
            box = new QLineEdit(body);
        }
        box->setObjectName(QStringLiteral("txtkokyaku%1").arg(i));
        ui::setImeMode(box, kBoxes[i].ime);
        txtkokyaku[i] = box;
        if (i == 13) common::fitBoxTo(box, common::widest::mail());
        if (i == 14) common::fitBoxTo(box, common::widest::url());
        grid->addWidget(new QLabel(QString::fromUtf16(kBoxes[i].caption), body), i, 0);
        grid->addWidget(box, i, 1);
        order << box;
    }
    chkkokyaku = new QCheckBox(QStringLiteral("印刷出力"), body);
    chkkokyaku->setObjectName(QStringLiteral("chkkokyaku"));
    chkkokyaku->setChecked(true);
    grid->addWidget(chkkokyaku, 16, 1);
    order << chkkokyaku;

    for (int i : {0, 2, 7}) {
        ui::onKeyPress(txtkokyaku[i], [this, i](ui::KeyArgs& k) {
            if (!k.isEnter()) return;
            // Key and text are both emptied so that Enter is used up here and has no further
            // effect in the reading box.
            k.key = 0;
            k.text.clear();
            replayReading(i);
        });
    }
    for (int i : {2, 7}) {
        ui::onKeyDown(txtkokyaku[i], [this, i](ui::KeyArgs& k) {
            // The copy has no condition: an empty box 0 empties the target as well. Box 0 has no
            // such handler, since it is the source.
            if (k.key == Qt::Key_Up) common::setFieldText(txtkokyaku[i], common::fieldText(txtkokyaku[0]));
        });
    }
    finishFields(body, order);

    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.table = QStringLiteral("ユーザー");
    // Pairs box i with column i, so all sixteen boxes are covered; the print flag is not a text
    // column and stays out.
    for (int i = 0; i < 16; ++i) p.textColumns.push_back({txtkokyaku[static_cast<size_t>(i)], columnOf(i)});
    p.requiredEmpty = [this] {
        return common::fieldText(txtkokyaku[0]).isEmpty() || common::fieldText(txtkokyaku[1]).isEmpty();
    };
    p.requiredMessage = QStringLiteral("表示ﾌﾘｶﾞﾅ・表示名は空白禁止です。");
    p.add = [](const QStringList&) { return Module2::KyakuAdd(); };
    p.numberingCode = 1;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [] { return Module2::selectedListKey(Module2::kokyakuLink().customerList); };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From ユーザー Where ﾕｰｻﾞｰ更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::KyakuUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return Module2::KyakuDeleteStatements(parts); };
    p.refresh = [](common::EditorAction action) {
        const Module2::KokyakuLink& link = Module2::kokyakuLink();
        if (link.customerListRequery) link.customerListRequery();
        // The subject list is filled again along with the customers, as a write here may concern
        // the customer whose subjects it shows.
        if (link.subjectListRequery) link.subjectListRequery();
        Module2::LogListEmpty();
        if (action == common::EditorAction::Delete) Module2::SubjectSelectionReset();
    };
    p.clear = [this] {
        for (QWidget* box : txtkokyaku) common::setFieldText(box, QString());
        // A cleared form starts with printing ticked, as the constructor sets it.
        chkkokyaku->setChecked(true);
    };
}

// Expects a reading whose next box is single-line: 0 leads to 1, 2 to 3 and 7 to 8. With r = 5 the
// next box would be the multi-line address, and the cast to QLineEdit below would give null.
void upkokyaku::replayReading(int r) {
    QWidget* name = txtkokyaku[r + 1];
    const QString reading = common::fieldText(txtkokyaku[r]);
    // Focus moves before the check for an empty reading, so Enter on an empty box still steps to
    // the name and leaves its text unchanged.
    name->setFocus();
    if (reading.isEmpty()) return;
    // Typed straight into the name box: a Linux input method cannot be fed
    // keystrokes from the program, so the reading arrives as committed text.
    auto* edit = qobject_cast<QLineEdit*>(name);
    // Emptied first, because insert adds at the cursor and would otherwise mix the reading into
    // the old name.
    edit->clear();
    edit->insert(Module2::ReadingAsTyped(reading));
    // Selected: the name typed next replaces the reading; Enter keeps it.
    edit->selectAll();
}
