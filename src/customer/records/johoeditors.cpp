/*
 * Holds the program's one set of editor openers and collects the loaded windows an editor
 * disables.
 */
#include "customer/records/johoeditors.h"

#include "customer/records/johokokyaku.h"
#include "customer/window/kokyaku.h"

namespace Module2 {

JohoEditors& johoEditors() {
    // Built on the first call, with its functions still empty.
    static JohoEditors editors;
    return editors;
}

QList<QWidget*> johoOwners() {
    QList<QWidget*> owners;
    if (kokyaku::loaded()) owners << &kokyaku::instance();
    if (johokokyaku::loaded()) owners << &johokokyaku::instance();
    return owners;
}

}  // namespace Module2
