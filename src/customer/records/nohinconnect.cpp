// The delivery and lease editors joined to the customer information window.
#include "customer/records/johoeditors.h"
#include "customer/records/johokokyaku.h"
#include "customer/records/nohinopen.h"

namespace Module2 {

// Fills both links with callbacks, so nothing opens or is read until one is called. Calling it
// again merely replaces them.
void connectNohinEditors() {
    JohoEditors& open = johoEditors();
    // johoOwners() is evaluated at each opening, not at connection time. The change openers below
    // show their editor modally and take no owners.
    open.deliveryAdd = [](const QString& heading) { openDeliveryAdd(heading, johoOwners()); };
    open.deliveryChange = [](const QString& heading, const QStringList& row) { openDeliveryChange(heading, row); };
    open.leaseAdd = [](const QString& heading) { openLeaseAdd(heading, johoOwners()); };
    open.leaseChange = [](const QString& heading, const QStringList& lease) { openLeaseChange(heading, lease); };

    NohinPageLink& page = nohinPageLink();
    page.deliveryKey = []() -> QString {
        // Tested before instance() is used, so an information window that isn't loaded simply
        // yields an empty key. The other page hooks follow the same rule.
        if (!johokokyaku::loaded()) return {};
        const ui::ListItem row = johokokyaku::instance().ListView5->selectedItem();
        return row ? row.key() : QString();
    };
    page.leaseKey = []() -> QString {
        return johokokyaku::loaded() ? johokokyaku::instance().Command11Tag : QString();
    };
    page.nohinListHyouzi = [] {
        if (johokokyaku::loaded()) NohinListHyouzi();
    };
    page.risuHyouzi = [] {
        if (johokokyaku::loaded()) RisuHyouzi();
    };
}

}  // namespace Module2
