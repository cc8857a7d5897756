/*
 * Prepares the customer-side editors and shows them modally. An opener that depends on a list row
 * checks the selection first, then writes title and captions into the editor's instance, loads or
 * clears the fields, and shows the editor last. The load and clear functions take no arguments, so
 * the right row has to be selected before an opener is called. A failed load unloads the editor
 * instead of showing it.
 */
#include "customer/records/editoropen.h"

#include "common/listengine.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"

namespace Module2 {

namespace {
// An unset accessor, a null list and a list without a selection all come out as an item that tests
// false, so callers need only one check.
ui::ListItem selectedItem(const std::function<common::PagedList*()>& which) {
    common::PagedList* l = which ? which() : nullptr;
    return l ? l->controls().list->selectedItem() : ui::ListItem();
}
const common::EditorShow kModal = common::EditorShow::Modal;
}  // namespace

void openCustomerAdd() {
    upkokyaku& f = upkokyaku::instance();
    f.Label->setText(QStringLiteral("新しい顧客を追加する"));
    f.setAddCaptions();
    f.showAs(kModal);
}

bool openCustomerChange(bool byEnter) {
    const ui::ListItem row = selectedItem(kokyakuLink().customerList);
    if (!row) return false;
    upkokyaku& f = upkokyaku::instance();
    f.Label->setText(byEnter ? QStringLiteral("顧客情報を編集") : row.text() + QStringLiteral(" 顧客情報を編集"));
    f.setChangeCaptions();
    if (!KyakuEditLoad()) {
        f.unload();
        return false;
    }
    f.showAs(kModal);
    return true;
}

void openCustomerReferenceAdd() {
    if (!selectedItem(kokyakuLink().customerList)) return;
    upkokyaku& f = upkokyaku::instance();
    f.Label->setText(QStringLiteral("顧客情報を編集"));
    // The load is the same as for a change; the add captions are what set this opener apart from
    // openCustomerChange.
    f.setAddCaptions();
    if (KyakuEditLoad()) f.showAs(kModal);
    else f.unload();
}

void openSubjectAdd() {
    const KokyakuLink& link = kokyakuLink();
    // Without a tab accessor the customer list counts as the one in front. The customer's name is
    // the row text there, but sub-item 1 in the subject list.
    const bool customerTab = !link.tab || link.tab() == 0;
    const ui::ListItem row = selectedItem(customerTab ? link.customerList : link.subjectList);
    if (!row) return;
    upkenmei& f = upkenmei::instance();
    f.Label->setText((customerTab ? row.text() : row.subItem(1)) + QStringLiteral(" 件名を追加"));
    f.setAddCaptions();
    KenEditClear();
    f.showAs(kModal);
}

bool openSubjectChange() {
    const ui::ListItem row = selectedItem(kokyakuLink().subjectList);
    if (!row) return false;
    upkenmei& f = upkenmei::instance();
    f.Label->setText(row.subItem(1) + QStringLiteral(" 件名情報を編集"));
    f.setChangeCaptions();
    if (!KenEditLoad()) {
        f.unload();
        return false;
    }
    f.showAs(kModal);
    return true;
}

void openLogAdd() {
    const ui::ListItem subject = selectedItem(kokyakuLink().subjectList);
    if (!subject) return;
    upkrog& f = upkrog::instance();
    f.Label->setText(subject.subItem(2) + QStringLiteral(" ログを追加"));
    f.setAddCaptions();
    RogEditClear();
    f.showAs(kModal);
}

bool openLogChange(bool byEnter, bool logSearchShown) {
    if (!selectedItem(kokyakuLink().logList)) return false;
    const QString subject = selectedItem(kokyakuLink().subjectList).subItem(2);
    upkrog& f = upkrog::instance();
    // A shown log search wins over byEnter.
    if (logSearchShown) f.Label->setText(QStringLiteral("ログ情報を編集"));
    else if (byEnter) f.Label->setText(subject + QStringLiteral(" ログを編集"));
    else f.Label->setText(subject + QStringLiteral(" ログ情報を編集"));
    f.setChangeCaptions();
    if (!RogEditLoad()) {
        f.unload();
        return false;
    }
    f.showAs(kModal);
    return true;
}

void openScheduleAdd(const QDate& day) {
    upkyotei& f = upkyotei::instance();
    f.Label->setText(QStringLiteral("新しい予定を追加する"));
    f.setAddCaptions();
    YoteiEditClear();
    // Set after the clear so that a given day has the last word; an invalid day leaves the picker
    // as YoteiEditClear left it.
    if (day.isValid()) f.DTPicker6->setValue(day);
    f.showAs(kModal);
}

void openScheduleChange(const QString& key, const QString& dayLabel, const QString& time, const QString& text) {
    upkyotei& f = upkyotei::instance();
    f.Label->setText(QStringLiteral("予定情報を編集"));
    f.setChangeCaptions();
    // No record is loaded here: the fields come from the arguments, and Tag carries the entry's
    // key.
    f.Tag = key;
    // Ten characters drop the weekday: "2026/12/14(月)" becomes "2026/12/14".
    f.DTPicker6->setStoredText(dayLabel.left(10));
    f.DTPicker7->setTime(QTime::fromString(time, QStringLiteral("HH:mm")));
    f.yotei1->setText(text);
    f.showAs(kModal);
}

}  // namespace Module2
