#pragma once
// Files linked to a record (a customer-side subject, a repair): a list of links,
// each a row of the side's link table holding the file's name and full path.
// Links are added through the file dialog or by dropping files on the list,
// opened with the shell by a double click, and removed after a question; the
// file itself is never copied, moved or deleted. What differs by side (table,
// columns, owner, question) comes in as LinkedFilesConfig.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/sides.h"
#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"

class QPushButton;

namespace ui {
class ListView;
}

namespace common {

// The record that links belong to, as the action finds it.
struct LinkOwner {
    QString ownerSql;  // selects the owner row (parent check, recent-change stamp)
    QString listSql;   // selects its links
    // The columns a new link takes from its owner (origin, owner IDs).
    std::vector<std::pair<QString, db::Value>> columns;
    QString title;     // names the owner over the list (may be empty)
};

struct LinkedFilesConfig {
    SideFile* file = nullptr;  // the side's open file
    const SideSpec* side = nullptr;
    int numberCode = 0;  // the link table's numbering code
    QString table;       // the link table
    QStringList keyFields;  // a list row's key, the change stamp last
    // The owner at the moment of the action; nullopt when there is none.
    std::function<std::optional<LinkOwner>()> owner;
    // The update check's selection and the delete statement of a link, from its key parts.
    std::function<QString(const QStringList& keyParts)> rowSql;
    std::function<QString(const QStringList& keyParts)> deleteSql;
    // The owner row to stamp after a removal, from the removed link's key parts
    // (optional; without it, the owner at the moment of the removal).
    std::function<QString(const QStringList& keyParts)> ownerSqlOfLink;
    // Asks before a link is removed; true: go on.
    std::function<bool(const QString& fileName)> confirmRemove;
    // Windows disabled while a removal asks (optional).
    std::function<void(bool enabled)> setWindowsEnabled;
    // Shows the owner's title over the list (optional); empty text when there is no owner.
    std::function<void(const QString& title)> setTitle;
};

class LinkedFiles : public QObject {
    Q_OBJECT
public:
    // Gives the list its columns when it has none and lets files be dropped on it.
    LinkedFiles(ui::ListView* list, QPushButton* removeButton, LinkedFilesConfig config, QObject* parent = nullptr);

    // Fills the list with the owner's links, in the database's order, black and blue
    // alternately. No owner: the list and the title are emptied.
    void listLinks();
    // Inserts one link for the owner (no numbering). False after a reported failure.
    bool addRow(const LinkOwner& owner, const QString& fileName, const QString& path);
    // Links one file: parent check, insert, numbering, the owner's recent-change stamp.
    // False when the owner is gone or the insert failed.
    bool link(const QString& path);
    // True when the path and the file's name fit the link table's columns as the
    // open file declares them; otherwise the person is told the path is too long for
    // the link list, and nothing is linked.
    bool fits(const QString& path) const;

    // The tab's actions.
    void addFromDialog();
    void addDropped(const QStringList& paths);
    void removeSelected();
    void openSelected();
    void itemClicked();

private:
    ui::ListView* list_;
    QPushButton* remove_;
    LinkedFilesConfig cfg_;
};

}  // namespace common
