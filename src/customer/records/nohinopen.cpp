/*
 * Prepares the delivery and lease editors and shows them, with the page link the editors use to
 * reach back to the information window. Adding clears the dialog and shows it modeless with its
 * owners disabled; changing fills it from the listed texts and shows it modally.
 */
#include "customer/records/nohinopen.h"

#include "customer/records/module2_nohin.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"

namespace Module2 {

// The hooks are empty std::functions until connectNohinEditors fills them, so test one before
// calling it.
NohinPageLink& nohinPageLink() {
    static NohinPageLink link;
    return link;
}

void openDeliveryAdd(const QString& heading, const QList<QWidget*>& owners) {
    upknohin& f = upknohin::instance();
    f.Label->setText(heading);
    f.setAddCaptions();
    NohinEditClear();
    f.showAs(common::EditorShow::ModelessOwnersDisabled, owners);
}

void openDeliveryChange(const QString& heading, const QStringList& row) {
    upknohin& f = upknohin::instance();
    f.Label->setText(heading);
    f.setChangeCaptions();
    // Keeps the first ten characters, the date part: "2024/05/01 9:30:00" becomes "2024/05/01".
    f.DTPicker3->setStoredText(row.value(0).left(10));
    QLineEdit* boxes[] = {f.nohin1, f.nohin2, f.nohin3, f.nohin4, f.nohin5, f.nohin6, f.nohin7, f.nohin8};
    // Element 0 was the date, so box i takes element i + 1. value() gives an empty text for a
    // short row.
    for (int i = 0; i < 8; ++i) boxes[i]->setText(row.value(i + 1));
    f.showAs(common::EditorShow::Modal);
}

void openLeaseAdd(const QString& heading, const QList<QWidget*>& owners) {
    upkrisu& f = upkrisu::instance();
    f.setAddCaptions();
    RisuEditClear();
    f.Label->setText(heading);
    f.showAs(common::EditorShow::ModelessOwnersDisabled, owners);
}

void openLeaseChange(const QString& heading, const QStringList& lease) {
    upkrisu& f = upkrisu::instance();
    f.setChangeCaptions();
    f.Label->setText(heading);
    f.risu1->setText(lease.value(0));
    // Both lease dates are cut to ten characters as well, which drops a time that follows the
    // date.
    f.DTPicker4->setStoredText(lease.value(1).left(10));
    f.DTPicker5->setStoredText(lease.value(2).left(10));
    f.risu2->setText(lease.value(3));
    f.risu3->setText(lease.value(4));
    f.showAs(common::EditorShow::Modal);
}

}  // namespace Module2
