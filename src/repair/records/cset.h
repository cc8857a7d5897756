#pragma once
// The repair settings form "設定" (see common/settingsformbase.h): display and
// sort options, free-item names, saved searches and print margins of the open
// repair file. Opened modeless from the repair window, which stays disabled
// until the form is closed; closing saves nothing.
#include "common/settingsformbase.h"

class cset : public common::SettingsFormOf<cset> {
    Q_OBJECT
public:
    cset();
    ~cset() override;

protected:
    void buildDisplayPage(QWidget* page) override;
};

namespace Module3 {
// F5 and toolbar button 6 of the repair window: the window disabled, cset shown
// modeless.
void openSettings();
}  // namespace Module3
