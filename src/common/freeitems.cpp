/*
 * Shows a record's free items in a list and lets a person add, change or delete one item's text in
 * a modeless editor. The row key carries the state from one to the other: two parts name an item
 * alone, four parts add the stored row's ID in front and its stamp behind. openFor chooses between
 * adding and changing, and the button captions then hold that choice for the click handlers. Each
 * write first passes the shared existence or stamp checks, calls touchRow for the owner and ends
 * in finish(), which refills the list.
 */
#include "common/freeitems.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/listengine.h"
#include "common/recordeditor.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"

namespace common {

namespace {
const QString kContent = QStringLiteral("項目内容");
const QString kStamp = QStringLiteral("更新日時");

// Gives the two-part key, 項目識別ID first: 1 and 12 make "1-12".
QString itemKey(const db::Recordset& rs) {
    return rs.field(QStringLiteral("項目識別ID")).toString() + QLatin1Char('-') + rs.field(QStringLiteral("項目ID")).toString();
}

// Expects the parts of a four-part key, whose first part is the ID of the stored row.
QString contentRowSql(const QStringList& parts) {
    return QStringLiteral("Select * From 項目内容 Where 項目内容更新ID =") + parts.value(0);
}
}  // namespace

// ---------------------------------------------------------------------------- list

FreeItemList::FreeItemList(ui::ListView* list, FreeItemListConfig config, QObject* parent)
    : QObject(parent), list_(list), cfg_(std::move(config)) {
    // A list that already has columns keeps them as they are.
    if (list_->columnCount() == 0) {
        list_->addColumn(QStringLiteral("項目名"), 1440);
        list_->addColumn(QStringLiteral("内容(ﾀﾞﾌﾞﾙｸﾘｯｸで編集)"), 2800);
    }
    connect(list_, &ui::ListView::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { mouseUp(x, y); });
    connect(list_, &ui::ListView::dblClick, this, [this] { dblClick(); });
}

bool FreeItemList::fill() {
    // Declared outside the try so that the handler can close it.
    db::Recordset rs;
    try {
        if (!cfg_.file || !cfg_.file->cn)
            throw db::Error(db::ErrorKind::Closed, QStringLiteral("データが開かれていません。"));
        rs.open(cfg_.sql(), *cfg_.file->cn);
        // Cleared only after the query has opened, so a failing query leaves the old rows on show.
        list_->clear();
        // The query has to give the templates, whose owner ID is "0", before the record's own
        // texts: the first loop stops at the first other row, and the second takes all that follow
        // as texts.
        int color = kColorBlue, step = kColorBlue;
        // The templates, one row per displayed item.
        while (!rs.eof() && rs.field(cfg_.ownerIdField).toString() == QStringLiteral("0")) {
            ui::ListItem row = list_->add(itemKey(rs), rs.field(QStringLiteral("項目名")).toString());
            row.setSubItem(1, rs.field(kContent).toString());
            // The sign flips on each row, so the colour goes to 0 on the first, back to kColorBlue
            // on the second and to 0 on the third, which makes neighbouring rows easy to tell
            // apart.
            step = -step;
            color += step;
            row.setRowForeColor(ui::qbColor(color));
            rs.moveNext();
        }
        // The record's texts into their items' rows.
        while (!rs.eof()) {
            const QString key = itemKey(rs);
            // A text whose item has no row in the list is skipped.
            ui::ListItem row = list_->findItem(key);
            if (row) {
                // Item "1-12" with stored row 57 gets the key "57-1-12-" followed by the stamp.
                // The editor later takes the row ID from part 0 and the stamp from part 3.
                row.setKey(rs.field(QStringLiteral("項目内容更新ID")).toString() + QLatin1Char('-') + key +
                           QLatin1Char('-') + stampText(rs.field(kStamp)));
                row.setSubItem(1, rs.field(kContent).toString());
            }
            rs.moveNext();
        }
        rs.close();
        return true;
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        reportError(e);
        return false;
    }
}

void FreeItemList::mouseUp(int x, int y) {
    // Kept for dblClick, whose handler receives no position.
    x_ = x;
    y_ = y;
}

void FreeItemList::dblClick() {
    // A double-click beside the rows finds none and does nothing.
    ui::ListItem row = list_->hitTest(x_, y_);
    if (!row) return;
    row.setSelected();
    if (cfg_.openEditor) cfg_.openEditor(row);
}

// ---------------------------------------------------------------------------- editor

FreeItemEditor::FreeItemEditor(FreeItemEditorConfig config) : cfg_(std::move(config)) {
    setCaption(QStringLiteral("自由項目内容編集"));
    Label = new QLabel(this);
    Label->setObjectName(QStringLiteral("Label"));
    Label63 = new QLabel(QStringLiteral("内容"), this);
    Label63->setObjectName(QStringLiteral("Label63"));
    naiyo = new QLineEdit(this);
    naiyo->setObjectName(QStringLiteral("naiyo"));
    naiyo->setMinimumWidth(ui::twipsToPx(4800));
    ui::setImeMode(naiyo, ui::ImeMode::Hiragana);
    Command1 = new QPushButton(captionAdd(), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(captionClear(), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(captionClose(), this);
    setCancelButton(Command3);  // Escape presses it
    Command3->setObjectName(QStringLiteral("Command3"));
    // In a QDialog, Enter presses an auto-default button; with that off, Enter is left to the key
    // handler below.
    for (QPushButton* b : {Command1, Command2, Command3}) b->setAutoDefault(false);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Label);
    auto* line = new QHBoxLayout;
    line->addWidget(Label63);
    line->addWidget(naiyo, 1);
    outer->addLayout(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    outer->addLayout(buttons);
    QWidget::setTabOrder(naiyo, Command1);
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);

    // Enter in the box goes on to the save button without saving.
    ui::onKeyPress(naiyo, [this](ui::KeyArgs& k) {
        if (!k.isEnter()) return;
        // Emptying both the text and the key consumes Enter, so the box does not handle it as
        // well.
        k.text.clear();
        k.key = 0;
        Command1->setFocus();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // The bond reads the current file through this call, and the save and delete handlers ask it
    // before they write.
    bond_ = new FileBond(this, [this] { return cfg_.file; });
}

// Opens the editor in one of three states: a stored text the list did not show is opened for
// change, an empty content column for adding, and a listed text for change. The captions set here
// steer the click handlers later. The box is filled before showModeless, because showEvent takes
// its text as the unchanged state.
void FreeItemEditor::openFor(const ui::ListItem& row, const QString& ownerKey, const QList<QWidget*>& owners) {
    ItemKey = row.key();
    OwnerKey = ownerKey;
    if (cfg_.file && cfg_.file->isOpen()) limitToColumns(*cfg_.file->cn, QStringLiteral("項目内容"), {{naiyo, kContent}});
    Label->setText(row.text() + QStringLiteral(" の項目内容を編集"));
    QString stored;
    try {
        // An item listed without the record's text (one not shown for everyday use is
        // listed from its template alone) may still hold one: that text is changed,
        // never doubled by an add.
        if (splitKey(ItemKey).size() < 4 && findStoredText(ItemKey, stored)) {
            // findStoredText has by now rewritten ItemKey to four parts, which change() and
            // remove() need for the row ID and the stamp.
            Command1->setText(captionChange());
            Command2->setText(captionDelete());
            naiyo->setText(stored);
            showModeless(owners);
            return;
        }
    } catch (const std::exception& e) {
        reportError(e);
        // Without knowing whether a text is stored, the editor might offer an add that doubles it,
        // so it does not open at all.
        unload();
        return;
    }
    if (row.subItem(1).isEmpty()) {
        Command1->setText(captionAdd());
        Command2->setText(captionClear());
        naiyo->clear();
    } else {
        Command1->setText(captionChange());
        Command2->setText(captionDelete());
        naiyo->setText(row.subItem(1));
    }
    showModeless(owners);
}

// Searches 項目内容 for this owner's text of the item. When it finds one, it extends `key` from "1-12"
// to the form "57-1-12-stamp" and fills `text`; when it returns false, both are as they were.
bool FreeItemEditor::findStoredText(QString& key, QString& text) {
    if (!cfg_.ownerColumns) return false;
    const QStringList item = splitKey(key);
    bool ok1 = false, ok2 = false;
    // The key parts enter the SQL only as whole numbers; a part that does not parse ends the
    // search with false, as does an owner value below.
    const qint64 itemId = item.value(1).toLongLong(&ok1), itemOrigin = item.value(0).toLongLong(&ok2);
    if (!ok1 || !ok2) return false;
    QString sql = QStringLiteral("SELECT * From 項目内容 WHERE 項目ID = ") + QString::number(itemId) +
                  QStringLiteral(" AND 内容識別ID = ") + QString::number(itemOrigin);
    for (const auto& [column, value] : cfg_.ownerColumns(splitKey(OwnerKey))) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (!ok) return false;
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" = ") + QString::number(n);
    }
    db::Recordset rs;
    // Should several rows match, the one with the lowest 項目内容更新ID is taken.
    rs.open(sql + QStringLiteral(" ORDER BY 項目内容更新ID"), cn());
    if (rs.eof()) return false;
    key = rs.field(QStringLiteral("項目内容更新ID")).toString() + QLatin1Char('-') + key + QLatin1Char('-') +
          stampText(rs.field(kStamp));
    text = rs.field(kContent).toString();
    return true;
}

// Looked up anew for each action, since the file can be closed while the modeless editor stays
// open. The error thrown then is reported by the click handlers.
db::Connection& FreeItemEditor::cn() {
    if (!cfg_.file || !cfg_.file->cn || !cfg_.file->cn->isOpen())
        throw db::Error(db::ErrorKind::Closed, QStringLiteral("データが開かれていません。"));
    return *cfg_.file->cn;
}

void FreeItemEditor::Command1_Click() {
    // Never into a file other than the one the editor was shown for.
    if (!bond_->stillOpen()) return;
    try {
        // The caption is the mode: captionAdd() means that a new row is to be written, anything
        // else that a stored one is changed or, with an emptied box, deleted.
        if (Command1->text() == captionAdd()) {
            if (naiyo->text().isEmpty()) {
                message(QStringLiteral("項目内容は空白禁止です。"), ui::OkCancel + ui::Critical);
                return;
            }
            // A false from add() skips finish(), so the editor stays open with the typed text.
            if (add()) finish(!cfg_.saveUnloadsOnlyWhenListed);
        } else if (!naiyo->text().isEmpty()) {
            if (change()) finish(!cfg_.saveUnloadsOnlyWhenListed);
        } else {
            // An emptied text is a delete, once the person agrees.
            if (message(QStringLiteral("項目内容は空白禁止です。削除でよろしいてすか？"), ui::OkCancel + ui::Critical) !=
                ui::Ok) {
                message(QStringLiteral("編集は行われませんでした。"), ui::Information);
                return;
            }
            if (remove()) finish(!cfg_.saveUnloadsOnlyWhenListed);
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
}

void FreeItemEditor::Command2_Click() {
    // Clearing touches only the box and not the file, so it needs no check of the bond.
    if (Command2->text() == captionClear()) {
        naiyo->clear();
        naiyo->setFocus();
        return;
    }
    if (!bond_->stillOpen()) return;
    try {
        if (message(QStringLiteral("削除しますか？"), ui::YesNo + ui::Exclamation) == ui::No) return;
        // After a delete from this button the editor closes only if the list could be refilled,
        // whatever saveUnloadsOnlyWhenListed says.
        if (remove()) finish(false);
    } catch (const std::exception& e) {
        reportError(e);
    }
}

void FreeItemEditor::Command3_Click() { unload(); }

void FreeItemEditor::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored. Taking the text then would make unsaved typing look unchanged to closeAsPerson.
    if (!e->spontaneous()) shownText_ = naiyo->text();
    Form::showEvent(e);
}

bool FreeItemEditor::escapePressed() {
    if (!Command3->isEnabled() || !Command3->isVisible()) return false;
    // The result is not passed on: true is returned even when the editor stays open.
    closeAsPerson();
    return true;
}

bool FreeItemEditor::closeAsPerson() {
    // The comparison is with the text at the time of showing, so typing something and undoing it
    // counts as no change.
    if (!closeOnEscapeAgreed(naiyo->text() != shownText_)) return false;
    Command3_Click();
    return !isLoaded();
}

// Writes a new text for an item. The owner's row and the item's template must both still exist,
// because another user may have deleted either since the list was filled. touchBeforeAdd sets
// whether touchRow runs before or after the insert; when it runs after, a failed insert returns
// without touching the owner.
bool FreeItemEditor::add() {
    db::Connection& c = cn();
    const QString owner = cfg_.ownerSql(splitKey(OwnerKey));
    if (!parentCheck(c, owner)) return false;
    // For the key "1-12", value(0) is the 項目識別ID 1, stored in the new row as 内容識別ID, and value(1)
    // is the 項目ID 12.
    const QStringList item = splitKey(ItemKey);
    if (!parentCheck(c, QStringLiteral("SELECT * From 自由項目名 WHERE 項目ID = ") + item.value(1) +
                            QStringLiteral(" AND 項目識別ID = ") + item.value(0)))
        return false;
    if (cfg_.touchBeforeAdd) touchRow(c, owner);
    // A failed insert keeps the editor open with the text.
    const bool written = writeNewRow(c, QStringLiteral("項目内容"), false, [&](db::Recordset& rs) {
        for (const auto& [column, value] : cfg_.ownerColumns(splitKey(OwnerKey))) rs.setField(column, value);
        rs.setField(QStringLiteral("内容識別ID"), db::Value(item.value(0)));
        rs.setField(QStringLiteral("項目ID"), db::Value(item.value(1)));
        rs.setField(kContent, db::Value(naiyo->text()));
        rs.setField(kStamp, db::Value(db::nowStamp()));
    });
    if (!written) return false;
    if (!cfg_.touchBeforeAdd) touchRow(c, owner);
    return true;
}

bool FreeItemEditor::change() {
    db::Connection& c = cn();
    const QStringList parts = splitKey(ItemKey);
    const QString sql = contentRowSql(parts);
    // Part 3 is the stamp from when the key was made. If the row is gone, or has changed and the
    // person declines to overwrite it, the editor stays open and nothing is written.
    if (updateCheck(c, sql, parts.value(3)) != kGoOn) return false;
    const bool written = writeRow(c, sql, false, [&](db::Recordset& rs) {
        rs.setField(kContent, db::Value(naiyo->text()));
        // The fresh stamp is what makes updateCheck ask anyone who still holds a key with the old
        // one.
        rs.setField(kStamp, db::Value(db::nowStamp()));
    });
    if (!written) return false;
    touchRow(c, cfg_.ownerSql(splitKey(OwnerKey)));
    return true;
}

// Runs the same stamp check as change(), so a text altered by someone else is not deleted without
// asking. An exception from the DELETE goes up to the click handler, and touchRow is then not
// reached.
bool FreeItemEditor::remove() {
    db::Connection& c = cn();
    const QStringList parts = splitKey(ItemKey);
    if (updateCheck(c, contentRowSql(parts), parts.value(3)) != kGoOn) return false;
    runStatement(c, QStringLiteral("DELETE FROM 項目内容 Where 項目内容更新ID =") + parts.value(0));
    touchRow(c, cfg_.ownerSql(splitKey(OwnerKey)));
    return true;
}

void FreeItemEditor::finish(bool unloadAlways) {
    // Without a refill function the list counts as refreshed. When the refill fails, finish(true)
    // still closes the editor and finish(false) leaves it open.
    const bool listed = cfg_.refill ? cfg_.refill() : true;
    if (listed || unloadAlways) unload();
}

}  // namespace common
