#pragma once
// What the editors that work with a shop-wide master share: a search pane
// (search text, 検索 button, result list with the hint "ダブルクリックで編集欄に入力"
// whose double-clicked row is copied into the editor's fields) and the price
// boxes that take digits only and never keep a text that is not a number.
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/ui/controls.h"

namespace common {

struct MasterSearchConfig {
    QString searchLabel;    // the label before the search text ("" for none)
    QStringList columns;    // the result list's five headings
    QList<int> widths;      // their widths, twips
    int firstPrice = 3;     // columns from here on are right-aligned prices
    bool searchWhenEmpty = true;   // an empty search text still searches (lists every row)
    bool focusListAfterSearch = true;
    // Fills the list with the rows matching the text (the master's own service).
    std::function<void(const QString& text, ui::ListView& list)> search;
};

class MasterSearchPane : public QWidget {
    Q_OBJECT
public:
    MasterSearchPane(MasterSearchConfig config, QWidget* parent = nullptr);

    QLineEdit* searchText;
    QPushButton* searchButton;  // "検索"
    ui::ListView* list;

    // The 検索 button: runs the search (unless the text is empty and the pane
    // does not search then).
    void search();
    // The double click: hit-tests the point of the last mouse-up over the list;
    // on a row, emits the selected row's text and sub-items 1 to 4.
    void pickAtLastPoint();
    // Enter on the list: emits the selected row as the double click does.
    void pickSelected();

Q_SIGNALS:
    void picked(const QStringList& values);

private:
    MasterSearchConfig config_;
    QPoint lastUp_;  // twips, list coordinates
};

// A price box: input method off, its whole text selected on entry, and typing
// limited to the digits 0-9 and Backspace ("-" too when minusAllowed); Enter still
// moves on. Pasted text is not filtered; see checkNumberOnLeave.
void makePriceBox(QLineEdit* box, bool minusAllowed = false);
// On leaving the box (to another field of its window) a text that is not a
// whole number (see isNumberText), the empty text included, brings
// "数字のみ入力して下さい。" (exclamation); the box becomes "0" and takes the focus back.
void checkNumberOnLeave(QLineEdit* box, bool minusAllowed = false);
// True when the text is a whole number as the number columns take it: digits 0-9,
// with a leading "-" when minusAllowed, blanks around it ignored ("12", " 7 ", "-3");
// no decimals or exponents ("1.5", "1e3").
bool isNumberText(const QString& text, bool minusAllowed = true);

}  // namespace common
