/*
 * Lists the customer and repair data files and compacts the selected one. The fill writes an
 * entry's name and the text of its kind into a row, and the click on the compact button reads both
 * back to find the file, so the row is the link between the two steps. The outcome is collected in
 * local flags while the work runs and told in one message afterwards. Unloading the window brings
 * the main menu back.
 */
#include "shell/saiteki.h"

#include <QPixmap>

#include "common/datacore.h"
#include "platform/core/settings.h"
#include "platform/db/recordset.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/resources.h"

namespace Module1 {

// A failure during the reading is reported, and rows already added stay in the list.
void SaitekiListLoad(ui::ListView& list) {
    list.clear();  // in place of an earlier fill
    try {
        readDataEntries({common::Side::Customer, common::Side::Repair}, [&](const DataEntry& e) {
            // Entry number 12 gets the key "12@". ListItemX is shared scratch state, needed here
            // only until the sub-item is set.
            ListItemX = list.add(QString::number(e.no) + QLatin1Char('@'), e.name);
            ListItemX.setSubItem(1, dataKindText(e.side));
        });
    } catch (const std::exception& e) {
        ShowMessage(common::errorDescription(e), ui::OkOnly);
    }
}

}  // namespace Module1

saiteki::saiteki() {
    shell::initResources();
    setCaption(QStringLiteral("最適化"));
    setFixedSize(ui::sizeFromTwips(5880, 5160));

    Image1 = new QLabel(this);
    Image1->setGeometry(ui::rectFromTwips(240, 120, 5400, 840));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/banner_compact.png")));

    ListView1 = new ui::ListView(this);
    ListView1->setGeometry(ui::rectFromTwips(240, 1080, 5400, 3240));
    ListView1->addColumn(QStringLiteral("データ名"), 3300);
    ListView1->addColumn(QStringLiteral("データの種類"), 1800);

    Command1 = new QPushButton(QStringLiteral("最適化"), this);
    Command1->setGeometry(ui::rectFromTwips(2880, 4500, 1320, 375));
    Command1->setEnabled(false);
    Command2 = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(Command2);  // Escape presses it
    Command2->setGeometry(ui::rectFromTwips(4320, 4500, 1320, 375));

    connect(ListView1, &ui::ListView::itemClick, this, &saiteki::ListView1_ItemClick);
    connect(Command1, &QPushButton::clicked, this, &saiteki::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &saiteki::Command2_Click);
}

void saiteki::Form_Load() { Module1::SaitekiListLoad(*ListView1); }

// The button starts disabled and is enabled by a click on a row.
void saiteki::ListView1_ItemClick() { Command1->setEnabled(true); }

void saiteki::Command1_Click() {
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    const QString name = item.text();
    // The text comes from the same dataKindText() that filled the column. Anything but the
    // customer text counts as repair, which holds because the fill asks for these two sides alone.
    const common::Side side = item.subItem(1) == Module1::dataKindText(common::Side::Customer)
                                  ? common::Side::Customer
                                  : common::Side::Repair;
    bool done = false;
    bool inUse = false;
    bool beingChanged = false;
    QString reason;
    {
        // The busy cursor lives to the end of this block, so it is gone before a message box
        // opens; that is why the results are kept in variables declared outside.
        ui::BusyCursor busy;
        try {
            // Compacted into a temporary file first, then put in place in one step:
            // a failure at any point leaves the data file as it was.
            const QString path = Module1::dataFilePath(side, name);
            const QString password = core::databasePassword();
            ui::runLongWork(QStringLiteral("最適化"), QStringLiteral("「 ") + name + QStringLiteral(" 」を最適化しています…"),
                            [&] { db::compactFile(path, password); });
            // Reached only when neither finding the path nor the compaction threw.
            done = true;
        } catch (const db::Error& e) {
            // Only a db::Error can set the two flags. Other exceptions leave both false and so
            // lead to the general message with its reason.
            inUse = e.kind() == db::ErrorKind::FileInUse;
            beingChanged = common::isBeingChanged(e);
            reason = e.description();
        } catch (const std::exception& e) {
            reason = QString::fromLocal8Bit(e.what());
        }
    }
    // beingChanged is tested before inUse, so its text wins when one error sets both.
    if (!done) {
        // In use: the program's own advice. Anything else: what really went wrong.
        Module1::MsgText = beingChanged ? common::beingChangedText(name)
                           : inUse ? QStringLiteral("「 ") + name +
                                       QStringLiteral(" 」は使用中の可能性があります。終了させてから実行して下さい。")
                                 : QStringLiteral("「 ") + name + QStringLiteral(" 」を最適化できませんでした。") +
                                       QStringLiteral("\r\n") + reason;
        Module1::ShowMessage(Module1::MsgText, ui::OkOnly | ui::Critical);
        return;
    }
    Module1::MsgText = QStringLiteral("最適化が終了しました。");
    Module1::ShowMessage(Module1::MsgText, ui::OkOnly | ui::Information);
    // Another run needs a new click on a row. After a failure the method has already returned, so
    // the button stays enabled for another try.
    Command1->setEnabled(false);
}

void saiteki::Command2_Click() { unload(); }

// Closing by the button or by Escape goes through here, so Command2_Click only has to unload. The
// menu's own load then sets QuitOnMenuClose to true again.
void saiteki::Form_Unload(bool& cancel) { shell::showMenu(); }
