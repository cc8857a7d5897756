/*
 * Joins the customer editors and the customer main window through two tables of callbacks.
 * registerKokyakuRecords fills the window's hooks, and its connectRecords hook later runs
 * connectKokyakuLink and connectJohoKokyaku. The link's callbacks look the window up afresh on
 * each call, so one made while no window is loaded does nothing, or returns null, 0 or an empty
 * list.
 */
#include "customer/records/kokyakuconnect.h"

#include "customer/records/editoropen.h"
#include "customer/records/johokokyaku.h"
#include "customer/records/kset.h"
#include "customer/records/module2_edit.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/nohinopen.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"

namespace Module2 {

namespace {
kokyaku* window() { return kokyaku::loaded() ? &kokyaku::instance() : nullptr; }

// Returns a getter instead of the list itself: the index is captured by value and the list is
// looked up at call time, so no list pointer is kept here after the window has closed.
std::function<common::PagedList*()> listOf(int i) {
    return [i]() -> common::PagedList* {
        kokyaku* k = window();
        return k ? &k->list(i) : nullptr;
    };
}

void heading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}
}  // namespace

void connectKokyakuLink() {
    KokyakuLink& l = kokyakuLink();
    l.customerList = listOf(0);
    l.subjectList = listOf(1);
    l.logList = listOf(2);
    l.tab = [] {
        kokyaku* k = window();
        return k && k->SSTab1 ? k->SSTab1->tab() : 0;
    };
    l.showSubjectListFocused = [] {
        if (kokyaku* k = window()) {
            k->SSTab1->setTab(1);
            k->ListView2->setFocus();
        }
    };
    // The order matters: the old result is closed before the query runs again, and the display
    // comes last so that it shows the new rows. The subject and log lists follow the same order.
    l.customerListRequery = [] {
        if (!window()) return;
        KyakuListClose();
        KyakuListQuery();
        KyakuListHyouzi();
    };
    l.subjectListRequery = [] {
        if (!window()) return;
        KenListClose();
        KenListQuery();
        KenListHyouzi();
    };
    l.logListRequery = [] {
        if (!window()) return;
        RogListClose();
        RogListQuery();
        RogListHyouzi();
    };
    l.setLogHeading = [](const QString& t) {
        if (kokyaku* k = window()) heading(k->lblRohyozi, t);
    };
    l.setSubjectHeading = [](const QString& t) {
        if (kokyaku* k = window()) heading(k->lblKehyozi, t);
    };
    l.resetSubjectPersonNode = [] {
        kokyaku* k = window();
        if (!k) return;
        // Puts the node back to its neutral text, key and empty tag; when the tree has no such
        // node, nothing changes.
        ui::TreeNode node = k->TreeView2->node(4);
        if (!node) return;
        node.setText(QStringLiteral("個々"));
        node.setKey(QStringLiteral("0-0-0"));
        node.setTag(QString());
    };
    l.userNames = [] {
        QStringList names;
        if (kokyaku* k = window())
            for (int i = 0; i < k->cboSiyo->count(); ++i) names << k->cboSiyo->itemText(i);
        return names;
    };
    // The week pane's refill (YoteiListHyouzi) and the log preview's text box are
    // connected by the window's pane and preview when they are built.
    connectNohinEditors();
}

void registerKokyakuRecords() {
    kokyaku::Hooks& h = kokyaku::hooks();
    // Registering connects nothing yet; both connections wait until this hook is called.
    h.connectRecords = [] {
        connectKokyakuLink();
        connectJohoKokyaku();
    };
    h.customerAdd = &openCustomerAdd;
    h.customerChange = &openCustomerChange;
    h.customerReferenceAdd = &openCustomerReferenceAdd;
    h.subjectAdd = &openSubjectAdd;
    h.subjectChange = &openSubjectChange;
    h.logAdd = &openLogAdd;
    h.logChange = &openLogChange;
    h.scheduleAdd = [](const QDate& day) { openScheduleAdd(day); };
    h.scheduleChange = &openScheduleChange;
    h.settings = &openSettings;
    h.printMark = &InjiFlagUpdate;
    h.logPreview = &RogPreviewHyouzi;
    h.logListEmpty = &LogListEmpty;
}

}  // namespace Module2
