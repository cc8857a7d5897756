#pragma once
// The record editor protocol shared by every entry dialog of both sides.
//
// A dialog holds no mode of its own: its opener sets the captions of Command1
// ("追　加" add, "変　更" change) and Command2 ("初期化" clear, "削　除" delete),
// and at each click the dialog reads them again. The sequences are the same for
// every record; what a record brings is a RecordProtocol: its required fields,
// the key of the row it works on, its parent check, its add and update
// procedures, its numbering code, the touch of its parent, the DELETE statements
// of the row and its dependent rows, and the lists to refresh.
//
//   class upkrog : public common::RecordEditorOf<upkrog> {
//   public:
//       upkrog() : RecordEditorOf("ログ情報編集", true) {
//           ...build the fields...
//           finishFields({DTPicker2, Combo2, rogu});   // Enter order, keys
//           protocol().add = [] { return Module2::RogAdd(); };
//           ...
//       }
//   };
//   // opener:
//   auto& f = upkrog::instance();
//   f.Label->setText(name + " ログを追加");
//   f.setAddCaptions();
//   Module2::RogEditClear();
//   f.showAs(common::EditorShow::Modal);
//
// Sequences (each stop leaves the dialog open with its input):
//   add:    required fields, parent check, add procedure (a failure stops here:
//           nothing numbered, touched or refreshed), numbering, touch, refresh,
//           then continuous entry (clear, focus the first field) or unload;
//   change: required fields, update check, update procedure (a failure stops
//           here), touch, refresh, unload;
//   clear:  the clear step, focus as the record says;
//   delete: "削除しますか？", update check, the DELETE statements in one
//           transaction (all rows go or none), touch and refresh, unload.
// A database error of the dialog's own steps (an update check, a statement) is
// shown with its description and ends the sequence; the dialog stays usable.
#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;

namespace common {

// The captions that are the whole of a dialog's mode (a full-width space between
// the two characters of the first three).
QString captionAdd();     // "追　加"
QString captionChange();  // "変　更"
QString captionDelete();  // "削　除"
QString captionClear();   // "初期化"
QString captionClose();   // "閉じる"

enum class EditorShow {
    Modal,                   // the opener waits until the dialog unloads
    ModelessOwnersDisabled,  // the owners stay disabled until it unloads
};

enum class EditorAction { Add, Change, Delete };

// What one record brings to the sequences. Every function may be left empty
// where the record has no such step.
struct RecordProtocol {
    // The side's open file (the insert and the delete run on its connection).
    SideFile* file = nullptr;
    // The side's file a dialog belongs to when `file` is left empty (its procedures
    // reach the file their own way): the dialog goes with that file all the same.
    SideFile* belongsTo = nullptr;

    // Required fields: true when one of them is empty (length 0). The message
    // (mostly ending in "は空白禁止です。") is shown with requiredStyle's icon.
    std::function<bool()> requiredEmpty;
    QString requiredMessage;
    int requiredStyle = 16;  // the message box's icon (ui::Critical)

    // ---- add
    // The key of the parent's list row; empty function: a record without parent.
    std::function<QString()> parentKey;
    // The SELECT of the parent by its business ID and 識別ID, from the key parts.
    std::function<QString(const QStringList& parts)> parentSql;
    // The parent check (false: the parent is gone and the person was told).
    std::function<bool(const QString& sql)> parentCheck;
    // The add procedure; false after a failure it reported (rolled back).
    std::function<bool(const QStringList& parentParts)> add;
    // The numbering after a successful insert, and the table's code (0: none); false
    // after a failure it reported. The insert and its numbering are one transaction.
    std::function<bool(int code)> number;
    int numberingCode = 0;

    // ---- change and delete
    // The key of the row being changed or deleted (its list row, or the dialog's tag).
    std::function<QString()> recordKey;
    // The dialog names the row it changes itself (a master picks it in a list of its
    // own, the shop's row keeps the stamp of the dialog's last save): the key is read
    // at each click. Otherwise recordKey and parentKey are read once, when the dialog
    // is shown, and every save of the dialog works on those rows, whatever the
    // opener's lists show by then.
    bool ownRows = false;
    int stampPart = 3;  // the key part that holds the 更新日時 text
    // "Select * From <table> Where <update ID> =" & part 0
    std::function<QString(const QStringList& parts)> rowSql;
    // 1 go on, 2 declined, 3 gone; database errors are thrown.
    std::function<int(const QString& sql, const QString& stamp)> updateCheck;
    // The update procedure on the row `sql` selects; false after a failure it
    // reported (rolled back).
    std::function<bool(const QStringList& parts, const QString& sql)> update;
    // The row's DELETE statements: the row itself first, then its dependent rows.
    std::function<QStringList(const QStringList& parts)> deleteStatements;

    // ---- after a write
    // The touch of the parent (最近更新日時). parts: the parent's key parts on an
    // add, the row's own on a change or delete.
    std::function<void(EditorAction action, const QStringList& parts)> touch;
    // The opener's lists, closed, queried and filled again (and their dependants emptied).
    std::function<void(EditorAction action)> refresh;
    // A delete refills the lists before it touches the parent (the log editor).
    bool deleteRefreshesBeforeTouch = false;
    // Runs after the dialog unloaded at the end of an add without continuous entry.
    std::function<void()> afterAddUnload;
    // A dialog that stays open after every write (a master with its own list): runs
    // after the refresh in place of the unload and of continuous entry.
    std::function<void(EditorAction action)> stayOpen;

    // ---- text lengths
    // The text boxes and the columns of `table` they are written to: when the dialog
    // is shown each box takes at most its column's length as the open file declares
    // it, so typing or pasting more stops at the box.
    QString table;
    QList<std::pair<QWidget*, QString>> textColumns;

    // ---- clear
    // The fields back to their add defaults.
    std::function<void()> clear;
    // Where the focus goes after "初期化" (null: it stays where it is).
    std::function<QWidget*()> clearFocus;
};

// The fixed controls and the sequences of every entry dialog.
class RecordEditor : public ui::Form {
    Q_OBJECT
public:
    QLabel* Label;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QCheckBox* chkrenzo = nullptr;  // "連続して入力"; null in dialogs without it

    bool addMode() const;    // Command1 reads "追　加"
    bool clearMode() const;  // Command2 reads "初期化"

    // For the openers: the add pair ("追　加", "初期化"), or the change pair
    // ("変　更", "削　除") with continuous entry disabled.
    void setAddCaptions();
    void setChangeCaptions();
    // Shows the dialog; a modeless one disables `owners` until it unloads.
    void showAs(EditorShow mode, const QList<QWidget*>& owners = {});

    RecordProtocol& protocol() { return protocol_; }
    // The key of the row the dialog was opened to change, as its opener named it when
    // the dialog was shown (empty in add mode, and before it is shown).
    QString openedKey() const { return openedRecordKey_; }

    // The handlers of the three buttons.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The record's fields in Enter order (set by finishFields).
    const QList<QWidget*>& fields() const { return fields_; }
    // True when a field holds something else than when the dialog was shown (or last
    // cleared for the next entry).
    bool fieldsChanged() const;
    // Closes as 閉じる does; with input not saved only when the person agrees.
    bool closeAsPerson() override;

protected:
    // Escape closes as 閉じる does, but after a change only when the person agrees
    // to lose it.
    bool escapePressed() override;
    void showEvent(QShowEvent* e) override;
    // The first field of the Enter order that can take the focus (a tab strip or a
    // button only when no field can).
    QWidget* firstControl() override;

    // caption: the window's caption; continuousEntry: the dialog has chkrenzo.
    RecordEditor(const QString& caption, bool continuousEntry);

    // Lays out the record's own fields above the fixed controls: `body` holds
    // them. Then fixes the Enter order: the fields as given, chkrenzo,
    // Command1, Command2, Command3; Enter moves along it (skipping disabled
    // fields) and a full-width space toggles every check box.
    void finishFields(QWidget* body, const QList<QWidget*>& fields);

private:
    void runAdd();
    void runChange();
    void runDelete();
    // Runs `write` after the update check, both in one write transaction; false
    // when the person declined, the row is gone or the write failed.
    bool checkedWrite(const QString& sql, QString expectedStamp, const std::function<bool()>& write);
    void afterWrite(EditorAction action, const QStringList& parts);

    // What the fields hold now, one text each (see fieldsChanged).
    QStringList fieldState() const;
    // The key of the row changed or deleted, and of the parent of a new row.
    QString recordKeyNow() const;
    QString parentKeyNow() const;

    RecordProtocol protocol_;
    FileBond* bond_;  // the file the dialog was shown for
    bool keysTaken_ = false;
    QString openedRecordKey_, openedParentKey_;
    QList<QWidget*> fields_;
    QStringList shownState_;
};

// Escape on an editor: true when it may close, asking first (はい／いいえ, いいえ the
// default) when `changed`.
bool closeOnEscapeAgreed(bool changed);

// What a field holds, as one text that differs whenever the person changed it: the
// text of a text box or editable combo box, the position of a list, the text of a
// date or time box (also a typed one that does not exist), the state of a check box.
QString fieldState(const QWidget* field);

// Gives a form class T its default instance (T::instance(), T::loaded()).
template <class T>
class RecordEditorOf : public RecordEditor {
public:
    using RecordEditor::RecordEditor;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

// ---- helpers of the record procedures

// Each box (single- or multi-line text box, editable combo box) takes at most the
// length of the Text(n) column of `table` it is written to, as the open file `cn`
// declares it (older files may have other lengths); a column without a length
// leaves its box as it is. Characters are counted as the column counts them (𠮷 is
// one; see core::characterCount); typing more stops at the box, and a paste, a drop
// or the input method's text puts in what fits and says what was left out
// (ui::setCharacterLimit).
void limitToColumns(const db::Connection& cn, const QString& table,
                    const QList<std::pair<QWidget*, QString>>& boxes);

// The text of a text box (single- or multi-line) or of a combo box.
QString fieldText(const QWidget* field);
// Sets it; a one-line box the person is not in shows the value's start.
void setFieldText(QWidget* field, const QString& text);
// A one-line box that shows its value's start whenever the person is not in it (a value
// the program puts in, after leaving it for another field). Every editor's boxes do.
void showStartWhenIdle(QLineEdit* box);
// A one-line box at least as wide as `widest` needs (an e-mail or web address), and
// showing its value's start whenever the person is not in it.
void fitBoxTo(QWidget* box, const QString& widest);

// A list key split at "-".
QStringList splitKey(const QString& key);

// Writes one row in one step: a new row of `table` (addNew) or the row that
// `sql` selects, inside a transaction when `transaction`; `fill` sets the
// fields. A failure is reported with its description, the transaction rolled
// back and the recordset closed; returns false then.
bool writeNewRow(db::Connection& cn, const QString& table, bool transaction,
                 const std::function<void(db::Recordset&)>& fill);
bool writeRow(db::Connection& cn, const QString& sql, bool transaction,
              const std::function<void(db::Recordset&)>& fill);
// Stamps 最近更新日時 of the row `sql` selects with now, nothing else (its
// 更新日時, and so its list key, stay valid). In a transaction; false after a
// reported failure.
bool touchRow(db::Connection& cn, const QString& sql);

// A combo box that opens its list when it gets the focus; typing goes into the box (the
// list shows the items that begin with it). However the list opens, Enter keeps the text
// as typed unless an item was chosen with Up/Down, and moves on to the next field.
void dropDownOnFocus(QComboBox* combo);

}  // namespace common
