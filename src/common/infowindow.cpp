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

void FieldCopyMenu::attach(int index, QLabel* value, QLabel* caption) {
    while (values_.size() <= index) values_ << nullptr, captions_ << nullptr;
    values_[index] = value;
    captions_[index] = caption;
    value->setProperty("fieldIndex", index);
    value->installEventFilter(this);
}

void FieldCopyMenu::mouseDown(int index, Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    if (index < 0 || index >= values_.size() || !values_[index]) return;
    JohoCopyIndex = index;
    copy->setText((captions_[index] ? captions_[index]->text() : QString()) + QStringLiteral(" の内容をコピー"));
    ui::popupMenu(*menu);
}

void FieldCopyMenu::copy_Click() {
    if (JohoCopyIndex < 0 || JohoCopyIndex >= values_.size() || !values_[JohoCopyIndex]) return;
    ui::setClipboardText(values_[JohoCopyIndex]->text());
}

void FieldCopyMenu::ichi_Click() {
    if (message(QStringLiteral("現在の表示位置を保存しますか？"), ui::YesNo + ui::Question) == ui::No) return;
    if (cfg_.savePosition) cfg_.savePosition(ui::pxToTwips(window_->x()), ui::pxToTwips(window_->y()));
}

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
        QWidget* body = new QWidget(tab);
        body->setObjectName(QStringLiteral("Picture%1").arg(i + 1));
        if (colours[i].isValid()) {
            body->setAutoFillBackground(true);
            QPalette pal = body->palette();
            pal.setColor(QPalette::Window, colours[i]);
            body->setPalette(pal);
        }
        column->addWidget(body, 1);
        pages[i] = body;
    }
    ListView4 = new ui::ListView(this);
    ListView4->setObjectName(QStringLiteral("ListView4"));
    buildFilesPage();
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::placeAt(double leftTwips, double topTwips, const QWidget* list) {
    if ((leftTwips != 0 || topTwips != 0) || !list || !list->isVisible()) {
        move(ui::pointFromTwips(leftTwips, topTwips));
        return;
    }
    const ui::OverList at = ui::placeOverList(this, list);
    if (at.height != height()) resize(width(), at.height);
    moveFrame(at.frameTopLeft);
}

void InfoWindow::heading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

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

ui::ValueLabel* InfoWindow::field(int index, const QString& caption, QWidget* on, const QFont& captionFont,
                                  const QFont& valueFont, const QString& widest, bool wrap) {
    while (values_.size() <= index) values_ << nullptr, captions_ << nullptr;
    auto* name = new QLabel(caption, on);
    name->setFont(captionFont);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions keep their width; the values take what the window has more.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* value = new ui::ValueLabel(on);
    value->setFont(valueFont);
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    value->setWordWrap(wrap);
    value->setWidest(widest);
    captions_[index] = name;
    values_[index] = value;
    return value;
}

void InfoWindow::finish(InfoWindowConfig config, QSize designSize) {
    fieldMenu_ = new FieldCopyMenu(this, std::move(config.copy));
    for (int i = 0; i < values_.size(); ++i)
        if (values_[i]) fieldMenu_->attach(i, values_[i], captions_[i]);

    freeItems_ = new FreeItemList(ListView4, std::move(config.items), this);

    auto ask = std::move(config.ask);
    config.files.confirmRemove = [ask](const QString& fileName) {
        return ask && ask(fileName + QStringLiteral(" ショートカットを削除しますか？"));
    };
    auto mainWindow = std::move(config.mainWindow);
    config.files.setWindowsEnabled = [this, mainWindow](bool enabled) {
        if (QWidget* w = mainWindow ? mainWindow() : nullptr) w->setEnabled(enabled);
        setEnabled(enabled);
    };
    config.files.setTitle = [this](const QString& t) { heading(Label29, t); };
    files_ = new LinkedFiles(ListView6, Command5, std::move(config.files), this);
    openSearch_ = std::move(config.openSearch);

    connect(SSTab1, &ui::TabStrip::click, this, [this](int previous) { SSTab1_Click(previous); });
    ui::onKeyDown(SSTab1->tabBar(), [this](ui::KeyArgs& k) { SSTab1_KeyDown(k); });
    connect(Command4, &QPushButton::clicked, this, [this] { files_->addFromDialog(); });
    SSTab1->tabBar()->setFocus();

    // Room for the widest values, within the screen, its frame included (taken to be
    // the main window's).
    QSize size = designSize.expandedTo(sizeHint());
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QSize room = s->availableGeometry().size();
        if (const QWidget* main = mainWindow ? mainWindow() : nullptr)
            room -= main->frameGeometry().size() - main->geometry().size();
        size = size.boundedTo(room);
    }
    resize(size);
    setMinimumSize(designSize.boundedTo(size) * 2 / 3);
}

void InfoWindow::Form_KeyDown(ui::KeyArgs& key) { infoWindowKeyDown(*this, key, openSearch_); }

}  // namespace common
