#include "common/sidefile.h"

#include <tuple>
#include <utility>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "common/upgrade.h"

namespace common {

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
    if (!cn || !cn->isOpen())
        throw db::Error(db::ErrorKind::Closed, side_ == Side::Customer
                                                   ? QStringLiteral("顧客管理のデータが開かれていません。")
                                                   : QStringLiteral("修理データが開かれていません。"));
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
    return openDataFile(*cn, path, name, openExclusive);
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
}

bool openReplacing(SideFile& current, const QString& name, const QString& path, bool exclusive,
                   const std::function<void()>& setUpWindow, const std::function<void()>& giveUpWindow) {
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
