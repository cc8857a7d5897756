#pragma once
// The repair file's list masters (repair destinations, staff): a dialog with the
// whole table in a list beside an edit pane, on the record editor protocol. The
// dialog stays open after each write: the list and the repair window's pick list
// are filled again, the fields emptied and the dialog is back in add mode. A
// double click on a listed row loads it for a change. What differs between the
// masters is a MasterTable.
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"

namespace Module3 {

struct MasterField {
    QString label;
    QString column;
    bool multiLine = false;
    ui::ImeMode ime = ui::ImeMode::Hiragana;
    QString widest;  // a one-line box made wide enough for it (an e-mail address)
};

struct MasterTable {
    QString caption;     // the window's caption
    QString heading;     // the title line
    QString listHeading; // the list's one column
    QString hint;        // beside the list
    QString table;
    QString updateId;    // AutoNumber: selects the row
    QString origin;      // 0 for rows added here
    QString businessId;  // numbered after an insert
    int numberingCode = 0;
    QList<MasterField> fields;  // the first is the name: required, the list text and order
    QString requiredMessage;
    // A listed row with an empty name does not open for a change.
    bool emptyNameOpens = true;
    // The repair window's pick list of the names.
    QStringList* pickList = nullptr;

    // "Select * From <table> ORDER BY <name>"
    QString listSql() const;
    // "Select * From <table> Where <updateId> =" followed by the ID
    QString rowSql(const QString& updateIdText) const;
};

class MasterDialog : public common::RecordEditor {
    Q_OBJECT
public:
    const MasterTable& definition() const { return table_; }

    ui::ListView* list;
    QList<QWidget*> boxes;  // the fields, in the order of the table's fields
    QPushButton* Command4;  // "追　加": back to add mode
    QLabel* hintLabel;
    // The key of the row last loaded for a change.
    QString Tag;

    // Fills the list with every row, by name; rows alternate black and light blue.
    void listFill();
    // The repair window's pick list: every row's name, by name (equal names once per row).
    void pickListFill();
    // Loads the selected row into the fields as it is stored now and sets Tag.
    // False after a reported failure (the row is gone): the dialog is back in add mode.
    bool editLoad();
    // A new row (origin 0) from the fields, stamped now; no transaction of its own.
    bool addRow();
    // The fields into the row `sql` selects, stamped now, in one transaction.
    bool updateRow(const QString& sql);

    void clearFields();
    // Command4: add mode, fields emptied, focus on the first field.
    void Command4_Click();
    // The list's double click: the row under the point of the last mouse-up.
    void List_DblClick();
    // The selected row into the fields, to be changed (a double click or Enter on it);
    // false when it was not loaded.
    bool openRow(const ui::ListItem& row);

protected:
    explicit MasterDialog(MasterTable table);

private:
    MasterTable table_;
    QPoint lastUp_;  // twips, list coordinates
};

template <class T>
class MasterDialogOf : public MasterDialog {
public:
    using MasterDialog::MasterDialog;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

}  // namespace Module3
