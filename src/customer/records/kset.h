#pragma once
// The customer settings form "設定" (see common/settingsformbase.h): display and
// sort options, free-item names, saved searches and print margins of the open
// customer file. Opened modeless from the customer window, which stays disabled
// until the form is closed; closing saves nothing.
#include "common/settingsformbase.h"

class kset : public common::SettingsFormOf<kset> {
    Q_OBJECT
public:
    kset();
    ~kset() override;

    // page 0 "表示・並べ替え": the customer side's fifteenth option
    QComboBox* Combo15;

    // ComboN by its number (1 to 15).
    QComboBox* combo(int n) const override;

protected:
    void buildDisplayPage(QWidget* page) override;
};

namespace Module2 {
// F5 and toolbar button 6 of the customer window: the window disabled, kset shown
// modeless.
void openSettings();
}  // namespace Module2
