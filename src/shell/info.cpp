#include "shell/info.h"

#include <QEvent>
#include <QVBoxLayout>

info::info() {
    setCaption(QStringLiteral("Info"));
    setKeyPreview(true);
    resize(360, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(pal);
    Label1->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setMargin(12);
    Label1->setWordWrap(true);
    Label1->installEventFilter(this);
    layout->addWidget(Label1);
}

void info::Label1_Click() { unload(); }

// Escape closes it as its close button does.
void info::Form_KeyDown(ui::KeyArgs& key) {
    if (key.key != Qt::Key_Escape || key.anyModifier()) return;
    key.key = 0;
    unload();
}

void info::Form_KeyPress(ui::KeyArgs& key) {
    if (key.isEnter()) unload();
}

// Moving to another window closes the notice; one that never had the focus (shown
// behind a modal box, for instance) stays open.
void info::Form_LostFocus() { unload(); }

bool info::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Label1 && e->type() == QEvent::MouseButtonRelease) {
        Label1_Click();
        return true;
    }
    return ui::FormOf<info>::eventFilter(watched, e);
}
