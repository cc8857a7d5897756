#include "common/sidefile.h"

#include <QEvent>
#include <algorithm>
#include <tuple>
#include <utility>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "common/upgrade.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"

namespace common {

namespace {
QString notOpenText(Side side) {
    return side == Side::Customer ? QStringLiteral("顧客管理のデータが開かれていません。")
                                  : QStringLiteral("修理データが開かれていません。");
}

// Every open of any side's file gets a number of its own.
quint64 nextOpenId() {
    static quint64 last = 0;
    return ++last;
}
}  // namespace

SideFile::SideFile(Side side) : side_(side) {
    settings.assign(static_cast<size_t>(sideTables().settingsSize), 0);
}

SideFile::~SideFile() { close(); }

const SideSpec& SideFile::sideTables() const { return sideSpec(side_); }

db::Connection& SideFile::connection() {
    if (!cn) cn = std::make_unique<db::Connection>();
    return *cn;
}

db::Connection& SideFile::openConnection() {
    if (!cn || !cn->isOpen()) throw db::Error(db::ErrorKind::Closed, notOpenText(side_));
    return *cn;
}

db::Connection* SideFile::connectionReported() {
    try {
        return &openConnection();
    } catch (const db::Error& e) {
        reportError(e);
        return nullptr;
    }
}

bool SideFile::openConnection(const QString& name, bool openExclusive) {
    close();
    cn = std::make_unique<db::Connection>();
    rs = std::make_unique<db::Recordset>();
    for (auto& list : listRs) list = std::make_unique<db::Recordset>();
    if (side_ == Side::Customer) {
        cn2 = std::make_unique<db::Connection>();
        cn3 = std::make_unique<db::Connection>();
        cn4 = std::make_unique<db::Connection>();
    }
    if (!openDataFile(*cn, path, name, openExclusive)) return false;
    openId_ = nextOpenId();
    return true;
}

bool SideFile::open(const QString& name, const QString& filePath, bool openExclusive) {
    path = filePath;
    if (!openConnection(name, openExclusive) || !checkVersion()) {
        close();
        path.clear();
        return false;
    }
    dataName = name;
    exclusive = openExclusive;
    return true;
}

void SideFile::close() {
    openId_ = 0;
    rs.reset();
    for (auto& list : listRs) list.reset();
    cn.reset();
    cn2.reset();
    cn3.reset();
    cn4.reset();
}

void SideFile::loadSettings() { common::loadSettings(connection(), sideTables(), settings, settingsStamp); }

void SideFile::setSortOrders() {
    for (size_t i = 0; i < lists.size(); ++i)
        std::tie(lists[i].order, lists[i].order2) = sortOrder(sideTables().sorts[i], settings);
}

bool SideFile::checkVersion() { return common::checkVersion(connection(), sideTables()); }

void SideFile::swap(SideFile& other) noexcept {
    using std::swap;
    swap(cn, other.cn), swap(cn2, other.cn2), swap(cn3, other.cn3), swap(cn4, other.cn4);
    swap(rs, other.rs);
    swap(listRs, other.listRs);
    swap(path, other.path), swap(dataName, other.dataName), swap(exclusive, other.exclusive);
    swap(settings, other.settings), swap(settingsStamp, other.settingsStamp);
    swap(lists, other.lists);
    swap(side_, other.side_);
    swap(openId_, other.openId_);
}

bool SideFile::closeForms() {
    for (;;) {
        // Closing one form may close or unload others: the list is looked at anew
        // each time.
        bonds_.erase(std::remove_if(bonds_.begin(), bonds_.end(),
                                    [this](const QPointer<FileBond>& b) {
                                        return !b || b->file_ != this || !b->form_->isLoaded();
                                    }),
                     bonds_.end());
        if (bonds_.empty()) return true;
        const QPointer<FileBond> bond = bonds_.back();
        bonds_.pop_back();
        const QPointer<ui::Form> form = bond->form_;
        form->closeAsPerson();
        if (form && form->isLoaded()) {
            // The person kept the form's input: it stays, in front, and so does the file.
            if (bond) bonds_.push_back(bond);
            form->raise();
            form->activateWindow();
            return false;
        }
    }
}

// ---------------------------------------------------------------- FileBond

FileBond::FileBond(ui::Form* form, std::function<SideFile*()> file)
    : QObject(form), form_(form), fileOf_(std::move(file)) {
    form->installEventFilter(this);
    form->setClosesWithOpener(true);
}

void FileBond::bind() {
    SideFile* now = fileOf_ ? fileOf_() : nullptr;
    bound_ = true;
    if (file_ && file_ != now)
        file_->bonds_.erase(std::remove(file_->bonds_.begin(), file_->bonds_.end(), QPointer<FileBond>(this)),
                            file_->bonds_.end());
    file_ = now;
    openId_ = now ? now->openId() : 0;
    dataName_ = now ? now->dataName : QString();
    if (!now) return;
    // Opened from a form of an earlier file of the side, the form belongs to that file.
    if (auto* opener = qobject_cast<ui::Form*>(form_->owner()))
        if (auto* theirs = opener->findChild<FileBond*>(QString(), Qt::FindDirectChildrenOnly);
            theirs && theirs->bound_ && theirs->file_ == now) {
            openId_ = theirs->openId_;
            dataName_ = theirs->dataName_;
        }
    // The form shown last is closed first.
    auto& bonds = now->bonds_;
    bonds.erase(std::remove(bonds.begin(), bonds.end(), QPointer<FileBond>(this)), bonds.end());
    bonds.push_back(this);
}

bool FileBond::stillOpen() const {
    // A form that works on no side's file, or one never shown (the person has not
    // seen it, so it stands for no file yet).
    if (!bound_ || !file_) return true;
    if (openId_ != 0 && file_->openId() == openId_ && file_->cn && file_->cn->isOpen()) return true;
    if (openId_ == 0) {
        message(notOpenText(file_->side()), ui::Exclamation);
        return false;
    }
    const QString which = dataName_.isEmpty() ? QStringLiteral("データは")
                                              : QStringLiteral("データ 『 ") + dataName_ + QStringLiteral(" 』 は");
    message(which + QStringLiteral("閉じられたため、この画面からは保存できません。"), ui::Exclamation);
    return false;
}

bool FileBond::eventFilter(QObject* watched, QEvent* e) {
    if (watched == form_ && e->type() == QEvent::Show && !e->spontaneous()) bind();
    return QObject::eventFilter(watched, e);
}

bool openReplacing(SideFile& current, const QString& name, const QString& path, bool exclusive,
                   const std::function<void()>& setUpWindow, const std::function<void()>& giveUpWindow) {
    // The forms working on the window's file go first; one the person keeps keeps the file.
    if (!current.closeForms()) return false;
    if (current.isOpen() && path == current.path) {
        const QString oldName = current.dataName;
        const bool oldExclusive = current.exclusive;
        current.close();
        if (current.open(name, path, exclusive)) {
            setUpWindow();
            return true;
        }
        if (current.open(oldName, path, oldExclusive)) setUpWindow();
        else giveUpWindow();
        return false;
    }
    SideFile next(current.side());
    if (!next.open(name, path, exclusive)) return false;
    // The window's state and lists are set up anew for the file; what the side
    // chose for its lists outside the file (a 最近更新 SQL) stays with the window.
    for (size_t i = 0; i < next.lists.size(); ++i) next.lists[i] = current.lists[i];
    next.settings = current.settings;
    next.settingsStamp = current.settingsStamp;
    current.swap(next);
    // `next` now holds the old file: it is given up before the window is set up.
    next.close();
    setUpWindow();
    return true;
}

}  // namespace common
