/*
 * Shows the link rows of one owner record in a list view and lets the person add, open and remove
 * them. The configuration is asked for the owner anew at each listing or linking, so no current
 * record is remembered here. Adding goes through link: length check, parent check, insert,
 * numbering, then the owner's stamp; the callers refill the list afterwards. Removal works from
 * the key of the listed row, which holds the stamp as it was read at listing time.
 */
#include "common/linkedfiles.h"

#include <QFileInfo>
#include <QPushButton>

#include "common/datacore.h"
#include "common/listengine.h"
#include "common/recordeditor.h"
#include "platform/core/characters.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/desktop.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"

namespace common {

namespace {
// Field names in the link table, shared by the reading in listLinks, the writing in addRow and the
// length check in fits. This one is in half-width katakana, unlike the list heading ファイル名.
const QString kName = QStringLiteral("ﾌｧｲﾙ名");
const QString kPlace = QStringLiteral("場所");
}  // namespace

LinkedFiles::LinkedFiles(ui::ListView* list, QPushButton* removeButton, LinkedFilesConfig config, QObject* parent)
    : QObject(parent), list_(list), remove_(removeButton), cfg_(std::move(config)) {
    if (list_->columnCount() == 0) {
        list_->addColumn(QStringLiteral("ファイル名"), 3000);
        list_->addColumn(QStringLiteral("場所"), 11000);
    }
    list_->setAcceptFileDrops(true);
    if (remove_) remove_->setEnabled(false);
    connect(list_, &ui::ListView::filesDropped, this, [this](const QStringList& paths, int, int) { addDropped(paths); });
    connect(list_, &ui::ListView::dblClick, this, [this] { openSelected(); });
    connect(list_, &ui::ListView::itemEnter, this, [this](ui::ListItem) { openSelected(); });
    connect(list_, &ui::ListView::itemClick, this, [this](ui::ListItem) { itemClicked(); });
    if (remove_) connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
}

void LinkedFiles::listLinks() {
    const std::optional<LinkOwner> owner = cfg_.owner ? cfg_.owner() : std::nullopt;
    // Emptied before the checks below, so a missing owner or a closed file does not leave the
    // previous owner's links on view.
    list_->clear();
    if (cfg_.setTitle) cfg_.setTitle(owner ? owner->title : QString());
    if (!owner || !cfg_.file || !cfg_.file->cn) return;
    try {
        db::Recordset rs;
        rs.open(owner->listSql, *cfg_.file->cn);
        int color = kColorBlue, step = kColorBlue;
        while (!rs.eof()) {
            QStringList parts;
            for (int i = 0; i < cfg_.keyFields.size(); ++i) {
                const db::Value v = rs.field(cfg_.keyFields[i]);
                // The last key field is the change stamp, taken in the text form that
                // removeSelected later hands to updateCheck.
                parts << (i == cfg_.keyFields.size() - 1 ? stampText(v) : v.toString());
            }
            ui::ListItem row = list_->add(parts.join(u'-'), rs.field(kName).toString());
            row.setSubItem(1, rs.field(kPlace).toString());
            // step flips between -9 and 9 while color starts at 9: the first row gets 9 - 9 = 0
            // (black), the second 0 + 9 = 9 (blue), the third 0 again.
            step = -step;
            color += step;
            row.setRowForeColor(ui::qbColor(color));
            rs.moveNext();
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
}

bool LinkedFiles::addRow(const LinkOwner& owner, const QString& fileName, const QString& path) {
    if (!cfg_.file || !cfg_.file->cn) return false;
    return writeNewRow(*cfg_.file->cn, cfg_.table, false, [&](db::Recordset& rs) {
        for (const auto& [column, value] : owner.columns) rs.setField(column, value);
        rs.setField(kName, db::Value(fileName));
        rs.setField(kPlace, db::Value(path));
        rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    });
}

bool LinkedFiles::fits(const QString& path) const {
    if (!cfg_.file || !cfg_.file->cn) return false;
    const db::Connection& cn = *cfg_.file->cn;
    const QString name = QFileInfo(path).fileName();
    const int placeMax = cn.textLength(cfg_.table, kPlace), nameMax = cn.textLength(cfg_.table, kName);
    const qsizetype placeLength = core::characterCount(path), nameLength = core::characterCount(name);
    // A limit of zero or less counts as no limit. With a limit of 255, a length of 255 passes and
    // 256 is refused.
    if ((placeMax <= 0 || placeLength <= placeMax) && (nameMax <= 0 || nameLength <= nameMax)) return true;
    // The name is filled in last: arg() replaces the lowest marker left in the text, so a file
    // name containing %1 would otherwise swallow a later value.
    ui::msgBox(QStringLiteral("ファイルの場所が長すぎるため、関連ファイルに登録できません。\n"
                              "関連ファイルの場所は %1 文字までです（このファイルの場所は %2 文字）。\n%3")
                   .arg(placeMax)
                   .arg(placeLength)
                   .arg(name),
               ui::Exclamation);
    return false;
}

bool LinkedFiles::link(const QString& path) {
    const std::optional<LinkOwner> owner = cfg_.owner ? cfg_.owner() : std::nullopt;
    if (!owner || !cfg_.file || !cfg_.file->cn) return false;
    db::Connection& cn = *cfg_.file->cn;
    if (!fits(path)) return false;
    if (!parentCheck(cn, owner->ownerSql)) return false;
    // A failed insert is not numbered: numbering would give the number to another row.
    if (!addRow(*owner, QFileInfo(path).fileName(), path)) return false;
    if (cfg_.side) numberNewRow(cn, *cfg_.side, cfg_.numberCode);
    touchRow(cn, owner->ownerSql);
    return true;
}

void LinkedFiles::addFromDialog() {
    const std::optional<QString> file = ui::openFileName(QString(), QString(), ui::allFilesFilter());
    if (!file || file->isEmpty()) return;
    if (!cfg_.owner || !cfg_.owner()) return;
    link(*file);
    listLinks();
}

void LinkedFiles::addDropped(const QStringList& paths) {
    for (const QString& path : paths) {
        // Every regular file dropped is linked; folders are passed over.
        if (!QFileInfo(path).isFile()) continue;
        // Tested here although link tests it too: a false from link ends the loop, while a path
        // that is too long must skip just its own file.
        if (!fits(path)) continue;  // told; the other files are still linked
        if (!link(path)) return;  // the owner is gone (reported): the rest is dropped too
    }
    listLinks();
}

void LinkedFiles::removeSelected() {
    const ui::ListItem row = list_->selectedItem();
    if (!row || !cfg_.file || !cfg_.file->cn) return;
    if (cfg_.setWindowsEnabled) cfg_.setWindowsEnabled(false);
    // The destructor runs on each return below, so the windows are enabled again after a refusal,
    // a failure or a finished removal.
    struct Reenable {
        const LinkedFilesConfig& c;
        ~Reenable() {
            if (c.setWindowsEnabled) c.setWindowsEnabled(true);
        }
    } reenable{cfg_};
    if (cfg_.confirmRemove && !cfg_.confirmRemove(row.text())) return;
    const QStringList parts = splitKey(row.key());
    db::Connection& cn = *cfg_.file->cn;
    try {
        // The last key part is the stamp from listing time; any answer but kGoOn leaves the link
        // row in place.
        if (updateCheck(cn, cfg_.rowSql(parts), parts.value(parts.size() - 1)) != kGoOn) return;
        runStatement(cn, cfg_.deleteSql(parts));
    } catch (const std::exception& e) {
        reportError(e);
        return;
    }
    // Built from the key parts, so it still works now that the link row itself is deleted.
    if (cfg_.ownerSqlOfLink) touchRow(cn, cfg_.ownerSqlOfLink(parts));
    else if (const std::optional<LinkOwner> owner = cfg_.owner ? cfg_.owner() : std::nullopt)
        touchRow(cn, owner->ownerSql);
    listLinks();
    if (remove_) remove_->setEnabled(false);
}

void LinkedFiles::openSelected() {
    if (list_->count() == 0) return;
    const ui::ListItem row = list_->selectedItem();
    if (row) ui::shellOpen(row.subItem(1));
}

void LinkedFiles::itemClicked() {
    if (remove_) remove_->setEnabled(true);
}

}  // namespace common
