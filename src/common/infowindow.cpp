/*
 * Builds a three-tab information form and keeps it sized and placed while records change under it.
 * A side's constructor first gets the tabs and page bodies from the base constructor, creates its
 * labels through `field()`, and then calls `finish()`, which hands the collected labels to the
 * copy menu and wires the lists, the callbacks and the first size. Labels and captions sit in two
 * parallel lists addressed by field index, in the form as well as in the menu. For a showing,
 * `placeAt()` sets the position and records how low the frame may reach, and `fitValues()` uses
 * that limit when new texts make the visible window grow.
 */
#include "common/infowindow.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>
#include <limits>

#include "common/datacore.h"
#include "common/listengine.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/twips.h"

namespace common {

FieldCopyMenu::FieldCopyMenu(QWidget* window, FieldCopyConfig config)
    : QObject(window), window_(window), cfg_(std::move(config)) {
    menu = new QMenu(window);
    menu->setObjectName(cfg_.menuName);
    copy = menu->addAction(cfg_.copyCaption);
    copy->setObjectName(cfg_.copyName);
    ichi = menu->addAction(QStringLiteral("位置保存"));
    ichi->setObjectName(QStringLiteral("ichi"));
    connect(copy, &QAction::triggered, this, [this] { copy_Click(); });
    connect(ichi, &QAction::triggered, this, [this] { ichi_Click(); });
}

// Fields may come in any order: both lists grow together and the slots skipped are null. Attaching
// index 3 to empty lists gives four slots, with 0 to 2 null, so readers of the lists test for null
// as well as for the range. The index must not be negative.
void FieldCopyMenu::attach(int index, QLabel* value, QLabel* caption) {
    while (values_.size() <= index) values_ << nullptr, captions_ << nullptr;
    values_[index] = value;
    captions_[index] = caption;
    // This property is how `eventFilter()` gets from the label pressed back to its field index.
    value->setProperty("fieldIndex", index);
    value->installEventFilter(this);
}

void FieldCopyMenu::mouseDown(int index, Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    if (index < 0 || index >= values_.size() || !values_[index]) return;
    // Kept for `copy_Click()`, which runs later from the menu and has no other way to know the
    // field.
    JohoCopyIndex = index;
    copy->setText((captions_[index] ? captions_[index]->text() : QString()) + QStringLiteral(" の内容をコピー"));
    ui::popupMenu(*menu);
}

void FieldCopyMenu::copy_Click() {
    if (JohoCopyIndex < 0 || JohoCopyIndex >= values_.size() || !values_[JohoCopyIndex]) return;
    // The text is read at the click, so it is what the label holds then, not what it held when the
    // menu opened.
    ui::setClipboardText(values_[JohoCopyIndex]->text());
}

void FieldCopyMenu::ichi_Click() {
    if (message(QStringLiteral("現在の表示位置を保存しますか？"), ui::YesNo + ui::Question) == ui::No) return;
    // `x()` and `y()` include the window frame, as does the `move()` in `placeAt()`, so a stored
    // position leads back to the same place.
    if (cfg_.savePosition) cfg_.savePosition(ui::pxToTwips(window_->x()), ui::pxToTwips(window_->y()));
}

// A press on an attached label ends here whichever button it was, although `mouseDown()` acts on
// the right one alone. Presses on objects without the index property go on as usual.
bool FieldCopyMenu::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        const QVariant index = watched->property("fieldIndex");
        if (index.isValid()) {
            mouseDown(index.toInt(), static_cast<QMouseEvent*>(e)->button());
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

void infoWindowKeyDown(ui::Form& window, ui::KeyArgs& key, const std::function<void()>& openSearch) {
    // Read before the key is zeroed below; otherwise a plain F6 would close the window without
    // opening the search.
    const bool f6 = key.key == Qt::Key_F6;
    if (!key.anyModifier()) {
        key.key = 0;
        window.unload();
    }
    if (f6 && openSearch) openSearch();
}

bool infoWindowStep(PagedList* list, const ui::KeyArgs& key) {
    if (!list || !key.anyModifier()) return false;
    return list->stepSelection(key);
}

// ------------------------------------------------------------------ InfoWindow

InfoWindow::InfoWindow(const std::array<QString, 3>& captions, const std::array<QString, 3>& titles,
                       const std::array<QColor, 3>& colours) {
    setKeyPreview(true);
    setResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    SSTab1 = new ui::TabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // A click on a tab then also gives the strip the focus, so the keys handled in
    // `SSTab1_KeyDown()` reach it afterwards.
    SSTab1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(SSTab1);
    for (size_t i = 0; i < 3; ++i) {
        QWidget* tab = SSTab1->addPage(captions[i]);
        auto* column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QLabel* t = new QLabel(titles[i], tab);
        t->setObjectName(QStringLiteral("Tab2_%1").arg(i));
        t->setAlignment(Qt::AlignCenter);
        t->setFont(fieldFont(12, true));
        t->setStyleSheet(QStringLiteral("background: rgb(68,100,210); color: white; padding: 2px;"));
        Tab2[i] = t;
        column->addWidget(t);
        QWidget* body = new QWidget;
        body->setObjectName(QStringLiteral("Picture%1").arg(i + 1));
        if (colours[i].isValid()) {
            QPalette pal = body->palette();
            pal.setColor(QPalette::Window, colours[i]);
            body->setPalette(pal);
        }
        // A window smaller than its values (on a small screen, or above the band its
        // list is in) scrolls the page rather than squeezing or cutting its lines.
        auto* scroll = new ui::WholeScroll(body, tab);
        scroll->setObjectName(QStringLiteral("PageScroll%1").arg(i));
        column->addWidget(scroll, 1);
        pages[i] = body;
    }
    ListView4 = new ui::ListView(this);
    ListView4->setObjectName(QStringLiteral("ListView4"));
    // Needs `pages[2]`, so it comes after the loop that creates the page bodies.
    buildFilesPage();
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::placeAt(double leftTwips, double topTwips, const QWidget* list) {
    // Drops the limit of an earlier placement; a window put at a saved position has no band to
    // stay above.
    bottomLimit_ = std::numeric_limits<int>::max();
    if ((leftTwips != 0 || topTwips != 0) || !list || !list->isVisible()) {
        move(ui::pointFromTwips(leftTwips, topTwips));
        return;
    }
    const ui::OverList at = ui::placeOverList(this, list);
    if (at.height != height()) resize(width(), at.height);
    moveFrame(at.frameTopLeft);
    bottomLimit_ = at.bottom;
}

void InfoWindow::heading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

// The size is set as a fraction because the design uses sizes such as 15.75 points.
QFont InfoWindow::fieldFont(double points, bool bold) {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void InfoWindow::buildFilesPage() {
    QWidget* p = pages[2];
    auto* box = new QVBoxLayout(p);
    Label29 = new QLabel(p);
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setFont(fieldFont(15.75, true));
    // The title's width is ignored by the layout, so a long title is cut instead of widening the
    // window; `heading()` puts the whole text in the tool tip.
    Label29->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(Label29);
    ListView6 = new ui::ListView(p);
    ListView6->setObjectName(QStringLiteral("ListView6"));
    ListView6->addColumn(QStringLiteral("ファイル名"), 2200);
    ListView6->addColumn(QStringLiteral("場所"), 6500);
    box->addWidget(ListView6, 1);
    auto* buttons = new QHBoxLayout;
    Label5 = new QLabel(QStringLiteral("ドラックアンドドロップでも追加できます。ダブルクリックで起動します。"), p);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    Command4 = new QPushButton(QStringLiteral("追加"), p);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command5 = new QPushButton(QStringLiteral("削除"), p);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setEnabled(false);
    buttons->addWidget(Label5, 1);
    buttons->addWidget(Command4);
    buttons->addWidget(Command5);
    box->addLayout(buttons);
}

// Creates the caption and value for one index and records both, padding skipped slots with null.
// Calls must come before `finish()`, which attaches to the menu what is recorded by then. Placing
// the two widgets in a layout is left to the caller, who should use `fieldCell()` for the value
// because a note's label sits inside a box.
ui::ValueLabel* InfoWindow::field(int index, const QString& caption, QWidget* on, const QFont& captionFont,
                                  const QFont& valueFont, const QString& widest, Kind kind) {
    while (values_.size() <= index) values_ << nullptr, captions_ << nullptr;
    auto* name = new QLabel(caption, on);
    name->setFont(captionFont);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions keep their width; the values take what the window has more.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ui::ValueLabel* value;
    if (kind == Note) {
        auto* box = new ui::ValueScroll(on);
        box->setProperty("infoNote", true);
        value = box->label();
    } else {
        value = new ui::ValueLabel(on);
    }
    value->setFont(valueFont);
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    // Indexed by `Kind`, so the order must follow that enum. `Lines` is 2 and picks the third
    // entry; `Note` is 5 and picks the last, wrapping inside its scrolling box.
    static constexpr ui::ValueLabel::Fit fits[] = {ui::ValueLabel::Cut,  ui::ValueLabel::Whole,
                                                   ui::ValueLabel::Lines, ui::ValueLabel::Wrap,
                                                   ui::ValueLabel::Separators, ui::ValueLabel::Wrap};
    value->setFit(fits[kind]);
    value->setWidest(widest);
    captions_[index] = name;
    values_[index] = value;
    return value;
}

// Climbs from the label towards the window until it meets a note's box. A label with no such box
// above it is returned itself, and an unused or out-of-range index gives null.
QWidget* InfoWindow::fieldCell(int index) const {
    ui::ValueLabel* v = values_.value(index);
    if (!v) return nullptr;
    for (QWidget* w = v->parentWidget(); w && w != this; w = w->parentWidget())
        if (auto* box = qobject_cast<ui::ValueScroll*>(w)) return box;
    return v;
}

void InfoWindow::finish(InfoWindowConfig config, QSize designSize) {
    // The record shown belongs to the side's file: the window goes with it.
    new FileBond(this, [file = config.items.file] { return file; });
    fieldMenu_ = new FieldCopyMenu(this, std::move(config.copy));
    for (int i = 0; i < values_.size(); ++i)
        if (values_[i]) fieldMenu_->attach(i, values_[i], captions_[i]);

    // Moves `config.items` away, so the file for the bond above had to be read first.
    freeItems_ = new FreeItemList(ListView4, std::move(config.items), this);

    auto ask = std::move(config.ask);
    // Without an `ask` function the answer is false, which counts as not confirmed.
    config.files.confirmRemove = [ask](const QString& fileName) {
        return ask && ask(fileName + QStringLiteral(" ショートカットを削除しますか？"));
    };
    // Copied before the move on the next line, and needed by `room()` further down to choose the
    // screen.
    mainWindow_ = config.mainWindow;
    auto mainWindow = std::move(config.mainWindow);
    config.files.setWindowsEnabled = [this, mainWindow](bool enabled) {
        if (QWidget* w = mainWindow ? mainWindow() : nullptr) w->setEnabled(enabled);
        setEnabled(enabled);
    };
    config.files.setTitle = [this](const QString& t) { heading(Label29, t); };
    // The callbacks set above must be in `config.files` by now, since it is moved from here.
    files_ = new LinkedFiles(ListView6, Command5, std::move(config.files), this);
    openSearch_ = std::move(config.openSearch);

    connect(SSTab1, &ui::TabStrip::click, this, [this](int previous) { SSTab1_Click(previous); });
    ui::onKeyDown(SSTab1->tabBar(), [this](ui::KeyArgs& k) { SSTab1_KeyDown(k); });
    connect(Command4, &QPushButton::clicked, this, [this] { files_->addFromDialog(); });
    SSTab1->tabBar()->setFocus();

    // Room for the widest values expected, within the screen; the values on show widen
    // it further (fitValues).
    designSize_ = designSize;
    const QSize size = designSize.expandedTo(sizeHint()).boundedTo(room());
    resize(size);
    // With a design of 600 x 400, a size hint of 700 x 380 and ample room, the window starts at
    // 700 x 400 and can be shrunk to 400 x 267. On a small screen the minimum is taken from the
    // reduced size.
    setMinimumSize(designSize.boundedTo(size) * 2 / 3);
}

QSize InfoWindow::room() const {
    // The screen of the main window the window is opened over (else its own), less the
    // frame (taken to be the main window's).
    const QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
    const QScreen* s = onScreen();
    // A window not yet shown has no meaningful place of its own. The lookup gives null when the
    // main window's centre is off all screens, hence the fallback that follows.
    if (!isVisible() && main) s = QGuiApplication::screenAt(main->frameGeometry().center());
    if (!s) s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSize r = s->availableGeometry().size();
    const QWidget* framed = isVisible() ? this : main;
    // The difference between outer and inner size is the frame's thickness, leaving the room for
    // the client area that `resize()` sets.
    if (framed) r -= framed->frameGeometry().size() - framed->geometry().size();
    return r;
}

QScreen* InfoWindow::onScreen() const {
    // Where the window is, as the person sees it.
    if (QScreen* s = QGuiApplication::screenAt(frameGeometry().center())) return s;
    return screen();
}

void InfoWindow::fitValues() {
    // The values and the notes' boxes ask again for their width and the height of their
    // lines (a window not yet shown hears nothing of its labels' new texts).
    for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
    for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
    QLayout* l = layout();
    if (!l) return;
    l->invalidate();
    l->activate();
    const QSize limit = room();
    const bool shown = isVisible();
    // The width is settled first because the height of wrapped lines depends on it. The screen's
    // limit is applied last and so wins over the design, the hint and the present width.
    int w = std::max(sizeHint().width(), designSize_.width());
    if (shown) w = std::max(w, width());
    w = std::min(w, limit.width());
    int h = std::max(l->hasHeightForWidth() ? l->totalHeightForWidth(w) : sizeHint().height(), designSize_.height());
    h = std::min(h, limit.height());
    if (shown) {
        // Placed above a band, it grows no lower than the row above the band's title
        // (its pages scroll instead).
        const QRect frame = frameGeometry(), inner = geometry();
        // The tallest client area whose frame still ends at the limit. With a limit of 900, a
        // bottom border of 8 and a client top of 101 this is 792: the client covers rows 101 to
        // 892 and the frame ends at 900.
        const long most = static_cast<long>(bottomLimit_) - (frame.bottom() - inner.bottom()) - inner.top() + 1;
        h = static_cast<int>(std::min<long>(h, most));
        // Comes after the limits so that the present height wins: a window on show is not made
        // lower when a record has shorter values.
        h = std::max(h, height());
    }
    resize(w, h);
    if (!shown) return;
    // Grown on show: whole on its screen.
    if (const QScreen* s = onScreen()) {
        const QRect avail = s->availableGeometry();
        QRect f = frameGeometry();
        // Right and bottom are corrected before left and top, so a frame larger than the screen
        // keeps its top left corner visible. A frame from 1500 to 2099 on a screen ending at 1919
        // moves to 1320.
        f.moveRight(std::min(f.right(), avail.right()));
        f.moveBottom(std::min(f.bottom(), avail.bottom()));
        f.moveLeft(std::max(f.left(), avail.left()));
        f.moveTop(std::max(f.top(), avail.top()));
        if (f.topLeft() != frameGeometry().topLeft()) move(pos() + f.topLeft() - frameGeometry().topLeft());
    }
}

// `openSearch_` is empty until `finish()` has run; F6 then opens nothing.
void InfoWindow::Form_KeyDown(ui::KeyArgs& key) { infoWindowKeyDown(*this, key, openSearch_); }

}  // namespace common
