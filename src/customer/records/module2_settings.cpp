/*
 * Binds the shared settings-page procedures to the customer side's dialogs, file and
 * Module1::SqlText, once on the first call; later calls return that same object.
 */
#include "customer/records/module2_settings.h"

#include "common/settingseditors.h"
#include "customer/records/kset.h"
#include "customer/records/upkcustm.h"
#include "customer/records/upkziyu.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

namespace Module2 {

const common::SettingsPageProcs& SettingsPages() {
    static const common::SettingsPageProcs p =
        common::settingsPagesOf<kset, upkziyu, upkcustm>(KyakuFile(), QStringLiteral("ユーザーID"), &Module1::SqlText);
    return p;
}

}  // namespace Module2
