/*
 * Provides the two small editors of the settings form, for free-item names and for saved searches,
 * with the row writes and SQL texts that go with them. Each constructor lays out its fields and
 * fills in the part of the protocol that depends only on them: table, text column, required check
 * and clearing. The free functions write rows or build statements from a list key, and the show
 * functions load the controls from a list item or with defaults before opening the editor modally.
 * A free item also has a template row in 項目内容, which is added and deleted by functions of its own.
 */
#include "common/settingseditors.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/ui/keys.h"

namespace common {

namespace {
// These words are both the choices offered and the texts that showFreeItemChange() looks up, so
// the list shown in the settings has to use exactly the same wording.
const QString kShow = QStringLiteral("する");
const QString kHide = QStringLiteral("しない");

// Not editable, so the current text is one of `items` or, with nothing selected, empty. The parent
// widget owns the box.
QComboBox* dropDownList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    c->addItems(items);
    return c;
}
}  // namespace

// ---------------------------------------------------------------- free-item names

FreeItemNameEditor::FreeItemNameEditor() : RecordEditor(QStringLiteral("自由項目名編集"), false) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    ziyu = new QLineEdit(body);
    ziyu->setObjectName(QStringLiteral("ziyu"));
    ui::setImeMode(ziyu, ui::ImeMode::Hiragana);
    Combo3 = dropDownList(body, QStringLiteral("Combo3"), {kShow, kHide});
    Combo4 = dropDownList(body, QStringLiteral("Combo4"), {kShow, kHide});
    grid->addWidget(new QLabel(QStringLiteral("項目名"), body), 0, 0);
    grid->addWidget(ziyu, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("通常表示"), body), 1, 0);
    grid->addWidget(Combo3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("印字表示"), body), 2, 0);
    grid->addWidget(Combo4, 2, 1);
    finishFields(body, {ziyu, Combo3, Combo4});
    protocol().table = QStringLiteral("自由項目名");
    protocol().textColumns = {{ziyu, QStringLiteral("項目名")}};
    // Only a completely empty name is refused here; one made of blanks passes this test.
    protocol().requiredEmpty = [this] { return ziyu->text().isEmpty(); };
    protocol().requiredMessage = QStringLiteral("項目名は空白禁止です。");
    protocol().clear = [this] { clearFields(); };
}

// Index 0 is する for both boxes, so a cleared entry is shown on screen and in print by default.
void FreeItemNameEditor::clearFields() {
    ziyu->clear();
    Combo3->setCurrentIndex(0);
    Combo4->setCurrentIndex(0);
}

// The caller chooses the position in the list. It is written only here; updateFreeItemName()
// leaves 順位 alone, so renaming an item does not move it.
bool addFreeItemName(db::Connection& cn, const FreeItemName& item, qint64 position) {
    return writeNewRow(cn, QStringLiteral("自由項目名"), false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("項目識別ID"), db::Value(0));
        rs.setField(QStringLiteral("項目名"), db::Value(item.name));
        rs.setField(QStringLiteral("順位"), db::Value(static_cast<long long>(position)));
        rs.setField(QStringLiteral("通常表示"), db::Value(item.normal));
        rs.setField(QStringLiteral("印字表示"), db::Value(item.print));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

// `sql` has to select the row to change, as freeItemRowSql() does. Origin and position keep their
// stored values, while the stamp is renewed with each write.
bool updateFreeItemName(db::Connection& cn, const QString& sql, const FreeItemName& item) {
    return writeRow(cn, sql, false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("項目名"), db::Value(item.name));
        rs.setField(QStringLiteral("通常表示"), db::Value(item.normal));
        rs.setField(QStringLiteral("印字表示"), db::Value(item.print));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

// Adds the empty content row that belongs to a new item. `ownerColumn` is the column naming whose
// content it is, and 0 there ties the row to no particular owner. `itemId` has to be the new
// item's 項目ID, because the delete matches on that value.
bool addFreeItemTemplate(db::Connection& cn, const QString& ownerColumn, qint64 itemId) {
    return writeNewRow(cn, QStringLiteral("項目内容"), false, [&](db::Recordset& rs) {
        rs.setField(ownerColumn, db::Value(0));
        rs.setField(QStringLiteral("項目ID"), db::Value(static_cast<long long>(itemId)));
        // The information windows and the delete find the template row by the
        // item's own origin, 0 for an item added here.
        rs.setField(QStringLiteral("内容識別ID"), db::Value(0));
        rs.setField(QStringLiteral("項目内容"), db::Value(QString()));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

// Needs three key parts: the row's 項目更新ID, its origin and its 項目ID. {"5", "0", "9"} deletes the
// name row with 項目更新ID =5, then the contents with 項目ID =9 and 内容識別ID= 0. The second statement does
// not look at the owner, so it removes every content row of that item and origin, not just the
// template.
QStringList freeItemDeleteStatements(const QStringList& keyParts) {
    return {QStringLiteral("DELETE FROM 自由項目名 Where 項目更新ID =") + keyParts.value(0),
            QStringLiteral("DELETE FROM 項目内容 Where 項目ID =") + keyParts.value(2) +
                QStringLiteral(" And 内容識別ID= ") + keyParts.value(1)};
}

// Identifies the row by the first key part alone, the same column the delete of the name row uses.
QString freeItemRowSql(const QStringList& keyParts) {
    return QStringLiteral("Select * From 自由項目名 Where 項目更新ID =") + keyParts.value(0);
}

// ---------------------------------------------------------------- saved searches

SavedSearchEditor::SavedSearchEditor(const QStringList& kinds)
    : RecordEditor(QStringLiteral("カスタム検索編集"), false) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    custm = new QLineEdit(body);
    custm->setObjectName(QStringLiteral("custm"));
    ui::setImeMode(custm, ui::ImeMode::Hiragana);
    // The side supplies the kinds, and their order matters: the first one is preselected when the
    // editor is cleared or opened for adding.
    Combo1 = dropDownList(body, QStringLiteral("Combo1"), kinds);
    grid->addWidget(new QLabel(QStringLiteral("検索名"), body), 0, 0);
    grid->addWidget(custm, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("種別"), body), 1, 0);
    grid->addWidget(Combo1, 1, 1);
    finishFields(body, {custm, Combo1});
    protocol().table = QStringLiteral("カスタム検索");
    // The search name is stored in the column 文字列, not in one named after the label 検索名.
    protocol().textColumns = {{custm, QStringLiteral("文字列")}};
    protocol().requiredEmpty = [this] { return custm->text().isEmpty(); };
    protocol().requiredMessage = QStringLiteral("検索名は空白禁止です。");
    protocol().clear = [this] { clearFields(); };
}

void SavedSearchEditor::clearFields() {
    custm->clear();
    Combo1->setCurrentIndex(0);
}

// Kind and text are both plain strings, so swapping them compiles but fills the wrong columns; the
// kind comes first here and in updateSavedSearch().
bool addSavedSearch(db::Connection& cn, const QString& kind, const QString& text, qint64 position) {
    return writeNewRow(cn, QStringLiteral("カスタム検索"), false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("カスタム検索識別ID"), db::Value(0));
        rs.setField(QStringLiteral("種別"), db::Value(kind));
        rs.setField(QStringLiteral("文字列"), db::Value(text));
        rs.setField(QStringLiteral("順位"), db::Value(static_cast<long long>(position)));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

// Renews text, kind and stamp of the row `sql` selects; 順位 and the origin stay as they were when
// it was added.
bool updateSavedSearch(db::Connection& cn, const QString& sql, const QString& kind, const QString& text) {
    return writeRow(cn, sql, false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("文字列"), db::Value(text));
        rs.setField(QStringLiteral("種別"), db::Value(kind));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

QString savedSearchRowSql(const QStringList& keyParts) {
    return QStringLiteral("Select * From カスタム検索 Where カスタム検索更新ID =") + keyParts.value(0);
}

// A saved search has no dependent rows handled here, so one statement is enough, unlike
// freeItemDeleteStatements().
QStringList savedSearchDeleteStatements(const QStringList& keyParts) {
    return {QStringLiteral("DELETE FROM カスタム検索 Where カスタム検索更新ID =") + keyParts.value(0)};
}

// ---- opened from the settings form

void showFreeItemAdd(FreeItemNameEditor& f) {
    // Captions and choices are set before showAs(), so the editor already opens with them.
    f.Label->setText(QStringLiteral("新しい自由項目を追加する"));
    f.setAddCaptions();
    f.Combo3->setCurrentIndex(0);
    f.Combo4->setCurrentIndex(0);
    f.showAs(EditorShow::Modal);
}

void showFreeItemChange(FreeItemNameEditor& f, const ui::ListItem& item) {
    f.Label->setText(QStringLiteral("自由項目を編集する"));
    f.setChangeCaptions();
    f.ziyu->setText(item.text());
    // Column 1 of the list holds the normal display and column 2 the print display. findText()
    // gives -1 for a text that is not among the choices, and the box then shows no selection
    // instead of falling back to する.
    f.Combo3->setCurrentIndex(f.Combo3->findText(item.subItem(1)));
    f.Combo4->setCurrentIndex(f.Combo4->findText(item.subItem(2)));
    f.showAs(EditorShow::Modal);
}

void showSavedSearchAdd(SavedSearchEditor& f) {
    f.Label->setText(QStringLiteral("新しい検索名を追加する"));
    f.setAddCaptions();
    f.Combo1->setCurrentIndex(0);
    f.showAs(EditorShow::Modal);
}

void showSavedSearchChange(SavedSearchEditor& f, const ui::ListItem& item) {
    f.Label->setText(QStringLiteral("検索名を編集する"));
    f.setChangeCaptions();
    f.custm->setText(item.text());
    // A kind missing from the list passed to the constructor gives -1 and leaves the box without a
    // selection.
    f.Combo1->setCurrentIndex(f.Combo1->findText(item.subItem(1)));
    f.showAs(EditorShow::Modal);
}

}  // namespace common
