#pragma once
// What the customer print form hands to the customer reports: the condition and
// heading of the customer list from its kana-row boxes, the command texts it
// rebuilds, the headings of the ending-lease list and the schedule, and the five
// display procedures (each one report over the shared display procedure of
// printrun.h).
#include <QDate>
#include <QString>
#include <array>

#include "printing/printrun.h"

namespace printing {

// The twelve kana rows of the customer list print, in box order: あ行 ... わ行, ABC, 他行.
inline constexpr int kKanaRows = 12;
const std::array<QString, kKanaRows>& kanaRowCaptions();

// The condition of the customer list (" WHERE (" ..., its parenthesis left open for
// the command and the free-item preparation to close) and its heading, from the
// ticked rows. All twelve: every customer marked for printing, "全ユーザー"; else
// the ticked rows' conditions joined by "or", and their captions each followed by
// a blank. At least one row must be ticked.
struct CustomerListChoice {
    QString condition;
    QString title;
};
CustomerListChoice customerListChoice(const std::array<bool, kKanaRows>& ticked);

// The text of the command "ユーザーリスト" for the condition, in the customer list's
// order (order and order2: the list's ORDER BY and its tie-break).
QString customerListCommand(const QString& condition, const QString& order, const QString& order2);

// The text of the command "終了リース" for the month ("yyyy/MM/", endingLeaseMonth).
QString endingLeaseCommand(const QString& month);

// "yyyy年MM月の終了リース" of the day whose month is printed.
QString endingLeaseTitle(const QDate& today);

// "d1～d2の予定", both dates as stored ("yyyy/MM/dd(aaa)").
QString scheduleTitle(const QString& from, const QString& to);

}  // namespace printing

// The customer reports' display procedures: each lays out its report, builds it
// from the print (work tables prepared, read and emptied in one transaction),
// unloads the print form and shows the modal preview; false after a failure that
// was shown to the user.
namespace Module2 {
bool Report1Show(const printing::FormPrint& print, const QString& title);   // DataReport1, the customer sheet
bool Report2Show(const printing::FormPrint& print, const QString& title);   // DataReport2, the customer list
bool Report3Show(const printing::FormPrint& print, const QString& title);   // DataReport3, the subject list
bool Report9Show(const printing::FormPrint& print, const QString& title);   // DataReport9, the ending leases
bool Report10Show(const printing::FormPrint& print, const QString& title);  // DataReport10, the schedule
}  // namespace Module2
