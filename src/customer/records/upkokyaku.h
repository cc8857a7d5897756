#pragma once
// The customer editor "顧客情報編集": adds, changes and deletes one customer.
// Sixteen text boxes, one per text column of ユーザー, and the print flag.
// Reading boxes (0, 2, 7) type their reading into the name box that follows on
// Enter; Up arrow in box 2 or 7 copies the display reading (box 0).
#include <QCheckBox>
#include <array>

#include "common/recordeditor.h"

class upkokyaku : public common::RecordEditorOf<upkokyaku> {
    Q_OBJECT
public:
    upkokyaku();

    // Boxes 6 and 12 (the addresses) are multi-line, the others single-line;
    // common::fieldText / setFieldText read and fill either kind.
    std::array<QWidget*, 16> txtkokyaku{};
    QCheckBox* chkkokyaku;

    // The ユーザー column of box i.
    static QString columnOf(int index);

    // Enter in reading box r (0, 2 or 7): its reading typed into box r + 1.
    void replayReading(int r);
};
