#pragma once
// One side's open data file as one object: the connection and recordsets of the
// open file, its path, data name and mode, its settings row, the sort orders and
// SQL parts of the side's three lists. Both sides use this class; each side keeps
// one object for the file its main window shows (Module2::KyakuFile(),
// Module3::CareFile()) and the side's public names (KyakuCn, CareSettei, ...) are
// references into it. Code below the windows receives the object, or its
// connection, as a parameter.
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "common/sides.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace ui {
class Form;
}

namespace common {

// The SQL text of one list: the plain concatenation of its parts, each with its
// own leading blank. Which extra parts a list uses is the side's: the customer
// side's subject list keeps its join word and 判定 condition in where2/where3,
// the repair list its further conditions.
struct ListSql {
    QString select, where, where2, where3;
    QString order, order2;  // the settings row's sort choice (setSortOrders)
    // The list runs customSql instead of its parts (the 最近更新 node of a tree).
    bool customOn = false;
    QString customSql;
    // The log list shows a search result rather than one record's logs.
    bool searchOn = false;
};

class SideFile;

// What ties a form to the side's file it works on. Made by the form (a member, or a
// child object) with the function that names the file; when the form is shown it
// joins the forms of the file then open (SideFile::closeForms closes it before that
// file goes) and keeps that file's number and data name, so that a save can check
// that the file is still the one open (stillOpen) rather than write into whatever
// file the side holds by then. A form opened from another form of the same side's
// file (a dialog over an editor or an information window) stands for the file its
// opener was shown for. The form belongs to its file's main window and to the window
// it was opened from: it is closed as the person closes it (its closeAsPerson, which
// asks where the form asks) before either of them closes.
class FileBond : public QObject {
    Q_OBJECT
public:
    FileBond(ui::Form* form, std::function<SideFile*()> file);

    // The side's file object the form was shown for (null before it was shown).
    SideFile* file() const { return file_; }
    // True while the file open when the form was shown is open still. Otherwise the
    // person is told that the form's file was closed (or that none was open), and false.
    bool stillOpen() const;

    // Joins the forms of the file now open, or of its opener's (done when the form is
    // shown).
    void bind();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class SideFile;
    ui::Form* form_;
    std::function<SideFile*()> fileOf_;
    bool bound_ = false;
    SideFile* file_ = nullptr;
    quint64 openId_ = 0;
    QString dataName_;
};

class SideFile {
public:
    explicit SideFile(Side side);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    Side side() const { return side_; }
    const SideSpec& sideTables() const;

    // Made new by openConnection, released by close. cn2..cn4 are made on the
    // customer side only and opened only by the conversion. rs is the work
    // recordset of single operations; listRs the recordsets of the three lists,
    // which stay open for paging. Declared connections first so that the
    // recordsets are destroyed before the connections they read from.
    std::unique_ptr<db::Connection> cn, cn2, cn3, cn4;
    std::unique_ptr<db::Recordset> rs;
    std::array<std::unique_ptr<db::Recordset>, 3> listRs;

    QString path;      // empty when no file is open
    QString dataName;  // set once the file is open and upgraded
    bool exclusive = false;

    // The settings row 設定ID = 1 in memory (indexes as the side's SideSpec gives them)
    // and its 更新日時 text as last loaded.
    std::vector<qint32> settings;
    QString settingsStamp;

    std::array<ListSql, 3> lists;

    // A file is open on the connection.
    bool isOpen() const { return !path.isEmpty() && cn && cn->isOpen(); }
    // The connection of the open file; with none made yet an unopened one, so that a
    // procedure run without a file fails the way every other database failure does.
    db::Connection& connection();
    // The connection of the open file; throws db::Error (Closed) with the side's
    // "not open" text when no file is open.
    db::Connection& openConnection();
    // The same, or nullptr after that text was shown.
    db::Connection* connectionReported();

    // Makes new connections and recordsets and opens the file at `path`, shared or
    // exclusive. False after the message "''" + data name + description.
    bool openConnection(const QString& dataName, bool exclusive);
    // Opens the file at `filePath` and upgrades it; the file counts as open only
    // when both succeed. On failure everything is closed again and the path emptied.
    bool open(const QString& dataName, const QString& filePath, bool exclusive);
    // Releases the recordsets, then the connections (the path and name stay).
    void close();

    void loadSettings();
    void setSortOrders();
    bool checkVersion();

    // Exchanges everything two objects hold, the open file's number with it (the
    // forms working on the window's file stay with the object: see closeForms).
    void swap(SideFile& other) noexcept;

    // The number of the file open on this object: a new one at every open, 0 while
    // none is open. A form keeps the number of the file it was shown for
    // (FileBond), so that it never writes into a file opened after it.
    quint64 openId() const { return openId_; }

    // Closes every form working on the open file (see FileBond), the one shown last
    // first, each as its own 閉じる does (an editor holding input not saved asks
    // first). False when one of them stays open because the person kept its input:
    // that form is brought to the front, and the file must stay as it is. Run before
    // the file is closed or another file takes its place.
    bool closeForms();

private:
    friend class FileBond;
    Side side_;
    quint64 openId_ = 0;
    // The forms bound to this object, in the order they were shown.
    std::vector<QPointer<FileBond>> bonds_;
};


// Opens `name` at `path` into a side's window in place of the file `current`
// holds. The forms working on the window's file are closed first (closeForms); when
// the person keeps one of them, nothing else is done and the result is false. The
// new file is opened on an object of its own before the old one is given up, then
// the two objects are swapped, so a failed open leaves the window working on the
// old file. The same file opened again (to change to or from
// exclusive use) has to be closed first; when the new open fails it is opened
// again as it was, and when even that fails the window is given up (giveUpWindow)
// so that it never stands over a closed connection. setUpWindow follows every
// successful open. True when the file is open in the window.
bool openReplacing(SideFile& current, const QString& name, const QString& path, bool exclusive,
                   const std::function<void()>& setUpWindow, const std::function<void()>& giveUpWindow);

}  // namespace common
