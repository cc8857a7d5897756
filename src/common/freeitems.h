#pragma once
// Free-item contents of a record (a customer, a repair): the list of the file's
// displayed free items with the record's own texts, and the small editor that
// adds, changes and deletes one text ("自由項目内容編集"). A text is a row of
// 項目内容 named by its owner and its item; a row exists only while its text is
// not empty. Every item has a template row (owner 0) through which it is listed
// even for a record without a text. What differs by side (owner columns, owner
// row, how the windows are disabled) comes in as configuration.
//
// A list row's key: 項目識別ID-項目ID while the record has no text for the item;
// 項目内容更新ID-項目識別ID-項目ID-更新日時 once it has one.
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {

struct FreeItemListConfig {
    SideFile* file = nullptr;  // the side's open file
    // content columns (項目内容更新ID, the owner ID column, 項目内容, 更新日時), the
    // template rows (owner ID 0) first, each group in 順位 order.
    std::function<QString()> sql;
    QString ownerIdField;  // the content row's owner ID column (0 in a template)
    // A double click on a row of the list.
    std::function<void(const ui::ListItem& row)> openEditor;
};

// The free-item list of an information window.
class FreeItemList : public QObject {
    Q_OBJECT
public:
    // Gives the list its two columns when it has none.
    FreeItemList(ui::ListView* list, FreeItemListConfig config, QObject* parent = nullptr);

    // Fills the list: one row per template, black and blue alternately, then the
    // record's texts put into their items' rows. A text whose item is not listed is
    // left out. False after a reported failure (the rows added so far stay).
    bool fill();

    // The last mouse release over the list (twips), and the double click that opens
    // the editor for the row under it (nothing below the rows).
    void mouseUp(int x, int y);
    void dblClick();

private:
    ui::ListView* list_;
    FreeItemListConfig cfg_;
    int x_ = 0, y_ = 0;
};

struct FreeItemEditorConfig {
    SideFile* file = nullptr;  // the side's open file
    // the parts of the record's key as the opener gave it.
    std::function<QString(const QStringList& owner)> ownerSql;
    // The owner columns of a new text row (owner ID and 識別ID).
    std::function<std::vector<std::pair<QString, db::Value>>(const QStringList& owner)> ownerColumns;
    // The record is stamped before the insert rather than after it.
    bool touchBeforeAdd = false;
    // A save closes the editor only when the list could be filled again (a delete
    // always waits for that).
    bool saveUnloadsOnlyWhenListed = false;
    // Fills the information window's list again; false after a reported failure.
    std::function<bool()> refill;
};

// The editor "自由項目内容編集". Its mode is in its captions: Command1 "追　加" adds,
// any other caption changes; Command2 "初期化" clears the box, any other deletes.
class FreeItemEditor : public ui::Form {
    Q_OBJECT
public:
    QLabel* Label;    // the title line
    QLabel* Label63;  // "内容"
    QLineEdit* naiyo;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;  // "閉じる"

    // The key of the list row the editor works on, and the key of the record shown
    // (the information window's Tag), both as the opener gave them.
    QString ItemKey;
    QString OwnerKey;

    // Prepares the editor for a list row of the record `ownerKey`: the title 項目名 &
    // " の項目内容を編集", add captions and an empty box for a row without text, change
    // captions and the text otherwise (also for a row listed without the text the
    // record holds for its item); then shows it with `owners` disabled until it
    // unloads.
    void openFor(const ui::ListItem& row, const QString& ownerKey, const QList<QWidget*>& owners);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Closes as 閉じる does; after a change only when the person agrees to lose it.
    bool closeAsPerson() override;

protected:
    explicit FreeItemEditor(FreeItemEditorConfig config);
    bool escapePressed() override;
    void showEvent(QShowEvent* e) override;

private:
    bool add();
    bool change();
    bool remove();  // the update check and the DELETE; false when stopped
    // The record's stored text of the item `key` names (項目識別ID-項目ID), if any:
    // `key` becomes that text's row key and `text` the text.
    bool findStoredText(QString& key, QString& text);
    void finish(bool unloadAlways);
    db::Connection& cn();
    FreeItemEditorConfig cfg_;
    FileBond* bond_;  // the file the editor was shown for
    QString shownText_;  // the box as shown: Escape asks after a change
};

// Gives an editor class T its default instance.
template <class T>
class FreeItemEditorOf : public FreeItemEditor {
public:
    using FreeItemEditor::FreeItemEditor;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

}  // namespace common
