#pragma once
// The dialogs that the settings forms of both sides open from their order tabs:
// a free-item name and a saved search, each added, changed and deleted on the
// record editor protocol (modal over the settings form, without continuous
// entry), with the writes behind them. What differs by side comes in as
// parameters: the numbering code, the owner column of 項目内容 and the kinds a
// saved search may have.
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include "common/recordeditor.h"
#include "platform/db/connection.h"
#include "platform/ui/controls.h"

namespace common {

// ---- free-item names (自由項目名)

// The dialog "自由項目名編集": 項目名, 通常表示 and 印字表示 ("する"/"しない").
class FreeItemNameEditor : public RecordEditor {
    Q_OBJECT
public:
    QLineEdit* ziyu;    // 項目名
    QComboBox* Combo3;  // 通常表示
    QComboBox* Combo4;  // 印字表示

    // "初期化": the name emptied, both lists back to "する".
    void clearFields();

protected:
    FreeItemNameEditor();
};

template <class T>
class FreeItemNameEditorOf : public FreeItemNameEditor {
public:
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

struct FreeItemName {
    QString name;    // 項目名
    QString normal;  // 通常表示
    QString print;   // 印字表示
};

// The settings form's add button: heading "新しい自由項目を追加する", add captions,
// both lists on "する"; shown modal.
void showFreeItemAdd(FreeItemNameEditor& f);
// A double click on a listed item: heading "自由項目を編集する", change captions,
// the item's name and switches; shown modal.
void showFreeItemChange(FreeItemNameEditor& f, const ui::ListItem& item);

// A new 自由項目名 row of this file (項目識別ID 0) at `position`, stamped now. No
// transaction; false after a reported failure.
bool addFreeItemName(db::Connection& cn, const FreeItemName& item, qint64 position);
// Writes name and switches into the row `sql` selects, stamped now; 順位 and the
// IDs stay. False after a reported failure.
bool updateFreeItemName(db::Connection& cn, const QString& sql, const FreeItemName& item);
// The item's template row of 項目内容: owner `ownerColumn` 0, 項目ID `itemId`,
// 内容識別ID 0 (the item's own origin) and an empty content. False after a
// reported failure.
bool addFreeItemTemplate(db::Connection& cn, const QString& ownerColumn, qint64 itemId);
// The item's row, then every content of it (the template row included), from
// its list key (項目更新ID-項目識別ID-項目ID-更新日時).
QStringList freeItemDeleteStatements(const QStringList& keyParts);
// Selects the item by its update ID (key part 0).
QString freeItemRowSql(const QStringList& keyParts);

// ---- saved searches (カスタム検索)

// The dialog "カスタム検索編集": 検索名 and 種別 (a drop-down list of `kinds`).
class SavedSearchEditor : public RecordEditor {
    Q_OBJECT
public:
    QLineEdit* custm;   // 文字列
    QComboBox* Combo1;  // 種別

    // "初期化": the text emptied, 種別 back to its first item.
    void clearFields();

protected:
    explicit SavedSearchEditor(const QStringList& kinds);
};

template <class T>
class SavedSearchEditorOf : public SavedSearchEditor {
public:
    using SavedSearchEditor::SavedSearchEditor;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

// "新しい検索名を追加する" with 種別 on its first item / "検索名を編集する" with the
// item's text and 種別; shown modal.
void showSavedSearchAdd(SavedSearchEditor& f);
void showSavedSearchChange(SavedSearchEditor& f, const ui::ListItem& item);

// A new カスタム検索 row of this file (識別ID 0) at `position`, stamped now.
bool addSavedSearch(db::Connection& cn, const QString& kind, const QString& text, qint64 position);
// Writes 種別 and 文字列 into the row `sql` selects, stamped now.
bool updateSavedSearch(db::Connection& cn, const QString& sql, const QString& kind, const QString& text);
// Selects the search by its update ID (key part 0).
QString savedSearchRowSql(const QStringList& keyParts);
QStringList savedSearchDeleteStatements(const QStringList& keyParts);

}  // namespace common
