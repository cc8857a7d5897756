/*
 * Lets the user change the single 自社 row through six boxes; no add or delete callback is set. The
 * constructor builds the boxes, then gives the shared protocol the callbacks for a save: the stamp
 * from Tag, the SQL of the row, the check of the stamp and the write by Module3::ZisyaUpdate.
 */
#include "repair/records/upczisya.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "common/datacore.h"
#include "common/widest.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_masters.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

upczisya::upczisya() : RecordEditorOf(QStringLiteral("自社情報編集"), false) {
    Label->setText(QStringLiteral("自社情報を編集"));
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    const QStringList labels = {QStringLiteral("自社名"), QStringLiteral("住所"),   QStringLiteral("TEL"),
                                QStringLiteral("FAX"),    QStringLiteral("E-MAIL"), QStringLiteral("URL")};
    // The index i ties label, box, object name and the column name below together. A new field has
    // to go into both lists at the same place, and the tests on 1, 2, 4 and 5 have to follow it.
    for (int i = 0; i < labels.size(); ++i) {
        QWidget* box;
        if (i == 1) {
            auto* e = new QPlainTextEdit(body);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Without this, Tab would type a tab character into the address instead of moving on
            // to TEL.
            e->setTabChangesFocus(true);
            box = e;
        } else {
            box = new QLineEdit(body);
        }
        box->setObjectName(QStringLiteral("zisya%1").arg(i));
        ui::setImeMode(box, i < 2 ? ui::ImeMode::Hiragana : ui::ImeMode::Off);
        grid->addWidget(new QLabel(labels[i], body), i, 0, Qt::AlignTop);
        grid->addWidget(box, i, 1);
        zisya << box;
        if (i == 4) common::fitBoxTo(box, common::widest::mail());
        if (i == 5) common::fitBoxTo(box, common::widest::url());
    }
    finishFields(body, zisya);
    // No modes: the one row is only ever changed.
    Command1->setText(common::captionChange());
    Command2->hide();

    common::RecordProtocol& p = protocol();
    // The shop's row is written through the repair file's connection (no file given
    // to the protocol): its boxes take the lengths of that file's columns here.
    if (Module3::CareFile().isOpen()) {
        static const char16_t* columns[] = {u"自社名", u"自社住所", u"自社TEL", u"自社FAX", u"自社MAIL", u"自社URL"};
        QList<std::pair<QWidget*, QString>> boxes;
        // The shorter list ends the loop, so a box without a column name is left unlimited instead
        // of reading past the array.
        for (int i = 0; i < zisya.size() && i < int(std::size(columns)); ++i)
            boxes.push_back({zisya[i], QString::fromUtf16(columns[i])});
        common::limitToColumns(*Module3::CareFile().cn, QStringLiteral("自社"), boxes);
    }
    p.belongsTo = &Module3::CareFile();
    // One of the boxes is a QPlainTextEdit, so zisya holds plain QWidget pointers and the text is
    // read through common::fieldText.
    p.requiredEmpty = [this] { return common::fieldText(zisya[0]).isEmpty(); };
    p.requiredMessage = QStringLiteral("自社名は空白禁止です。");
    // Tag is the stamp alone: part 0 of its split.
    p.recordKey = [this] { return Tag; };
    p.ownRows = true;
    p.stampPart = 0;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        // The key holds just the stamp, so the row is chosen by its fixed ID and not by a key
        // part.
        Module1::SqlText = QStringLiteral("Select * From 自社 Where 自社ID =1");
        return Module1::SqlText;
    };
    // A row without a stamp is saved without the check.
    p.updateCheck = [](const QString& sql, const QString& stamp) {
        return stamp.isEmpty() ? common::kGoOn : Module3::UpdateCheck(sql, stamp);
    };
    p.update = [](const QStringList&, const QString&) { return Module3::ZisyaUpdate(); };
    p.stayOpen = [](common::EditorAction) {
        common::message(QStringLiteral("自社情報が変更されました。"), ui::Information);
    };
}
