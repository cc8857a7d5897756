#pragma once
// The parts-line editor "修理部品編集": adds, changes and deletes one parts line
// of the repair the repair editor shows, with a search in the shop's parts master
// whose rows can be copied into the fields. Every write refills the repair
// editor's parts list and stores the repair's totals; a new line offers its part
// to the master.
#include <QLineEdit>
#include <array>

#include "common/masterpick.h"
#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upcsearch2 : public common::RecordEditorOf<upcsearch2> {
    Q_OBJECT
public:
    upcsearch2();

    // 0 名称, 1 部番, 2 定価, 3 売値, 4 仕切 (the prices digits and "-" only).
    std::array<QLineEdit*, 5> Meisai{};

    // The parts master search.
    common::MasterSearchPane* search;
    QLineEdit* Text19;        // search text
    QPushButton* Command10;   // "検索"
    ui::ListView* ListView5;  // 名称, 部番, 定価, 売値, 仕切

    // A part of the master into the five fields (a price without value as "0").
    void takePart(const QStringList& values);
    // The fields back to an empty line: no name or number, prices "0".
    void clearFields();

private:
    bool refilled_ = false;  // the last write's refill of the editor's list worked
};
