/*
 * Edits one table in a list beside its fields, driven by a MasterTable that names the columns. The
 * constructor builds one box per field and fills in the record protocol, whose callbacks supply
 * the insert, update, delete and refresh steps. A row travels as a key of update ID, origin,
 * business ID and stamp: listFill writes it, editLoad puts it into Tag, and the protocol gets it
 * back through recordKey. The boxes and the table's fields run in parallel by index, so both must
 * keep the same order. Statements and key parts also pass through the shared Module1::SqlText and
 * Module1::KeyParts.
 */
#include "repair/records/masterdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/listengine.h"
#include "platform/db/recordset.h"
#include "platform/db/error.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

namespace Module3 {

namespace {
// The stamp column has this one name for all masters; it is read into the row key and rewritten by
// writeFields.
const QString kStamp = QStringLiteral("更新日時");

// For reading; called inside the readers' try blocks, so that a failure to open is reported there.
// The writers take CareCn instead and return false when it is null.
db::Connection& connection() { return CareFile().openConnection(); }
}  // namespace

// Table and column names go in without quotes or brackets, so a MasterTable must give names that
// are valid as they stand.
QString MasterTable::listSql() const {
    return QStringLiteral("Select * From ") + table + QStringLiteral(" ORDER BY ") + fields.first().column;
}

// The ID is appended as a bare number: "12" gives "... =12". An empty text leaves the condition
// unfinished, and the statement fails when it is opened.
QString MasterTable::rowSql(const QString& updateIdText) const {
    return QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + updateId + QStringLiteral(" =") +
           updateIdText;
}

// The base class is initialised before table_, so the caption is read before the parameter is
// moved from. From there on the body must use table_, not table.
MasterDialog::MasterDialog(MasterTable table) : RecordEditor(table.caption, false), table_(std::move(table)) {
    Label->setText(table_.heading);
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);

    auto* left = new QVBoxLayout;
    list = new ui::ListView(body);
    list->setObjectName(QStringLiteral("list"));
    list->addColumn(table_.listHeading, 2700);
    left->addWidget(list, 1);
    Command4 = new QPushButton(common::captionAdd(), body);
    Command4->setObjectName(QStringLiteral("Command4"));
    // In a dialog Qt would otherwise let Enter press this button and empty the fields while
    // someone is typing.
    Command4->setAutoDefault(false);
    left->addWidget(Command4);
    row->addLayout(left);
    hintLabel = new QLabel(table_.hint, body);
    hintLabel->setWordWrap(true);
    row->addWidget(hintLabel);

    auto* pane = new QVBoxLayout;
    pane->addWidget(new QLabel(QStringLiteral("編集欄"), body));
    auto* grid = new QGridLayout;
    // Both the grid row and the suffix of the box's object name: the table name followed by 0, 1,
    // 2 and so on.
    int r = 0;
    for (const MasterField& f : table_.fields) {
        QWidget* box;
        if (f.multiLine) {
            auto* e = new QPlainTextEdit(body);
            e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Tab goes on to the next field instead of being typed into the text.
            e->setTabChangesFocus(true);
            box = e;
        } else {
            box = new QLineEdit(body);
        }
        box->setObjectName(table_.table + QString::number(r));
        if (!f.widest.isEmpty()) common::fitBoxTo(box, f.widest);
        ui::setImeMode(box, f.ime);
        grid->addWidget(new QLabel(f.label, body), r, 0, Qt::AlignTop);
        grid->addWidget(box, r, 1);
        boxes << box;
        ++r;
    }
    pane->addLayout(grid);
    row->addLayout(pane, 1);
    finishFields(body, boxes);

    // The double click signal brings no position, so the last mouse-up is kept for List_DblClick
    // to test.
    connect(list, &ui::ListView::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { lastUp_ = QPoint(x, y); });
    connect(list, &ui::ListView::dblClick, this, [this] { List_DblClick(); });
    connect(list, &ui::ListView::itemEnter, this, [this](ui::ListItem row) {
        if (openRow(row) && !boxes.isEmpty()) boxes.first()->setFocus();  // typing goes on in the fields
    });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    common::RecordProtocol& p = protocol();
    p.file = &CareFile();
    p.table = table_.table;
    for (int i = 0; i < boxes.size() && i < table_.fields.size(); ++i)
        p.textColumns.push_back({boxes[i], table_.fields[i].column});
    p.requiredEmpty = [this] { return common::fieldText(boxes.first()).isEmpty(); };
    p.requiredMessage = table_.requiredMessage;
    p.add = [this](const QStringList&) { return addRow(); };
    p.numberingCode = table_.numberingCode;
    // A result of 0 from HatsubanSet is passed on as false.
    p.number = [](int code) { return HatsubanSet(code) != 0; };
    p.recordKey = [this] { return Tag; };
    p.ownRows = true;
    // Counted from 0: in update ID, origin, business ID, stamp the stamp is part 3. This must
    // change along with the key built in listFill.
    p.stampPart = 3;
    // Besides returning the statement, this leaves it and the parts in Module1 for code that reads
    // them there.
    p.rowSql = [this](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = table_.rowSql(parts.value(0));
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return UpdateCheck(sql, stamp); };
    p.update = [this](const QStringList&, const QString& sql) { return updateRow(sql); };
    p.deleteStatements = [this](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM ") + table_.table + QStringLiteral(" Where ") + table_.updateId +
                           QStringLiteral(" =") + parts.value(0)};
    };
    // The listed keys contain the stamps, so after a write the rows must be read again to carry
    // current keys.
    p.refresh = [this](common::EditorAction) {
        listFill();
        pickListFill();
    };
    // After an add the captions are already right and the next name can be typed at once; after
    // another action the dialog has to be put back into add mode first.
    p.stayOpen = [this](common::EditorAction action) {
        clearFields();
        if (action == common::EditorAction::Add) {
            boxes.first()->setFocus();
            return;
        }
        setAddCaptions();
        list->setFocus();
    };
    p.clear = [this] { clearFields(); };
    p.clearFocus = [this] { return boxes.first(); };
}

void MasterDialog::clearFields() {
    for (QWidget* b : boxes) common::setFieldText(b, QString());
}

void MasterDialog::Command4_Click() {
    setAddCaptions();
    clearFields();
    boxes.first()->setFocus();
}

void MasterDialog::listFill() {
    db::Recordset rs;
    try {
        Module1::SqlText = table_.listSql();
        rs.open(Module1::SqlText, connection());
        // Cleared after the query has opened, so a failed open leaves the old rows on show.
        list->clear();
        // Both start at the same value B. The first row flips the step to -B and gets colour 0,
        // the second flips it back and gets B, and so on in turn.
        int colour = common::kColorBlue;
        int step = common::kColorBlue;
        for (; !rs.eof(); rs.moveNext()) {
            const QString key = rs.field(table_.updateId).toString() + u'-' + rs.field(table_.origin).toString() + u'-' +
                                rs.field(table_.businessId).toString() + u'-' + common::stampText(rs.field(kStamp));
            ui::ListItem item = list->add(key, rs.field(table_.fields.first().column).toString());
            step = -step;
            colour += step;
            item.setRowForeColor(ui::qbColor(colour));
        }
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}

// The list belongs to whoever set the pointer; a master without one skips this step.
void MasterDialog::pickListFill() {
    if (!table_.pickList) return;
    db::Recordset rs;
    try {
        Module1::SqlText = table_.listSql();
        rs.open(Module1::SqlText, connection());
        table_.pickList->clear();
        for (; !rs.eof(); rs.moveNext()) *table_.pickList << rs.field(table_.fields.first().column).toString();
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}

// Reads the row again by the first part of the selected key, so the fields show what is stored now
// and not what the list was filled with.
bool MasterDialog::editLoad() {
    const ui::ListItem selected = list->selectedItem();
    db::Recordset rs;
    try {
        Module1::KeyParts = common::splitKey(selected.key());
        Module1::SqlText = table_.rowSql(Module1::KeyParts.value(0));
        rs.open(Module1::SqlText, connection());
        for (int i = 0; i < boxes.size(); ++i)
            common::setFieldText(boxes[i], rs.field(table_.fields[i].column).toString());
        // Set after the last field was filled, so a failed load leaves the earlier key unchanged.
        Tag = selected.key();
        rs.close();
        return true;
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
        // The fields must not stand for a row other than the one a save would reach.
        setAddCaptions();
        clearFields();
        return false;
    }
}

void MasterDialog::List_DblClick() {
    // A double click on the empty area must not open the row that happens to be selected.
    if (!list->hitTest(lastUp_.x(), lastUp_.y())) return;
    openRow(list->selectedItem());
}

// The row is used for the checks alone; editLoad reads the list's selected item, so the caller
// must pass that same item.
bool MasterDialog::openRow(const ui::ListItem& row) {
    if (!row) return false;
    if (!table_.emptyNameOpens && row.text().isEmpty()) return false;
    // Must come before editLoad, which sets the add captions again when it fails; the other way
    // round a failed load would end in change mode.
    setChangeCaptions();
    return editLoad();
}

namespace {
// Shared by insert and update, so both store the same columns and renew the stamp.
void writeFields(db::Recordset& rs, const MasterTable& table, const QList<QWidget*>& boxes) {
    for (int i = 0; i < boxes.size(); ++i)
        rs.setField(table.fields[i].column, db::Value(common::fieldText(boxes[i])));
    rs.setField(kStamp, db::Value(db::nowStamp()));
}
}  // namespace

bool MasterDialog::addRow() {
    db::Connection* cn = CareCn.get();
    if (!cn) return false;
    return common::writeNewRow(*cn, table_.table, false, [this](db::Recordset& rs) {
        // Set for new rows alone; an update leaves the origin, and with it the row's identity, as
        // it is.
        rs.setField(table_.origin, db::Value(0));
        writeFields(rs, table_, boxes);
    });
}

bool MasterDialog::updateRow(const QString& sql) {
    db::Connection* cn = CareCn.get();
    if (!cn) return false;
    return common::writeRow(*cn, sql, true, [this](db::Recordset& rs) { writeFields(rs, table_, boxes); });
}

}  // namespace Module3
