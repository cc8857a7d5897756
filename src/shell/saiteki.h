#pragma once
// Compaction of one data file at a time: lists every customer and repair data file
// of the catalogue and writes the chosen one anew, compacted, in place.
#include <QLabel>
#include <QPushButton>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class saiteki : public ui::FormOf<saiteki> {
    Q_OBJECT
public:
    saiteki();

    QLabel* Image1;  // banner
    ui::ListView* ListView1;
    QPushButton* Command1;  // 最適化
    QPushButton* Command2;  // 閉じる

    void ListView1_ItemClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
};

namespace Module1 {
// Fills the compaction list: one item per data file, key [No] & "@", text the data
// name, sub-item 1 its kind (顧客管理 / 修理管理), in data-name order.
void SaitekiListLoad(ui::ListView& list);
}  // namespace Module1
