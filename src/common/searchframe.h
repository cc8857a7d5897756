#pragma once
// The search dialog of both main windows ("検索"): an area list, a first text, a
// condition (なし / OR / AND) and a second text, "検索開始" and "閉じる". The frame
// holds the controls, the Enter chain, the input-method modes and the texts a
// search needs (quotes doubled, the joining word, the heading); each side derives
// its dialog and writes its own SQL in search().
//
//   class ksearch : public common::SearchFrame {
//       ksearch() : SearchFrame({"1：ユーザー", ...}, Module2::KyakuFile()) {}
//       bool search() override { ... t1() ... joinWord() ... heading(true) ... }
//   };
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "platform/db/connection.h"
#include "platform/ui/form.h"

namespace common {

class SideFile;

class SearchFrame : public ui::Form {
    Q_OBJECT
public:
    // areas: the list of what can be searched; file: the side's file the dialog
    // searches (it goes with that file).
    SearchFrame(const QStringList& areas, SideFile& file);

    QLabel* Label1;      // "検　　索"
    QComboBox* Combo2;   // the area
    QLineEdit* Text1;    // first text
    QComboBox* Combo1;   // なし / OR / AND
    QLineEdit* Text2;    // second text
    QPushButton* Command1;  // 検索開始
    QPushButton* Command3;  // 閉じる

    void Combo1_Click();
    void Combo1_GotFocus();
    void Command1_Click();
    void Command3_Click();

    // 1-based number of the area chosen.
    int area() const { return Combo2->currentIndex() + 1; }
    // Whether a second condition is joined, and its word ("OR", "AND"; empty with なし).
    bool joined() const { return Combo1->currentIndex() > 0; }
    QString joinWord() const { return joined() ? Combo1->currentText() : QString(); }
    // The typed texts with their quotes doubled.
    QString t1() const;
    QString t2() const;
    // The heading of the list searched: prefix, the first text as typed, then, with a
    // second condition, (a blank,) the word, a blank and the second text; " の検索".
    QString heading(const QString& prefix, bool blankBeforeWord) const;
    // True when the database can search for the typed texts ('%' text '%'); a control
    // character or a malformed Like pattern (an unclosed "[") is reported and gives
    // false, so that a search can stop before it changes anything.
    bool textsSearchable(db::Connection& cn) const;

protected:
    void Form_Load() override;
    // Runs the search of the chosen area. The frame shows the hourglass meanwhile and
    // unloads the dialog afterwards; false (a text the database cannot search for, already
    // reported) keeps the dialog open with what was typed.
    virtual bool search() = 0;
};

}  // namespace common
