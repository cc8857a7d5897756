#pragma once
// What the customer-side editors use of the customer main window: its three
// lists (for the selected rows' keys and texts and the list recordsets the
// loaders read), its tab, the refills of its lists and week pane, the headings
// and the subject tree's 個々 node. The window fills these in when it is built;
// until then each one gives nothing and does nothing, so the editors work on
// their own (as the tests drive them).
#include <QString>
#include <QStringList>
#include <functional>

namespace common {
class PagedList;
}

namespace Module2 {

struct KokyakuLink {
    // The customer list (ListView1), subject list (ListView2) and log list (ListView3).
    std::function<common::PagedList*()> customerList;
    std::function<common::PagedList*()> subjectList;
    std::function<common::PagedList*()> logList;
    // The tab in front (SSTab1.Tab): 0 customers, 1 subjects.
    std::function<int()> tab;
    // Brings the subject tab to the front and focuses the subject list.
    std::function<void()> showSubjectListFocused;
    // Close, query and fill a list with its current SQL parts.
    std::function<void()> customerListRequery;
    std::function<void()> subjectListRequery;
    std::function<void()> logListRequery;
    // The week schedule pane filled again for the week on show (YoteiListHyouzi).
    std::function<void()> weekPaneRefresh;
    // Heading labels (caption and tool tip): lblRohyozi (logs), lblKehyozi (subjects).
    std::function<void(const QString&)> setLogHeading;
    std::function<void(const QString&)> setSubjectHeading;
    // The subject tree's fourth node back to text "個々", key "0-0-0", empty tag.
    std::function<void()> resetSubjectPersonNode;
    // The data names of every customer file (cboSiyo), the 記録者 choices.
    std::function<QStringList()> userNames;
    // The text box of the floating log preview (klogpreview.rogu).
    std::function<void(const QString&)> setLogPreviewText;
};

// The one link of the program.
KokyakuLink& kokyakuLink();

}  // namespace Module2
