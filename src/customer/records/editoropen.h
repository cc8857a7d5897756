#pragma once
// How the customer window opens its editors: each function sets the dialog's
// title line and captions, fills its fields and shows it modal (the change and
// reference openers only when the row could be loaded). The window calls them
// from its keys, toolbar buttons, double clicks and pop-up menus.
#include <QDate>
#include <QString>

namespace Module2 {

// upkokyaku: "新しい顧客を追加する" (pop-up "顧客追加", toolbar, Shift+F2).
void openCustomerAdd();
// upkokyaku for the selected customer row: 表示名 & " 顧客情報を編集" (double click), or
// "顧客情報を編集" (Enter). The change openers answer whether the editor was shown.
bool openCustomerChange(bool byEnter = false);
// upkokyaku filled from the selected customer, in add mode: "顧客情報を編集" (pop-up "参照追加").
void openCustomerReferenceAdd();

// upkenmei for a new subject of the customer of the tab in front (customer row,
// or the customer of the selected subject row); nothing opens when that list
// has no selected row.
void openSubjectAdd();
// upkenmei for the selected subject row: customer name & " 件名情報を編集".
bool openSubjectChange();

// upkrog for a new entry of the selected subject: subject & " ログを追加".
void openLogAdd();
// upkrog for the selected log row. byEnter: the title reads subject & " ログを編集";
// else subject & " ログ情報を編集", or "ログ情報を編集" alone while a log search is shown.
bool openLogChange(bool byEnter, bool logSearchShown);

// upkyotei for a new entry: from the toolbar / Shift+F1 (no day: today), or from a
// day list's pop-up (that day, "00:00", empty text).
void openScheduleAdd(const QDate& day = {});
// upkyotei for an entry of a day list: its key, the day label's first 10
// characters, its time text and its text.
void openScheduleChange(const QString& key, const QString& dayLabel, const QString& time, const QString& text);

}  // namespace Module2
